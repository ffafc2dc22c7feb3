#pragma once
// "/settings/printer": finds the printers this computer reaches (serial ports and the system's
// print queues), prints a test slip on each so the user can say which name came out, and
// stores the pick with its speed and the paper width on this device.
#include "core/printing/PrinterChoice.h"
#include "ui/screens/ScreenRegistry.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace zanvo::ui {
class AppChip;
class IconTextButton;
class Spinner;
}  // namespace zanvo::ui

namespace zanvo::features {

class PrinterScreen : public QWidget {
  Q_OBJECT
public:
  explicit PrinterScreen(ui::ScreenContext ctx, QWidget* parent = nullptr);

  const std::vector<WinPrinter>& found() const { return found_; }
  const std::optional<WinPrinter>& saved() const { return saved_; }
  bool isScanning() const { return scanning_; }
  bool isTesting() const { return testing_; }
  ThermalPaper paper() const { return paper_; }
  int speed() const { return speed_; }
  void setPaper(ThermalPaper paper);
  void setSpeed(int baud);

  void rescan();
  void findPrinter();
  // Stores `printer` with the current speed and paper (also after the screen closed).
  static void select(QPointer<PrinterScreen> self, WinPrinter printer, int speed, ThermalPaper paper);
  void forget();

private:
  friend struct PrinterFlows;
  void refresh();
  void setTestingLabel(const QString& id, int index, int count);

  ui::ScreenContext ctx_;
  std::vector<WinPrinter> found_;
  std::optional<WinPrinter> saved_;
  ThermalPaper paper_ = ThermalPaper::mm58;
  int speed_ = 9600;
  bool scanning_ = true;
  bool testing_ = false;
  QString testingText_;

  QToolButton* rescan_ = nullptr;
  ui::Spinner* rescanSpinner_ = nullptr;
  QWidget* savedCard_ = nullptr;
  QLabel* savedLabel_ = nullptr;
  QLabel* savedDetail_ = nullptr;
  ui::AppChip* paper58_ = nullptr;
  ui::AppChip* paper80_ = nullptr;
  QComboBox* speedBox_ = nullptr;
  ui::Spinner* scanSpinner_ = nullptr;
  QLabel* nothingFound_ = nullptr;
  ui::IconTextButton* findButton_ = nullptr;
};

// The sheet that asks which printer's name came out on paper. `allRefused`: every slip failed
// because this computer's user may not open the ports, which the sheet says in one line.
class WhichSlipSheet : public QWidget {
  Q_OBJECT
public:
  WhichSlipSheet(const std::vector<WinPrinter>& printers, bool allRefused, QWidget* parent = nullptr);
};

}  // namespace zanvo::features
