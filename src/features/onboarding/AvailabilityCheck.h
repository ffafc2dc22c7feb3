#pragma once
// One availability check of the sign-up form (phone, e-mail or CNIC): each change of the field
// supersedes the earlier check, waits 350 ms on the UI clock, then asks the backend. An answer
// or failure for a value the field no longer holds changes nothing. No widgets here.
#include "core/onboarding/SignupRules.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>
#include <memory>

namespace zanvo::ui {
class TimerHandle;
}

namespace zanvo::features {

class AvailabilityCheck : public QObject {
  Q_OBJECT
public:
  static constexpr int kDebounceMs = 350;
  using Call = std::function<QCoro::Task<bool>(onboarding::CheckKind, QString)>;
  using Report = std::function<void(std::exception_ptr, const QString& tag)>;

  // Empty `call` and `report` use the backend and the crash reporter.
  AvailabilityCheck(onboarding::CheckKind kind, Call call = {}, Report report = {}, QObject* parent = nullptr);
  ~AvailabilityCheck() override;

  // The field's new text.
  void fieldChanged(const QString& text);
  // The backend refused the value at sign-up: shown as taken until the field changes.
  void markTaken();
  const onboarding::CheckState& state() const { return state_; }
  onboarding::CheckKind kind() const { return kind_; }

signals:
  void changed();

private:
  QCoro::Task<void> ask(quint64 generation, QString value);
  void set(onboarding::CheckState s);
  onboarding::CheckKind kind_;
  Call call_;
  Report report_;
  onboarding::CheckState state_;
  quint64 generation_ = 0;
  std::unique_ptr<ui::TimerHandle> timer_;
};

}  // namespace zanvo::features
