/*
 * Shows the shop's deals as cards that follow dealsProvider and opens the deal form for a new or
 * tapped one. The model feeds both the card delegate and the tap handler, so a row number means
 * the same deal in each. The floating button lies outside the layouts and is placed again on each
 * resize. Both add buttons and the card taps end in openForm.
 */
#include "features/stock/DealsScreen.h"

#include "core/format/Format.h"
#include "data/stock/DealQueries.h"
#include "features/stock/DealFormSheet.h"
#include "features/stock/StockWidgets.h"
#include "i18n/Strings.h"
#include "ui/models/LiveListModel.h"
#include "ui/models/LiveListView.h"
#include "ui/models/RowDelegate.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Roles.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/InkHeight.h"
#include "ui/widgets/PageFrame.h"
#include "ui/widgets/Overlay.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zanvo::features::stock {

using namespace zanvo::ui;

QString dealItemCountText(int count) {
  // Only exactly 1 takes the singular text; 0 and 3 both take the other one.
  return count == 1 ? t().stock.dealItemOne({.n = count}) : t().stock.dealItemMany({.n = count});
}

DealsScreen::DealsScreen(ScreenContext context, QWidget* parent) : QWidget(parent), ctx_(std::move(context)) {
  const PageParts page = buildPage(this, t().deals.title, "dealsScreen");
  auto* content = new QWidget(this);
  page.body->addWidget(content, 1);
  auto* lay = new QVBoxLayout(content);
  // The strip under the list holds the floating button, so it never hides the last card.
  lay->setContentsMargins(space::page, space::lg, space::page, kFloatingRoom);
  lay->setSpacing(space::md);

  model_ = new LiveListModel<Deal>(*ctx_.container, [](const Deal& d) { return d.id; }, this);
  // From here the rows come from the provider; nothing in this class fills or refreshes the list
  // by hand after a deal is saved.
  model_->setSource(dealsProvider);
  auto* delegate = new RowDelegate(
      [this](const QModelIndex& i) {
        const Deal& d = model_->at(i.row());
        RowView v;
        v.icon = QStringLiteral("local_offer_outlined");
        v.title = d.name;
        v.subtitle = dealItemCountText(d.itemCount);
        v.amount = formatPkr(d.price);
        v.chevron = true;
        return v;
      },
      RowStyle{.card = true, .iconSide = 40}, this);
  list_ = new LiveListView(model_, delegate, this);
  list_->setObjectName("dealsList");
  setSurface(list_->list(), Surface::page);  // cards on the page colour

  // Created without a parent and handed to the list below. The stretches of 1 above and 2 below
  // put the content somewhat higher than the middle.
  auto* empty = new QWidget;
  auto* el = new QVBoxLayout(empty);
  el->addStretch(1);
  el->addWidget(new IconLabel("local_offer_outlined", ColorRole::muted, 56, empty), 0, Qt::AlignHCenter);
  auto* emptyTitle = makeLabel(t().deals.noDealsYet, TextRole::titleLarge, empty);
  emptyTitle->setAlignment(Qt::AlignCenter);
  el->addWidget(emptyTitle);
  auto* emptyBody = makeLabel(t().stock.dealsEmptyBody, TextRole::bodyMedium, empty);
  emptyBody->setAlignment(Qt::AlignCenter);
  emptyBody->setWordWrap(true);
  setTextColor(emptyBody, ColorRole::secondary);
  el->addWidget(emptyBody);
  auto* emptyAdd = new QPushButton(materialIcon("add", ColorRole::onPrimary, 18), t().deals.newDeal, empty);
  emptyAdd->setObjectName("dealsEmptyAdd");
  setVariant(emptyAdd, "filled");
  keepInkHeight(emptyAdd);
  connect(emptyAdd, &QPushButton::clicked, this, [this] { openForm(std::nullopt); });
  el->addWidget(emptyAdd, 0, Qt::AlignHCenter);
  el->addStretch(2);
  list_->setEmptyWidget(empty);
  connect(list_, &LiveListView::rowTapped, this, [this](int row) {
    // A row that is no longer in the model is ignored, since at() needs a valid index.
    if (row >= 0 && row < int(model_->rows().size())) openForm(model_->at(row));
  });
  lay->addWidget(list_, 1);

  // Being in no layout, the button keeps whatever place placeFloating gives it. It is raised at
  // the end of the constructor so that the content does not cover it.
  fab_ = new QPushButton(materialIcon("add", ColorRole::onPrimary, 20), t().deals.newDeal, this);
  fab_->setObjectName("dealsNew");
  fab_->setProperty(ui::kSnackClearanceProperty, true);  // snack bars land above it
  setVariant(fab_, "filled");
  fab_->setMinimumHeight(48);
  keepInkHeight(fab_, 16);
  connect(fab_, &QPushButton::clicked, this, [this] { openForm(std::nullopt); });
  fab_->raise();
}

void DealsScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The place depends on the new size, so it is worked out after the base class has handled the
  // event.
  placeFloating({fab_}, this);
}

// Without a deal the form starts blank. The result is null when the sheet could not be shown.
DealFormSheet* DealsScreen::openForm(const std::optional<Deal>& deal) {
  return showDealForm(*ctx_.container, deal);
}

}  // namespace zanvo::features::stock
