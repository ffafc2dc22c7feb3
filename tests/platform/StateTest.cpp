/*
 * Drives the provider container from the outside: small provider graphs are declared, a container
 * reads or listens to them, and the tests check values, build counts and who was told. Providers
 * hold the build recipe, while the container holds the built value, so one declaration serves
 * several tests and each test starts with its own container. A write goes through a notifier or a
 * stream sink, dependents rebuild, and listeners hear of it after that. Unused nodes are released
 * in a later event loop turn, which is why the lifetime tests call drainEvents before looking.
 */
#include "platform/state/State.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

using namespace zanvo::state;
using zanvo::test::drainEvents;

namespace {
// A minimal source of change. Both methods go through setState, so writing the value it already
// holds tells nobody.
struct Counter : Notifier<int> {
  Counter() : Notifier<int>(0) {}
  void increment() { setState(state() + 1); }
  void set(int v) { setState(v); }
};
const NotifierProvider<Counter> counterProvider{"counter", [](Ref&) { return std::make_unique<Counter>(); }};
const Provider<int> doubledProvider{"doubled", [](Ref& ref) { return ref.watch(counterProvider).state() * 2; }};
// Calling the family makes a provider for that key. The key is captured by value because the
// builder runs later than this call, when the reference to the key may be gone.
const Family<int, Provider<int>> plusFamily{"plus", [](const int& k) {
  return Provider<int>{"plus", [k](Ref& ref) { return ref.watch(doubledProvider) + k; }};
}};
}  // namespace

// The chain is counter, doubled, plus(10). One increment gives 1, 2 and 12, the next gives 2, 4
// and 14. The count of notifications is checked before the second increment, so exactly one is
// expected.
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
  // Addresses are compared, not values: two nodes could hold equal numbers, but one shared node
  // returns the same stored object.
  EXPECT_EQ(&c.read(plusFamily(10)), &c.read(plusFamily(10)));  // every copy of a member reaches one node
  const Provider<int> kept = doubledProvider;                    // a kept copy is the same provider
  EXPECT_EQ(&c.read(kept), &c.read(doubledProvider));
}

// An override stands in for the builder, so the counter plays no part in the 42. The stream half
// walks one node from loading through data to error.
TEST(State, OverrideReplacesBuilderAndStreamCarriesLoadingDataError) {
  ProviderContainer c;
  c.overrideWithValue(doubledProvider, 42);
  EXPECT_EQ(c.read(doubledProvider), 42);

  StreamSink<QString> captured;
  StreamProvider<QString> stream{"s", [&](Ref&, StreamSink<QString> sink) { captured = sink; }};
  // This read also runs the builder, and that is what fills `captured`; the deliveries below need
  // it to have happened.
  EXPECT_TRUE(c.read(stream).isLoading());
  captured.data("x");
  EXPECT_EQ(c.read(stream).value(), "x");
  captured.error(nullptr, "boom");
  EXPECT_EQ(c.read(stream).errorText(), "boom");
}

// A throwing builder has two outcomes at once: the exception reaches the reader, and the observer
// gets the provider's name with the exception's text.
TEST(State, FailingBuilderIsReportedToObserver) {
  ProviderContainer c;
  QString seen;
  c.setFailureObserver([&](const QString& name, std::exception_ptr, const QString& text) { seen = name + ":" + text; });
  Provider<int> bad{"bad", [](Ref&) -> int { throw std::runtime_error("nope"); }};
  EXPECT_THROW(c.read(bad), std::runtime_error);
  EXPECT_EQ(seen, "bad:nope");
}

// ----- one pass per change -----

namespace {
// a -> b = 2a, c = a + 1 -> d = b + c; d logs what each of its builds saw.
struct Diamond {
  std::vector<std::pair<int, int>> dSaw;
  // The builders of b, c and d capture `this`, so a Diamond must stay where it was made and
  // outlive any build. The tests declare it before the container, which is therefore destroyed
  // first.
  NotifierProvider<Counter> a{"a", [](Ref&) { return std::make_unique<Counter>(); }};
  Provider<int> b{"b", [this](Ref& r) { return r.watch(a).state() * 2; }};
  Provider<int> c{"c", [this](Ref& r) { return r.watch(a).state() + 1; }};
  Provider<int> d{"d", [this](Ref& r) {
    const int vb = r.watch(b), vc = r.watch(c);
    dSaw.emplace_back(vb, vc);
    return vb + vc;
  }};
};
}  // namespace

// With a at 5, b is 10 and c is 6, so d is 16. A join rebuilt after only one of its inputs would
// leave a mixed pair such as (10, 1) in dSaw and a third entry.
TEST(State, DiamondRebuildsTheJoinOnceWithOnlyNewValues) {
  Diamond g;
  ProviderContainer c;
  std::vector<int> heard;  // what d's listener reads, b and c beside it
  // Packs three reads into one number: d times 100, plus b and c. Any old value seen by the
  // listener would change the sum from 1616.
  auto sub = c.listen(g.d, [&] { heard.push_back(c.read(g.d) * 100 + c.read(g.b) + c.read(g.c)); });
  ASSERT_EQ(g.dSaw.size(), 1u);

  c.read(g.a).set(5);
  ASSERT_EQ(g.dSaw.size(), 2u);
  EXPECT_EQ(g.dSaw.back(), std::make_pair(10, 6));
  EXPECT_EQ(heard, std::vector<int>({16 * 100 + 16}));  // told once, after the pass, everything new
  EXPECT_EQ(c.read(g.d), 16);

  c.read(g.a).set(5);  // no change: nothing rebuilt, nobody told
  EXPECT_EQ(g.dSaw.size(), 2u);
  EXPECT_EQ(heard.size(), 1u);
}

// Going 0, 2, 4 reruns `even`, but its result stays true, so `label` is left with its first build.
// Writing 5 turns the result to false and gives the second build.
TEST(State, AnUnchangedValueLeavesItsDependentsAlone) {
  NotifierProvider<Counter> n{"n", [](Ref&) { return std::make_unique<Counter>(); }};
  Provider<bool> even{"even", [&](Ref& r) { return r.watch(n).state() % 2 == 0; }};
  int labelBuilds = 0;
  Provider<QString> label{"label", [&](Ref& r) {
    ++labelBuilds;
    return QString(r.watch(even) ? "even" : "odd");
  }};
  ProviderContainer c;
  auto sub = c.listen(label, [] {});
  c.read(n).set(2);
  c.read(n).set(4);
  EXPECT_EQ(labelBuilds, 1);
  c.read(n).set(5);
  EXPECT_EQ(labelBuilds, 2);
  EXPECT_EQ(c.read(label), "odd");
}

TEST(State, AReadRightAfterAWriteSeesTheNewValueEvenWhenNobodyListens) {
  Diamond g;
  ProviderContainer c;
  // Builds the graph once without a listener: b is 0 and c is 1. The write below then has existing
  // nodes to make out of date, and the next read must bring them up to date by itself.
  EXPECT_EQ(c.read(g.d), 1);
  c.read(g.a).set(3);
  EXPECT_EQ(c.read(g.d), 10);
  EXPECT_EQ(g.dSaw.back(), std::make_pair(6, 4));

  // A listener that writes and then reads a provider of what it wrote sees it already.
  NotifierProvider<Counter> other{"other", [](Ref&) { return std::make_unique<Counter>(); }};
  Provider<int> otherTimesTen{"otherTimesTen", [&](Ref& r) { return r.watch(other).state() * 10; }};
  auto keep = c.listen(otherTimesTen, [] {});
  int seen = -1;
  // The listener runs because of the change to a, and writes to `other` from inside that
  // notification. Its own read must already give 7 * 10, not the value from before the write.
  auto sub = c.listen(g.a, [&] {
    c.read(other).set(c.read(g.a).state());
    seen = c.read(otherTimesTen);
  });
  c.read(g.a).set(7);
  EXPECT_EQ(seen, 70);
}

// Builds that write to what they watch. Writing 50 to the clamping case takes one build that sees
// 50 and sets 10, and a second that sees 10 and settles. The same-value case changes nothing and
// needs one build. The bumping case can't settle, so its check is that the write returns within
// the build limit.
TEST(State, AChangeDuringABuildIsRebuiltAndNeverLoops) {
  struct Case {
    const char* what;
    std::function<int(Ref&, const NotifierProvider<Counter>&)> body;
    int write;
    // A negative number means the value is not checked, as for the case that keeps changing its
    // own input.
    int expectValue;  // read right after the write
    int maxBuilds;    // of the watching node, for that one write
  };
  const std::vector<Case> cases{
      {"clamps what it watches", [](Ref& r, const auto& n) {
         const int v = r.watch(n).state();
         if (v > 10) r.watch(n).set(10);
         return std::min(v, 10);
       }, 50, 10, 2},
      {"writes the same value back", [](Ref& r, const auto& n) {
         const int v = r.watch(n).state();
         r.watch(n).set(v);
         return v;
       }, 3, 3, 1},
      {"bumps what it watches on every build", [](Ref& r, const auto& n) {
         const int v = r.watch(n).state();
         r.watch(n).set(v + 1);
         return v;
       }, 1, -1, 101},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    NotifierProvider<Counter> n{"n", [](Ref&) { return std::make_unique<Counter>(); }};
    int builds = 0;
    Provider<int> p{"p", [&](Ref& r) {
      ++builds;
      return tc.body(r, n);
    }};
    ProviderContainer c;
    auto sub = c.listen(p, [] {});
    Counter& counter = c.read(n);
    // Listening has already built p, so the count starts again here and covers just the write
    // below.
    builds = 0;
    counter.set(tc.write);  // returns: a feedback loop is cut off and goes on in a later pass
    EXPECT_LE(builds, tc.maxBuilds);
    EXPECT_GE(builds, 1);
    if (tc.expectValue >= 0) {
      EXPECT_EQ(c.read(p), tc.expectValue);
      EXPECT_EQ(c.read(n).state(), tc.expectValue);
    }
  }
}

// The source delivers before its own builder has returned, while plusOne is still being built. A
// lost delivery would leave the fallback 0 and give 1 where 8 is expected.
TEST(State, AStreamDeliveringDuringABuildReachesItsDependent) {
  StreamProvider<int> source{"source", [](Ref&, StreamSink<int> sink) { sink.data(7); }};
  Provider<int> plusOne{"plusOne", [&](Ref& r) { return r.watch(source).valueOr(0) + 1; }};
  ProviderContainer c;
  EXPECT_EQ(c.read(plusOne), 8);
}

// Three changes to the listener list during one notification: one removed before its turn, one
// added, one removing itself. The second increment shows the lasting result: `first` and `late`
// are called, `second` and `self` are not.
TEST(State, UnsubscribingDuringANotificationIsSafe) {
  ProviderContainer c;
  int first = 0, second = 0, self = 0, late = 0;
  // Declared before the first listener because that lambda refers to them, and after the container
  // so that they are destroyed before it.
  Subscription secondSub, selfSub, lateSub;
  auto firstSub = c.listen(counterProvider, [&] {
    ++first;
    secondSub.cancel();                                                           // not called for this change any more
    if (first == 1) lateSub = c.listen(counterProvider, [&] { ++late; });  // joins after the change
  });
  secondSub = c.listen(counterProvider, [&] { ++second; });
  selfSub = c.listen(counterProvider, [&] {
    ++self;
    selfSub.cancel();  // the running listener goes away while it runs
  });
  c.read(counterProvider).increment();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(self, 1);
  EXPECT_EQ(late, 0);
  c.read(counterProvider).increment();
  EXPECT_EQ(first, 2);
  EXPECT_EQ(self, 1);
  EXPECT_EQ(late, 1);
}

// With a at 1, b is 2, c is 2 and d is 4. The listener of b also reads d: seeing 4 there proves
// that the whole graph was rebuilt before the first listener ran.
TEST(State, ListenersAreToldOncePerChangeAfterThePass) {
  Diamond g;
  ProviderContainer c;
  QStringList order;
  auto sb = c.listen(g.b, [&] { order << QString("b:%1/d:%2").arg(c.read(g.b)).arg(c.read(g.d)); });
  auto sd = c.listen(g.d, [&] { order << QString("d:%1").arg(c.read(g.d)); });
  c.read(g.a).set(1);
  EXPECT_EQ(order, QStringList({"b:2/d:4", "d:4"}));
}

// ----- lifetime -----

TEST(State, NodesAreReleasedAfterTheTurnUnlessUsedOrKept) {
  // The ways a node can be held. A listener holds it directly or through a provider that watches
  // it; a read, or a watcher that was itself just read, does not hold it past the turn.
  enum class Use { readOnly, listened, listenedThenCancelled, watchedByListened, watchedByReadOnly };
  struct Case {
    const char* what;
    Lifetime lifetime;
    Use use;
    bool aliveAfterTurn;
  };
  const std::vector<Case> cases{
      {"read only", Lifetime::releasedWhenUnused, Use::readOnly, false},
      {"read only, kept for the run", keepAlive, Use::readOnly, true},
      {"listened", Lifetime::releasedWhenUnused, Use::listened, true},
      {"last listener gone", Lifetime::releasedWhenUnused, Use::listenedThenCancelled, false},
      {"watched by a listened provider", Lifetime::releasedWhenUnused, Use::watchedByListened, true},
      {"watched by a read-only provider", Lifetime::releasedWhenUnused, Use::watchedByReadOnly, false},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    int disposed = 0;
    // Gets one sink per build of the source, so its size counts the builds and its front belongs
    // to the first one.
    std::vector<StreamSink<int>> sinks;
    StreamProvider<int> source{"source", [&](Ref& ref, StreamSink<int> sink) {
                                 sinks.push_back(sink);
                                 sink.data(1);
                                 ref.onDispose([&] { ++disposed; });
                               },
                               tc.lifetime};
    Provider<int> user{"user", [&](Ref& r) { return r.watch(source).valueOr(0); }};
    ProviderContainer c;
    Subscription sub;
    switch (tc.use) {
      case Use::readOnly: c.read(source); break;
      case Use::listened: sub = c.listen(source, [] {}); break;
      case Use::listenedThenCancelled: sub = c.listen(source, [] {}); sub.cancel(); break;
      case Use::watchedByListened: sub = c.listen(user, [] {}); break;
      case Use::watchedByReadOnly: c.read(user); break;
    }
    EXPECT_TRUE(c.isAlive(source));  // a read keeps working until the end of the turn
    EXPECT_EQ(disposed, 0);
    // Release happens in the event loop, not at the read or the cancel, so nothing may be gone
    // before this line and everything unused must be gone after it.
    drainEvents();
    EXPECT_EQ(c.isAlive(source), tc.aliveAfterTurn);
    EXPECT_EQ(disposed, tc.aliveAfterTurn ? 0 : 1);
    if (!tc.aliveAfterTurn) {
      // Holds for each released case: `user` was either not built at all or was released together
      // with its source.
      EXPECT_FALSE(c.isAlive(user));
      EXPECT_FALSE(sinks.front().alive());
      sinks.front().data(5);  // a late delivery of a released source is dropped
      EXPECT_EQ(c.read(source).value(), 1);  // built afresh
      EXPECT_EQ(sinks.size(), 2u);
    }
  }
}

// The first build delivers 0. The increment disposes of it and runs a second build, which delivers
// 1. From then on the first sink is dead and its 99 is ignored, while the second sink still
// delivers.
TEST(State, ARebuildDisposesThePreviousBuildAndDropsItsLateDeliveries) {
  int disposed = 0;
  std::vector<StreamSink<int>> sinks;
  StreamProvider<int> stream{"stream", [&](Ref& ref, StreamSink<int> sink) {
    sink.data(ref.watch(counterProvider).state());
    sinks.push_back(sink);
    ref.onDispose([&] { ++disposed; });
  }};
  ProviderContainer c;
  auto sub = c.listen(stream, [] {});
  c.read(counterProvider).increment();
  EXPECT_EQ(disposed, 1);
  ASSERT_EQ(sinks.size(), 2u);
  EXPECT_FALSE(sinks[0].alive());
  sinks[0].data(99);
  EXPECT_EQ(c.read(stream).value(), 1);
  sinks[1].data(2);
  EXPECT_EQ(c.read(stream).value(), 2);
}

// `replace` is for a source that compared already: an equal value is taken and told, and a
// sink of an earlier build is dropped like `data`.
TEST(State, ReplaceTakesTheValueWithoutComparingAndKeepsToItsBuild) {
  std::vector<StreamSink<int>> sinks;
  StreamProvider<int> stream{"stream", [&](Ref& ref, StreamSink<int> sink) {
    // The value is not used. Watching the counter gives the test a way to force a rebuild.
    ref.watch(counterProvider);
    sinks.push_back(sink);
  }};
  ProviderContainer c;
  int told = 0;
  auto sub = c.listen(stream, [&] { ++told; });
  // Two equal deliveries through `data` count as one change, so `told` stays at 1. The equal value
  // given by `replace` below raises it to 2.
  sinks.back().data(5);
  drainEvents();
  sinks.back().data(5);
  drainEvents();
  EXPECT_EQ(told, 1);
  sinks.back().replace(5);
  drainEvents();
  EXPECT_EQ(told, 2);
  EXPECT_EQ(c.read(stream).value(), 5);
  c.read(counterProvider).increment();
  ASSERT_EQ(sinks.size(), 2u);
  sinks[0].replace(7);
  // The second build has delivered nothing yet, so the node still shows the 5 of the build before
  // it. A 7 here would mean the old sink was heard.
  EXPECT_EQ(c.read(stream).value(), 5);
  sinks[1].replace(8);
  EXPECT_EQ(c.read(stream).value(), 8);
}

// Both notifiers are set to 4 with nobody listening. After the turn one still has its 4, and the
// other is built again from Counter's starting 0.
TEST(State, AKeptNotifierKeepsItsStateWithoutListeners) {
  NotifierProvider<Counter> kept{"kept", [](Ref&) { return std::make_unique<Counter>(); }, keepAlive};
  NotifierProvider<Counter> plain{"plain", [](Ref&) { return std::make_unique<Counter>(); }};
  ProviderContainer c;
  c.read(kept).set(4);
  c.read(plain).set(4);
  drainEvents();
  EXPECT_EQ(c.read(kept).state(), 4);
  EXPECT_EQ(c.read(plain).state(), 0);  // released, made afresh
}

// Types an eight-letter text one letter at a time, each prefix being a key of its own. `live` goes
// up with each build and down with each disposal, so 1 at the end means the seven shorter prefixes
// were released.
TEST(State, AFamilyKeyedByTypedTextKeepsOnlyTheKeyInUse) {
  int live = 0;
  const Family<QString, StreamProvider<int>> matches{"matches", [&](const QString& text) {
    return StreamProvider<int>{"matches", [&live, text](Ref& ref, StreamSink<int> sink) {
      ++live;
      ref.onDispose([&live] { --live; });
      sink.data(static_cast<int>(text.size()));
    }};
  }};
  ProviderContainer c;
  Subscription sub;
  QString typed;
  for (QChar ch : QString("Muhammad")) {
    typed += ch;
    // The new key is listened to before the assignment ends the old subscription. The old key is
    // then unused and goes in the drain that follows.
    sub = c.listen(matches(typed), [] {});
    drainEvents();
  }
  EXPECT_EQ(live, 1);
  EXPECT_EQ(matches.memberCount(), 1u);
  EXPECT_EQ(c.read(matches("Muhammad")).value(), 8);
  sub.cancel();
  drainEvents();
  EXPECT_EQ(live, 0);
  EXPECT_EQ(matches.memberCount(), 0u);
}

// Closing must dispose of a node kept for the run and of one that still has a listener. The
// subscription is declared outside the block so that it outlives the container.
TEST(State, ClosingTheContainerDisposesEveryNode) {
  int disposed = 0;
  StreamProvider<int> kept{"kept", [&](Ref& ref, StreamSink<int>) { ref.onDispose([&] { ++disposed; }); }, keepAlive};
  StreamProvider<int> plain{"plain", [&](Ref& ref, StreamSink<int>) { ref.onDispose([&] { ++disposed; }); }};
  Subscription sub;
  {
    ProviderContainer c;
    c.read(kept);
    sub = c.listen(plain, [] {});
  }
  EXPECT_EQ(disposed, 2);
  sub.cancel();  // outliving the container is harmless
}

// ----- failures -----

TEST(State, FailuresAreReportedUnderEachFamilyMembersIdentity) {
  const Family<QString, Provider<int>> lookup{"lookup", [](const QString&) {
    return Provider<int>{"lookup", [](Ref&) -> int { throw std::runtime_error("no row"); }};
  }};
  const Family<int, Provider<int>> byNumber{"byNumber", [](const int&) {
    return Provider<int>{"byNumber", [](Ref&) -> int { throw std::runtime_error("no row"); }};
  }};
  ProviderContainer c;
  QStringList seen;
  c.setFailureObserver([&](const QString& provider, std::exception_ptr, const QString&) { seen << provider; });
  struct Case {
    std::function<void()> read;
    QString identity;
  };
  // A key with a line break, like the one of 200 characters below, is reported as a hash of the
  // key in hex instead of its text. The fixed seed 0 makes the expected hash repeatable.
  const QString withNewline = "a\nb";
  const std::vector<Case> cases{
      {[&] { c.read(lookup("a")); }, "lookup(a)"},
      {[&] { c.read(lookup("b")); }, "lookup(b)"},
      {[&] { c.read(lookup("dal chawal 1kg")); }, "lookup(dal chawal 1kg)"},
      {[&] { c.read(lookup(withNewline)); }, "lookup#" + QString::number(qHash(withNewline, 0), 16)},
      {[&] { c.read(lookup(QString(200, 'x'))); }, "lookup#" + QString::number(qHash(QString(200, 'x'), 0), 16)},
      {[&] { c.read(byNumber(7)); }, "byNumber(7)"},
      {[&] { c.read(doubledProvider); }, ""},  // not failing: nothing reported
  };
  for (const auto& tc : cases) {
    seen.clear();
    // The exception is expected and dropped here, since the subject is what the observer heard.
    // The case that does not fail passes through with an empty list.
    try {
      tc.read();
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(seen, tc.identity.isEmpty() ? QStringList() : QStringList{tc.identity});
  }
}

// Reading ping builds it, which builds pong, which asks for ping while that is still being built.
// The error rises from there, so pong is reported first and ping second, and the reader gets a
// logic_error.
TEST(State, ProvidersWatchingEachOtherFailInsteadOfLooping) {
  struct Cycle {
    Provider<int> ping{"ping", [this](Ref& r) { return r.watch(pong) + 1; }};
    Provider<int> pong{"pong", [this](Ref& r) { return r.watch(ping) + 1; }};
  } g;
  ProviderContainer c;
  QStringList seen;
  c.setFailureObserver([&](const QString& provider, std::exception_ptr, const QString&) { seen << provider; });
  EXPECT_THROW(c.read(g.ping), std::logic_error);
  EXPECT_EQ(seen, QStringList({"pong", "ping"}));
}
