/*
 * Turns field edits into a debounced, cancellable question to the backend and publishes the
 * outcome through state and changed(). The generation number ties it together: fieldChanged and
 * markTaken raise it, and ask applies its result only if the number it was given is still current.
 */
#include "features/onboarding/AvailabilityCheck.h"

#include "core/crash/CrashReporting.h"
#include "data/onboarding/OnboardingLookups.h"
#include "ui/common/UiClock.h"

#include <QPointer>

namespace zanvo::features {

using onboarding::Availability;

AvailabilityCheck::AvailabilityCheck(onboarding::CheckKind kind, Call call, Report report, QObject* parent)
    : QObject(parent), kind_(kind), call_(std::move(call)), report_(std::move(report)) {
  if (!call_) call_ = [](onboarding::CheckKind k, QString v) { return checkAvailable(k, std::move(v)); };
  if (!report_) report_ = [](std::exception_ptr e, const QString& tag) { reportOperationFailure(e, QString(), tag); };
}

AvailabilityCheck::~AvailabilityCheck() = default;

void AvailabilityCheck::set(onboarding::CheckState s) {
  // An unchanged state emits nothing, so listeners hear only real changes.
  if (s.checking == state_.checking && s.answer == state_.answer) return;
  state_ = s;
  emit changed();
}

void AvailabilityCheck::fieldChanged(const QString& text) {
  timer_.reset();
  const quint64 generation = ++generation_;
  const auto value = onboarding::checkValueFor(kind_, text);
  // Text that yields no value to check clears the state without asking.
  if (!value) {
    set({false, Availability::none});
    return;
  }
  set({true, Availability::none});
  timer_ = ui::uiClock().after(kDebounceMs, [this, generation, v = *value] {
    timer_.reset();
    ask(generation, v);
  });
}

void AvailabilityCheck::markTaken() {
  ++generation_;  // an answer still on its way belongs to the earlier attempt
  timer_.reset();
  set({false, Availability::taken});
}

QCoro::Task<void> AvailabilityCheck::ask(quint64 generation, QString value) {
  QPointer<AvailabilityCheck> self(this);
  // Copied into the coroutine's own frame, since the object may be destroyed while the call is
  // suspended.
  const Call call = call_;
  const Report report = report_;
  const QString tag = onboarding::checkFailureTag(kind_);
  std::optional<bool> free;
  std::exception_ptr failure;
  try {
    QCoro::Task<bool> asking = call(kind_, value);
    free = co_await std::move(asking);
  } catch (...) {
    failure = std::current_exception();
  }
  // Reported even when the answer is no longer wanted; only the state update is skipped.
  if (failure) report(failure, tag);
  // self is tested first, because generation_ cannot be read once the object is gone.
  if (!self || generation != self->generation_) co_return;  // superseded or gone
  if (failure) self->set({false, Availability::failed});
  else self->set({false, *free ? Availability::available : Availability::taken});
}

}  // namespace zanvo::features
