/*
 * Draws two dashboard cards, the recent sales and the low stock, as columns of rows that can be
 * tapped. Both work the same way: the constructor makes an empty column, listens to one provider
 * and then calls refresh() itself for the first drawing. Each refresh() reads the provider, stops
 * if the data equals what shown_ holds, and otherwise clears the column and builds it anew. Rows
 * are therefore never updated in place, and nothing may keep a pointer to one across a refresh.
 * Tap handlers hold their own copies of the navigation functions.
 */
#include "features/dashboard/DashboardLists.h"

#include "core/format/Format.h"
#include "core/navigation/Routes.h"
#include "data/dashboard/DashboardQueries.h"
#include "data/shared/Clock.h"
#include "features/dashboard/PanelParts.h"
#include "i18n/Strings.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ClearLayout.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/Tappable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace zanvo::features::dashboard {

using namespace zanvo::ui;

// ----- recent sales -----

RecentSalesList::RecentSalesList(state::ProviderContainer& container, const DashNav& nav, QWidget* parent)
    : QFrame(parent), container_(container), nav_(nav) {
  setObjectName("dashRecentSales");
  setSurface(this, Surface::card);
  rows_ = new QVBoxLayout(this);
  rows_->setContentsMargins(0, space::xs, 0, space::xs);
  rows_->setSpacing(0);
  sub_ = container_.listen(recentSalesProvider, [this] { refresh(); });
  refresh();
}

void RecentSalesList::refresh() {
  // A provider without a value reads as an empty list, so it draws the same box as a shop with no
  // sales.
  auto sales = container_.read(recentSalesProvider).valueOr({});
  // An unset shown_ is not the same as an empty list. The first call with no sales therefore still
  // builds the box, and a second call with no sales returns here.
  if (shown_ && *shown_ == sales) return;
  shown_ = sales;
  // This takes out the dividers and the end stretch along with the rows, since each pass below
  // adds its own.
  clearLayout(rows_);
  if (sales.empty()) {
    auto* box = new QWidget(this);
    box->setObjectName("recentEmpty");
    auto* bl = new QVBoxLayout(box);
    bl->setContentsMargins(space::lg, space::xl, space::lg, space::xl);
    bl->setSpacing(space::md);
    bl->addWidget(new IconLabel("point_of_sale", ColorRole::muted, 40, box), 0, Qt::AlignHCenter);
    auto* text = makeLabel(t().dashboard.noSalesYet, TextRole::bodyLarge, box);
    setTextColor(text, ColorRole::secondary);
    text->setAlignment(Qt::AlignCenter);
    bl->addWidget(text);
    auto* start = new QPushButton(materialIcon("add", ColorRole::onPrimary, 18), t().dashboard.startFirstSale, box);
    start->setObjectName("startFirstSale");
    setVariant(start, "filled");
    start->setCursor(Qt::PointingHandCursor);
    // The box is the context object, so the connection ends with it when the column is rebuilt. An
    // empty std::function throws when called, hence the test before each navigation call.
    connect(start, &QPushButton::clicked, box, [nav = nav_] {
      if (nav.go) nav.go(routes::newSale());
    });
    bl->addWidget(start, 0, Qt::AlignHCenter);
    rows_->addWidget(box);
    // Leaving before the end stretch is added lets the box grow with the card when a taller panel
    // stands beside it.
    return;
  }
  // The clock is read once, so the dates of all rows are worded against the same moment.
  const QDateTime now = clock().now();
  for (size_t i = 0; i < sales.size(); ++i) {
    const RecentSale& s = sales[i];
    if (i > 0) rows_->addWidget(divider(this));
    // The kind settles only the icon and its tone. The title, the minus sign and the red amount go
    // by isReturn itself.
    const RecentSaleKind kind = recentSaleKind(s.isReturn, s.paymentMethod);
    auto* row = new Tappable(this, 0);
    row->setObjectName("recentSaleRow");
    row->setProperty("saleId", s.id);
    row->setFocusPolicy(Qt::StrongFocus);
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(space::lg, space::sm, space::lg, space::sm);
    rl->setSpacing(space::md);
    // Every kind other than a refund or udhari falls through to the ordinary sale icon, and below
    // to the success tone.
    const QString icon = kind == RecentSaleKind::refund   ? QStringLiteral("undo")
                         : kind == RecentSaleKind::udhari ? QStringLiteral("account_balance_wallet")
                                                          : QStringLiteral("point_of_sale");
    const ColorRole tone = kind == RecentSaleKind::refund   ? ColorRole::error
                           : kind == RecentSaleKind::udhari ? ColorRole::warning
                                                            : ColorRole::success;
    auto* tile = iconTile(icon, tone, 40, row);
    tile->setObjectName("recentSaleIcon");
    tile->setProperty("icon", icon);
    tile->setProperty("tone", colorRoleName(tone));
    rl->addWidget(tile);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    const QString title = s.isReturn ? t().common.refundNo({.n = s.receiptNumber}) : t().common.receiptNo({.n = s.receiptNumber});
    auto* titleLabel = new ElidedLabel(title, row);
    titleLabel->setObjectName("recentSaleTitle");
    setTextRole(titleLabel, TextRole::bodyMedium);
    setTextWeight(titleLabel, 700);
    texts->addWidget(titleLabel);
    auto* sub = new ElidedLabel(paymentMethodLabel(s.paymentMethod) + QStringLiteral(" · ") + formatShortDateTime(s.soldAt, now), row);
    setTextRole(sub, TextRole::bodySmall);
    setTextColor(sub, ColorRole::secondary);
    texts->addWidget(sub);
    rl->addLayout(texts, 1);
    // The minus is plain text in front of the formatted total: a return with a totalAmount of 500
    // shows "-" followed by formatPkr(500).
    auto* amount = makeLabel((s.isReturn ? QStringLiteral("-") : QString()) + formatPkr(s.totalAmount), TextRole::bodyMedium, row);
    amount->setObjectName("recentSaleAmount");
    setTextWeight(amount, 700);
    // Keeps the minus to the left of the figure when the rest of the card runs right to left.
    amount->setLayoutDirection(Qt::LeftToRight);
    // A return is tested first, so its red wins over the muted colour of a refunded sale. The
    // strike-through below depends on isRefunded alone.
    if (s.isReturn) setTextColor(amount, ColorRole::error);
    else if (s.isRefunded) setTextColor(amount, ColorRole::muted);
    // The style sheet sets each label's font, so the strike goes through it too.
    if (s.isRefunded) amount->setStyleSheet(QStringLiteral("text-decoration: line-through;"));
    rl->addWidget(amount);
    // The amount is taken as drawn, so a screen reader also gets the minus of a return.
    row->setAccessibleName(title + QStringLiteral(", ") + amount->text());
    // The id is copied because the list it comes from is local to refresh() and is gone by the
    // time of a tap.
    row->setOnTap([nav = nav_, id = s.id] {
      if (nav.open) nav.open(routes::saleDetail(id, routes::home()));
    });
    rows_->addWidget(row);
  }
  // Beside a taller panel the rows keep their height at the top; the card's rest stays empty.
  rows_->addStretch(1);
}

// ----- running out -----

LowStockPanel::LowStockPanel(state::ProviderContainer& container, const DashNav& nav, QWidget* parent)
    : QFrame(parent), container_(container), nav_(nav) {
  setObjectName("dashLowStock");
  setSurface(this, Surface::card);
  rows_ = new QVBoxLayout(this);
  rows_->setContentsMargins(0, space::xs, 0, space::xs);
  rows_->setSpacing(0);
  sub_ = container_.listen(lowStockItemsProvider, [this] { refresh(); });
  refresh();
}

void LowStockPanel::refresh() {
  auto items = container_.read(lowStockItemsProvider).valueOr({});
  // The whole list is compared, not just the five entries drawn, so a change further down still
  // corrects the count in the last line.
  if (shown_ && *shown_ == items) return;
  shown_ = items;
  clearLayout(rows_);
  if (items.empty()) {
    auto* box = new QWidget(this);
    box->setObjectName("lowStockFine");
    auto* bl = new QHBoxLayout(box);
    bl->setContentsMargins(space::lg, space::xl, space::lg, space::xl);
    bl->setSpacing(space::md);
    // Equal stretches on both sides hold the icon and text together in the middle.
    bl->addStretch(1);
    bl->addWidget(new IconLabel("check_circle", ColorRole::success, 28, box));
    auto* text = makeLabel(t().dashboard.stockAllGood, TextRole::bodyLarge, box);
    setTextColor(text, ColorRole::secondary);
    bl->addWidget(text);
    bl->addStretch(1);
    rows_->addWidget(box);
    return;
  }
  // One handler serves the rows and the closing line, as they all lead to the stock list and not
  // to a single product.
  auto openStock = [nav = nav_] {
    if (nav.open) nav.open(routes::stock());
  };
  // With 7 items this draws 5 rows and the closing line counts 2 more; with 5 or fewer there is no
  // closing line.
  const size_t shown = std::min<size_t>(items.size(), 5);
  for (size_t i = 0; i < shown; ++i) {
    const LowStockItem& item = items[i];
    if (i > 0) rows_->addWidget(divider(this));
    // This one test drives the tone, the icon and the pill's text, so the three agree.
    const bool out = isOutOfStock(item.remaining);
    const ColorRole tone = out ? ColorRole::error : ColorRole::warning;
    auto* row = new Tappable(this, 0);
    row->setObjectName("lowStockRow");
    row->setFocusPolicy(Qt::StrongFocus);
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(space::lg, space::sm, space::lg, space::sm);
    rl->setSpacing(space::md);
    rl->addWidget(iconTile(out ? "remove_shopping_cart" : "inventory_2", tone, 40, row));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* name = new ElidedLabel(item.productName, row);
    setTextRole(name, TextRole::bodyMedium);
    setTextWeight(name, 700);
    texts->addWidget(name);
    // A product without a size gets a single line of text, not an empty second one.
    if (item.sizeLabel) {
      auto* size = new ElidedLabel(*item.sizeLabel, row);
      setTextRole(size, TextRole::bodySmall);
      setTextColor(size, ColorRole::secondary);
      texts->addWidget(size);
    }
    rl->addLayout(texts, 1);
    // Being out of stock is tested before the unit, so a weighed product that has run out says so
    // instead of giving a weight. Counted products show a whole number.
    const QString state = out               ? t().dashboard.outOfStock
                          : item.isWeighed ? t().dashboard.remainingKg({.n = kilogramsText(item.remaining)})
                                           : t().dashboard.remainingUnits({.n = qint64(item.remaining)});
    auto* p = pill(state, tone, row);
    p->setObjectName("lowStockPill");
    rl->addWidget(p);
    row->setAccessibleName(item.productName + QStringLiteral(", ") + state);
    row->setOnTap(openStock);
    rows_->addWidget(row);
  }
  // The subtraction below is unsigned and would wrap round to a huge number for a list shorter
  // than five, so it must stay inside this test.
  if (items.size() > 5) {
    rows_->addWidget(divider(this));
    auto* more = new Tappable(this, 0);
    more->setObjectName("lowStockMore");
    more->setFocusPolicy(Qt::StrongFocus);
    auto* ml = new QHBoxLayout(more);
    ml->setContentsMargins(space::lg, space::md, space::lg, space::md);
    auto* text = makeLabel(t().dashboard.andMoreLowStock({.n = qint64(items.size() - 5)}), TextRole::labelLarge, more);
    text->setObjectName("lowStockMoreText");
    setTextWeight(text, 600);
    fitInk(text);
    ml->addWidget(text, 1);
    ml->addWidget(new IconLabel(chevronName(this), ColorRole::primary, 18, more));
    more->setAccessibleName(text->text());
    more->setOnTap(openStock);
    rows_->addWidget(more);
  }
  rows_->addStretch(1);  // as in the recent sales: rows keep their height beside a taller panel
}

}  // namespace zanvo::features::dashboard
