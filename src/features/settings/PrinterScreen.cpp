/*
 * Identifies the user's receipt printer by sending a test slip to each one discovered and asking
 * which name came out. Construction loads the stored choice and starts a scan that fills found_;
 * findPrinter() then prints through a copy of that list and opens WhichSlipSheet, whose answer
 * goes to select() to be stored. The waiting steps are coroutines that test their guarded pointer
 * after resuming, before they touch the screen. What the screen shows is derived from its member
 * state by refresh(), so code that changes that state has to call it for the change to appear.
 */
#include "features/settings/PrinterScreen.h"

#include "core/crash/CrashReporting.h"
#include "core/printing/PrintMessages.h"
#include "core/printing/ReceiptRenderer.h"
#include "data/printing/PrintDispatch.h"
#include "data/printing/PrinterDiscovery.h"
#include "data/printing/PrinterPreferences.h"
#include "features/settings/SettingsPage.h"
#include "features/settings/SettingsRules.h"
#include "i18n/Strings.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/IconTextButton.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/ShowSheet.h"
#include "ui/widgets/Tappable.h"
#include "ui/widgets/TextAlign.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;
using namespace zanvo::features::settings;

namespace {

QString kindText(const WinPrinter& p) {
  return p.kind == WinPrinterKind::serial ? t().settings.printerCable : t().settings.systemPrinter;
}

QString paperText(ThermalPaper p) { return p == ThermalPaper::mm80 ? QStringLiteral("80mm") : QStringLiteral("58mm"); }

}  // namespace

// The screen's asynchronous flows. Each holds the screen by a guarded pointer: whatever
// finishes after the screen closed is dropped.
struct PrinterFlows {
  // The guarded pointer is taken by value so that the coroutine keeps its own copy across the
  // wait; a reference could dangle once the caller has returned.
  static QCoro::Task<void> scan(QPointer<PrinterScreen> self) {
    std::vector<WinPrinter> list;
    std::exception_ptr failure;
    try {
      list = co_await discoverWindowsPrinters();
    } catch (...) {
      failure = std::current_exception();
    }
    // Reported before the screen check, so a failed discovery is recorded even when the user has
    // already left the page.
    if (failure) reportOperationFailure(failure, QString(), QStringLiteral("windows_printer"));
    if (!self) co_return;
    // Replaces the earlier results as a whole. After a failure the list is empty, so refresh()
    // shows the notice that no printers were found.
    self->found_ = std::move(list);
    self->scanning_ = false;
    self->refresh();
  }

  static QCoro::Task<void> find(QPointer<PrinterScreen> self) {
    const std::vector<WinPrinter> printers = self->found_;  // a rescan meanwhile changes nothing here
    if (printers.empty()) co_return;
    // Set before the first co_await, so a second findPrinter() call is turned away while the slips
    // are printing.
    self->testing_ = true;
    int refused = 0;
    for (std::size_t i = 0; i < printers.size(); ++i) {
      // Checked before each slip, so closing the screen stops the remaining ones; a slip already
      // being sent is not recalled.
      if (!self) co_return;
      // The label counts from one: the second of three printers has i = 1 and is shown as index 2
      // with count 3.
      self->setTestingLabel(printers[i].id, int(i) + 1, int(printers.size()));
      // Speed and paper are read again for each slip, so a change made during the run applies from
      // the next slip on.
      const WinPrinter printer = printers[i].copyWith(self->speed_);
      const QByteArray slip = buildTestSlip(printer, self->paper_);
      // A refusal is recognised by its text: the returned message must equal the one
      // serialFailureMessage() builds for the same port and speed. An outcome without a value is
      // not counted.
      std::optional<QString> outcome;
      try {
        outcome = co_await sendToWindowsPrinter(printer, slip);
      } catch (...) {
        outcome = QString();  // a broken worker: this slip did not print, the next one may
      }
      // A port this computer's user may not open looks like "nothing printed"; count it so
      // the sheet can say why when it happened to every slip.
      if (outcome && printer.kind == WinPrinterKind::serial &&
          *outcome == serialFailureMessage(SerialWriteResult{SerialOutcome::noPermission, printer.id, printer.baud}))
        ++refused;
    }
    if (!self) co_return;
    self->testing_ = false;
    self->refresh();
    // True only when every slip was refused: with three serial ports, 3 refusals give true and 2
    // give false. System printers are never counted, so a single one in the list keeps it false.
    // The early return on an empty list rules out 0 == 0.
    auto* content = new WhichSlipSheet(printers, refused == int(printers.size()));
    // The callback holds its own copy of the list, because the sheet answers with a position in
    // exactly this list; a rescan or a closed screen must not shift or remove what that position
    // refers to.
    showSheet(content, {.maxWidth = 560, .maxHeightFraction = 0.8}, [self, printers](const QVariant& r) {
      bool ok = false;
      const int index = r.toInt(&ok);
      // An invalid QVariant, the answer for "nothing printed", converts to 0 with ok false.
      // Without these checks it would select the first printer.
      if (!r.isValid() || !ok || index < 0 || index >= int(printers.size())) return;
      // With the screen gone, its choices are gone too: the speed falls back to the one the scan
      // gave this printer, and the paper below to the stored width.
      const int speed = self ? self->speed_ : printers[std::size_t(index)].baud;
      const ThermalPaper paper = self ? self->paper_ : loadWinPaper();
      PrinterScreen::select(self, printers[std::size_t(index)], speed, paper);
    });
  }
};

PrinterScreen::PrinterScreen(ScreenContext ctx, QWidget* parent) : QWidget(parent), ctx_(std::move(ctx)) {
  ScrollPageParts parts = buildScrollPage(this, t().ui.printer, "printerScreen");
  rescan_ = new QToolButton(this);
  rescan_->setObjectName("printerRescan");
  rescan_->setIcon(materialIcon("refresh", ColorRole::primary, 22));
  rescan_->setIconSize({22, 22});
  rescan_->setToolTip(t().ui.rescan);
  rescan_->setFixedSize(40, 40);
  rescan_->setCursor(Qt::PointingHandCursor);
  connect(rescan_, &QToolButton::clicked, this, [this] { rescan(); });
  rescanSpinner_ = new Spinner(20, this);
  parts.actions->addWidget(rescanSpinner_);
  parts.actions->addWidget(rescan_);
  QVBoxLayout* col = parts.column;

  // How-to
  auto* how = new QFrame(parts.body);
  setSurface(how, Surface::card);
  auto* hv = new QVBoxLayout(how);
  hv->setContentsMargins(space::lg, space::lg, space::lg, space::lg);
  hv->setSpacing(space::xs);
  auto* hh = new QHBoxLayout;
  hh->addWidget(new IconLabel("print", ColorRole::primary, 22, how));
  hh->addWidget(makeLabel(t().ui.connectPrinter, TextRole::titleMedium, how), 1);
  hv->addLayout(hh);
  // An empty string marks a gap between groups of lines: connection types, then the steps, then
  // the advice on garbled output.
  const QString lines[] = {t().settings.printerHowCable,  t().settings.printerHowBluetooth, QString(),
                           t().settings.printerHowStep1,  t().settings.printerHowStep2,     QString(),
                           t().settings.printerHowGarbled};
  for (const QString& line : lines) {
    if (line.isEmpty()) {
      hv->addSpacing(space::sm);
      continue;
    }
    auto* l = makeLabel(line, TextRole::bodyMedium, how);
    l->setWordWrap(true);
    setTextColor(l, ColorRole::secondary);
    alignReadingStart(l);
    hv->addWidget(l);
  }
  col->addWidget(how);

  // Saved printer
  savedCard_ = new QFrame(parts.body);
  savedCard_->setObjectName("savedPrinterCard");
  setSurface(savedCard_, Surface::banner, ColorRole::success);
  auto* sc = new QHBoxLayout(savedCard_);
  sc->setContentsMargins(space::lg, space::md, space::md, space::md);
  sc->setSpacing(space::md);
  sc->addWidget(new IconLabel("check_circle", ColorRole::success, 24, savedCard_));
  auto* st = new QVBoxLayout;
  savedLabel_ = makeLabel(QString(), TextRole::titleMedium, savedCard_);
  savedLabel_->setObjectName("savedPrinterLabel");
  savedLabel_->setWordWrap(true);
  savedDetail_ = makeLabel(QString(), TextRole::bodySmall, savedCard_);
  savedDetail_->setObjectName("savedPrinterDetail");
  alignReadingStart(savedLabel_);
  alignReadingStart(savedDetail_);
  setTextColor(savedDetail_, ColorRole::secondary);
  st->addWidget(savedLabel_);
  st->addWidget(savedDetail_);
  sc->addLayout(st, 1);
  auto* change = new QPushButton(t().ui.change, savedCard_);
  change->setObjectName("printerChange");
  setVariant(change, "text");
  connect(change, &QPushButton::clicked, this, [this] { forget(); });
  sc->addWidget(change);
  col->addWidget(savedCard_);

  // Paper and speed
  auto* settingsCard = new QFrame(parts.body);
  setSurface(settingsCard, Surface::card);
  auto* sg = new QVBoxLayout(settingsCard);
  sg->setContentsMargins(space::lg, space::md, space::lg, space::md);
  sg->setSpacing(space::md);
  auto* paperRow = new QHBoxLayout;
  // The row names start at the reading side, across from their controls.
  auto* paperLabel = makeLabel(t().ui.paper, TextRole::titleMedium, settingsCard);
  paperLabel->setObjectName("paperLabel");
  alignReadingStart(paperLabel);
  paperRow->addWidget(paperLabel, 1);
  // The two chips work as one choice. Their callbacks ignore the chip's own bool and set paper_,
  // from which refresh() then sets both chips; the true and false given here last only until the
  // first refresh.
  paper58_ = new AppChip(QStringLiteral("58mm"), true, [this](bool) { setPaper(ThermalPaper::mm58); }, settingsCard);
  paper58_->setObjectName("paper58");
  paper80_ = new AppChip(QStringLiteral("80mm"), false, [this](bool) { setPaper(ThermalPaper::mm80); }, settingsCard);
  paper80_->setObjectName("paper80");
  paperRow->addWidget(paper58_);
  paperRow->addWidget(paper80_);
  sg->addLayout(paperRow);
  auto* speedRow = new QHBoxLayout;
  auto* speedLabel = makeLabel(t().settings.printerSpeed, TextRole::titleMedium, settingsCard);
  speedLabel->setObjectName("speedLabel");
  alignReadingStart(speedLabel);
  speedRow->addWidget(speedLabel, 1);
  speedBox_ = new QComboBox(settingsCard);
  speedBox_->setObjectName("printerSpeed");
  // The baud rate travels as item data, so the shown text can be worded freely and refresh() can
  // still find the row by number.
  for (int baud : printerSpeeds()) speedBox_->addItem(printerSpeedLabel(baud), baud);
  // activated fires only when the user picks a row, so the setCurrentIndex call in refresh() does
  // not come back through here.
  connect(speedBox_, &QComboBox::activated, this, [this](int i) { speed_ = speedBox_->itemData(i).toInt(); });
  speedRow->addWidget(speedBox_);
  sg->addLayout(speedRow);
  col->addWidget(settingsCard);

  // Find area
  scanSpinner_ = new Spinner(32, parts.body);
  col->addWidget(scanSpinner_, 0, Qt::AlignHCenter);
  nothingFound_ = makeLabel(t().settings.noPrintersFound, TextRole::bodyMedium, parts.body);
  nothingFound_->setObjectName("noPrintersFound");
  alignReadingStart(nothingFound_);
  nothingFound_->setWordWrap(true);
  nothingFound_->setContentsMargins(space::lg, space::md, space::lg, space::md);
  setSurface(nothingFound_, Surface::banner, ColorRole::warning);
  setTextColor(nothingFound_, ColorRole::warning);
  col->addWidget(nothingFound_);
  findButton_ = new IconTextButton("print", ColorRole::onPrimary, parts.body);
  findButton_->setObjectName("findPrinter");
  setVariant(findButton_, "filled");
  findButton_->setMinimumHeight(52);
  connect(findButton_, &QPushButton::clicked, this, [this] { findPrinter(); });
  col->addWidget(findButton_);
  col->addStretch(1);

  // Load, then scan.
  saved_ = loadWinPrinter();
  paper_ = loadWinPaper();
  // Without a stored printer the speed starts at 9600, the entry that printerSpeedLabel() words as
  // the default.
  speed_ = saved_ ? saved_->baud : 9600;
  // Must come after all the widgets exist, since refresh() uses their pointers without checking
  // them.
  refresh();
  // Started directly and not through rescan(): scanning_ is already true from its initialiser, so
  // rescan() would return at its guard.
  PrinterFlows::scan(QPointer<PrinterScreen>(this));
}

// Changes only this screen's state; the width reaches storage through select(), together with a
// picked printer.
void PrinterScreen::setPaper(ThermalPaper paper) {
  paper_ = paper;
  refresh();
}

void PrinterScreen::setSpeed(int baud) {
  speed_ = baud;
  refresh();
}

void PrinterScreen::rescan() {
  // One scan at a time. The flag is raised before the flow starts and lowered by the flow when its
  // results arrive.
  if (scanning_) return;
  scanning_ = true;
  refresh();
  PrinterFlows::scan(QPointer<PrinterScreen>(this));
}

void PrinterScreen::findPrinter() {
  if (testing_ || found_.empty()) return;
  PrinterFlows::find(QPointer<PrinterScreen>(this));
}

// Static, with a guarded pointer, because the sheet can answer after the screen has closed.
// Storing comes first and needs no screen; only the card and the confirmation message depend on
// one. The picked printer's own speed is replaced, so one discovered at 9600 and picked with 19200
// selected is stored with 19200.
void PrinterScreen::select(QPointer<PrinterScreen> self, WinPrinter picked, int speed, ThermalPaper paper) {
  const WinPrinter keep = picked.copyWith(speed);
  saveWinPrinter(keep);
  saveWinPaper(paper);
  if (!self) return;
  self->saved_ = keep;
  self->refresh();
  if (auto* h = SnackBarHost::instance())
    h->showMessage(t().settings.printerSaved({.name = keep.id}), SnackKind::success);
}

// Removes the stored printer and hides its card but leaves found_, paper_ and speed_ alone, so the
// user can search again at once without a new scan.
void PrinterScreen::forget() {
  clearWinPrinter();
  saved_.reset();
  refresh();
}

// The text appears on the find button only while testing_ is true, which is why the flow sets that
// flag before its first call here.
void PrinterScreen::setTestingLabel(const QString& id, int index, int count) {
  testingText_ = t().settings.printerTesting({.id = id, .index = index, .count = count});
  refresh();
}

// Safe to call repeatedly: it reads the member state and writes it to the widgets, changing no
// member itself.
void PrinterScreen::refresh() {
  rescan_->setEnabled(!scanning_);
  rescan_->setVisible(!scanning_);
  rescanSpinner_->setVisible(scanning_);
  savedCard_->setVisible(bool(saved_));
  if (saved_) {
    savedLabel_->setText(saved_->label);
    savedDetail_->setText(saved_->kind == WinPrinterKind::serial
                              ? t().settings.printerBaud({.baud = saved_->baud, .paper = paperText(paper_)})
                              : t().settings.systemPrinter);
  }
  paper58_->setSelectedState(paper_ == ThermalPaper::mm58);
  paper80_->setSelectedState(paper_ == ThermalPaper::mm80);
  // findData returns -1 for a speed that is not in the list. The guard then keeps the row on
  // display, because setCurrentIndex(-1) would blank the box.
  const int si = speedBox_->findData(speed_);
  if (si >= 0) speedBox_->setCurrentIndex(si);
  // With no results, either this spinner or the notice shows, depending on scanning_. Once there
  // are results both stay hidden and the find button remains, even during a rescan, which shows
  // only the small spinner at the top.
  scanSpinner_->setVisible(scanning_ && found_.empty());
  nothingFound_->setVisible(!scanning_ && found_.empty());
  findButton_->setVisible(!found_.empty());
  findButton_->setEnabled(!testing_);
  findButton_->setIconName(testing_ ? QString() : QStringLiteral("print"));
  findButton_->setContent(testing_ ? testingText_ : t().settings.findMyPrinter({.n = qsizetype(found_.size())}));
}

// Stores nothing itself: it closes with the position of the tapped row, or with an invalid
// QVariant when nothing was printed, and leaves the rest to the callback given to showSheet().
WhichSlipSheet::WhichSlipSheet(const std::vector<WinPrinter>& printers, bool allRefused, QWidget* parent)
    : QWidget(parent) {
  setObjectName("whichSlipSheet");
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(space::xxl, space::sm, space::xxl, space::xl);
  v->setSpacing(space::md);
  auto* title = makeLabel(t().settings.whichSlipTitle, TextRole::titleLarge, this);
  title->setWordWrap(true);
  v->addWidget(title);
  auto* body = makeLabel(t().settings.whichSlipBody, TextRole::bodyMedium, this);
  body->setWordWrap(true);
  setTextColor(body, ColorRole::secondary);
  v->addWidget(body);
  if (allRefused) {
    auto* why = makeLabel(t().settings.portsRefused, TextRole::bodySmall, this);
    why->setObjectName("portsRefused");
    why->setWordWrap(true);
    why->setContentsMargins(space::md, space::sm, space::md, space::sm);
    setSurface(why, Surface::banner, ColorRole::warning);
    setTextColor(why, ColorRole::warning);
    v->addWidget(why);
  }
  // The layout mirrors positions but not the icon's drawing, so the chevron is chosen by
  // direction. Created without a parent, the sheet takes the application's direction here.
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  for (std::size_t i = 0; i < printers.size(); ++i) {
    auto* row = new Tappable(this, 12);
    row->setObjectName(QStringLiteral("slip_%1").arg(i));
    setSurface(row, Surface::card);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(space::lg, space::md, space::lg, space::md);
    auto* id = makeLabel(printers[i].id, TextRole::headlineMedium, row);
    setTextWeight(id, 700);
    h->addWidget(id);
    auto* kind = makeLabel(kindText(printers[i]), TextRole::bodySmall, row);
    setTextColor(kind, ColorRole::muted);
    h->addWidget(kind, 1, Qt::AlignVCenter);
    h->addWidget(new IconLabel(rtl ? "chevron_left" : "chevron_right", ColorRole::muted, 22, row));
    // An int, because the callback reads the answer with toInt(); captured by value, so each row
    // keeps its own position.
    const int index = int(i);
    row->setOnTap([this, index] { BottomSheet::closeWith(this, index); });
    v->addWidget(row);
  }
  auto* none = new QPushButton(t().ui.nothingPrinted, this);
  none->setObjectName("nothingPrinted");
  setVariant(none, "text");
  connect(none, &QPushButton::clicked, this, [this] { BottomSheet::closeWith(this, QVariant()); });
  v->addWidget(none, 0, Qt::AlignHCenter);
}

}  // namespace zanvo::features
