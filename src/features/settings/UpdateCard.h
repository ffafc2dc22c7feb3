#pragma once
// The about screen's update card: checks the release store when made, then shows checking,
// could-not-check with Retry, an offered update with its download, or up to date with Check.
// Retry and Check run a fresh check while the card keeps showing what it showed.
#include "data/update/Update.h"

#include <QFrame>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace zanvo::features {

class UpdateCard : public QFrame {
  Q_OBJECT
public:
  enum class State { checking, failed, available, upToDate };
  explicit UpdateCard(QString installedVersion, QWidget* parent = nullptr);

  State state() const { return state_; }
  bool isRunning() const { return running_; }
  const std::optional<AppUpdateInfo>& info() const { return info_; }
  void check();

private:
  void showState(State s);
  void clear();

  QString installed_;
  State state_ = State::checking;
  bool running_ = false;
  int generation_ = 0;
  std::optional<AppUpdateInfo> info_;
  QVBoxLayout* body_ = nullptr;
};

}  // namespace zanvo::features
