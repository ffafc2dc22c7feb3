// Every sheet and dialog a shop meets, opened through the button the user presses, in English,
// Roman Urdu and Urdu (right to left) at 1280x800 and 800x600: saved as a picture in the build
// folder's screenshots/ and put through the layout check (cut texts, overlapping widgets, icons
// apart from their text, widgets out of place). The forms among them are also held to their
// fields' own height and a Save that can be reached.
#include "features/saleshistory/SalesFixture.h"
#include "data/stock/Product.h"
#include "data/stock/ProductVariant.h"
#include "features/update/UpdateDialog.h"
#include "i18n/Strings.h"
#include "support/gui/LayoutCheck.h"
#include "support/gui/UrduFigures.h"
#include "ui/models/ProductCardDelegate.h"
#include "ui/screens/ScreenRegistry.h"
#include "ui/widgets/CustomerPickerSheet.h"
#include "ui/widgets/ModalOverlay.h"
#include "ui/widgets/Overlay.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

using namespace zanvo;
using namespace zanvo::test;

namespace {

const QSize kSizes[] = {{1280, 800}, {800, 600}};

struct Opener {
  const char* name;
  const char* location;
  // Presses the buttons that open it; returns the name of the widget holding the sheet's Save
  // (empty when it has none worth holding to).
  std::function<void()> open;
  const char* save = "";
};

class SheetsLayout : public SalesTest {
protected:
  void type(const QString& field, const QString& text) {
    auto* edit = shown<QLineEdit>(field);
    ASSERT_NE(edit, nullptr) << field.toStdString();
    edit->setFocus();
    edit->selectAll();  // the screen may keep an earlier search
    QTest::keyClicks(edit, text);
    settle();
  }
  // Clicks the card a search left first in a grid of cards (within the card's rect `part` picks).
  void tapFirstCard(const QString& grid, const std::function<QPoint(QAbstractItemView*, const QModelIndex&)>& part = {}) {
    QWidget* holder = shown(grid);
    ASSERT_NE(holder, nullptr) << grid.toStdString();
    auto* view = qobject_cast<QAbstractItemView*>(holder);
    if (!view) view = holder->findChild<QAbstractItemView*>();  // a list inside its own frame
    ASSERT_NE(view, nullptr) << grid.toStdString();
    ASSERT_GT(view->model()->rowCount(), 0) << grid.toStdString();
    const QModelIndex first = view->model()->index(0, 0);
    view->scrollTo(first);
    settle();
    const QPoint at = part ? part(view, first) : view->visualRect(first).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    settle();
  }
  // The stock card's own "Refill" on the first card.
  void tapRefill() {
    tapFirstCard("stockGrid", [this](QAbstractItemView* view, const QModelIndex& i) {
      const auto product = Product::fromRow(localStore().get("SELECT * FROM products WHERE id = 'p-rice'"));
      std::vector<ProductVariant> sizes;
      for (const auto& r : rows("SELECT * FROM product_variants WHERE product_id = 'p-rice' ORDER BY display_order"))
        sizes.push_back(ProductVariant::fromRow(r));
      auto* delegate = qobject_cast<ui::ProductCardDelegate*>(view->itemDelegate());
      const auto layout = delegate->layout(view->visualRect(i),
                                           ui::productCardView(product, sizes, std::nullopt, {.showAddStock = true, .showStatus = true, .priceLabel = std::nullopt}),
                                           view->font(), view->layoutDirection());
      return layout.addStock.center();
    });
  }
  void scan(const QString& code) {
    saleScreen()->addScannedBarcode(code);
    settle();
  }
  void toCheckout() {
    go("/sale/new");
    if (cartState().isEmpty()) {
      scan("8964000123457");
      scan("8964000999990");
    }
    tap("checkoutButton");
  }
  void closeOverlays() {
    for (auto* s : app->findChildren<ui::BottomSheet*>()) s->close();
    for (auto* m : app->findChildren<ui::ModalOverlay*>()) m->close();
    settle();
  }
  // Lets the sheets place themselves (they follow their content one event-loop turn later).
  void wait() {
    settle();
    QTest::qWait(50);
    settle();
  }

  std::vector<Opener> openers() {
    return {
        {"discount", "/sale/new", [this] { toCheckout(); tap("discountChip"); }, "discountApply"},
        {"customer-picker", "/sale/new", [this] { toCheckout(); tap("method_udhari"); }},
        {"customer-new", "/sale/new",
         [this] {
           toCheckout();
           tap("method_udhari");
           auto* search = shown<QLineEdit>("customerSearch");
           ASSERT_NE(search, nullptr);
           QTest::keyClicks(search, "Naveed Akhtar");
           settle();
           tap("quickAddBar");
         },
         "quickAddSave"},
        {"udhari-amount", "/sale/new",
         [this] {
           toCheckout();
           tap("method_udhari");
           auto* picker = app->findChild<ui::CustomerPickerSheet*>();
           ASSERT_NE(picker, nullptr);
           ASSERT_FALSE(picker->rows().empty());
           picker->pick(picker->rows()[0].customer);
           settle();
         },
         "udhariConfirm"},
        {"sales-csv", "/sales", [this] { tap("salesExport"); }, "shareSaveAs"},
        {"expense-form", "/expenses", [this] { tap("addExpense"); }, "formSave"},
        {"recurring-form", "/expenses/recurring", [this] { tap("addRecurring"); }, "formSave"},
        {"deal-form", "/deals", [this] { tap(shown("dealsNew") ? "dealsNew" : "dealsEmptyAdd"); }, "dealSave"},
        {"settings", "/settings", [] {}},
        {"refill", "/stock", [this] { type("stockSearch", "Basmati"); tapRefill(); }},
        {"product-detail", "/stock",
         [this] {
           type("stockSearch", "8964000123457");
           QTest::keyClick(shown("stockSearch"), Qt::Key_Return);
           settle();
         }},
        {"variant-picker", "/sale/new", [this] { type("saleSearch", "basm"); tapFirstCard("productGrid"); }},
        {"weight-entry", "/sale/new", [this] { type("saleSearch", "loose"); tapFirstCard("productGrid"); }},
        {"refund", "/sale/s1/detail?from=/sales", [this] { tap("detailRefund"); }, "refundSubmit"},
        {"sales-filters", "/sales", [this] { tap("salesFilters"); }},
        {"receive-entry", "/vendors/v1/receive", [this] { type("receiveSearch", "Basmati"); tapFirstCard("receiveGrid"); }},
        {"vendor-quick-add", "/vendors/v1/receive", [this] { tap("receiveQuickAdd"); }, "quickAddSave"},
        {"vendor-links", "/vendors/v1", [this] { tap("vendorManageLinks"); }},
        {"category-picker", "/stock/new",
         [this] {
           QWidget* field = shown("productCategory");
           ASSERT_NE(field, nullptr);
           auto* box = field->findChild<QWidget*>("pickerBox");
           ASSERT_NE(box, nullptr);
           QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
           settle();
           ASSERT_NE(shown("pickerSheet"), nullptr);
         }},
        {"staff-add", "/salespersons", [this] { tap("addStaff"); }},
        {"staff-edit", "/salespersons", [this] { tap("staff_s2"); }},
        {"change-password", "/settings/profile", [this] { tap("changePasswordTile"); }},
        {"missing-cost", "/home",
         [this] {
           ASSERT_TRUE(QTest::qWaitFor([this] { return shown("addCostPrices") != nullptr; }, 60000));
           tap("addCostPrices");
         }},
        {"range-picker", "/home", [this] { tap("periodCustom"); }},
        {"update", "/home",
         [this] {
           // Offered by itself after the start-up check finds a newer release: no button opens it.
           AppUpdateInfo info;
           info.currentVersion = "1.0.0";
           info.latestVersion = "1.1.0";
           info.url = "https://example.test/zanvopos-1.1.0.tar.gz";
           info.updateAvailable = true;
           auto* dialog = new features::UpdateDialog(info, nullptr, app->window());
           dialog->setAttribute(Qt::WA_DeleteOnClose);
           dialog->open();
           settle();
         }},
        {"global-search", "/home",
         [this] {
           ui::ScreenContext ctx;
           ctx.container = c.get();
           ctx.router = &app->router();
           ctx.host = app.get();
           ASSERT_TRUE(ui::ScreenRegistry::instance().run("GlobalSearch", ctx));
         }},
        {"confirm", "/expenses",
         [this] {
           ui::askConfirm({t().expenses.deleteTitle, t().expenses.deleteBody, t().common.cancel, t().common.delete_},
                          [](bool) {}, app.get());
         }},
    };
  }

  void shop() {
    smallShop();
    addCustomer("c1", "Bashir Ahmed", "03001234567", 10000);
    soapSale();  // the sales list has a row to export
    insert("users", {{"id", "s2"}, {"shop_id", "shop1"}, {"role", "salesperson"}, {"full_name", "Sana Tariq"},
                     {"phone", "03001234567"}, {"is_active", 1}});
    insert("vendors", {{"id", "v1"}, {"shop_id", "shop1"}, {"name", "Ali Traders"}, {"phone", "03001234567"}});
    insert("product_vendors", {{"id", "l1"}, {"shop_id", "shop1"}, {"product_id", "p-rice"}, {"vendor_id", "v1"}});
    localStore().markSynced(QDateTime::currentDateTimeUtc());  // the dashboard shows its figures
  }

  void everySheet(const AppLanguage& language, const char* tag) {
    shop();
    setLanguage(language);
    start("owner");
    for (QSize size : kSizes) {
      app->resize(size);
      settle();
      for (const Opener& o : openers()) {
        const QString name = QString("sheet-%1-%2-%3x%4").arg(o.name, tag).arg(size.width()).arg(size.height());
        go(o.location);
        o.open();
        wait();
        ui::SnackBarHost::instance()->clear();
        checkedShot(app.get(), name);
        // Figures in the Latin face on an Urdu sheet: amounts, counts, typed figures.
        if (language == AppLanguage::urdu) {
          EXPECT_EQ(zanvo::testing::figuresInTheUrduFace(app.get()).join(", ").toStdString(), "") << name.toStdString();
        }
        // A dialog in a window of its own is shot and checked by itself.
        for (QWidget* top : QApplication::topLevelWidgets())
          if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) {
            checkedShot(dialog, name + "-dialog");
            dialog->reject();
          }
        if (*o.save) expectFormFits(o.save, name);
        closeOverlays();
      }
    }
  }

  // Every field of the open sheet at least as tall as it asks to be, and its Save inside the
  // sheet's panel (after the sheet's own scrolling brought it into view).
  void expectFormFits(const QString& saveName, const QString& at) {
    auto* save = shown(saveName);
    ASSERT_NE(save, nullptr) << at.toStdString() << " " << saveName.toStdString();
    QWidget* panel = nullptr;
    if (auto* sheet = ui::BottomSheet::of(save)) panel = sheet->panel();
    else if (auto* overlay = ui::ModalOverlay::of(save)) panel = overlay->content();
    ASSERT_NE(panel, nullptr) << at.toStdString();
    for (QWidget* field : panel->findChildren<QWidget*>()) {
      if (!field->isVisible()) continue;
      if (!qobject_cast<QLineEdit*>(field) && !qobject_cast<QComboBox*>(field) && !qobject_cast<QPushButton*>(field))
        continue;
      // The height a layout gives it when it has room: its size hint within its own limits (less
      // the 2 px the focused field's thicker border adds to its hint after it was placed).
      EXPECT_GE(field->height() + 2, QWidgetItem(field).sizeHint().height())
          << at.toStdString() << ": " << field->metaObject()->className() << "#" << field->objectName().toStdString();
    }
    for (QWidget* p = save->parentWidget(); p && p != panel; p = p->parentWidget())
      if (auto* scroll = qobject_cast<QScrollArea*>(p)) scroll->ensureWidgetVisible(save, 0, 0);
    settle();
    const QRect inPanel(save->mapTo(panel, QPoint(0, 0)), save->size());
    EXPECT_TRUE(panel->rect().contains(inPanel))
        << at.toStdString() << ": Save at " << inPanel.y() << "+" << inPanel.height() << " in a panel of "
        << panel->height();
    // And shown: not hidden under a scroll area's edge.
    for (QWidget* p = save->parentWidget(); p && p != panel; p = p->parentWidget())
      if (auto* area = qobject_cast<QAbstractScrollArea*>(p)) {
        const QRect inView(save->mapTo(area->viewport(), QPoint(0, 0)), save->size());
        EXPECT_TRUE(area->viewport()->rect().contains(inView)) << at.toStdString() << ": Save scrolled out of view";
      }
  }
};

}  // namespace

// The faults the check names inside sheets and dialogs, each on a small widget that shows it.
TEST(LayoutCheckInSheets, NamesEachFault) {
  struct Case {
    const char* what;
    std::function<void(QWidget*)> build;
    QString expected;  // empty: no problem
  };
  const std::vector<Case> cases = {
      {"a label past the edge of a scrolled form",
       [](QWidget* p) {
         auto* scroll = new QScrollArea(p);
         scroll->setGeometry(0, 0, 300, 200);
         auto* column = new QWidget;
         column->resize(280, 400);
         auto* row = new QWidget(column);
         row->setGeometry(0, 0, 200, 40);
         auto* l = new QLabel("Save", row);
         l->setObjectName("pastTheEdge");
         l->setGeometry(180, 0, 60, 30);
         scroll->setWidget(column);
       },
       "outside parent: QLabel#pastTheEdge"},
      {"a scrolled form below the fold",
       [](QWidget* p) {
         auto* scroll = new QScrollArea(p);
         scroll->setGeometry(0, 0, 300, 200);
         auto* column = new QWidget;
         column->resize(280, 800);
         (new QLabel("Save", column))->setGeometry(0, 700, 60, 30);
         scroll->setWidget(column);
       },
       {}},
      {"two widgets laid in one place",
       [](QWidget* p) {
         auto* grid = new QGridLayout(p);
         auto* a = new QLabel("Amount", p);
         a->setObjectName("first");
         grid->addWidget(a, 0, 0);
         grid->addWidget(new QLabel("Note", p), 0, 0);
       },
       "overlap: QLabel#first"},
      {"an icon at the far end from its text",
       [](QWidget* p) {
         auto* b = new QPushButton(QStringLiteral("Light"), p);
         QPixmap icon(18, 18);
         icon.fill(Qt::black);
         b->setIcon(QIcon(icon));
         b->setIconSize({18, 18});
         b->setLayoutDirection(Qt::RightToLeft);
         b->setGeometry(0, 0, 300, 40);
       },
       "icon apart from text"},
      {"an icon beside its text",
       [](QWidget* p) {
         auto* b = new QPushButton(QStringLiteral("Light"), p);
         QPixmap icon(18, 18);
         icon.fill(Qt::black);
         b->setIcon(QIcon(icon));
         b->setIconSize({18, 18});
         b->setLayoutDirection(Qt::RightToLeft);
         b->setGeometry(0, 0, b->sizeHint().width(), 40);
       },
       {}},
  };
  for (const Case& c : cases) {
    QWidget root;
    root.resize(400, 300);
    c.build(&root);
    root.show();
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    const QStringList problems = zanvo::testing::layoutProblems(&root);
    if (c.expected.isEmpty())
      EXPECT_TRUE(problems.isEmpty()) << c.what << ": " << problems.join("; ").toStdString();
    else
      EXPECT_TRUE(problems.join("\n").contains(c.expected)) << c.what << ": " << problems.join("; ").toStdString();
  }
}

TEST_F(SheetsLayout, English) { everySheet(AppLanguage::english, "en"); }
TEST_F(SheetsLayout, RomanUrdu) { everySheet(AppLanguage::romanUrdu, "ur_Latn"); }
TEST_F(SheetsLayout, Urdu) { everySheet(AppLanguage::urdu, "ur"); }

// The program's combo boxes take the wheel only when focused: turning it over the expense
// form's category leaves the category as chosen.
TEST_F(SheetsLayout, TheWheelOverAnUnfocusedComboLeavesItsValue) {
  shop();
  for (const auto& [id, name, order] : {std::tuple{"rent", "Rent", 1}, std::tuple{"tea", "Chai", 2}})
    insert("expense_categories", {{"id", id}, {"shop_id", "shop1"}, {"name", name}, {"sort_order", order}});
  start("owner", {800, 600});
  go("/expenses");
  tap("addExpense");
  wait();
  auto* combo = shown<QComboBox>("categoryChoice");
  ASSERT_NE(combo, nullptr);
  ASSERT_GT(combo->count(), 1);
  combo->setCurrentIndex(0);
  combo->clearFocus();
  settle();
  ASSERT_FALSE(combo->hasFocus());
  const QPointF local = QPointF(combo->rect().center());
  QWheelEvent turn(local, combo->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QApplication::sendEvent(combo, &turn);
  settle();
  EXPECT_EQ(combo->currentIndex(), 0);
  EXPECT_EQ(combo->focusPolicy(), Qt::StrongFocus);
}
