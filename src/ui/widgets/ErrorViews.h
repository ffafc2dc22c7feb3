#pragma once
// The inline error card and the full-screen error view that replaces a view that failed.
#include "core/errors/UserFacingError.h"

#include <QFrame>
#include <QWidget>
#include <memory>

class QLabel;

namespace zanvo::ui {

class TimerHandle;

class ErrorCard : public QFrame {
  Q_OBJECT
public:
  explicit ErrorCard(UserFacingError error, QWidget* parent = nullptr);
  ~ErrorCard() override;
  void setError(UserFacingError error);
  qint64 remainingSeconds() const { return remaining_; }
private:
  void startCountdown();
  void tick();
  void refresh();
  UserFacingError error_;
  qint64 remaining_ = 0;
  bool detailsOpen_ = false;
  std::unique_ptr<TimerHandle> timer_;
  QLabel* message_;
  QLabel* fate_;
  QLabel* countdown_;
  QLabel* details_;
  QWidget* countdownRow_;
};

// The full-screen error view. "Sign out" goes through the same unsent-changes guard as the
// ordinary sign-out, so a failing screen never wipes changes that have not reached the server.
class AppErrorScreen : public QWidget {
  Q_OBJECT
public:
  explicit AppErrorScreen(QString details, QWidget* parent = nullptr);
};

}  // namespace zanvo::ui
