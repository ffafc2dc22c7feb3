/*
 * Builds the vendor list and the sheet that adds a vendor. The list screen creates its widgets
 * first, then listens to three providers; their changes and each edit of the search text all end
 * in refresh(), which reads the providers again and updates the card and the rows. refresh() also
 * stores the amounts owed in owed_, and rowView() reads them from there when a row is drawn. Taps
 * only push routes. The sheet works apart from the list: it checks its input, calls createVendor
 * and closes, without touching the rows itself.
 */
#include "features/vendors/VendorsScreen.h"

#include "core/crash/CrashReporting.h"
#include "core/errors/UserFacingError.h"
#include "core/format/Format.h"
#include "core/navigation/Routes.h"
#include "core/vendors/VendorPaymentRules.h"
#include "data/shared/Session.h"
#include "data/vendors/VendorPayableQueries.h"
#include "data/vendors/VendorQueries.h"
#include "features/vendors/VendorListRules.h"
#include "features/vendors/VendorPage.h"
#include "i18n/Strings.h"
#include "ui/models/LiveListView.h"
#include "ui/models/RowDelegate.h"
#include "ui/router/Router.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/IconTextButton.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/Tappable.h"
#include "ui/widgets/TextAlign.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;
using namespace zanvo::features::vendors;

namespace {

// The provider's value is itself optional, so there are two ways to have no shop: no value to
// read, or a value that is empty. Both become nullopt, which leaves callers a single check.
std::optional<QString> currentShop(state::ProviderContainer& c) {
  const auto& shop = c.read(currentShopIdProvider);
  if (!shop.hasValue() || !shop.value()) return std::nullopt;
  return *shop.value();
}

// The label is set twice because a placeholder vanishes once the user types, while the accessible
// name stays. The parent owns the field, and the caller still has to put it in a layout.
QLineEdit* sheetField(const QString& icon, const QString& label, const char* name, QWidget* parent) {
  auto* f = new QLineEdit(parent);
  f->setObjectName(name);
  f->setPlaceholderText(label);
  f->setAccessibleName(label);
  f->addAction(materialIcon(icon, ColorRole::muted, 20), QLineEdit::LeadingPosition);
  f->setMinimumHeight(44);
  return f;
}

// A vendor row: a round avatar with the name's first letter in place of the icon square.
class VendorRowDelegate : public RowDelegate {
public:
  // The delegate keeps the model beside the view function because paint() needs the vendor's name
  // for the avatar. The pointer is borrowed, so the model has to live as long as rows are painted.
  VendorRowDelegate(LiveListModel<Vendor>* model, ViewFn view, QObject* parent)
      : RowDelegate(std::move(view), RowStyle{.card = false}, parent), model_(model) {}

  // The base class paints the complete row first and the avatar goes on top, so the order matters:
  // the other way round, the icon square would hide the avatar. The layout is worked out again
  // from a row that has only an icon, which is enough to find the icon's rectangle; the "person"
  // glyph itself is not drawn here.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    RowDelegate::paint(p, option, index);
    const Layout l = layout(option.rect, RowView{.icon = QStringLiteral("person")}, option.font, option.direction);
    const auto& colors = appColors();
    // The view uses one painter for many rows, so the pen, brush and font set below must be undone
    // by restore() or they would leak into the next row.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QPainterPath square;
    square.addRoundedRect(QRectF(l.icon), 10, 10);
    p->fillPath(square, colors.surface);  // covers the icon square under the avatar
    const int side = std::min(l.icon.width(), l.icon.height());
    // The 0.5 makes up for the centre of an integer rectangle being a pixel position: a 41-pixel
    // square starting at 0 has its centre at 20, and 20 - 20.5 + 0.5 puts the circle's left edge
    // at 0.
    const QRectF circle(l.icon.center().x() - side / 2.0 + 0.5, l.icon.center().y() - side / 2.0 + 0.5, side, side);
    const QColor tone = primaryColor();
    p->setPen(Qt::NoPen);
    p->setBrush(withOpacity(tone, 0.12));
    p->drawEllipse(circle);
    p->setFont(rowfont::title(option.font));
    p->setPen(tone);
    p->drawText(circle, Qt::AlignCenter, vendorInitial(model_->at(index.row()).name));
    p->restore();
  }

private:
  LiveListModel<Vendor>* model_;
};

}  // namespace

// ctx.container must not be null, as it is dereferenced below, while a null router only makes taps
// do nothing. The listeners come last because refresh() uses the card, the search field, the model
// and the list, which must all exist by then.
VendorsScreen::VendorsScreen(ScreenContext ctx, bool embedded, QWidget* parent)
    : QWidget(parent), ctx_(std::move(ctx)) {
  QVBoxLayout* body = nullptr;
  // Both branches leave `body` as the layout that the rest of the constructor fills. The history
  // button exists only on the standalone page.
  if (embedded) {
    setObjectName("vendorsScreen");
    body = new QVBoxLayout(this);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
  } else {
    PageParts parts = buildPage(this, t().vendors.title, "vendorsScreen");
    parts.actions->addWidget(headerTextAction("history", t().vendors.history, "vendorsHistory", this, [this] {
      if (ctx_.router) ctx_.router->push(routes::stockReceipts());
    }));
    body = parts.body;
  }
  auto* column = new QVBoxLayout;
  column->setContentsMargins(space::lg, space::md, space::lg, 0);
  column->setSpacing(space::sm);
  body->addLayout(column, 1);

  payables_ = new QFrame(this);
  payables_->setObjectName("vendorsPayablesCard");
  setSurface(payables_, Surface::banner, ColorRole::error);
  auto* pl = new QHBoxLayout(payables_);
  pl->setContentsMargins(space::lg, space::md, space::lg, space::md);
  pl->setSpacing(space::md);
  pl->addWidget(new IconLabel("account_balance_wallet", ColorRole::error, 26, payables_));
  auto* pt = new QVBoxLayout;
  pt->setSpacing(space::xxs);
  auto* payTitle = makeLabel(t().vendors.totalPayables, TextRole::titleSmall, payables_);
  setTextWeight(payTitle, 700);
  pt->addWidget(payTitle);
  payablesCount_ = makeLabel(QString(), TextRole::bodySmall, payables_);
  payablesCount_->setObjectName("vendorsPayablesCount");
  setTextColor(payablesCount_, ColorRole::secondary);
  pt->addWidget(payablesCount_);
  pl->addLayout(pt, 1);
  payablesTotal_ = makeLabel(QString(), TextRole::headlineMedium, payables_);
  payablesTotal_->setObjectName("vendorsPayablesTotal");
  setTextColor(payablesTotal_, ColorRole::error);
  setTextWeight(payablesTotal_, 700);
  pl->addWidget(payablesTotal_);
  // Stays hidden until refresh() finds something owed, so the card is not seen with empty labels.
  payables_->hide();
  column->addWidget(payables_);

  search_ = new QLineEdit(this);
  search_->setObjectName("vendorsSearch");
  search_->setPlaceholderText(t().vendors.searchVendors);
  search_->setAccessibleName(t().vendors.searchVendors);
  search_->addAction(materialIcon("search", ColorRole::muted, 20), QLineEdit::LeadingPosition);
  search_->setClearButtonEnabled(true);
  search_->setMinimumHeight(44);
  // Filters at every change of the text, including the clear button; there is no delay or search
  // key.
  connect(search_, &QLineEdit::textChanged, this, [this] { refresh(); });
  column->addWidget(search_);

  auto* bazaar = new Tappable(this, 12);
  bazaar->setObjectName("vendorsCashBazaar");
  setSurface(bazaar, Surface::card);
  auto* bl = new QHBoxLayout(bazaar);
  bl->setContentsMargins(space::lg, space::md, space::lg, space::md);
  bl->setSpacing(space::md);
  bl->addWidget(new IconLabel("storefront", ColorRole::primary, 26, bazaar));
  auto* bt = new QVBoxLayout;
  bt->setSpacing(space::xxs);
  // The name is a constant and not a catalogue text, so it reads the same in every language; the
  // hint below it is translated.
  auto* bazaarTitle = makeLabel(kCashBazaarVendorName, TextRole::titleSmall, bazaar);
  bazaarTitle->setObjectName("cashBazaarName");
  setTextWeight(bazaarTitle, 700);
  alignReadingStart(bazaarTitle);  // a Latin name in an Urdu page starts where the page reads from
  bt->addWidget(bazaarTitle);
  auto* bazaarHint = makeLabel(t().vendors.bazaarHint, TextRole::bodySmall, bazaar);
  bazaarHint->setWordWrap(true);
  setTextColor(bazaarHint, ColorRole::secondary);
  bt->addWidget(bazaarHint);
  bl->addLayout(bt, 1);
  // The icon is picked by name, so the side it points to is chosen by hand from the layout
  // direction. This happens once, at construction.
  bl->addWidget(new IconLabel(layoutDirection() == Qt::RightToLeft ? "chevron_left" : "chevron_right", ColorRole::muted,
                              22, bazaar));
  bazaar->setOnTap([this] { openCashBazaar(); });
  column->addWidget(bazaar);

  model_ = new LiveListModel<Vendor>([](const Vendor& v) { return v.id; }, this);
  model_->setText([](const Vendor& v) { return v.name; });
  // The row's content is computed from the model and owed_ at the time it is asked for, so a badge
  // is not stored with the vendor.
  auto* delegate = new VendorRowDelegate(
      model_, [this](const QModelIndex& i) { return rowView(model_->at(i.row())); }, this);
  list_ = new LiveListView(model_, delegate, this);
  list_->setObjectName("vendorsList");
  emptyText_ = nullptr;
  connect(list_, &LiveListView::rowTapped, this, [this](int row) { openVendor(model_->at(row).id); });
  column->addWidget(list_, 1);

  auto* add = new IconTextButton("add", ColorRole::onPrimary, this);
  add->setObjectName("vendorsAdd");
  add->setProperty(ui::kSnackClearanceProperty, true);  // snack bars land above it
  add->setContent(t().vendors.addVendor);
  setVariant(add, "filled");
  connect(add, &QPushButton::clicked, this, [this] { showAddSheet(); });
  auto* addRow = new QHBoxLayout;
  addRow->setContentsMargins(space::lg, space::sm, space::lg, space::lg);
  addRow->addStretch(1);
  addRow->addWidget(add);
  body->addLayout(addRow);

  state::ProviderContainer& c = *ctx_.container;
  // The subscriptions are kept in subs_ as long as the screen lives. The refresh() after them
  // shows what the providers already hold, without waiting for a first change.
  subs_.push_back(c.listen(recentVendorsProvider, [this] { refresh(); }));
  subs_.push_back(c.listen(vendorPayablesMapProvider, [this] { refresh(); }));
  subs_.push_back(c.listen(vendorPayableTotalsProvider, [this] { refresh(); }));
  refresh();
}

VendorsScreen::~VendorsScreen() = default;

// Data that is not there yet is treated in three ways: the badges keep the last known amounts, the
// card hides, and the list keeps its rows.
void VendorsScreen::refresh() {
  state::ProviderContainer& c = *ctx_.container;
  const auto& map = c.read(vendorPayablesMapProvider);
  if (map.hasValue()) owed_ = map.value();
  const auto& totals = c.read(vendorPayableTotalsProvider);
  // hasValue() has to be tested first, since the total can be read only when there is a value.
  const bool card = totals.hasValue() && owesSomething(totals.value().total);
  payables_->setVisible(card);
  if (card) {
    payablesCount_->setText(payablesCountLine(totals.value().count));
    payablesTotal_->setText(formatPkr(totals.value().total));
  }
  const auto& vendors = c.read(recentVendorsProvider);
  // A search of only spaces counts as no search, so an empty list then says that there are no
  // vendors yet, not that none match.
  const bool searching = !search_->text().trimmed().isEmpty();
  list_->setEmptyText(searching ? t().vendors.noVendorsMatch : t().vendors.noVendorsYet);
  // With neither a value nor an error the rows are left alone, so the list does not flash empty
  // during a load. An error without a value gives an empty list.
  if (vendors.hasValue() || vendors.hasError()) {
    model_->setRows(listedVendors(vendors.hasValue() ? vendors.value() : std::vector<Vendor>{}, search_->text()));
    // Badges come from owed_ and not from the Vendor rows, so a change in payables can leave the
    // rows the same. The repaint makes the new amounts show even then.
    list_->list()->viewport()->update();
  }
}

void VendorsScreen::openVendor(const QString& id) {
  if (ctx_.router) ctx_.router->push(routes::vendorDetail(id));
}

// The entry opens an ordinary vendor page, so it needs a vendor record with an id;
// ensureCashBazaarVendor supplies it for the current shop. Without a shop the tap does nothing,
// and on a failure the user stays here and sees the error.
void VendorsScreen::openCashBazaar() {
  auto shop = currentShop(*ctx_.container);
  if (!shop) return;
  try {
    const Vendor v = ensureCashBazaarVendor(*shop);
    openVendor(v.id);
  } catch (const std::exception& e) {
    reportOperationFailure(std::current_exception(), QString(), QStringLiteral("ui.vendors_screen"));
    showErrorFor(e);
  }
}

RowView VendorsScreen::rowView(const Vendor& v) const {
  RowView row;
  row.icon = "local_shipping";
  row.title = v.name;
  row.subtitle = vendorSubtitle(v);
  // A vendor missing from the map owes nothing to show: the amount falls back to 0 and the row
  // gets no pill.
  const double owed = owed_.value(v.id, 0);
  if (owesSomething(owed))
    row.pills.push_back(Pill{t().vendors.youOweAmount({.amount = formatPkr(owed)}), Tone::error});
  row.chevron = true;
  return row;
}

// The sheet is made without a parent and handed to BottomSheet::show. The focus is set after that,
// once the field is part of a shown window, so the user can type the name at once.
void VendorsScreen::showAddSheet() {
  auto* sheet = new VendorSheet(*ctx_.container);
  BottomSheet::show(sheet, SheetOptions{.maxWidth = 560}, ctx_.host ? ctx_.host->window() : nullptr);
  sheet->nameField()->setFocus();
}

// The container is held by reference and read again at save time, so it must outlive the sheet.
VendorSheet::VendorSheet(state::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName("vendorSheet");
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(space::xxl, space::sm, space::xxl, space::xxl);
  lay->setSpacing(space::md);
  auto* title = makeLabel(t().vendors.addVendor, TextRole::titleLarge, this);
  setTextWeight(title, 700);
  lay->addWidget(title);
  name_ = sheetField("local_shipping", t().vendors.vendorNameLabel, "vendorSheetName", this);
  contact_ = sheetField("person", t().vendors.contactPerson, "vendorSheetContact", this);
  phone_ = sheetField("phone", t().vendors.phoneOptional, "vendorSheetPhone", this);
  // Only a hint for on-screen keyboards; save() does not check the form of the number.
  phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  lay->addWidget(name_);
  lay->addWidget(contact_);
  lay->addWidget(phone_);
  error_ = makeLabel(QString(), TextRole::bodySmall, this);
  error_->setObjectName("vendorSheetError");
  error_->setWordWrap(true);
  setTextColor(error_, ColorRole::error);
  error_->hide();
  lay->addWidget(error_);
  save_ = new QPushButton(t().vendors.addVendor, this);
  save_->setObjectName("vendorSheetSave");
  setVariant(save_, "filled");
  save_->setMinimumHeight(48);
  connect(save_, &QPushButton::clicked, this, [this] { save(); });
  // Enter in any of the three fields saves, just as the button does.
  for (auto* f : {name_, contact_, phone_}) connect(f, &QLineEdit::returnPressed, this, [this] { save(); });
  lay->addWidget(save_);
}

// The hidden line takes no room in the layout, so showing it makes the sheet taller and the
// surrounding BottomSheet must lay itself out again. The null check lets the widget work outside a
// BottomSheet too.
void VendorSheet::showError(const QString& message) {
  error_->setText(message);
  error_->show();
  if (auto* s = BottomSheet::of(this)) s->relayout();
}

// The name and the shop are checked before the button is disabled, so those early returns leave
// the sheet ready for another try. Only a failed createVendor has to restore the button and its
// text.
void VendorSheet::save() {
  // Enter reaches save() without going through the button, so the disabled state is tested here;
  // it marks a save that is running or already done.
  if (!save_->isEnabled()) return;
  const QString name = name_->text().trimmed();
  if (name.isEmpty()) return showError(t().vendors.vendorNameRequired);
  auto shop = currentShop(container_);
  if (!shop) return showError(t().vendors.noActiveSession);
  error_->hide();
  save_->setEnabled(false);
  save_->setText(t().vendors.saving);
  // Optional fields left blank are passed as absent and not as empty text: "  " becomes nullopt, "
  // Ali " becomes "Ali".
  auto blankToNone = [](const QString& s) -> std::optional<QString> {
    const QString v = s.trimmed();
    if (v.isEmpty()) return std::nullopt;
    return v;
  };
  try {
    createVendor(CreateVendorArgs{name, *shop, blankToNone(contact_->text()), blankToNone(phone_->text())});
  } catch (const std::exception&) {
    reportOperationFailure(std::current_exception(), QString(), QStringLiteral("ui.vendors_screen"));
    showError(describeForUser(std::current_exception()).message);
    save_->setEnabled(true);
    save_->setText(t().vendors.addVendor);
    return;
  }
  // The button stays disabled after a success, so another Enter while the sheet closes cannot
  // create the vendor twice.
  BottomSheet::closeWith(this);
}

}  // namespace zanvo::features
