#pragma once
// The device PIN lock: the keypad, the entry dots, the lock screen shown in place of the page
// while the lock is on, the sheet in which a user picks a new PIN, and lockAppNow.
#include "data/auth/AppLock.h"
#include "platform/state/State.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace zanvo::ui {
class TimerHandle;
}

namespace zanvo::features {

using ui::TimerHandle;

class PinPad : public QWidget {
  Q_OBJECT
public:
  PinPad(std::function<void(const QString&)> onDigit, std::function<void()> onBackspace, QWidget* parent = nullptr);
  void setPadEnabled(bool enabled);
  bool padEnabled() const { return enabled_; }
private:
  bool enabled_ = true;
};

class PinDots : public QWidget {
public:
  explicit PinDots(QWidget* parent = nullptr);
  void setCount(int n) { count_ = n; update(); }
  int count() const { return count_; }
protected:
  void paintEvent(QPaintEvent*) override;
private:
  int count_ = 0;
};

// "45s", "1m 05s", "60m 00s".
QString formatLockWait(int seconds);

struct LockScreenActions {
  std::function<PinCheck(const QString&)> verify;
  std::function<qint64()> pendingUploadCount;
  std::function<void()> performSignOut;
};

class LockScreen : public QWidget {
  Q_OBJECT
public:
  LockScreen(LockScreenActions actions, const QString& fullName, QWidget* parent = nullptr);
  ~LockScreen() override;
  void digit(const QString& d);
  void backspace();
  void forgotPin();
  QString messageLine() const;
  int wait() const { return wait_; }
  const QString& entered() const { return entered_; }

protected:
  void keyPressEvent(QKeyEvent* e) override;

private:
  void startWait(int seconds);
  void tick();
  void refresh();
  LockScreenActions actions_;
  QString entered_;
  std::optional<QString> message_;
  int wait_ = 0;
  bool busy_ = false;
  std::unique_ptr<TimerHandle> countdown_;
  PinDots* dots_;
  QLabel* line_;
  PinPad* pad_;
  QPushButton* forgot_;
};

// Lets the user choose a four-digit PIN; closes its sheet with the PIN as a QString.
class SetPinSheet : public QWidget {
  Q_OBJECT
public:
  explicit SetPinSheet(QWidget* parent = nullptr);
  void digit(const QString& d);
  void backspace();
  QString title() const;
  const std::optional<QString>& message() const { return message_; }
  static bool isTooEasy(const QString& pin);
signals:
  void chosen(const QString& pin);
protected:
  void keyPressEvent(QKeyEvent* e) override;
private:
  void refresh();
  QString first_, entered_;
  std::optional<QString> message_;
  QLabel* title_;
  QLabel* msg_;
  PinDots* dots_;
};

// Locks at once; a user without a PIN first picks one (dismissing the sheet locks nothing).
void lockAppNow(state::ProviderContainer& container);

}  // namespace zanvo::features
