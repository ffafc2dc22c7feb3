// The live list model: each delivery becomes the row signals that take the old rows to the
// new ones (checked by QAbstractItemModelTester on every step), status and paging.
#include "data/stock/Product.h"
#include "ui/models/LiveListModel.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

using namespace zanvo;
using namespace zanvo::ui;

namespace {

struct Item {
  QString id;
  QString name;
  bool operator==(const Item&) const = default;
};

// "a b c" -> rows a, b, c named after their id; "b=x" gives row b the name x.
std::vector<Item> items(const QString& spec) {
  std::vector<Item> out;
  for (const QString& part : spec.split(' ', Qt::SkipEmptyParts)) {
    const QStringList kv = part.split('=');
    out.push_back({kv[0], kv.size() > 1 ? kv[1] : kv[0]});
  }
  return out;
}

QString spec(const std::vector<Item>& rows) {
  QStringList parts;
  for (const auto& r : rows) parts << (r.name == r.id ? r.id : r.id + "=" + r.name);
  return parts.join(' ');
}

const state::StreamProvider<std::vector<Item>> itemsProvider{
    "itemsProvider", [](state::Ref&, state::StreamSink<std::vector<Item>>) {}};

// The signals a model sent, as short texts.
class SignalLog : public QObject {
public:
  explicit SignalLog(QAbstractItemModel* m) {
    connect(m, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int f, int l) { add("insert", f, l); });
    connect(m, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int f, int l) { add("remove", f, l); });
    connect(m, &QAbstractItemModel::rowsMoved, this, [this](const QModelIndex&, int f, int l, const QModelIndex&, int to) {
      log << QString("move %1..%2 before %3").arg(f).arg(l).arg(to);
    });
    connect(m, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& a, const QModelIndex& b) { add("change", a.row(), b.row()); });
    connect(m, &QAbstractItemModel::modelReset, this, [this] { log << "reset"; });
    connect(m, &QAbstractItemModel::layoutChanged, this, [this] { log << "layout"; });
  }
  QStringList take() { return std::exchange(log, {}); }
  QStringList log;
private:
  void add(const char* what, int f, int l) { log << QString("%1 %2..%3").arg(what).arg(f).arg(l); }
};

struct Fixture {
  state::ProviderContainer container;
  state::StreamSink<std::vector<Item>> sink;
  std::unique_ptr<LiveListModel<Item>> model;
  std::unique_ptr<QAbstractItemModelTester> tester;
  std::unique_ptr<SignalLog> log;

  Fixture() {
    container.overrideWith(itemsProvider, std::function<void(state::Ref&, state::StreamSink<std::vector<Item>>)>(
                                              [this](state::Ref&, state::StreamSink<std::vector<Item>> s) { sink = s; }));
    model = std::make_unique<LiveListModel<Item>>(container, [](const Item& i) { return i.id; });
    tester = std::make_unique<QAbstractItemModelTester>(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    log = std::make_unique<SignalLog>(model.get());
    model->setSource(itemsProvider);
  }
};

}  // namespace

TEST(LiveListModel, EachDeliveryBecomesTheSmallestRowSignals) {
  struct Case {
    const char* what;
    QString before, after;
    QStringList expected;
  };
  const std::vector<Case> cases = {
      {"same list", "a b c", "a b c", {}},
      {"first rows", "", "a b c", {"insert 0..2"}},
      {"insert in the middle", "a b c", "a x b c", {"insert 1..1"}},
      {"insert a run at the end", "a b", "a b x y", {"insert 2..3"}},
      {"remove one", "a b c d", "a c d", {"remove 1..1"}},
      {"remove two apart", "a b c d e", "a c e", {"remove 3..3", "remove 1..1"}},
      {"remove all", "a b c", "", {"remove 0..2"}},
      {"change of one field", "a b c", "a b=x c", {"change 1..1"}},
      {"change of two neighbours", "a b c d", "a b=x c=y d", {"change 1..2"}},
      {"move down", "a b c d", "a c d b", {"move 1..1 before 4"}},
      {"move up", "a b c d", "d a b c", {"move 3..3 before 0"}},
      {"swap", "a b c d", "a c b d", {"move 1..1 before 3"}},
      {"moved and changed", "a b c", "c=x a b", {"move 2..2 before 0", "change 0..0"}},
      {"other row at the same place", "a b c", "a x c", {"remove 1..1", "insert 1..1"}},
      {"remove, insert and change", "a b c d", "a c=z e d", {"remove 1..1", "insert 2..2", "change 1..1"}},
      {"repeated key counts once", "a b", "a b b", {"insert 2..2"}},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.sink.data(items(c.before));
    f.log->take();
    f.sink.data(items(c.after));
    EXPECT_EQ(f.log->take(), c.expected) << c.what;
    EXPECT_EQ(spec(f.model->rows()), c.after) << c.what;
    EXPECT_EQ(f.model->rowCount(), int(items(c.after).size())) << c.what;
  }
}

TEST(LiveListModel, ANewSortOrderIsOneLayoutChangeNotAReset) {
  Fixture f;
  std::vector<Item> rows;
  for (int i = 0; i < 200; ++i) rows.push_back({QString::number(i), QString("n%1").arg(i)});
  f.sink.data(rows);
  const QPersistentModelIndex held = f.model->index(10);
  f.log->take();
  std::reverse(rows.begin(), rows.end());
  f.sink.data(rows);
  EXPECT_EQ(f.log->take(), QStringList{"layout"});
  EXPECT_EQ(spec(f.model->rows()), spec(rows));
  // A view's current row follows its row.
  EXPECT_EQ(held.row(), 189);
  EXPECT_EQ(held.data(LiveListModelBase::KeyRole).toString(), "10");
}

TEST(LiveListModel, RandomDeliveriesAlwaysEndAtTheDeliveredRows) {
  Fixture f;
  QRandomGenerator rnd(7);
  std::vector<Item> rows;
  for (int step = 0; step < 300; ++step) {
    std::vector<Item> next = rows;
    const int edits = 1 + int(rnd.bounded(4));
    for (int e = 0; e < edits; ++e) {
      const int n = int(next.size());
      switch (rnd.bounded(4)) {
        case 0: next.insert(next.begin() + (n ? rnd.bounded(n + 1) : 0), {QString("k%1").arg(rnd.bounded(60)), "v"}); break;
        case 1: if (n) next.erase(next.begin() + rnd.bounded(n)); break;
        case 2: if (n > 1) { auto it = next.begin() + rnd.bounded(n); Item x = *it; next.erase(it); next.insert(next.begin() + rnd.bounded(n), x); } break;
        case 3: if (n) next[size_t(rnd.bounded(n))].name = QString("v%1").arg(step); break;
      }
    }
    f.sink.data(next);
    ASSERT_EQ(spec(f.model->rows()), spec(next)) << "step " << step;
    EXPECT_FALSE(f.log->take().contains("reset"));
    rows = next;
  }
}

TEST(LiveListModel, StatusFollowsTheSource) {
  Fixture f;
  EXPECT_TRUE(f.model->isLoading());
  EXPECT_EQ(f.model->rowCount(), 0);
  f.sink.data(items("a b"));
  EXPECT_EQ(f.model->status(), ListStatus::ready);
  f.sink.error(std::make_exception_ptr(std::runtime_error("disk")), "The list could not be read");
  EXPECT_TRUE(f.model->hasError());
  EXPECT_EQ(f.model->errorText(), "The list could not be read");
  EXPECT_EQ(f.model->rowCount(), 0);  // the error card replaces the rows
  f.sink.data(items("a"));
  EXPECT_EQ(f.model->status(), ListStatus::ready);
  EXPECT_EQ(spec(f.model->rows()), "a");
  // Starting over keeps the rows until the next value.
  f.sink.loading();
  EXPECT_TRUE(f.model->isLoading());
  EXPECT_EQ(spec(f.model->rows()), "a");
}

TEST(LiveListModel, ASwitchedSourceDiffsTheSharedRowsAndReleasesTheOldOne) {
  state::ProviderContainer container;
  static const state::Family<QString, state::StreamProvider<std::vector<Item>>> byPrefix{
      "byPrefix", [](const QString& prefix) {
        return state::StreamProvider<std::vector<Item>>{"byPrefix", [prefix](state::Ref&, state::StreamSink<std::vector<Item>> sink) {
          std::vector<Item> out;
          for (const auto& i : items("apple apricot avocado banana"))
            if (i.id.startsWith(prefix)) out.push_back(i);
          sink.data(out);
        }};
      }};
  LiveListModel<Item> model(container, [](const Item& i) { return i.id; });
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  SignalLog log(&model);
  model.setSource(byPrefix("a"));
  model.setSource(byPrefix("ap"));
  EXPECT_EQ(log.take(), (QStringList{"insert 0..2", "remove 2..2"}));
  EXPECT_EQ(spec(model.rows()), "apple apricot");
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(byPrefix.memberCount(), 1u);  // only the followed source is held
}

namespace {

const state::NotifierProvider<state::Notifier<int>> pageLimitProvider{"pageLimitProvider", [](state::Ref&) {
  struct N : state::Notifier<int> { N() : Notifier(50) {} };
  return std::unique_ptr<state::Notifier<int>>(new N);
}};
int tableRows = 120;
const state::StreamProvider<std::vector<Item>> pagedProvider{
    "pagedProvider", [](state::Ref& ref, state::StreamSink<std::vector<Item>> sink) {
      const int limit = ref.watch(pageLimitProvider).state();
      std::vector<Item> out;
      for (int i = 0; i < std::min(limit, tableRows); ++i) out.push_back({QString("r%1").arg(i, 3, 10, QChar('0')), "x"});
      sink.data(out);
    }};

}  // namespace

TEST(LiveListModel, FetchMoreRaisesTheLimitByAPageWhileTheSourceFillsIt) {
  state::ProviderContainer container;
  LiveListModel<Item> model(container, [](const Item& i) { return i.id; });
  // No QAbstractItemModelTester here: it calls fetchMore on its own.
  SignalLog log(&model);
  model.setPageLimit(pageLimitProvider, 50);
  model.setSource(pagedProvider);
  EXPECT_EQ(model.rowCount(), 50);
  EXPECT_TRUE(model.canFetchMore({}));
  log.take();
  model.fetchMore({});
  EXPECT_EQ(model.pageLimit(), 100);
  EXPECT_EQ(log.take(), QStringList{"insert 50..99"});
  EXPECT_TRUE(model.canFetchMore({}));
  model.fetchMore({});
  EXPECT_EQ(model.rowCount(), 120);
  // The source gave less than its limit: nothing more to ask for.
  EXPECT_FALSE(model.canFetchMore({}));
  model.fetchMore({});
  EXPECT_EQ(model.pageLimit(), 150);
  // The limit lives as long as the model pages with it, across event-loop turns.
  QCoreApplication::processEvents();
  EXPECT_EQ(container.read(pageLimitProvider).state(), 150);
}

TEST(LiveListModel, RowsGivenDirectlyAreDiffedToo) {
  LiveListModel<Item> model([](const Item& i) { return i.id; });
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  SignalLog log(&model);
  model.setRows(items("a b c"));
  model.setRows(items("a c"));
  EXPECT_EQ(log.take(), (QStringList{"insert 0..2", "remove 1..1"}));
  EXPECT_EQ(model.status(), ListStatus::ready);
  EXPECT_FALSE(model.canFetchMore({}));
  model.setText([](const Item& i) { return "Item " + i.name; });
  EXPECT_EQ(model.index(1).data().toString(), "Item c");
  EXPECT_EQ(model.index(1).data(LiveListModelBase::KeyRole).toString(), "c");

  // The rows' source went back to having no value: no rows and loading (a view shows its
  // placeholder, not its empty text), then ready again with the next rows.
  model.setLoading();
  EXPECT_EQ(log.take(), (QStringList{"remove 0..1"}));
  EXPECT_EQ(model.status(), ListStatus::loading);
  model.setRows(items("b"));
  EXPECT_EQ(log.take(), (QStringList{"insert 0..0"}));
  EXPECT_EQ(model.status(), ListStatus::ready);
}

// The first difference of two long lists, compared span by span on several threads: the first
// one wins wherever the others lie (inside one span, at span edges, in later spans), and
// equal lists give the length.
TEST(LiveListModel, FirstDifferenceOfLongListsIsTheFirstOne) {
  constexpr int n = 50'000;
  struct Case {
    std::vector<int> differences;
    int expected;
  };
  const std::vector<Case> cases = {
      {{}, n},           {{0}, 0},           {{n - 1}, n - 1},     {{2047}, 2047},
      {{2048}, 2048},    {{25'000}, 25'000}, {{30'000, 12}, 12},  {{49'000, 4'100, 4'099}, 4'099},
      {{8'191, 8'192}, 8'191},
  };
  for (const Case& c : cases) {
    std::vector<char> differs(n, 0);
    for (int d : c.differences) differs[size_t(d)] = 1;
    for (int round = 0; round < 20; ++round) {  // thread timing differs from round to round
      const int found = firstDifference(n, [&](int begin, int end) {
        for (int i = begin; i < end; ++i)
          if (differs[size_t(i)]) return i;
        return end;
      });
      ASSERT_EQ(found, c.expected) << "round " << round;
    }
  }
  EXPECT_EQ(firstDifference(0, [](int, int end) { return end; }), 0);
  EXPECT_EQ(firstDifference(5, [](int begin, int) { return begin + 3; }), 3);
}

// A long list (compared on several threads) still gives exactly the row signals of a change.
TEST(LiveListModel, LongListsGiveRowSizedSignals) {
  constexpr int n = 40'000;
  std::vector<Item> base;
  for (int i = 0; i < n; ++i) base.push_back({QString("k%1").arg(i), QString("n%1").arg(i)});
  struct Case {
    const char* what;
    std::function<void(std::vector<Item>&)> edit;
    QStringList expected;
  };
  const std::vector<Case> cases = {
      {"one row changed", [](auto& r) { r[20'000].name = "x"; }, {"change 20000..20000"}},
      {"first and last changed", [](auto& r) { r[0].name = "x"; r[n - 1].name = "y"; }, {"change 0..0", "change 39999..39999"}},
      {"one row inserted", [](auto& r) { r.insert(r.begin() + 12'345, Item{"new", "new"}); }, {"insert 12345..12345"}},
      {"one row removed", [](auto& r) { r.erase(r.begin() + 9'000); }, {"remove 9000..9000"}},
      {"the same rows", [](auto&) {}, {}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.sink.data(base);
    f.log->take();
    std::vector<Item> next = base;
    c.edit(next);
    f.sink.data(next);
    EXPECT_EQ(f.log->take(), c.expected) << c.what;
    ASSERT_EQ(f.model->rows(), next) << c.what;
  }
}

// Rows carrying a digest of their values (products as read): unchanged rows are skipped by
// digest, a changed one (a new digest) is still found, and so is a row given by hand without
// one; a row moved across the list stays one move.
TEST(LiveListModel, RowsWithDigestsGiveTheSameSignals) {
  constexpr int n = 2'000;
  auto product = [](int i, const QString& name) {
    Product p;
    p.id = QString("p%1").arg(i);
    p.categoryId = "c";
    p.name = name;
    p.rowDigest = p.digest();
    return p;
  };
  std::vector<Product> base;
  for (int i = 0; i < n; ++i) base.push_back(product(i, QString("n%1").arg(i)));
  struct Case {
    const char* what;
    std::function<void(std::vector<Product>&)> edit;
    QStringList expected;
  };
  const std::vector<Case> cases = {
      {"one row read again changed", [&](auto& r) { r[700] = product(700, "x"); }, {"change 700..700"}},
      {"one row changed by hand, no digest",
       [](auto& r) {
         r[900].name = "y";
         r[900].rowDigest = 0;
       },
       {"change 900..900"}},
      {"one row moved", [](auto& r) { std::rotate(r.begin() + 10, r.begin() + 11, r.end() - 10); },
       {"move 10..10 before 1990"}},
      {"the same rows read again", [](auto&) {}, {}},
  };
  for (const Case& c : cases) {
    LiveListModel<Product> model([](const Product& p) { return p.id; });
    model.setRows(base);
    SignalLog log(&model);
    std::vector<Product> next = base;
    c.edit(next);
    model.setRows(next);
    EXPECT_EQ(log.take(), c.expected) << c.what;
    ASSERT_EQ(model.rows().size(), next.size()) << c.what;
    for (size_t i = 0; i < next.size(); ++i) {
      ASSERT_EQ(model.rows()[i].name, next[i].name) << c.what << " row " << i;
      ASSERT_EQ(model.rows()[i].id, next[i].id) << c.what << " row " << i;
    }
  }
}

namespace {

// A row read with a digest of its values, like a product; counts every comparison of two rows
// (each one reads a row of both lists, which for a long list is what a delivery costs).
struct Digested {
  QString id;
  QString name;
  quint64 rowDigest = 0;
  static inline int compared = 0;
  bool operator==(const Digested& o) const {
    ++compared;
    if (rowDigest != 0 && rowDigest == o.rowDigest) return true;
    return id == o.id && name == o.name;
  }
};

Digested digested(const QString& id, const QString& name) {
  return {id, name, (quint64(qHash(id, 1)) << 32 ^ quint64(qHash(name, 2))) | 1};
}

const state::StreamProvider<std::vector<Digested>> digestedProvider{
    "digestedProvider", [](state::Ref&, state::StreamSink<std::vector<Digested>>) {}};

struct DigestedFixture {
  state::ProviderContainer container;
  state::StreamSink<std::vector<Digested>> sink;
  std::unique_ptr<LiveListModel<Digested>> model;
  std::unique_ptr<SignalLog> log;
  int notified = 0;
  state::Subscription sub;

  DigestedFixture() {
    container.overrideWith(digestedProvider,
                           std::function<void(state::Ref&, state::StreamSink<std::vector<Digested>>)>(
                               [this](state::Ref&, state::StreamSink<std::vector<Digested>> s) { sink = s; }));
    model = std::make_unique<LiveListModel<Digested>>(container, [](const Digested& d) { return d.id; });
    log = std::make_unique<SignalLog>(model.get());
    model->setSource(digestedProvider);
    sub = container.listen(digestedProvider, [this] { ++notified; });
  }
};

QString rowsOf(const std::vector<Digested>& rows) {
  QStringList parts;
  for (const auto& r : rows) parts << r.id + "=" + r.name;
  return parts.join(' ');
}

}  // namespace

// A long list of rows read with digests, delivered again with one difference: the container
// and the model find it through the lists' digests, comparing the values of the changed row
// only, and send the same row signals as for any list; a row given by hand (no digest) is
// compared by its values.
TEST(LiveListModel, ALongDigestedListIsComparedThroughItsDigests) {
  constexpr int n = 5'000;
  std::vector<Digested> base;
  for (int i = 0; i < n; ++i) base.push_back(digested(QString("k%1").arg(i), QString("n%1").arg(i)));
  struct Case {
    const char* what;
    std::function<void(std::vector<Digested>&)> edit;
    QStringList expected;
    bool changed = true;  // whether the container tells its listeners
  };
  const std::vector<Case> cases = {
      {"the same rows read again", [](auto&) {}, {}, false},
      {"one row read again changed", [](auto& r) { r[2'500] = digested("k2500", "x"); }, {"change 2500..2500"}},
      {"one row changed by hand, no digest",
       [](auto& r) {
         r[1'200].name = "y";
         r[1'200].rowDigest = 0;
       },
       {"change 1200..1200"}},
      {"one row the same but without its digest",
       [](auto& r) { r[3'000].rowDigest = 0; },
       {},
       false},
      {"one row inserted", [](auto& r) { r.insert(r.begin() + 4'000, digested("new", "new")); }, {"insert 4000..4000"}},
      {"one row removed", [](auto& r) { r.erase(r.begin() + 10); }, {"remove 10..10"}},
  };
  for (const Case& c : cases) {
    DigestedFixture f;
    f.sink.data(base);
    const int notifiedBefore = f.notified;
    f.log->take();
    std::vector<Digested> next = base;
    c.edit(next);
    Digested::compared = 0;
    f.sink.data(next);
    EXPECT_EQ(f.log->take(), c.expected) << c.what;
    EXPECT_LE(Digested::compared, 8) << c.what;
    EXPECT_EQ(f.notified - notifiedBefore, c.changed ? 1 : 0) << c.what;
    ASSERT_EQ(rowsOf(f.model->rows()), rowsOf(next)) << c.what;
  }
}

// Random deliveries of digested rows (some given by hand without a digest) always end at the
// delivered rows: the digests the model holds follow its rows through moves, inserts and
// removals.
TEST(LiveListModel, RandomDigestedDeliveriesAlwaysEndAtTheDeliveredRows) {
  DigestedFixture f;
  QAbstractItemModelTester tester(f.model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  QRandomGenerator rnd(11);
  std::vector<Digested> rows;
  for (int step = 0; step < 300; ++step) {
    std::vector<Digested> next = rows;
    const int edits = 1 + int(rnd.bounded(4));
    for (int e = 0; e < edits; ++e) {
      const int n = int(next.size());
      switch (rnd.bounded(5)) {
        case 0: next.insert(next.begin() + (n ? rnd.bounded(n + 1) : 0), digested(QString("k%1").arg(rnd.bounded(60)), "v")); break;
        case 1: if (n) next.erase(next.begin() + rnd.bounded(n)); break;
        case 2: if (n > 1) { auto it = next.begin() + rnd.bounded(n); Digested x = *it; next.erase(it); next.insert(next.begin() + rnd.bounded(n), x); } break;
        case 3: if (n) { auto& r = next[size_t(rnd.bounded(n))]; r = digested(r.id, QString("v%1").arg(step)); } break;
        case 4: if (n) { auto& r = next[size_t(rnd.bounded(n))]; r.name = QString("h%1").arg(step); r.rowDigest = 0; } break;
      }
    }
    f.sink.data(next);
    ASSERT_EQ(rowsOf(f.model->rows()), rowsOf(next)) << "step " << step;
    rows = next;
  }
}

// A long list's digest array, made where the list was read, is the one the model compares
// through; once the container and the model have both let it go it is freed on another thread
// than the one that delivers (freeing the large block there had the allocator tidy what the
// dropping thread had just freed).
TEST(LiveListModel, ALongListsDigestArrayIsFreedOffTheDeliveringThread) {
  const int n = int(state::detail::dropElsewhereRows()) + 10;
  std::vector<Digested> first;
  for (int i = 0; i < n; ++i) first.push_back(digested(QString("k%1").arg(i), QString("n%1").arg(i)));
  std::mutex mutex;
  std::condition_variable freed;
  std::optional<std::thread::id> freedOn;
  auto madeOnRead = [&](const std::vector<Digested>& rows, bool watched) {
    auto* d = new state::RowDigests(*state::rowDigestsOf(rows));
    if (!watched) return std::shared_ptr<const state::RowDigests>(d);
    return std::shared_ptr<const state::RowDigests>(d, [&](const state::RowDigests* p) {
      delete p;
      std::lock_guard lock(mutex);
      freedOn = std::this_thread::get_id();
      freed.notify_all();
    });
  };
  DigestedFixture f;
  f.sink.data(first, madeOnRead(first, true));
  std::vector<Digested> second = first;
  second[size_t(n / 2)] = digested(QString("k%1").arg(n / 2), "x");
  Digested::compared = 0;
  f.sink.data(second, madeOnRead(second, false));
  EXPECT_LE(Digested::compared, 8);
  EXPECT_EQ(rowsOf(f.model->rows()), rowsOf(second));
  std::unique_lock lock(mutex);
  ASSERT_TRUE(freed.wait_for(lock, std::chrono::seconds(60), [&] { return freedOn.has_value(); }));
  EXPECT_NE(*freedOn, std::this_thread::get_id());
}
