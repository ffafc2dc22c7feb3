// Sheets as a shop meets them, driven through the window with clicks and keys: a form sheet
// opens tall enough for its Save and grows with what is added to it, Esc always reaches the
// layer on top, a picker's search takes the letters typed at once, the date picker's month bar
// reads in both themes and three languages, the log-out question sits over the dimmed window
// like every other question, and "Payment recorded" never lands on a bottom bar's buttons.
#include "features/saleshistory/SalesFixture.h"
#include "features/vendors/VendorFixture.h"
#include "support/gui/CheckedShot.h"
#include "support/gui/LayoutCheck.h"
#include "ui/widgets/ModalOverlay.h"
#include "ui/widgets/Overlay.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QCalendarWidget>
#include <QDialog>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <cmath>

using namespace zanvo;
using namespace zanvo::test;

namespace {

const AppLanguage kLanguages[] = {AppLanguage::english, AppLanguage::romanUrdu, AppLanguage::urdu};

// Whether `w` is wholly on show: inside the window and inside every scroll area it lies in.
QString hiddenPart(QWidget* w) {
  if (!w || !w->isVisible()) return QStringLiteral("not shown");
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(p)) {
      const QRect r(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
      if (!area->viewport()->rect().contains(r))
        return QStringLiteral("outside %1 (%2..%3 of %4)")
            .arg(area->objectName())
            .arg(r.top())
            .arg(r.bottom())
            .arg(area->viewport()->height());
    }
    if (p->isWindow()) {
      const QRect r(w->mapTo(p, QPoint(0, 0)), w->size());
      if (!p->rect().contains(r)) return QStringLiteral("outside the window");
    }
  }
  return {};
}

// WCAG contrast of two colours.
double contrast(const QColor& a, const QColor& b) {
  auto lum = [](const QColor& c) {
    auto ch = [](double v) {
      v /= 255.0;
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * ch(c.red()) + 0.7152 * ch(c.green()) + 0.0722 * ch(c.blue());
  };
  double l1 = lum(a), l2 = lum(b);
  if (l1 < l2) std::swap(l1, l2);
  return (l1 + 0.05) / (l2 + 0.05);
}

// How well the text of `button` stands out from what is drawn behind it: its background taken
// as the commonest colour of the button's picture, its ink as the pixel furthest from it.
double inkContrast(QWidget* button) {
  QWidget* window = button->window();
  const QImage shot = window->grab(QRect(button->mapTo(window, QPoint(0, 0)), button->size())).toImage();
  QHash<QRgb, int> counts;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) ++counts[shot.pixel(x, y)];
  QRgb background = 0;
  int most = -1;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    if (it.value() > most) most = it.value(), background = it.key();
  double best = 1;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    best = std::max(best, contrast(QColor(background), QColor(it.key())));
  return best;
}

class SheetsAndKeys : public SalesTest {
protected:
  void tap(const QString& name) {
    SalesTest::tap(name);
    wait();
  }
  // Sheets place themselves one event-loop turn after their content changed.
  void wait() {
    settle();
    QTest::qWait(30);
    settle();
  }
  // A key as the user presses it: to the widget with the focus, else to the window.
  void key(Qt::Key k) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : app.get();
    QTest::keyClick(target, k);
    wait();
  }
  ui::BottomSheet* topSheet() const {
    ui::BottomSheet* top = nullptr;
    for (auto* s : app->findChildren<ui::BottomSheet*>())
      if (s->isVisible()) top = s;
    return top;
  }
  bool overlayOpen() const {
    for (auto* o : app->findChildren<ui::ModalOverlay*>())
      if (o->isVisible()) return true;
    return false;
  }
  // Every visible button of the window the snack bar lies over (its own buttons aside).
  QStringList coveredButtons() const {
    auto* host = ui::SnackBarHost::instance();
    if (!host || !host->isVisible()) return {QStringLiteral("no snack bar on show")};
    const QRect bar(host->mapTo(app.get(), QPoint(0, 0)), host->size());
    QStringList out;
    for (auto* b : app->findChildren<QAbstractButton*>()) {
      if (!b->isVisible() || host->isAncestorOf(b) || b->window() != app.get()) continue;
      if (QRect(b->mapTo(app.get(), QPoint(0, 0)), b->size()).intersects(bar))
        out << QString::fromLatin1(b->metaObject()->className()) + "#" + b->objectName();
    }
    return out;
  }
};

}  // namespace

// Each item added to a new deal makes the sheet taller, so "Add item" stays in view above the
// actions; the picker's search has the focus, so letters typed at once find the item.
TEST_F(SheetsAndKeys, TheDealSheetGrowsWithItsItemsAndThePickerTakesTheLettersTyped) {
  smallShop();
  start("owner", {1280, 800});
  go("/deals");
  tap(shown("dealsNew") ? "dealsNew" : "dealsEmptyAdd");
  ui::BottomSheet* sheet = topSheet();
  ASSERT_NE(sheet, nullptr);
  int height = sheet->panel()->height();
  const struct {
    const char* typed;
    const char* label;
  } picks[] = {{"basm", "Basmati Rice"}, {"milk", "Fresh Milk"}, {"oil", "Cooking Oil"}, {"basm", "Basmati Rice"}};
  int item = 0;
  for (const auto& pick : picks) {
    tap("dealAddItem");
    auto* search = shown<QLineEdit>("dealPickerSearch");
    ASSERT_NE(search, nullptr);
    QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : app.get(), pick.typed);
    wait();
    EXPECT_EQ(search->text(), pick.typed) << "the letters typed went elsewhere";
    auto* list = shown("dealPickerList");
    ASSERT_NE(list, nullptr);
    auto* view = qobject_cast<QAbstractItemView*>(list) ? qobject_cast<QAbstractItemView*>(list)
                                                        : list->findChild<QAbstractItemView*>();
    ASSERT_NE(view, nullptr);
    ASSERT_GT(view->model()->rowCount(), 0) << pick.typed;
    // The first size of the product that matched; the second rice pick takes the other size.
    const int row = (QString(pick.typed) == "basm" && item > 0) ? 1 : 0;
    ASSERT_GT(view->model()->rowCount(), row);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 0)).center());
    wait();
    ++item;
    ASSERT_EQ(topSheet(), sheet) << "the picker is still open";
    EXPECT_TRUE(hiddenPart(shown("dealAddItem")).isEmpty())
        << "after " << item << " items: " << hiddenPart(shown("dealAddItem")).toStdString();
    EXPECT_GT(sheet->panel()->height(), height) << "after " << item << " items the sheet kept its height";
    height = sheet->panel()->height();
  }
  EXPECT_EQ(shown("dealLine_3") != nullptr, true);
}

// At a desktop window the expense form and the sales filters open with everything in view:
// the form's Save and the filters' last row are there without scrolling.
TEST_F(SheetsAndKeys, TheExpenseFormAndTheSalesFiltersOpenTallEnoughForTheirEnd) {
  soapSale();
  insert("users", {{"id", "s2"}, {"shop_id", "shop1"}, {"role", "salesperson"}, {"full_name", "Sana Tariq"},
                   {"phone", "03001234567"}, {"is_active", 1}});
  for (const AppLanguage& language : kLanguages) {
    setLanguage(language);
    start("owner", {1280, 800});
    go("/expenses");
    tap("addExpense");
    EXPECT_TRUE(hiddenPart(shown("formSave")).isEmpty())
        << language.code().toStdString() << " expense Save: " << hiddenPart(shown("formSave")).toStdString();
    for (auto* s : app->findChildren<ui::BottomSheet*>()) s->close();
    go("/sales");
    tap("salesFilters");
    ASSERT_NE(shown("filterStaff"), nullptr) << language.code().toStdString();
    EXPECT_TRUE(hiddenPart(shown("filterStaff")).isEmpty())
        << language.code().toStdString() << " filters' last row: " << hiddenPart(shown("filterStaff")).toStdString();
    app.reset();
    settle();
    localStore().execute("DELETE FROM users WHERE id = 'u1'");
  }
}

// Esc closes the top layer, one at a time, down to the sheet: the date picker's month list,
// then the date picker, then the filters sheet.
TEST_F(SheetsAndKeys, EscClosesTheMonthListThenTheDatePickerThenTheFiltersSheet) {
  soapSale();
  start("owner", {1280, 800});
  go("/sales");
  tap("salesFilters");
  ASSERT_NE(topSheet(), nullptr);
  tap("filterFrom");
  auto* calendar = shown<QCalendarWidget>("filterCalendar");
  ASSERT_NE(calendar, nullptr);
  auto* month = calendar->findChild<QToolButton*>("qt_calendar_monthbutton");
  ASSERT_NE(month, nullptr);
  // The month list is a popup menu with a loop of its own: Esc is pressed while it is open.
  bool listOpened = false;
  QTimer::singleShot(200, [&listOpened] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      listOpened = true;
      QTest::keyClick(menu, Qt::Key_Escape);
    }
  });
  QTest::mouseClick(month, Qt::LeftButton, {}, month->rect().center());
  wait();
  EXPECT_TRUE(listOpened);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  ASSERT_TRUE(overlayOpen()) << "the first Esc closes only the month list";
  key(Qt::Key_Escape);
  EXPECT_FALSE(overlayOpen()) << "the second Esc closes the date picker";
  ASSERT_NE(topSheet(), nullptr) << "and leaves the sheet open";
  key(Qt::Key_Escape);
  EXPECT_EQ(topSheet(), nullptr) << "the third Esc closes the sheet";
  EXPECT_EQ(app->router().location(), "/sales");
}

// The date picker's month and year stand out from their bar in both themes and the three
// languages (they were drawn dark on a dark bar).
TEST_F(SheetsAndKeys, TheDatePickersMonthAndYearReadInBothThemesAndEveryLanguage) {
  soapSale();
  start("owner", {1280, 800});
  for (const AppLanguage& language : kLanguages)
    for (const ui::ThemeMode mode : {ui::ThemeMode::light, ui::ThemeMode::dark}) {
      const std::string at =
          language.code().toStdString() + (mode == ui::ThemeMode::dark ? " dark" : " light");
      c->read(languageProvider).set(language);
      c->read(ui::themeModeProvider).set(mode);
      wait();
      go("/sales");
      tap("salesFilters");
      tap("filterFrom");
      auto* calendar = shown<QCalendarWidget>("filterCalendar");
      ASSERT_NE(calendar, nullptr) << at;
      QTest::qWait(50);
      for (const char* name : {"qt_calendar_monthbutton", "qt_calendar_yearbutton"}) {
        auto* b = calendar->findChild<QToolButton*>(name);
        ASSERT_NE(b, nullptr) << at;
        EXPECT_GE(inkContrast(b), 3.0) << at << " " << name;
      }
      checkedShot(app.get(), QString("sheet-date-picker-%1-%2").arg(language.code(), mode == ui::ThemeMode::dark ? "dark" : "light"));
      for (auto* o : app->findChildren<ui::ModalOverlay*>()) o->close();
      for (auto* s : app->findChildren<ui::BottomSheet*>()) s->close();
      wait();
    }
}

// "Log out?" is asked in a box over the dimmed window, as "Clear cart?" is, not in a bare window
// of its own; No keeps the user signed in.
TEST_F(SheetsAndKeys, LogOutIsAskedOverTheDimmedWindow) {
  for (const AppLanguage& language : kLanguages)
    for (const QSize size : {QSize(1280, 800), QSize(800, 600)}) {
      const std::string at = QString("%1 %2x%3").arg(language.code()).arg(size.width()).arg(size.height()).toStdString();
      setLanguage(language);
      start("owner", size);
      localStore().execute("DELETE FROM ps_crud");  // nothing waits to be sent: the question is asked
      go("/settings");
      // A window of its own would wait here for an answer: note it and close it.
      bool ownWindow = false;
      QTimer::singleShot(300, [&ownWindow] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
          ownWindow = true;
          d->reject();
        }
      });
      tap("settingsLogOut");
      EXPECT_FALSE(ownWindow) << at;
      auto* question = shown("confirmDialog");
      ASSERT_NE(question, nullptr) << at;
      EXPECT_TRUE(overlayOpen()) << at;
      checkedShot(app.get(), QString("sheet-log-out-%1-%2x%3").arg(language.code()).arg(size.width()).arg(size.height()));
      tap("confirmNo");
      EXPECT_FALSE(overlayOpen()) << at;
      EXPECT_EQ(app->router().location(), "/settings") << at;
      app.reset();
      settle();
      localStore().execute("DELETE FROM users WHERE id = 'u1'");
    }
}

// "Payment recorded" after paying on a customer's ledger sits above the ledger's pay button.
TEST_F(SheetsAndKeys, ThePaymentSnackLandsAboveTheLedgersPayButton) {
  addCustomer("c1", "Bashir Ahmed", "03001234567", 10000);
  addBalance("c1", 1200);
  for (const QSize size : {QSize(1280, 800), QSize(800, 600)}) {
    start("owner", size);
    go("/udhari/c1?from=/customers");
    tap("recordPayment");
    tap("chip500");
    tap("savePayment");
    ASSERT_TRUE(snackText().startsWith("Payment recorded")) << snackText().toStdString();
    ASSERT_EQ(app->router().location(), "/udhari/c1?from=/customers");
    ASSERT_NE(shown("recordPayment"), nullptr);
    EXPECT_TRUE(coveredButtons().isEmpty()) << size.width() << ": " << coveredButtons().join(", ").toStdString();
    app.reset();
    settle();
    localStore().execute("DELETE FROM users WHERE id = 'u1'");
  }
}

namespace {
class SlipSnack : public VendorScreens {};
}  // namespace

// "Payment recorded" on a receiving slip sits above the slip's Done.
TEST_F(SlipSnack, ThePaymentSnackLandsAboveTheSlipsDone) {
  vendorShop();
  for (const QSize size : {QSize(1280, 800), QSize(800, 600)}) {
    start("owner", size);
    go("/vendors/v1/receive");
    ASSERT_TRUE(receiveScreen());
    addSizeLine();
    ReceivingCartPane* pane = receiveScreen()->pane();
    if (size.width() < 840) {
      receiveScreen()->openCartSheet();
      settle();
      pane = app->findChild<ReceivingCartPane*>("receiveCartSheetPane");
      ASSERT_NE(pane, nullptr);
    }
    pane->unpaidButton()->click();
    pane->completeButton()->click();
    settle();
    ASSERT_TRUE(app->findChild<ReceivingSlipScreen*>());
    auto* pay = app->findChild<QWidget*>("slipRecordPayment");
    ASSERT_TRUE(pay && pay->isVisible());
    QTest::mouseClick(pay, Qt::LeftButton, {}, pay->rect().center());
    settle();
    auto* amount = app->findChild<QLineEdit*>("slipPaymentAmount");
    ASSERT_NE(amount, nullptr);
    amount->selectAll();
    QTest::keyClicks(amount, "1000");
    auto* save = app->findChild<QWidget*>("slipPaymentSave");
    ASSERT_NE(save, nullptr);
    QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
    settle();
    ASSERT_TRUE(snackText().startsWith("Payment recorded")) << snackText().toStdString();
    auto* host = ui::SnackBarHost::instance();
    auto* done = app->findChild<QWidget*>("slipDone");
    ASSERT_TRUE(host && done && done->isVisible());
    const QRect bar(host->mapTo(app.get(), QPoint(0, 0)), host->size());
    const QRect button(done->mapTo(app.get(), QPoint(0, 0)), done->size());
    EXPECT_FALSE(bar.intersects(button)) << size.width() << ": the bar lies over Done";
    app.reset();
    settle();
    localStore().execute("DELETE FROM users WHERE id = 'u1'");
  }
}
