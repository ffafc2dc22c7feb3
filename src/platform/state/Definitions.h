#pragma once
// What a provider is: a global definition that says how to make a value. The container
// (State.h) turns a definition into a live node. Families make one definition per key.
// Definitions live at namespace scope (or in an object that outlives the containers that use
// them); copies of a definition may be kept anywhere.
#include <QHash>
#include <QString>
#include <algorithm>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <vector>

namespace zanvo::state {

class Ref;
class NodeBase;

// How long a node lives. Released nodes go once nothing listens to them or watches them
// (after the current event-loop turn); kept nodes live for the rest of the run.
enum class Lifetime { releasedWhenUnused, keptForTheRun };
inline constexpr Lifetime keepAlive = Lifetime::keptForTheRun;

namespace detail {
// Who a definition is. A copy of a definition is the same provider: it keeps the original's
// `origin` (the container knows a plain definition by it), and a family member's copy keeps
// the family's own definition of the key alive and is known by that.
struct DefinitionId {
  const void* origin = this;
  QString identity;                       // "<family>(<key>)" for a family member
  std::shared_ptr<const void> canonical;  // the family's own definition of the key
};
// "<family>(<key>)" for a short printable key, else "<family>#<hash of the key>".
QString memberIdentity(const QString& family, const QString& keyText);
}  // namespace detail

// A value computed from other providers.
template <class T>
struct Provider {
  QString name;
  std::function<T(Ref&)> build;
  Lifetime lifetime = Lifetime::releasedWhenUnused;
  detail::DefinitionId id = {};
};

// A value that arrives later (live queries, signals, timers). A copy of the sink may be kept
// by the source; deliveries after the node rebuilt or was released are dropped.
template <class T>
class StreamSink {
public:
  StreamSink() = default;
  // `digests`: those of the value's rows, made where the list was read (rowDigestsOf in
  // AsyncValue.h), so the UI thread does not make them; made here when not given.
  void data(T value, std::shared_ptr<const std::vector<quint64>> digests = nullptr) const;
  // For a source that already knows `value` differs from the last one it gave: the value is
  // taken without the equality test `data` makes (a long list compared on this thread).
  void replace(T value, std::shared_ptr<const std::vector<quint64>> digests = nullptr) const;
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
  Lifetime lifetime = Lifetime::releasedWhenUnused;
  detail::DefinitionId id = {};
};

// Mutable state owned by a notifier object with methods. setState tells the container,
// which rebuilds what watches the notifier before setState returns.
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
  Lifetime lifetime = Lifetime::releasedWhenUnused;
  detail::DefinitionId id = {};
};

// A provider per key. Each call gives a copy of the key's definition that keeps the family's
// own definition alive; every copy reaches the same node, and a copy may be kept. The family
// holds its definitions weakly: once no container holds the member's node and no copy is
// left, the key leaves the family, so a family keyed by typed text does not grow with every
// key.
template <class K, class Def>
class Family {
public:
  Family(QString name, std::function<Def(const K&)> make) : name_(std::move(name)), make_(std::move(make)) {}
  Def operator()(const K& key) const {
    std::shared_ptr<Def> def;
    auto it = members_.find(key);
    if (it != members_.end()) def = it->second.lock();
    if (!def) {
      std::erase_if(members_, [](const auto& e) { return e.second.expired(); });
      def = std::make_shared<Def>(make_(key));
      def->id.identity = identityFor(key);
      members_[key] = def;
    }
    Def copy = *def;
    copy.id.canonical = std::move(def);
    return copy;
  }
  const QString& name() const { return name_; }
  // Keys whose definition is still alive (for tests and diagnostics).
  std::size_t memberCount() const {
    return std::count_if(members_.begin(), members_.end(), [](const auto& e) { return !e.second.expired(); });
  }

private:
  QString identityFor(const K& key) const {
    if constexpr (std::is_convertible_v<const K&, QString>) return detail::memberIdentity(name_, QString(key));
    else if constexpr (std::is_arithmetic_v<K>) return detail::memberIdentity(name_, QString::number(key));
    else if constexpr (requires { qHash(key); }) return name_ + QLatin1Char('#') + QString::number(qHash(key), 16);
    else return name_ + QLatin1Char('#') + QString::number(++serial_);
  }
  QString name_;
  std::function<Def(const K&)> make_;
  mutable std::map<K, std::weak_ptr<Def>> members_;
  mutable quint64 serial_ = 0;
};

}  // namespace zanvo::state
