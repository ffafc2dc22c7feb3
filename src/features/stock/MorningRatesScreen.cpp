/*
 * Lets the user edit the current rate of each weighed product in one list and save them together.
 * A change in weighedProductsProvider leads to rebuild, which makes new rows but moves the
 * existing rate fields into them, so half-typed rates survive. saveAll gathers the text of those
 * fields, passes it on in one call and rebuilds afterwards. The field map, keyed by product id, is
 * what ties the two together.
 */
#include "features/stock/MorningRatesScreen.h"

#include "core/crash/CrashReporting.h"
#include "core/format/Format.h"
#include "core/format/WeighedStock.h"
#include "core/input/InputRules.h"
#include "data/stock/CatalogueQueries.h"
#include "data/stock/MorningRates.h"
#include "features/stock/StockWidgets.h"
#include "i18n/Strings.h"
#include "ui/input/InputValidators.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Roles.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/IconTextButton.h"
#include "ui/widgets/InkHeight.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/PageFrame.h"
#include "ui/widgets/TextAlign.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zanvo::features::stock {

using namespace zanvo::ui;

namespace {
// These are indexes into body_, so their order must match the order in which the constructor adds
// the two pages.
enum Page { kRates, kEmpty };
constexpr int kColumn = 760;  // the rates read as one column, not across a wide window

// A rate field takes digits and points only; what they spell is checked at save.
const InputRuleList& rateRules() {
  static const InputRuleList rules{std::make_shared<DenyInputRule>(QStringLiteral("[^0-9.]")),
                                   std::make_shared<LengthLimitInputRule>(12)};
  return rules;
}

QString unitOf(const Product& p) {
  // A missing unit and an empty one are treated alike: both become kg.
  const QString unit = p.weighedUnit.value_or(QString());
  return unit.isEmpty() ? QStringLiteral("kg") : unit;
}
}  // namespace

MorningRatesScreen::MorningRatesScreen(ScreenContext context, QWidget* parent)
    : QWidget(parent), ctx_(std::move(context)), container_(*ctx_.container) {
  const PageParts page = buildPage(this, t().morningRates.title, "morningRatesScreen");
  auto* lay = page.body;

  body_ = new QStackedWidget(this);
  auto* ratesOuter = new QWidget(body_);
  auto* ro = new QHBoxLayout(ratesOuter);
  ro->setContentsMargins(space::page, space::lg, space::page, 0);
  auto* ratesPage = new QWidget(ratesOuter);
  ratesPage->setMaximumWidth(kColumn);
  ro->addWidget(ratesPage);
  auto* rl = new QVBoxLayout(ratesPage);
  rl->setContentsMargins(0, 0, 0, 0);
  rl->setSpacing(space::md);
  auto* notice = new QFrame(ratesPage);
  notice->setObjectName("morningRatesNotice");
  notice->setAttribute(Qt::WA_StyledBackground);
  setSurface(notice, Surface::banner, ColorRole::warning);
  auto* nl = new QHBoxLayout(notice);
  nl->setContentsMargins(space::md, space::sm, space::md, space::sm);
  nl->setSpacing(space::sm);
  nl->addWidget(new IconLabel("wb_sunny_outlined", ColorRole::warning, 18, notice), 0, Qt::AlignTop);
  auto* noticeText = makeLabel(t().stock.morningRatesNotice, TextRole::bodyMedium, notice);
  noticeText->setWordWrap(true);
  alignReadingStart(noticeText);
  nl->addWidget(noticeText, 1);
  rl->addWidget(notice);

  auto* scroll = new QScrollArea(ratesPage);
  scroll->setObjectName("morningRatesList");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* holder = new QWidget(scroll);
  rowsLayout_ = new QVBoxLayout(holder);
  rowsLayout_->setContentsMargins(0, 0, 0, space::lg);
  rowsLayout_->setSpacing(0);
  // This stretch stays the last item for good and keeps a short list at the top. rebuild inserts
  // in front of it and leaves it in place when clearing.
  rowsLayout_->addStretch(1);
  scroll->setWidget(holder);
  rl->addWidget(scroll, 1);
  body_->addWidget(ratesOuter);

  auto* empty = new QWidget(body_);
  auto* el = new QVBoxLayout(empty);
  el->addStretch(1);
  el->addWidget(new IconLabel("wb_sunny_outlined", ColorRole::muted, 48, empty), 0, Qt::AlignHCenter);
  auto* emptyText = makeLabel(t().morningRates.noWeighedProducts, TextRole::bodyLarge, empty);
  emptyText->setObjectName("morningRatesEmpty");
  emptyText->setAlignment(Qt::AlignCenter);
  emptyText->setWordWrap(true);
  setTextColor(emptyText, ColorRole::secondary);
  el->addWidget(emptyText);
  el->addStretch(2);
  body_->addWidget(empty);
  lay->addWidget(body_, 1);

  footer_ = new QWidget(this);
  footer_->setAttribute(Qt::WA_StyledBackground);
  setSurface(footer_, Surface::raised);
  auto* fl = new QHBoxLayout(footer_);
  fl->setContentsMargins(space::page, space::md, space::page, space::md);
  save_ = new IconTextButton("check_circle_outline", ColorRole::onPrimary, footer_);
  save_->setObjectName("morningRatesSave");
  save_->setMinimumHeight(52);
  save_->setMaximumWidth(kColumn);
  setVariant(save_, "filled");
  connect(save_, &QPushButton::clicked, this, [this] { saveAll(); });
  fl->addWidget(save_);
  lay->addWidget(footer_);

  subs_.push_back(container_.listen(weighedProductsProvider, [this] { rebuild(); }));
  // Fills the page from what the provider holds now; the subscription above takes care of later
  // changes.
  rebuild();
}

// Gives one field per product id, made on first use. The current rate is written in only then;
// later calls return the same field with the text it holds. A stored pointer that has become null
// leads to a new field.
QLineEdit* MorningRatesScreen::fieldFor(const Product& p) {
  if (auto it = fields_.find(p.id); it != fields_.end() && *it) return *it;
  auto* field = new QLineEdit(this);
  field->setObjectName(QStringLiteral("rate_") + p.id);
  field->setText(rateFieldText(p.currentRatePerUnit));
  field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  field->setLayoutDirection(Qt::LeftToRight);  // a number reads left to right in every language
  setTextWeight(field, 700);
  attachInputRules(field, rateRules());
  fields_.insert(p.id, field);
  return field;
}

// The order matters: take the fields out, delete the old rows, then build new ones around the same
// fields. It also sets the page, the footer and the save button, so it serves after a save as
// well.
void MorningRatesScreen::rebuild() {
  const auto& v = container_.read(weighedProductsProvider);
  products_ = v.hasValue() ? v.value() : std::vector<Product>{};
  // The fields outlive their rows: what was typed stays through every rebuild.
  for (auto& f : fields_)
    if (f) {
      f->hide();
      // Deleting a row deletes its child widgets, so the fields must be back under the screen
      // before the loop below. Fields of products that have left the list simply stay there,
      // hidden.
      f->setParent(this);
    }
  // Stops at one item, the closing stretch. takeAt hands the layout item over without deleting its
  // widget, so both are deleted here.
  while (rowsLayout_->count() > 1) {
    auto* item = rowsLayout_->takeAt(0);
    if (item->widget()) delete item->widget();
    delete item;
  }
  // Each product takes two places, its row and a divider: the first uses 0 and 1, the second 2 and
  // 3, and the stretch moves along behind them.
  int at = 0;
  for (const auto& p : products_) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("rateRow_") + p.id);
    auto* hl = new QHBoxLayout(row);
    hl->setContentsMargins(0, space::md, 0, space::md);
    hl->setSpacing(space::lg);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(space::xxs);
    auto* name = makeLabel(p.name, TextRole::bodyLarge, row);
    setTextWeight(name, 600);
    name->setWordWrap(true);
    alignReadingStart(name);
    texts->addWidget(name);
    // Tests whether a stock figure exists, not its size: a stock of 0 still gets its line, an
    // unknown one gets none.
    if (p.currentStockGrams) {
      auto* stockLine = makeLabel(
          // The amount is isolated left to right, so "3 L" keeps its order in an Urdu line.
          t().morningRates.stock({.available = QChar(0x2066) + formatWeighedStock(*p.currentStockGrams, unitOf(p), true) +
                                               QChar(0x2069)}),
          TextRole::bodySmall, row);
      setTextColor(stockLine, ColorRole::muted);
      alignReadingStart(stockLine);
      texts->addWidget(stockLine);
    }
    hl->addLayout(texts, 1);
    auto* fieldBox = new QVBoxLayout;
    fieldBox->setSpacing(space::xxs);
    auto* unitLabel = makeLabel(t().morningRates.ratePerUnit({.unit = unitOf(p)}), TextRole::labelSmall, row);
    setTextColor(unitLabel, ColorRole::secondary);
    holdInk(unitLabel, unitLabel->text());
    fieldBox->addWidget(unitLabel);
    auto* field = fieldFor(p);
    field->setParent(row);
    field->setFixedWidth(120);
    // The field was hidden above, and setParent hides a widget too, so it would stay invisible in
    // its new row without this call.
    field->show();
    fieldBox->addWidget(field);
    hl->addLayout(fieldBox);
    rowsLayout_->insertWidget(at++, row);
    auto* line = new QFrame;
    line->setFixedHeight(1);
    setSurface(line, Surface::divider);
    rowsLayout_->insertWidget(at++, line);
  }
  const bool empty = products_.empty();
  body_->setCurrentIndex(empty ? kEmpty : kRates);
  footer_->setVisible(!empty);
  // The button is drawn from saving_, so a provider change that arrives during a save does not
  // enable it again.
  save_->setEnabled(!saving_);
  save_->setContent(saving_ ? t().morningRates.saving : t().morningRates.saveAll);
  save_->setIconName(saving_ ? "hourglass_empty" : "check_circle_outline");
}

QLineEdit* MorningRatesScreen::rateField(const QString& productId) const {
  // Looks through the current products first, because fields_ can still hold fields of products no
  // longer listed; for those the answer is null.
  for (const auto& p : products_)
    if (p.id == productId) return fields_.value(productId);
  return nullptr;
}

bool MorningRatesScreen::showsEmptyState() const { return body_->currentIndex() == kEmpty; }

// Returns true when saving did not throw, even if no rate was different, and false on a failure or
// when a save is already running.
bool MorningRatesScreen::saveAll() {
  if (saving_) return false;
  std::vector<RateEdit> edits;
  edits.reserve(products_.size());
  for (const auto& p : products_) {
    const auto field = fields_.value(p.id);
    // Each edit carries the known rate beside the typed text, so the two can be compared. A
    // product without a field sends an empty text.
    edits.push_back({p.id, p.currentRatePerUnit, field ? field->text() : QString()});
  }
  saving_ = true;
  // The button is changed directly here, which leaves the rows alone; a full rebuild is left for
  // the end.
  save_->setEnabled(false);
  save_->setContent(t().morningRates.saving);
  bool ok = true;
  try {
    const int changed = saveMorningRates(edits);
    // Without a snack bar host the message is skipped, and the outcome of the save stays the same.
    if (auto* host = SnackBarHost::instance())
      host->showMessage(changed > 0 ? ratesUpdatedText(changed) : t().morningRates.noChanges, SnackKind::success);
  } catch (const std::exception& error) {
    reportOperationFailure(error, QString(), QStringLiteral("ui.morning_rates_screen"));
    if (auto* host = SnackBarHost::instance())
      host->showMessage(t().morningRates.error({.message = QString::fromUtf8(error.what())}), SnackKind::error);
    ok = false;
  }
  // Cleared before the rebuild, which would otherwise draw the button as still saving. After a
  // failure the typed rates remain, since the fields are kept.
  saving_ = false;
  rebuild();
  return ok;
}

}  // namespace zanvo::features::stock
