#pragma once
// A small provider-style state container. A provider is a global definition; the container
// keeps one live node per definition (and per key of a family). A node holds a value, or
// for stream providers a loading / data / error value, tells its listeners when it changes
// and re-runs its builder when a provider it watched changes. Nodes are never released:
// once read, a provider keeps its state and its live queries for the rest of the run.
// Tests give each case its own container and may override any provider.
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
#include <variant>
#include <vector>

namespace zanvo::state {

// Loading, a value, or a failure.
template <class T>
class AsyncValue {
public:
  static AsyncValue loading() { return AsyncValue(); }
  static AsyncValue data(T value) { AsyncValue a; a.v_ = std::move(value); return a; }
  static AsyncValue error(std::exception_ptr e, QString text) { AsyncValue a; a.v_ = Failure{e, std::move(text)}; return a; }

  bool isLoading() const { return v_.index() == 0; }
  bool hasValue() const { return v_.index() == 1; }
  bool hasError() const { return v_.index() == 2; }
  const T& value() const { return std::get<1>(v_); }
  // The value, or `fallback` while loading or failed.
  T valueOr(T fallback) const { return hasValue() ? value() : std::move(fallback); }
  const T* valuePtr() const { return hasValue() ? &value() : nullptr; }
  std::exception_ptr errorPtr() const { return hasError() ? std::get<2>(v_).error : nullptr; }
  QString errorText() const { return hasError() ? std::get<2>(v_).text : QString(); }

  bool operator==(const AsyncValue& o) const {
    if (v_.index() != o.v_.index()) return false;
    if (hasValue()) {
      if constexpr (requires(const T& a, const T& b) { a == b; }) return value() == o.value();
      else return false;
    }
    if (hasError()) return std::get<2>(v_).text == std::get<2>(o.v_).text && errorPtr() == o.errorPtr();
    return true;
  }

private:
  struct Failure { std::exception_ptr error; QString text; };
  std::variant<std::monostate, T, Failure> v_;
};

class ProviderContainer;
class Ref;
class NodeBase;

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

// Reports a builder that threw (the program hands these to the crash reporter).
using FailureObserver = std::function<void(const QString& providerName, std::exception_ptr, const QString& text)>;

class NodeBase : public std::enable_shared_from_this<NodeBase> {
public:
  NodeBase(ProviderContainer& c, QString name) : container_(c), name_(std::move(name)) {}
  virtual ~NodeBase();
  const QString& name() const { return name_; }
  quint64 listen(std::function<void()> fn);
  void unlisten(quint64 id);
  // Rebuilds now (after a watched provider changed, or when asked to).
  void invalidate();
  void ensureBuilt() { if (!built_) invalidate(); }

protected:
  friend class Ref;
  virtual void build(Ref& ref) = 0;
  void notifyListeners();
  void addDependency(const std::shared_ptr<NodeBase>& dep);
  void runDisposers();

  ProviderContainer& container_;
  QString name_;
  bool built_ = false;
  bool building_ = false;
  quint64 generation_ = 0;

private:
  std::map<quint64, std::function<void()>> listeners_;
  quint64 nextListener_ = 1;
  std::vector<Subscription> depSubs_;
  std::vector<std::function<void()>> disposers_;
};

// ----- definitions -----

// A value computed from other providers.
template <class T>
struct Provider {
  QString name;
  std::function<T(Ref&)> build;
};

// A value that arrives later (live queries, streams, futures).
template <class T>
class StreamSink {
public:
  StreamSink() = default;
  void data(T value) const;
  void error(std::exception_ptr e, QString text) const;
  void loading() const;
  bool alive() const;
private:
  template <class> friend class StreamNode;
  std::weak_ptr<NodeBase> node_;
  quint64 generation_ = 0;
};

template <class T>
struct StreamProvider {
  QString name;
  // Starts the source; values go to `sink`. Stop work with ref.onDispose.
  std::function<void(Ref&, StreamSink<T>)> build;
};

// Mutable state owned by a notifier object with methods.
template <class S>
class Notifier {
public:
  virtual ~Notifier() = default;
  const S& state() const { return state_; }
  void setState(S s) {
    bool same = false;
    if constexpr (requires(const S& a, const S& b) { a == b; }) same = (s == state_);
    state_ = std::move(s);
    if (!same && onChange_) onChange_();
  }
protected:
  explicit Notifier(S initial) : state_(std::move(initial)) {}
private:
  template <class> friend class NotifierNode;
  S state_;
  std::function<void()> onChange_;
};

template <class N>
struct NotifierProvider {
  QString name;
  std::function<std::unique_ptr<N>(Ref&)> create;
};

// A provider per key; members are made on first use and kept.
template <class K, class Def>
class Family {
public:
  Family(QString name, std::function<Def(const K&)> make) : name_(std::move(name)), make_(std::move(make)) {}
  const Def& operator()(const K& key) const {
    auto it = members_.find(key);
    if (it == members_.end()) it = members_.emplace(key, std::make_unique<Def>(make_(key))).first;
    return *it->second;
  }
  const QString& name() const { return name_; }
private:
  QString name_;
  std::function<Def(const K&)> make_;
  mutable std::map<K, std::unique_ptr<Def>> members_;
};

// ----- nodes -----

template <class T>
class ValueNode : public NodeBase {
public:
  ValueNode(ProviderContainer& c, QString name, std::function<T(Ref&)> fn) : NodeBase(c, std::move(name)), fn_(std::move(fn)) {}
  const T& value() { ensureBuilt(); if (failure_) std::rethrow_exception(failure_); return *value_; }
protected:
  void build(Ref& ref) override;
private:
  std::function<T(Ref&)> fn_;
  std::optional<T> value_;
  std::exception_ptr failure_;
};

template <class T>
class StreamNode : public NodeBase {
public:
  StreamNode(ProviderContainer& c, QString name, std::function<void(Ref&, StreamSink<T>)> fn)
      : NodeBase(c, std::move(name)), fn_(std::move(fn)) {}
  const AsyncValue<T>& value() { ensureBuilt(); return value_; }
  void set(quint64 generation, AsyncValue<T> v) {
    if (generation != generation_) return;
    if (v == value_) return;
    value_ = std::move(v);
    notifyListeners();
  }
  quint64 generation() const { return generation_; }
protected:
  void build(Ref& ref) override;
private:
  std::function<void(Ref&, StreamSink<T>)> fn_;
  AsyncValue<T> value_ = AsyncValue<T>::loading();
};

template <class N>
class NotifierNode : public NodeBase {
public:
  NotifierNode(ProviderContainer& c, QString name, std::function<std::unique_ptr<N>(Ref&)> fn)
      : NodeBase(c, std::move(name)), fn_(std::move(fn)) {}
  N& notifier() { ensureBuilt(); return *notifier_; }
protected:
  void build(Ref& ref) override;
private:
  std::function<std::unique_ptr<N>(Ref&)> fn_;
  std::unique_ptr<N> notifier_;
};

// ----- container -----

class ProviderContainer {
public:
  ProviderContainer() = default;
  ProviderContainer(const ProviderContainer&) = delete;
  ProviderContainer& operator=(const ProviderContainer&) = delete;
  ~ProviderContainer();

  void setFailureObserver(FailureObserver obs) { observer_ = std::move(obs); }
  const FailureObserver& failureObserver() const { return observer_; }

  // Replace a provider's builder (before it is first read).
  template <class T> void overrideWith(const Provider<T>& p, std::function<T(Ref&)> fn) { overrides_[&p] = std::move(fn); }
  template <class T> void overrideWith(const StreamProvider<T>& p, std::function<void(Ref&, StreamSink<T>)> fn) { overrides_[&p] = std::move(fn); }
  template <class N> void overrideWith(const NotifierProvider<N>& p, std::function<std::unique_ptr<N>(Ref&)> fn) { overrides_[&p] = std::move(fn); }
  // Shorthand: a provider that always gives `value`.
  template <class T> void overrideWithValue(const Provider<T>& p, T value) {
    overrideWith(p, std::function<T(Ref&)>([value](Ref&) { return value; }));
  }

  template <class T> const T& read(const Provider<T>& p) { return node(p)->value(); }
  template <class T> const AsyncValue<T>& read(const StreamProvider<T>& p) { return node(p)->value(); }
  template <class N> N& read(const NotifierProvider<N>& p) { return node(p)->notifier(); }

  // Calls `fn` after each change of the provider (it builds the provider if needed).
  template <class P> Subscription listen(const P& p, std::function<void()> fn) {
    auto n = node(p);
    n->ensureBuilt();
    quint64 id = n->listen(std::move(fn));
    return Subscription(n, id);
  }
  template <class P> void invalidate(const P& p) { node(p)->invalidate(); }

  template <class T> std::shared_ptr<ValueNode<T>> node(const Provider<T>& p) {
    return get<ValueNode<T>>(&p, [&] {
      auto fn = overrideFor<std::function<T(Ref&)>>(&p, p.build);
      return std::make_shared<ValueNode<T>>(*this, p.name, fn);
    });
  }
  template <class T> std::shared_ptr<StreamNode<T>> node(const StreamProvider<T>& p) {
    return get<StreamNode<T>>(&p, [&] {
      auto fn = overrideFor<std::function<void(Ref&, StreamSink<T>)>>(&p, p.build);
      return std::make_shared<StreamNode<T>>(*this, p.name, fn);
    });
  }
  template <class N> std::shared_ptr<NotifierNode<N>> node(const NotifierProvider<N>& p) {
    return get<NotifierNode<N>>(&p, [&] {
      auto fn = overrideFor<std::function<std::unique_ptr<N>(Ref&)>>(&p, p.create);
      return std::make_shared<NotifierNode<N>>(*this, p.name, fn);
    });
  }

  void reportFailure(const QString& name, std::exception_ptr e, const QString& text) {
    if (observer_) observer_(name, e, text);
  }

private:
  template <class F> F overrideFor(const void* key, const F& fallback) {
    auto it = overrides_.find(key);
    return it == overrides_.end() ? fallback : std::any_cast<F>(it->second);
  }
  template <class NodeT, class Make> std::shared_ptr<NodeT> get(const void* key, Make make) {
    auto it = nodes_.find(key);
    if (it != nodes_.end()) return std::static_pointer_cast<NodeT>(it->second);
    auto n = make();
    nodes_.emplace(key, n);
    return n;
  }
  std::unordered_map<const void*, std::shared_ptr<NodeBase>> nodes_;
  std::unordered_map<const void*, std::any> overrides_;
  FailureObserver observer_;
};

// What a builder gets: watch other providers (and re-run when they change), read without
// watching, and register clean-up that runs before the next build.
class Ref {
public:
  Ref(ProviderContainer& c, NodeBase& self) : container_(c), self_(self) {}
  ProviderContainer& container() { return container_; }

  template <class T> const T& watch(const Provider<T>& p) { auto n = container_.node(p); self_.addDependency(n); return n->value(); }
  template <class T> const AsyncValue<T>& watch(const StreamProvider<T>& p) { auto n = container_.node(p); self_.addDependency(n); return n->value(); }
  template <class N> N& watch(const NotifierProvider<N>& p) { auto n = container_.node(p); self_.addDependency(n); return n->notifier(); }
  template <class P> decltype(auto) read(const P& p) { return container_.read(p); }
  void onDispose(std::function<void()> fn);

private:
  ProviderContainer& container_;
  NodeBase& self_;
};

// ----- template bodies -----

template <class T>
void ValueNode<T>::build(Ref& ref) {
  try {
    T next = fn_(ref);
    failure_ = nullptr;
    bool same = false;
    if constexpr (requires(const T& a, const T& b) { a == b; }) same = value_.has_value() && *value_ == next;
    value_ = std::move(next);
    if (!same) notifyListeners();
  } catch (...) {
    failure_ = std::current_exception();
    QString text;
    try { throw; } catch (const std::exception& e) { text = QString::fromUtf8(e.what()); } catch (...) { text = "unknown failure"; }
    container_.reportFailure(name_, failure_, text);
    notifyListeners();
  }
}

template <class T>
void StreamNode<T>::build(Ref& ref) {
  StreamSink<T> sink;
  sink.node_ = weak_from_this();
  sink.generation_ = generation_;
  // A rebuild starts from loading unless the builder delivers at once.
  try {
    fn_(ref, sink);
  } catch (...) {
    QString text;
    try { throw; } catch (const std::exception& e) { text = QString::fromUtf8(e.what()); } catch (...) { text = "unknown failure"; }
    container_.reportFailure(name_, std::current_exception(), text);
    set(generation_, AsyncValue<T>::error(std::current_exception(), text));
  }
}

template <class N>
void NotifierNode<N>::build(Ref& ref) {
  notifier_ = fn_(ref);
  notifier_->onChange_ = [this] { notifyListeners(); };
  notifyListeners();
}

template <class T>
void StreamSink<T>::data(T value) const {
  if (auto n = std::static_pointer_cast<StreamNode<T>>(node_.lock())) n->set(generation_, AsyncValue<T>::data(std::move(value)));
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
