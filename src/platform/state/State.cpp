#include "platform/state/State.h"

namespace zanvo::state {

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
  if (auto n = node_.lock()) n->unlisten(id_);
  id_ = 0;
  node_.reset();
}

NodeBase::~NodeBase() { runDisposers(); }

quint64 NodeBase::listen(std::function<void()> fn) {
  quint64 id = nextListener_++;
  listeners_.emplace(id, std::move(fn));
  return id;
}

void NodeBase::unlisten(quint64 id) { listeners_.erase(id); }

void NodeBase::notifyListeners() {
  // Copy first: a listener may add or remove listeners.
  std::vector<std::function<void()>> fns;
  fns.reserve(listeners_.size());
  for (auto& [id, fn] : listeners_) fns.push_back(fn);
  for (auto& fn : fns) fn();
}

void NodeBase::addDependency(const std::shared_ptr<NodeBase>& dep) {
  if (dep.get() == this) throw std::logic_error("provider watches itself: " + name_.toStdString());
  dep->ensureBuilt();
  std::weak_ptr<NodeBase> self = weak_from_this();
  quint64 id = dep->listen([self] {
    if (auto s = self.lock()) s->invalidate();
  });
  depSubs_.emplace_back(dep, id);
}

void NodeBase::runDisposers() {
  auto fns = std::move(disposers_);
  disposers_.clear();
  for (auto& fn : fns) fn();
}

void NodeBase::invalidate() {
  if (building_) return;  // a change during our own build is picked up by that build
  building_ = true;
  runDisposers();
  depSubs_.clear();
  ++generation_;
  built_ = true;
  Ref ref(container_, *this);
  try {
    build(ref);
  } catch (...) {
    building_ = false;
    throw;
  }
  building_ = false;
}

void Ref::onDispose(std::function<void()> fn) { self_.disposers_.push_back(std::move(fn)); }

ProviderContainer::~ProviderContainer() {
  // Drop listeners before nodes so no callback runs into a half-destroyed container.
  nodes_.clear();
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
