// Where a stream's replaced value is destroyed: a long list on the dropping thread (never the
// thread that delivers), a short one or a single value at once on the delivering thread.
#include "platform/state/State.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace zanvo::state;

namespace {

// Records the threads that destroyed rows of one list.
struct Graveyard {
  std::mutex mutex;
  std::condition_variable buried;
  std::vector<std::thread::id> threads;
  int rows = 0;

  void bury() {
    std::lock_guard lock(mutex);
    ++rows;
    const auto self = std::this_thread::get_id();
    if (std::find(threads.begin(), threads.end(), self) == threads.end()) threads.push_back(self);
    buried.notify_all();
  }
  // Waits until `count` rows were destroyed (a minute at most, as a safety net).
  bool waitFor(int count) {
    std::unique_lock lock(mutex);
    return buried.wait_for(lock, std::chrono::seconds(60), [&] { return rows >= count; });
  }
};

// A row that reports its destruction to the graveyard of the list it was made for; copies
// and moved-from rows report nothing.
struct Row {
  int value = 0;
  std::shared_ptr<Graveyard> grave;
  Row(int v, std::shared_ptr<Graveyard> g) : value(v), grave(std::move(g)) {}
  Row(const Row& o) : value(o.value) {}
  Row(Row&& o) noexcept : value(o.value), grave(std::move(o.grave)) {}
  Row& operator=(const Row& o) {
    value = o.value;
    return *this;
  }
  ~Row() {
    if (grave) grave->bury();
  }
  bool operator==(const Row& o) const { return value == o.value; }
};

std::vector<Row> rowsFor(int count, int first, const std::shared_ptr<Graveyard>& grave) {
  std::vector<Row> out;
  out.reserve(size_t(count));
  for (int i = 0; i < count; ++i) out.emplace_back(first + i, grave);
  return out;
}

}  // namespace

TEST(StateRetiredValue, LongListsAreDestroyedOffTheDeliveringThreadShortOnesAtOnce) {
  const std::size_t threshold = detail::dropElsewhereRows();
  ASSERT_GT(threshold, 1u);
  struct Case {
    const char* name;
    int rows;
    bool secondEqual;  // the second delivery equals the first (the container keeps the first)
    bool elsewhere;
  };
  const int longList = int(threshold) + 10;
  const int shortList = int(threshold) - 1;
  const Case cases[] = {
      {"long, replaced", longList, false, true},
      {"long, equal delivery dropped", longList, true, true},
      {"short, replaced", shortList, false, false},
      {"short, equal delivery dropped", shortList, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProviderContainer container;
    StreamSink<std::vector<Row>> sink;
    StreamProvider<std::vector<Row>> list{"list", [&](Ref&, StreamSink<std::vector<Row>> s) { sink = s; }};
    int notified = 0;
    auto sub = container.listen(list, [&] { ++notified; });
    auto first = std::make_shared<Graveyard>();
    auto second = std::make_shared<Graveyard>();
    sink.data(rowsFor(c.rows, 0, first));
    sink.data(rowsFor(c.rows, c.secondEqual ? 0 : 1, second));
    // The list no longer held: the first when replaced, the second when it was equal.
    Graveyard& gone = c.secondEqual ? *second : *first;
    Graveyard& held = c.secondEqual ? *first : *second;

    EXPECT_EQ(notified, c.secondEqual ? 1 : 2);
    ASSERT_EQ(container.read(list).value().size(), size_t(c.rows));
    EXPECT_EQ(container.read(list).value().front().value, c.secondEqual ? 0 : 1);
    if (!c.elsewhere) {
      // Destroyed before the delivery returned, here.
      std::lock_guard lock(gone.mutex);
      EXPECT_EQ(gone.rows, c.rows);
      EXPECT_EQ(gone.threads, std::vector<std::thread::id>{std::this_thread::get_id()});
    } else {
      ASSERT_TRUE(gone.waitFor(c.rows));
      std::lock_guard lock(gone.mutex);
      EXPECT_EQ(gone.rows, c.rows);
      ASSERT_EQ(gone.threads.size(), 1u);
      EXPECT_NE(gone.threads.front(), std::this_thread::get_id());
    }
    std::lock_guard lock(held.mutex);
    EXPECT_EQ(held.rows, 0);  // the value shown is never touched
  }
}

TEST(StateRetiredValue, AnErrorOrLoadingStateReplacingALongListStillFreesItElsewhere) {
  ProviderContainer container;
  StreamSink<std::vector<Row>> sink;
  StreamProvider<std::vector<Row>> list{"list", [&](Ref&, StreamSink<std::vector<Row>> s) { sink = s; }};
  auto sub = container.listen(list, [] {});
  const int rows = int(detail::dropElsewhereRows());
  auto grave = std::make_shared<Graveyard>();
  sink.data(rowsFor(rows, 0, grave));
  sink.error(nullptr, QStringLiteral("gone"));
  EXPECT_EQ(container.read(list).errorText(), QStringLiteral("gone"));
  ASSERT_TRUE(grave->waitFor(rows));
  std::lock_guard lock(grave->mutex);
  ASSERT_EQ(grave->threads.size(), 1u);
  EXPECT_NE(grave->threads.front(), std::this_thread::get_id());
}
