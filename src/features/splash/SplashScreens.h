#pragma once
// The small screens outside the normal page flow: the splash of "/" and the first-sync screen.
#include "data/sync/SyncStatusProviders.h"

#include <QWidget>
#include <optional>

class QLabel;

namespace zanvo::features {

class SplashScreen : public QWidget {
public:
  explicit SplashScreen(QWidget* parent = nullptr);
};

class FirstSyncScreen : public QWidget {
public:
  explicit FirstSyncScreen(QWidget* parent = nullptr);
  void setStatus(const std::optional<SyncStatus>& status);
  QString title() const;
private:
  QLabel* title_;
};

}  // namespace zanvo::features
