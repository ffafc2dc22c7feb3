#pragma once
// The two screens start-up shows instead of the application: the local database could not
// be opened, or another copy of the program is already running. They stand outside the
// themes and the text catalogue, with fixed Roman Urdu texts and the light colours.
#include <QWidget>
#include <functional>

class QPushButton;
class QLabel;

namespace zanvo::features {

class LocalDbErrorScreen : public QWidget {
  Q_OBJECT
public:
  // damaged: the file cannot be read; its one action sets the data aside and restarts.
  // readOnly: the file may not be written; its one action restarts (after the permissions
  // are fixed), nothing is moved.
  enum class Variant { damaged, readOnly };
  // `reset` performs the action; it throws on failure.
  LocalDbErrorScreen(QString errorText, std::function<void()> reset, QWidget* parent = nullptr)
      : LocalDbErrorScreen(Variant::damaged, std::move(errorText), std::move(reset), parent) {}
  LocalDbErrorScreen(Variant variant, QString errorText, std::function<void()> reset, QWidget* parent = nullptr);
  Variant variant() const { return variant_; }
  bool busy() const { return busy_; }
  QPushButton* resetButton() const { return button_; }
  QString failureText() const;

private:
  void onReset();
  void setBusy(bool busy);
  QString idleButtonText() const;
  Variant variant_;
  std::function<void()> reset_;
  bool busy_ = false;
  QPushButton* button_ = nullptr;
  QLabel* failure_ = nullptr;
};

class AlreadyOpenScreen : public QWidget {
  Q_OBJECT
public:
  explicit AlreadyOpenScreen(std::function<void()> reload, QWidget* parent = nullptr);
  QPushButton* openHereButton() const { return button_; }
private:
  QPushButton* button_ = nullptr;
};

}  // namespace zanvo::features
