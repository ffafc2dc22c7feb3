#pragma once
// The pieces of the screens that show a printed paper (a sale's receipt, a receiving slip): the
// paper centred on the page in a scroll, and the row of share and print buttons under it.
#include <QString>
#include <functional>

class QHBoxLayout;
class QStackedWidget;
class QWidget;

namespace zanvo::ui {

class ReceiptPaperView;

// Adds to `stack` a scroll named `scrollName` holding the paper at the top of the page.
ReceiptPaperView* addPaperPage(QStackedWidget* stack, const char* scrollName);

struct PaperAction {
  QString text;
  const char* objectName;
  std::function<void()> onTap;
};
// Share and print side by side, outlined, each half the row.
QHBoxLayout* sharePrintRow(PaperAction share, PaperAction print, QWidget* parent);

}  // namespace zanvo::ui
