// The column of row widgets over a live list model given its rows: each change of the rows
// (insert, remove, move, change, a re-sort, a mix) keeps the widget of every row that stays,
// makes widgets only for new rows, updates only the changed ones, drops the removed ones and
// lays the widgets out in the rows' order.
#include "ui/models/LiveListModel.h"
#include "ui/widgets/RowWidgetColumn.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <memory>

using namespace zanvo::ui;

namespace {

struct Row {
  QString key;
  QString text;
  bool operator==(const Row&) const = default;
};

// "a b c" -> rows a, b, c showing their key; "b=x" makes row b show x.
std::vector<Row> rows(const QString& spec) {
  std::vector<Row> out;
  for (const QString& part : spec.split(' ', Qt::SkipEmptyParts)) {
    const QStringList kv = part.split('=');
    out.push_back({kv[0], kv.size() > 1 ? kv[1] : kv[0]});
  }
  return out;
}

// A row's widget, counting the updates it got.
class RowLabel : public QLabel {
public:
  RowLabel(const Row& row, QWidget* parent) : QLabel(row.text, parent) {
    setObjectName(row.key);
    setMinimumHeight(20);
  }
  int updates = 0;
};

void runDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

struct Column {
  LiveListModel<Row> model{[](const Row& r) { return r.key; }};
  std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
  RowWidgetColumn* column = new RowWidgetColumn(host.get());
  int made = 0;

  Column() {
    auto* lay = new QVBoxLayout(host.get());
    lay->addWidget(column);
    lay->addStretch(1);
    column->setSpacing(4);
    column->follow<Row>(
        &model,
        [this](const Row& r, QWidget* parent) -> QWidget* {
          ++made;
          return new RowLabel(r, parent);
        },
        [](QWidget* w, const Row& r) {
          auto* label = static_cast<RowLabel*>(w);
          label->setText(r.text);
          ++label->updates;
          return true;
        });
    host->resize(240, 4000);
    host->show();
  }
  RowLabel* at(int row) const { return static_cast<RowLabel*>(column->widgetAt(row)); }
};

struct Case {
  const char* name;
  const char* before;
  const char* after;
};

// A long list put in a new order (the model sends one layout change for it), with a row
// changed, one gone and one new.
std::pair<QString, QString> resort() {
  QStringList before, after;
  for (int i = 0; i < 100; ++i) before << QString("r%1").arg(i);
  for (int i = 99; i >= 0; --i) {
    if (i == 7) continue;
    after << (i == 40 ? QString("r40=changed") : QString("r%1").arg(i));
  }
  after.insert(10, "new");
  return {before.join(' '), after.join(' ')};
}

}  // namespace

TEST(RowWidgetColumn, FollowsEveryKindOfChangeKeepingTheWidgetsOfRowsThatStay) {
  const auto [resortBefore, resortAfter] = resort();
  const QByteArray rb = resortBefore.toUtf8(), ra = resortAfter.toUtf8();
  const Case cases[] = {
      {"first rows", "", "a b c"},
      {"insert at front, middle and end", "a b c", "x a b y c z"},
      {"remove runs", "a b c d e f", "a d f"},
      {"remove all", "a b c", ""},
      {"last row to the front", "a b c d", "d a b c"},
      {"first row to the end", "a b c d", "b c d a"},
      {"swap", "a b c d", "a c b d"},
      {"change one", "a b c", "a b=B c"},
      {"change all", "a b c", "a=A b=B c=C"},
      {"mix", "a b c d e", "e=E x c a=A y"},
      {"moved and changed", "a b c d", "d=D a b c=C"},
      {"re-sort", rb.constData(), ra.constData()},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Column col;
    const std::vector<Row> before = rows(k.before), after = rows(k.after);
    col.model.setRows(before);
    ASSERT_EQ(col.column->count(), int(before.size()));
    std::map<QString, QPointer<RowLabel>> was;
    for (int i = 0; i < col.column->count(); ++i) {
      was[before[size_t(i)].key] = col.at(i);
      col.at(i)->updates = 0;
    }
    std::map<QString, QString> oldText;
    for (const Row& r : before) oldText[r.key] = r.text;
    const int madeBefore = col.made;

    col.model.setRows(after);

    ASSERT_EQ(col.column->count(), int(after.size()));
    int fresh = 0;
    for (int i = 0; i < int(after.size()); ++i) {
      const Row& r = after[size_t(i)];
      RowLabel* w = col.at(i);
      ASSERT_NE(w, nullptr) << i;
      EXPECT_EQ(w->objectName(), r.key) << i;
      EXPECT_EQ(w->text(), r.text) << r.key.toStdString();
      EXPECT_EQ(col.column->rowOf(w), i);
      EXPECT_EQ(col.column->widgetFor(r.key), w);
      const auto old = was.find(r.key);
      if (old == was.end()) {
        ++fresh;
        EXPECT_EQ(w->updates, 0) << r.key.toStdString();
        continue;
      }
      // A row that stays keeps its widget, and only a changed row is updated.
      EXPECT_EQ(w, old->second.data()) << r.key.toStdString();
      EXPECT_EQ(w->updates, oldText[r.key] == r.text ? 0 : 1) << r.key.toStdString();
    }
    EXPECT_EQ(col.made - madeBefore, fresh);
    // The widgets of removed rows are hidden at once and deleted on the next turn.
    std::vector<QPointer<RowLabel>> removed;
    for (const auto& [key, w] : was)
      if (std::none_of(after.begin(), after.end(), [&](const Row& r) { return r.key == key; })) removed.push_back(w);
    for (const auto& w : removed) {
      ASSERT_FALSE(w.isNull());
      EXPECT_FALSE(w->isVisible());
      EXPECT_EQ(col.column->widgetFor(w->objectName()), nullptr);
    }
    runDeferredDeletes();
    for (const auto& w : removed) EXPECT_TRUE(w.isNull());
    // On screen: the column's layout holds the widgets in the rows' order, top to bottom, and
    // its stretch after them.
    QLayout* lay = col.column->layout();
    ASSERT_EQ(lay->count(), int(after.size()) + 1);
    EXPECT_EQ(lay->itemAt(lay->count() - 1)->widget(), nullptr);
    col.host->layout()->activate();
    lay->activate();
    int lastY = -1;
    for (int i = 0; i < int(after.size()); ++i) {
      EXPECT_EQ(lay->itemAt(i)->widget(), col.at(i)) << i;
      EXPECT_TRUE(col.at(i)->isVisible()) << i;
      EXPECT_GT(col.at(i)->y(), lastY) << i;
      lastY = col.at(i)->y();
    }
  }
}

TEST(RowWidgetColumn, AWidgetThatCannotShowItsRowIsReplacedInPlace) {
  LiveListModel<Row> model([](const Row& r) { return r.key; });
  QWidget host;
  auto* column = new RowWidgetColumn(&host);
  // A row whose text starts with "!" needs a button, the others a label.
  auto make = [](const Row& r, QWidget* parent) -> QWidget* {
    if (r.text.startsWith('!')) return new QPushButton(r.text, parent);
    return new QLabel(r.text, parent);
  };
  auto update = [](QWidget* w, const Row& r) {
    auto* label = qobject_cast<QLabel*>(w);
    if (!label || r.text.startsWith('!')) return false;
    label->setText(r.text);
    return true;
  };
  column->follow<Row>(&model, make, update);
  model.setRows(rows("a b c"));
  QPointer<QWidget> a = column->widgetAt(0), b = column->widgetAt(1), c = column->widgetAt(2);
  model.setRows(rows("a b=!go c=C"));
  EXPECT_EQ(column->widgetAt(0), a.data());
  EXPECT_EQ(column->widgetAt(2), c.data());
  auto* button = qobject_cast<QPushButton*>(column->widgetAt(1));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), "!go");
  EXPECT_EQ(column->layout()->itemAt(1)->widget(), button);
  EXPECT_EQ(qobject_cast<QLabel*>(column->widgetAt(2))->text(), "C");
  runDeferredDeletes();
  EXPECT_TRUE(b.isNull());
}

TEST(RowWidgetColumn, ARowsOwnButtonMayRemoveItsRow) {
  LiveListModel<Row> model([](const Row& r) { return r.key; });
  QWidget host;
  auto* lay = new QVBoxLayout(&host);
  auto* column = new RowWidgetColumn(&host);
  lay->addWidget(column);
  std::vector<Row> current = rows("a b c");
  column->follow<Row>(
      &model,
      [&](const Row& r, QWidget* parent) -> QWidget* {
        auto* remove = new QPushButton(r.text, parent);
        remove->setObjectName("remove-" + r.key);
        const QString key = r.key;
        QObject::connect(remove, &QPushButton::clicked, [&model, &current, key] {
          std::erase_if(current, [&](const Row& x) { return x.key == key; });
          model.setRows(current);
        });
        return remove;
      },
      [](QWidget*, const Row&) { return true; });
  model.setRows(current);
  host.resize(200, 200);
  host.show();
  lay->activate();
  QPointer<QPushButton> b = host.findChild<QPushButton*>("remove-b");
  ASSERT_NE(b, nullptr);
  QTest::mouseClick(b, Qt::LeftButton);
  ASSERT_EQ(column->count(), 2);
  EXPECT_EQ(column->widgetAt(0)->objectName(), "remove-a");
  EXPECT_EQ(column->widgetAt(1)->objectName(), "remove-c");
  runDeferredDeletes();
  EXPECT_TRUE(b.isNull());
}

TEST(RowWidgetColumn, ANewRowIsScrolledIntoView) {
  LiveListModel<Row> model([](const Row& r) { return r.key; });
  QScrollArea area;
  area.setWidgetResizable(true);
  auto* column = new RowWidgetColumn;
  column->scrollNewRowsInto(&area);
  area.setWidget(column);
  column->follow<Row>(
      &model,
      [](const Row& r, QWidget* parent) -> QWidget* {
        auto* label = new QLabel(r.text, parent);
        label->setFixedHeight(40);
        return label;
      },
      [](QWidget*, const Row&) { return true; });
  area.resize(200, 200);
  area.show();
  QStringList keys;
  for (int i = 0; i < 30; ++i) keys << QString("r%1").arg(i);
  model.setRows(rows(keys.join(' ')));
  QCoreApplication::processEvents();
  auto inView = [&](QWidget* w) {
    return area.viewport()->rect().contains(QRect(w->mapTo(area.viewport(), QPoint()), w->size()));
  };
  struct Case {
    const char* name;
    QString added;
    int at;  // where the new row goes
  };
  for (const Case& k :
       {Case{"at the end", "end", -1}, Case{"at the front", "front", 0}, Case{"in the middle", "mid", 15}}) {
    SCOPED_TRACE(k.name);
    // Scrolled away from where the row will appear.
    area.verticalScrollBar()->setValue(k.at == 0 ? area.verticalScrollBar()->maximum() : 0);
    QCoreApplication::processEvents();
    if (k.at < 0) keys.append(k.added);
    else keys.insert(k.at, k.added);
    model.setRows(rows(keys.join(' ')));
    QWidget* added = column->widgetFor(k.added);
    ASSERT_NE(added, nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(inView(added));
  }
}
