#include "platform/state/State.h"

#include <QDebug>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace zanvo::state {

namespace detail {
namespace {
// One thread that destroys what it is handed, in order. It is never stopped: what is still
// queued when the program ends stays reachable from here.
class Dropper {
public:
  void push(std::unique_ptr<Retired> value) {
    bool wake = false;
    {
      std::lock_guard lock(mutex_);
      if (!started_) {
        started_ = true;
        std::thread([this] { run(); }).detach();
      }
      wake = queue_.empty();  // a busy thread finds the rest on its own
      queue_.push_back(std::move(value));
    }
    if (wake) ready_.notify_one();
  }

private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ready_.wait(lock, [this] { return !queue_.empty(); });
      std::unique_ptr<Retired> next = std::move(queue_.front());
      lock.unlock();
      next.reset();
      lock.lock();
      queue_.pop_front();  // the empty slot stays until now, so a push meanwhile does not wake
    }
  }
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::unique_ptr<Retired>> queue_;
  bool started_ = false;
};
}  // namespace

namespace {
std::atomic<std::size_t> minimumRows{1024};
}
std::size_t dropElsewhereRows() { return minimumRows.load(std::memory_order_relaxed); }
void setDropElsewhereRows(std::size_t rows) { minimumRows.store(rows, std::memory_order_relaxed); }

void dropElsewhere(std::unique_ptr<Retired> value) {
  static Dropper* dropper = new Dropper;  // lives as long as the process
  dropper->push(std::move(value));
}
}  // namespace detail

namespace {
// A node rebuilt this often in one pass keeps changing what it watches while it builds; the
// rest waits for the next event-loop turn so the program stays responsive.
constexpr int kMaxRebuildsPerPass = 100;
// Rounds of listener notifications in one pass before the rest waits for the next turn.
constexpr int kMaxNotifyRounds = 1000;

void eraseOne(std::vector<NodeBase*>& v, NodeBase* n) {
  auto it = std::find(v.begin(), v.end(), n);
  if (it != v.end()) v.erase(it);
}
}  // namespace

QString failureText(std::exception_ptr e) {
  try {
    if (e) std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return QString::fromUtf8(ex.what());
  } catch (...) {
  }
  return QStringLiteral("unknown failure");
}

QString detail::memberIdentity(const QString& family, const QString& keyText) {
  constexpr int kLongestKey = 80;
  bool printable = keyText.size() <= kLongestKey;
  for (QChar ch : keyText) printable = printable && ch.isPrint();
  if (printable) return family + QLatin1Char('(') + keyText + QLatin1Char(')');
  return family + QLatin1Char('#') + QString::number(qHash(keyText, 0), 16);
}

// ----- subscriptions -----

Subscription& Subscription::operator=(Subscription&& o) noexcept {
  if (this != &o) {
    cancel();
    node_ = std::move(o.node_);
    id_ = o.id_;
    o.id_ = 0;
  }
  return *this;
}

void Subscription::cancel() {
  if (id_ == 0) return;
  const quint64 id = id_;
  id_ = 0;
  if (auto n = node_.lock()) n->unlisten(id);
  node_.reset();
}

// ----- nodes -----

NodeBase::~NodeBase() {
  runDisposers();
  for (auto& d : deps_) eraseOne(d->dependents_, this);
}

quint64 NodeBase::listen(std::function<void()> fn) {
  const quint64 id = nextListener_++;
  listeners_.emplace(id, std::make_shared<const std::function<void()>>(std::move(fn)));
  return id;
}

void NodeBase::unlisten(quint64 id) {
  listeners_.erase(id);
  container_.releaseIfUnused(*this);
}

void NodeBase::notifyListeners(std::exception_ptr& firstError) {
  auto self = shared_from_this();
  // By id, looked up again before each call: a listener may remove another one (which then
  // is not called) or add one (which did not exist at the change and is not called).
  std::vector<quint64> ids;
  for (const auto& [id, fn] : listeners_)
    if (id <= notifyUpTo_) ids.push_back(id);
  for (quint64 id : ids) {
    auto it = listeners_.find(id);
    if (it == listeners_.end()) continue;
    auto fn = it->second;  // the listener may cancel itself while it runs
    try {
      (*fn)();
    } catch (...) {
      if (!firstError) firstError = std::current_exception();
    }
  }
}

void NodeBase::runDisposers() {
  auto fns = std::move(disposers_);
  disposers_.clear();
  for (auto& fn : fns) {
    try {
      fn();
    } catch (...) {
      qWarning().noquote() << "clean-up of provider" << identity_ << "failed:" << failureText(std::current_exception());
    }
  }
}

void NodeBase::changed() {
  if (container_.destroying_ || released_) return;
  container_.batched([this] { container_.noteChanged(*this); });
}

QString NodeBase::reportFailure(std::exception_ptr e) {
  QString text = failureText(e);
  container_.reportFailure(identity_, e, text);
  return text;
}

void Ref::onDispose(std::function<void()> fn) { self_.disposers_.push_back(std::move(fn)); }

// ----- container -----

ProviderContainer::ProviderContainer() : poster_(std::make_unique<QObject>()) {}

ProviderContainer::~ProviderContainer() {
  destroying_ = true;
  poster_.reset();  // cancels a posted pass or sweep
  dirty_.clear();
  changed_.clear();
  releaseQueue_.clear();
  auto all = std::move(nodes_);
  nodes_.clear();
  for (auto& [key, n] : all) {
    n->released_ = true;
    ++n->generation_;
  }
  for (auto& [key, n] : all) n->runDisposers();
  for (auto& [key, n] : all) {
    n->deps_.clear();
    n->dependents_.clear();
  }
  all.clear();
  nodes_.clear();  // made by a clean-up that read a provider
}

void ProviderContainer::reportFailure(const QString& provider, std::exception_ptr e, const QString& text) {
  if (!observer_) return;
  try {
    observer_(provider, e, text);
  } catch (...) {
    // Reporting never disturbs the container.
  }
}

void ProviderContainer::adopt(NodeBase& n, const void* key, std::shared_ptr<const void> definition) {
  n.definition_ = std::move(definition);
  nodes_.emplace(key, n.shared_from_this());
  releaseIfUnused(n);  // a node only read goes after this turn
}

void ProviderContainer::settle(NodeBase& n) {
  ++n.pins_;
  try {
    batched([&] { refresh(n); });
  } catch (...) {
    --n.pins_;
    releaseIfUnused(n);
    throw;
  }
  --n.pins_;
  releaseIfUnused(n);
}

void ProviderContainer::endBatch() {
  if (--batch_ == 0) runPass();
}

void ProviderContainer::abortBatch() {
  if (--batch_ != 0) return;
  try {
    runPass();
  } catch (...) {
    // The first failure is the one passed on.
  }
}

// Brings a node up to date: builds it when new, rebuilds it when a provider it watched
// changed, and for a node "to check" first brings what it watched up to date.
void ProviderContainer::refresh(NodeBase& n) {
  if (n.building_) return;  // a watch of it fails as a cycle; a change is redone by the pass
  switch (n.status_) {
    case NodeBase::Status::clean:
      return;
    case NodeBase::Status::unbuilt:
    case NodeBase::Status::dirty:
      rebuild(n);
      return;
    case NodeBase::Status::check: {
      auto deps = n.deps_;
      for (auto& d : deps) {
        refresh(*d);
        if (n.status_ != NodeBase::Status::check) break;
      }
      if (n.status_ == NodeBase::Status::check) n.status_ = NodeBase::Status::clean;
      else if (n.status_ == NodeBase::Status::dirty) rebuild(n);
      return;
    }
  }
}

void ProviderContainer::rebuild(NodeBase& n) {
  auto keep = n.shared_from_this();
  n.status_ = NodeBase::Status::clean;  // a change during the build marks it dirty again
  auto old = std::move(n.deps_);
  n.deps_.clear();
  for (auto& d : old) eraseOne(d->dependents_, &n);
  n.runDisposers();
  ++n.generation_;
  n.building_ = true;
  ++batch_;
  try {
    Ref ref(*this, n);
    n.build(ref);
  } catch (...) {
    n.building_ = false;
    --batch_;
    throw;
  }
  n.building_ = false;
  --batch_;
  int depth = 0;
  for (auto& d : n.deps_) depth = std::max(depth, d->depth_ + 1);
  n.depth_ = depth;
  for (auto& d : old) releaseIfUnused(*d);
}

void ProviderContainer::rebuildNow(NodeBase& n) {
  if (n.building_) {
    markDirty(n);
    return;
  }
  rebuild(n);
}

void ProviderContainer::addDependency(NodeBase& self, const std::shared_ptr<NodeBase>& dep) {
  if (dep.get() == &self || dep->building_)
    throw std::logic_error("providers watch each other in a cycle: " + self.identity_.toStdString() + " and " +
                           dep->identity_.toStdString());
  if (std::find(self.deps_.begin(), self.deps_.end(), dep) != self.deps_.end()) return;
  self.deps_.push_back(dep);
  dep->dependents_.push_back(&self);
}

void ProviderContainer::noteChanged(NodeBase& n) {
  if (!n.listeners_.empty()) {
    n.notifyUpTo_ = n.nextListener_ - 1;
    if (!n.notifyQueued_) {
      n.notifyQueued_ = true;
      changed_.push_back(n.shared_from_this());
    }
  }
  auto dependents = n.dependents_;
  for (NodeBase* d : dependents) markDirty(*d);
}

void ProviderContainer::markDirty(NodeBase& n) {
  if (n.released_ || n.status_ == NodeBase::Status::unbuilt || n.status_ == NodeBase::Status::dirty) return;
  n.status_ = NodeBase::Status::dirty;
  dirty_.push_back(n.shared_from_this());
  for (NodeBase* d : n.dependents_) markCheck(*d);
}

void ProviderContainer::markCheck(NodeBase& n) {
  if (n.status_ != NodeBase::Status::clean) return;  // already to check or dirty, and so is all below it
  n.status_ = NodeBase::Status::check;
  for (NodeBase* d : n.dependents_) markCheck(*d);
}

std::shared_ptr<NodeBase> ProviderContainer::takeShallowestDirty() {
  if (dirty_.empty()) return nullptr;
  auto best = std::min_element(dirty_.begin(), dirty_.end(), [](const auto& a, const auto& b) { return a->depth_ < b->depth_; });
  auto n = std::move(*best);
  *best = std::move(dirty_.back());
  dirty_.pop_back();
  return n;
}

// The pass: rebuild dirty nodes that are in use, shallowest first, then tell listeners;
// repeat while listeners change more. Nodes nobody uses stay dirty until read or released.
void ProviderContainer::runPass() {
  if (passing_ || destroying_) return;
  passing_ = true;
  ++passSerial_;
  std::exception_ptr first;
  std::vector<std::shared_ptr<NodeBase>> deferred;
  int rounds = 0;
  try {
    for (;;) {
      if (auto n = takeShallowestDirty()) {
        if (n->released_ || n->status_ != NodeBase::Status::dirty || n->building_) continue;
        if (!n->inUse() && !n->keep_) continue;
        if (n->passSeen_ != passSerial_) {
          n->passSeen_ = passSerial_;
          n->rebuildsInPass_ = 0;
        }
        if (++n->rebuildsInPass_ > kMaxRebuildsPerPass) {
          if (!std::exchange(n->warnedLoop_, true))
            qWarning().noquote() << "provider" << n->identity_ << "changes what it watches on every build";
          deferred.push_back(std::move(n));
          continue;
        }
        refresh(*n);
        continue;
      }
      if (!changed_.empty()) {
        if (++rounds > kMaxNotifyRounds) {
          post(&ProviderContainer::runPass, passPosted_);
          break;
        }
        auto list = std::move(changed_);
        changed_.clear();
        for (auto& n : list) {
          n->notifyQueued_ = false;
          if (!n->released_) n->notifyListeners(first);
        }
        continue;
      }
      break;
    }
  } catch (...) {
    if (!first) first = std::current_exception();
  }
  if (!deferred.empty()) {
    for (auto& n : deferred) dirty_.push_back(std::move(n));
    post(&ProviderContainer::runPass, passPosted_);
  }
  passing_ = false;
  if (first) std::rethrow_exception(first);
}

void ProviderContainer::post(void (ProviderContainer::*fn)(), bool& posted) {
  if (posted || destroying_) return;
  posted = true;
  QTimer::singleShot(0, poster_.get(), [this, fn, &posted] {
    posted = false;
    (this->*fn)();
  });
}

void ProviderContainer::releaseIfUnused(NodeBase& n) {
  if (destroying_ || n.keep_ || n.released_ || n.releaseQueued_ || n.inUse()) return;
  n.releaseQueued_ = true;
  releaseQueue_.push_back(n.shared_from_this());
  if (!sweeping_) post(&ProviderContainer::sweep, sweepPosted_);
}

void ProviderContainer::sweep() {
  if (sweeping_ || destroying_) return;
  sweeping_ = true;
  while (!releaseQueue_.empty()) {
    auto list = std::move(releaseQueue_);
    releaseQueue_.clear();
    for (auto& n : list) {
      n->releaseQueued_ = false;
      if (n->released_ || n->inUse() || n->building_ || n->keep_) continue;
      release(*n);  // what it watched may now be unused: queued and released in this sweep
    }
  }
  sweeping_ = false;
}

void ProviderContainer::release(NodeBase& n) {
  auto keep = n.shared_from_this();
  n.released_ = true;
  ++n.generation_;
  auto it = nodes_.find(n.key_);
  if (it != nodes_.end() && it->second.get() == &n) nodes_.erase(it);
  n.runDisposers();
  auto deps = std::move(n.deps_);
  n.deps_.clear();
  for (auto& d : deps) {
    eraseOne(d->dependents_, &n);
    releaseIfUnused(*d);
  }
  n.definition_.reset();  // the family forgets the key once no copy is left
}

namespace {
ProviderContainer*& slot() {
  static ProviderContainer* c = nullptr;
  return c;
}
}  // namespace

ProviderContainer& providers() {
  if (!slot()) {
    static ProviderContainer fallback;
    slot() = &fallback;
  }
  return *slot();
}

void setProviders(ProviderContainer* container) { slot() = container; }

}  // namespace zanvo::state
