#pragma once
// The two screens start-up shows instead of the application: the local database could not
// be opened, or another copy of the program is already running on the same data. They stand
// outside the themes, in the light colours, with their texts in the saved language.
#include <QWidget>
#include <functional>

class QPushButton;
class QLabel;

namespace zanvo::features {

class LocalDbErrorScreen : public QWidget {
  Q_OBJECT
public:
  // damaged: the file cannot be read; its one action sets the data aside and restarts.
  // readOnly: the file or its folder may not be written or made (a permissions problem); its
  // one action restarts (after the permissions are fixed), nothing is moved.
  // diskFull: the disk has no room left; its one action restarts (after space is freed),
  // nothing is moved.
  // failed: any other failure to open; its one action restarts, nothing is moved.
  enum class Variant { damaged, readOnly, failed, diskFull };
  // What the damaged variant says about changes not yet uploaded, read from the file before
  // anything is moved.
  struct Unsent {
    qint64 found = 0;     // queue entries read
    qint64 carried = 0;   // of them, those carried into the fresh database
    bool complete = true; // the whole queue was read
  };
  struct Details {
    QString dbPath;       // the file (or, for readOnly, what may not be written)
    QString asideName;    // the name the damaged file is kept under
    Unsent unsent;
  };
  // `reset` performs the action; it throws on failure.
  LocalDbErrorScreen(QString errorText, std::function<void()> reset, QWidget* parent = nullptr)
      : LocalDbErrorScreen(Variant::damaged, std::move(errorText), std::move(reset), parent) {}
  LocalDbErrorScreen(Variant variant, QString errorText, std::function<void()> reset, QWidget* parent = nullptr)
      : LocalDbErrorScreen(variant, std::move(errorText), Details{}, std::move(reset), parent) {}
  LocalDbErrorScreen(Variant variant, QString errorText, Details details, std::function<void()> reset,
                     QWidget* parent = nullptr);
  Variant variant() const { return variant_; }
  bool busy() const { return busy_; }
  QPushButton* resetButton() const { return button_; }
  QString failureText() const;
  // The sentences above the button, as shown.
  QString bodyText() const;

private:
  void onReset();
  void setBusy(bool busy);
  QString idleButtonText() const;
  Variant variant_;
  std::function<void()> reset_;
  bool busy_ = false;
  QPushButton* button_ = nullptr;
  QLabel* failure_ = nullptr;
  QLabel* body_ = nullptr;
};

class AlreadyOpenScreen : public QWidget {
  Q_OBJECT
public:
  // `reload` tries again (restarts the program, which takes the data folder when it is free).
  explicit AlreadyOpenScreen(std::function<void()> reload, QWidget* parent = nullptr);
  QPushButton* openHereButton() const { return button_; }
private:
  QPushButton* button_ = nullptr;
};

}  // namespace zanvo::features
