// A list delivered with the digest array made where it was read: the container keeps that very
// array (the UI thread makes none), and one that does not fit the list is made afresh from the
// rows, so a comparison never reads another list's digests.
#include "platform/state/State.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace zanvo::state;

namespace {

struct Item {
  int value = 0;
  quint64 rowDigest = 0;
  bool operator==(const Item&) const = default;
};

std::vector<Item> items(int count) {
  std::vector<Item> out;
  for (int i = 0; i < count; ++i) out.push_back({i, quint64(1000 + i)});
  return out;
}

const StreamProvider<std::vector<Item>> itemsProvider{"itemsProvider", [](Ref&, StreamSink<std::vector<Item>>) {}};

}  // namespace

TEST(StateRowDigests, ADeliveryKeepsTheDigestsMadeWhereTheListWasRead) {
  ProviderContainer c;
  StreamSink<std::vector<Item>> sink;
  c.overrideWith(itemsProvider, std::function<void(Ref&, StreamSink<std::vector<Item>>)>(
                                    [&](Ref&, StreamSink<std::vector<Item>> s) { sink = s; }));
  int told = 0;
  Subscription sub = c.listen(itemsProvider, [&] { ++told; });

  std::vector<Item> first = items(50);
  std::shared_ptr<const RowDigests> made = rowDigestsOf(first);
  ASSERT_EQ(made->size(), 50u);
  EXPECT_EQ((*made)[7], 1007u);
  sink.data(first, made);
  EXPECT_EQ(c.read(itemsProvider).rowDigests().get(), made.get());
  EXPECT_EQ(told, 1);

  // The same rows with a fresh array: equal, nothing told.
  sink.data(first, rowDigestsOf(first));
  EXPECT_EQ(told, 1);

  // An array of another length: the rows' own digests are used, and the changed row is seen.
  std::vector<Item> second = first;
  second[20] = {-1, 77};
  auto wrong = std::make_shared<const RowDigests>(RowDigests(3, 1020));
  sink.data(second, wrong);
  EXPECT_EQ(told, 2);
  const AsyncValue<std::vector<Item>>& now = c.read(itemsProvider);
  ASSERT_TRUE(now.rowDigests());
  EXPECT_EQ(*now.rowDigests(), *rowDigestsOf(second));
  EXPECT_EQ(now.value()[20].value, -1);

  // Given by replace, as a worker query that compared off the UI thread gives its values.
  std::shared_ptr<const RowDigests> third = rowDigestsOf(first);
  sink.replace(first, third);
  EXPECT_EQ(told, 3);
  EXPECT_EQ(c.read(itemsProvider).rowDigests().get(), third.get());
}
