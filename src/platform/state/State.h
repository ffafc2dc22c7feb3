#pragma once
// The provider container. A provider is a global definition (Definitions.h); the container
// keeps one live node per definition (and per key of a family), which holds a value, a
// loading / data / error value for stream providers, or a notifier.
//
// Changes. A change (a notifier's setState, a stream delivery, invalidate) marks the nodes
// that watch the changed node dirty and their own dependents "to check". At the end of the
// outermost change one pass rebuilds the dirty nodes that are in use, shallowest first, each
// once, every build seeing only new values (a -> b, c -> d rebuilds d once, with the new b
// and the new c); a node whose value did not change leaves its dependents alone. Listeners
// are told after the pass, once per change, so they never see a half-updated graph. The pass
// runs synchronously: after `notifier.setState(x)` returns, `read(derived)` already gives the
// new value, and a read of a node that is still dirty (one changed by a listener, or one
// nobody uses) rebuilds it on the spot. A node changed during its own build is rebuilt again
// in the same pass; one that keeps changing on every build is left to the next event-loop
// turn after a bounded number of rebuilds, so a feedback loop never freezes the program.
//
// Release. A node that nothing listens to and nothing watches is released after the current
// event-loop turn: its clean-up (ref.onDispose, so a live query stops) runs and it is
// forgotten; the next read builds it afresh. So a plain `read` keeps working within the turn,
// and a listened or watched node stays. Definitions marked `keepAlive` stay for the whole run
// (state the user set, the session, the lock). A released family member also leaves its
// family's map.
//
// Failures of a builder or a live query go to the failure observer under the provider's
// identity: its name, or "<family>(<key>)" for a family member.
//
// Tests give each case its own container and may override any provider.
#include "platform/state/AsyncValue.h"
#include "platform/state/Definitions.h"

#include <QString>
#include <any>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

class QObject;

namespace zanvo::state {

class ProviderContainer;

// Keeps a listener registered; removing it on destruction.
class Subscription {
public:
  Subscription() = default;
  Subscription(std::weak_ptr<NodeBase> node, quint64 id) : node_(std::move(node)), id_(id) {}
  Subscription(Subscription&& o) noexcept { *this = std::move(o); }
  Subscription& operator=(Subscription&& o) noexcept;
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { cancel(); }
  void cancel();
private:
  std::weak_ptr<NodeBase> node_;
  quint64 id_ = 0;
};

// Reports a builder that threw or a live query that failed (the program hands these to the
// crash reporter). `provider` is the provider's identity.
using FailureObserver = std::function<void(const QString& provider, std::exception_ptr, const QString& text)>;

// The text of a failure: what() of a standard exception, else "unknown failure".
QString failureText(std::exception_ptr e);

class NodeBase : public std::enable_shared_from_this<NodeBase> {
public:
  virtual ~NodeBase();
  const QString& name() const { return name_; }
  const QString& identity() const { return identity_; }
  bool inUse() const { return pins_ > 0 || !listeners_.empty() || !dependents_.empty(); }

protected:
  NodeBase(ProviderContainer& c, const void* key, QString name, QString identity, bool keep)
      : container_(c), key_(key), name_(std::move(name)), identity_(std::move(identity)), keep_(keep) {}
  virtual void build(Ref& ref) = 0;
  // The value changed: dependents are rebuilt, listeners told.
  void changed();
  // Hands a failure to the container's observer and gives its text.
  QString reportFailure(std::exception_ptr e);
  bool released() const { return released_; }

  ProviderContainer& container_;
  quint64 generation_ = 0;  // advances on each build and on release; stale deliveries are dropped

private:
  friend class ProviderContainer;
  friend class Ref;
  friend class Subscription;
  enum class Status : quint8 { unbuilt, clean, check, dirty };
  quint64 listen(std::function<void()> fn);
  void unlisten(quint64 id);
  void notifyListeners(std::exception_ptr& firstError);
  void runDisposers();

  const void* key_;
  QString name_;
  QString identity_;
  bool keep_;
  Status status_ = Status::unbuilt;
  bool building_ = false;
  bool released_ = false;
  bool notifyQueued_ = false;
  bool releaseQueued_ = false;
  int depth_ = 0;  // 1 + the deepest provider it watched
  int pins_ = 0;   // reads and listens in progress: the pass brings it up to date like a used node
  quint64 passSeen_ = 0;
  int rebuildsInPass_ = 0;
  bool warnedLoop_ = false;
  std::vector<std::shared_ptr<NodeBase>> deps_;  // what the last build watched
  std::vector<NodeBase*> dependents_;            // nodes whose last build watched this one
  std::map<quint64, std::shared_ptr<const std::function<void()>>> listeners_;
  quint64 nextListener_ = 1;
  quint64 notifyUpTo_ = 0;  // listeners registered before the last change
  std::vector<std::function<void()>> disposers_;
  std::shared_ptr<const void> definition_;  // a family member's definition, held while the node lives
};

// ----- nodes -----

template <class T>
class ValueNode : public NodeBase {
public:
  ValueNode(ProviderContainer& c, const void* key, QString name, QString identity, bool keep, std::function<T(Ref&)> fn)
      : NodeBase(c, key, std::move(name), std::move(identity), keep), fn_(std::move(fn)) {}
  const T& value() const {
    if (failure_) std::rethrow_exception(failure_);
    if (!value_) throw std::logic_error("provider read during its own build: " + identity().toStdString());
    return *value_;
  }
protected:
  void build(Ref& ref) override;
private:
  std::function<T(Ref&)> fn_;
  std::optional<T> value_;
  std::exception_ptr failure_;
};

// A long list a stream replaced (or a new one equal to it) is destroyed on a thread of its
// own: freeing tens of thousands of rows' texts took milliseconds of the UI thread on every
// delivery. Rows are plain values whose shared parts count references atomically, so any
// thread may drop the last reference.
namespace detail {
struct Retired {
  virtual ~Retired() = default;
};
template <class T>
struct RetiredValue final : Retired {
  explicit RetiredValue(T v) : value(std::move(v)) {}
  T value;
};
// Queues `value` for the dropping thread (started on first use).
void dropElsewhere(std::unique_ptr<Retired> value);
// Lists from this many rows on go there (1024; benchmarks raise it to compare).
std::size_t dropElsewhereRows();
void setDropElsewhereRows(std::size_t rows);
template <class T>
struct IsRowList : std::false_type {};
template <class E, class A>
struct IsRowList<std::vector<E, A>> : std::bool_constant<std::is_class_v<E>> {};
// The digest array of a long list, when the last holder lets it go: freeing the large block
// on the UI thread had the allocator tidy what the dropping thread freed meanwhile.
inline void retire(std::shared_ptr<const RowDigests>&& d) {
  if (d && d->size() >= dropElsewhereRows())
    dropElsewhere(std::make_unique<RetiredValue<std::shared_ptr<const RowDigests>>>(std::move(d)));
  d.reset();
}
template <class T>
void retire(AsyncValue<T>&& v) {
  if constexpr (IsRowList<T>::value) {
    if (v.hasValue() && v.value().size() >= dropElsewhereRows()) dropElsewhere(std::make_unique<RetiredValue<AsyncValue<T>>>(std::move(v)));
  }
}
}  // namespace detail

template <class T>
class StreamNode : public NodeBase {
public:
  StreamNode(ProviderContainer& c, const void* key, QString name, QString identity, bool keep,
             std::function<void(Ref&, StreamSink<T>)> fn)
      : NodeBase(c, key, std::move(name), std::move(identity), keep), fn_(std::move(fn)) {}
  const AsyncValue<T>& value() const { return value_; }
  void set(quint64 generation, AsyncValue<T> v, bool compare = true) {
    if (generation != generation_ || released()) return;
    if (compare && v == value_) {
      detail::retire(std::move(v));
      return;
    }
    detail::retire(std::exchange(value_, std::move(v)));
    changed();
  }
  quint64 generation() const { return generation_; }
protected:
  void build(Ref& ref) override;
private:
  std::function<void(Ref&, StreamSink<T>)> fn_;
  // A rebuild keeps the last value until the new source delivers.
  AsyncValue<T> value_ = AsyncValue<T>::loading();
};

template <class N>
class NotifierNode : public NodeBase {
public:
  NotifierNode(ProviderContainer& c, const void* key, QString name, QString identity, bool keep,
               std::function<std::unique_ptr<N>(Ref&)> fn)
      : NodeBase(c, key, std::move(name), std::move(identity), keep), fn_(std::move(fn)) {}
  ~NotifierNode() override {
    if (notifier_) notifier_->onChange_ = nullptr;
  }
  N& notifier() const {
    if (!notifier_) {
      if (failure_) std::rethrow_exception(failure_);
      throw std::logic_error("provider read during its own build: " + identity().toStdString());
    }
    return *notifier_;
  }
protected:
  void build(Ref& ref) override;
private:
  std::function<std::unique_ptr<N>(Ref&)> fn_;
  std::unique_ptr<N> notifier_;
  std::exception_ptr failure_;
};

// ----- container -----

class ProviderContainer {
public:
  ProviderContainer();
  ProviderContainer(const ProviderContainer&) = delete;
  ProviderContainer& operator=(const ProviderContainer&) = delete;
  ~ProviderContainer();

  void setFailureObserver(FailureObserver obs) { observer_ = std::move(obs); }
  const FailureObserver& failureObserver() const { return observer_; }

  // Replace a provider's builder (before it is first read).
  template <class T> void overrideWith(const Provider<T>& p, std::function<T(Ref&)> fn) { addOverride(p, std::move(fn)); }
  template <class T> void overrideWith(const StreamProvider<T>& p, std::function<void(Ref&, StreamSink<T>)> fn) { addOverride(p, std::move(fn)); }
  template <class N> void overrideWith(const NotifierProvider<N>& p, std::function<std::unique_ptr<N>(Ref&)> fn) { addOverride(p, std::move(fn)); }
  // Shorthand: a provider that always gives `value`.
  template <class T> void overrideWithValue(const Provider<T>& p, T value) {
    overrideWith(p, std::function<T(Ref&)>([value](Ref&) { return value; }));
  }

  // The current value, built or brought up to date first. The reference stays valid for the
  // current event-loop turn, or as long as something listens to or watches the provider.
  template <class T> const T& read(const Provider<T>& p) { auto n = node(p); settle(*n); return n->value(); }
  template <class T> const AsyncValue<T>& read(const StreamProvider<T>& p) { auto n = node(p); settle(*n); return n->value(); }
  template <class N> N& read(const NotifierProvider<N>& p) { auto n = node(p); settle(*n); return n->notifier(); }

  // Calls `fn` after each change of the provider (it builds the provider if needed). The
  // provider stays while the subscription lives.
  template <class P> Subscription listen(const P& p, std::function<void()> fn) {
    auto n = node(p);
    settle(*n);
    quint64 id = n->listen(std::move(fn));
    return Subscription(n, id);
  }
  // Rebuilds the provider now (building it when it has no node).
  template <class P> void invalidate(const P& p) {
    auto n = node(p);
    batched([&] { rebuildNow(*n); });
  }

  // Whether the provider has a live node in this container (for tests).
  template <class P> bool isAlive(const P& p) const { return nodes_.count(keyOf(p)) != 0; }
  std::size_t nodeCount() const { return nodes_.size(); }

  void reportFailure(const QString& provider, std::exception_ptr e, const QString& text);

private:
  friend class NodeBase;
  friend class Ref;

  template <class T> std::shared_ptr<ValueNode<T>> node(const Provider<T>& p) {
    return get<ValueNode<T>>(p, overrideFor<std::function<T(Ref&)>>(keyOf(p), p.build));
  }
  template <class T> std::shared_ptr<StreamNode<T>> node(const StreamProvider<T>& p) {
    return get<StreamNode<T>>(p, overrideFor<std::function<void(Ref&, StreamSink<T>)>>(keyOf(p), p.build));
  }
  template <class N> std::shared_ptr<NotifierNode<N>> node(const NotifierProvider<N>& p) {
    return get<NotifierNode<N>>(p, overrideFor<std::function<std::unique_ptr<N>(Ref&)>>(keyOf(p), p.create));
  }
  // A plain definition is known by its original, a family member by the family's own copy.
  template <class Def> static const void* keyOf(const Def& p) { return p.id.canonical ? p.id.canonical.get() : p.id.origin; }
  template <class NodeT, class Def, class F> std::shared_ptr<NodeT> get(const Def& p, F fn) {
    const void* key = keyOf(p);
    auto it = nodes_.find(key);
    if (it != nodes_.end()) return std::static_pointer_cast<NodeT>(it->second);
    const QString& identity = p.id.identity.isEmpty() ? p.name : p.id.identity;
    auto n = std::make_shared<NodeT>(*this, key, p.name, identity, p.lifetime == Lifetime::keptForTheRun, std::move(fn));
    adopt(*n, key, p.id.canonical);
    return n;
  }
  template <class F> F overrideFor(const void* key, const F& fallback) {
    auto it = overrides_.find(key);
    return it == overrides_.end() ? fallback : std::any_cast<F>(it->second);
  }
  template <class Def, class F> void addOverride(const Def& p, F fn) {
    overrides_[keyOf(p)] = std::move(fn);
    if (p.id.canonical) overrideHolds_.push_back(p.id.canonical);
  }
  template <class F> void batched(F&& fn) {
    beginBatch();
    try {
      fn();
    } catch (...) {
      abortBatch();
      throw;
    }
    endBatch();
  }

  void adopt(NodeBase& n, const void* key, std::shared_ptr<const void> definition);
  void settle(NodeBase& n);  // brings `n` up to date inside a batch, counting it as used meanwhile
  void beginBatch() { ++batch_; }
  void endBatch();
  void abortBatch();
  void refresh(NodeBase& n);
  void rebuild(NodeBase& n);
  void rebuildNow(NodeBase& n);
  void addDependency(NodeBase& self, const std::shared_ptr<NodeBase>& dep);
  void noteChanged(NodeBase& n);
  void markDirty(NodeBase& n);
  void markCheck(NodeBase& n);
  void runPass();
  std::shared_ptr<NodeBase> takeShallowestDirty();
  void releaseIfUnused(NodeBase& n);
  void sweep();
  void release(NodeBase& n);
  void post(void (ProviderContainer::*fn)(), bool& posted);

  std::unordered_map<const void*, std::shared_ptr<NodeBase>> nodes_;
  std::unordered_map<const void*, std::any> overrides_;
  std::vector<std::shared_ptr<const void>> overrideHolds_;
  FailureObserver observer_;
  int batch_ = 0;  // open changes and builds; the pass runs when the last one ends
  bool passing_ = false;
  bool sweeping_ = false;
  bool destroying_ = false;
  bool passPosted_ = false;
  bool sweepPosted_ = false;
  quint64 passSerial_ = 0;
  std::vector<std::shared_ptr<NodeBase>> dirty_;
  std::vector<std::shared_ptr<NodeBase>> changed_;
  std::vector<std::shared_ptr<NodeBase>> releaseQueue_;
  std::unique_ptr<QObject> poster_;  // owns the posted pass and sweep; gone with the container
};

// What a builder gets: watch other providers (and rebuild when they change), read without
// watching, and register clean-up that runs before the next build and on release.
class Ref {
public:
  Ref(ProviderContainer& c, NodeBase& self) : container_(c), self_(self) {}
  ProviderContainer& container() { return container_; }
  // The provider being built: its name, or "<family>(<key>)".
  const QString& identity() const { return self_.identity(); }
  // Reports a failure of this provider's source (a live query) under its identity.
  void reportFailure(std::exception_ptr e, const QString& text) { container_.reportFailure(identity(), e, text); }

  template <class T> const T& watch(const Provider<T>& p) { return watched(container_.node(p))->value(); }
  template <class T> const AsyncValue<T>& watch(const StreamProvider<T>& p) { return watched(container_.node(p))->value(); }
  template <class N> N& watch(const NotifierProvider<N>& p) { return watched(container_.node(p))->notifier(); }
  template <class P> decltype(auto) read(const P& p) { return container_.read(p); }
  void onDispose(std::function<void()> fn);

private:
  template <class NodeT> std::shared_ptr<NodeT> watched(std::shared_ptr<NodeT> n) {
    container_.refresh(*n);
    container_.addDependency(self_, n);
    return n;
  }
  ProviderContainer& container_;
  NodeBase& self_;
};

// ----- template bodies -----

template <class T>
void ValueNode<T>::build(Ref& ref) {
  try {
    T next = fn_(ref);
    bool same = false;
    if constexpr (requires(const T& a, const T& b) { a == b; }) same = !failure_ && value_ && *value_ == next;
    failure_ = nullptr;
    value_.emplace(std::move(next));
    if (!same) changed();
  } catch (...) {
    failure_ = std::current_exception();
    reportFailure(failure_);
    changed();
  }
}

template <class T>
void StreamNode<T>::build(Ref& ref) {
  StreamSink<T> sink;
  sink.node_ = weak_from_this();
  sink.generation_ = generation_;
  try {
    fn_(ref, sink);
  } catch (...) {
    auto e = std::current_exception();
    set(generation_, AsyncValue<T>::error(e, reportFailure(e)));
  }
}

template <class N>
void NotifierNode<N>::build(Ref& ref) {
  try {
    std::unique_ptr<N> next = fn_(ref);
    if (!next) throw std::logic_error("notifier provider made no notifier: " + identity().toStdString());
    next->onChange_ = [this] { changed(); };
    std::unique_ptr<N> old = std::move(notifier_);
    if (old) old->onChange_ = nullptr;
    notifier_ = std::move(next);
    failure_ = nullptr;
    changed();
  } catch (...) {
    failure_ = std::current_exception();
    reportFailure(failure_);
  }
}

template <class T>
void StreamSink<T>::data(T value, std::shared_ptr<const RowDigests> digests) const {
  if (auto n = std::static_pointer_cast<StreamNode<T>>(node_.lock()))
    n->set(generation_, AsyncValue<T>::data(std::move(value), std::move(digests)));
}
template <class T>
void StreamSink<T>::replace(T value, std::shared_ptr<const RowDigests> digests) const {
  if (auto n = std::static_pointer_cast<StreamNode<T>>(node_.lock()))
    n->set(generation_, AsyncValue<T>::data(std::move(value), std::move(digests)), false);
}
template <class T>
void StreamSink<T>::error(std::exception_ptr e, QString text) const {
  if (auto n = std::static_pointer_cast<StreamNode<T>>(node_.lock())) n->set(generation_, AsyncValue<T>::error(e, std::move(text)));
}
template <class T>
void StreamSink<T>::loading() const {
  if (auto n = std::static_pointer_cast<StreamNode<T>>(node_.lock())) n->set(generation_, AsyncValue<T>::loading());
}
template <class T>
bool StreamSink<T>::alive() const {
  auto n = std::static_pointer_cast<StreamNode<T>>(node_.lock());
  return n && n->generation() == generation_;
}

// The program's container, made by start-up; tests make their own.
ProviderContainer& providers();
void setProviders(ProviderContainer* container);

}  // namespace zanvo::state
