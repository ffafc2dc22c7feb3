#include "platform/state/State.h"
#include <gtest/gtest.h>

using namespace zanvo::state;

namespace {
struct Counter : Notifier<int> {
  Counter() : Notifier<int>(0) {}
  void increment() { setState(state() + 1); }
};
const NotifierProvider<Counter> counterProvider{"counter", [](Ref&) { return std::make_unique<Counter>(); }};
const Provider<int> doubledProvider{"doubled", [](Ref& ref) { return ref.watch(counterProvider).state() * 2; }};
const Family<int, Provider<int>> plusFamily{"plus", [](const int& k) {
  return Provider<int>{"plus", [k](Ref& ref) { return ref.watch(doubledProvider) + k; }};
}};
}  // namespace

TEST(State, DerivedProviderReRunsWhenWatchedNotifierChanges) {
  ProviderContainer c;
  int notified = 0;
  auto sub = c.listen(doubledProvider, [&] { ++notified; });
  EXPECT_EQ(c.read(doubledProvider), 0);
  c.read(counterProvider).increment();
  EXPECT_EQ(c.read(doubledProvider), 2);
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(c.read(plusFamily(10)), 12);
  c.read(counterProvider).increment();
  EXPECT_EQ(c.read(plusFamily(10)), 14);
  EXPECT_EQ(&plusFamily(10), &plusFamily(10));
}

TEST(State, OverrideReplacesBuilderAndStreamCarriesLoadingDataError) {
  ProviderContainer c;
  c.overrideWithValue(doubledProvider, 42);
  EXPECT_EQ(c.read(doubledProvider), 42);

  StreamSink<QString> captured;
  StreamProvider<QString> stream{"s", [&](Ref&, StreamSink<QString> sink) { captured = sink; }};
  EXPECT_TRUE(c.read(stream).isLoading());
  captured.data("x");
  EXPECT_EQ(c.read(stream).value(), "x");
  captured.error(nullptr, "boom");
  EXPECT_EQ(c.read(stream).errorText(), "boom");
}

TEST(State, FailingBuilderIsReportedToObserver) {
  ProviderContainer c;
  QString seen;
  c.setFailureObserver([&](const QString& name, std::exception_ptr, const QString& text) { seen = name + ":" + text; });
  Provider<int> bad{"bad", [](Ref&) -> int { throw std::runtime_error("nope"); }};
  EXPECT_THROW(c.read(bad), std::runtime_error);
  EXPECT_EQ(seen, "bad:nope");
}
