/*
 * Warns about sales without a cost price and lets permitted roles enter the missing prices. The
 * notice opens the sheet, which waits for a shop id, loads that shop's rows and draws one cost box
 * for each. Saving reads the boxes in row order, checks them all, writes the filled ones in one
 * call and closes. The optional row list tells loading (unset) from nothing missing (empty), and
 * both drawing and saving depend on that difference.
 */
#include "ui/widgets/MissingCost.h"

#include "core/crash/CrashReporting.h"
#include "core/format/Format.h"
#include "data/shared/Clock.h"
#include "data/shared/Session.h"
#include "i18n/Strings.h"
#include "ui/input/InputValidators.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ClearLayout.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/ShowSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zanvo::ui {

// The limit itself is excluded: 0.5 shows nothing, 0.51 shows the notice.
bool missingCostNoticeShown(double amount) { return amount > 0.5; }

QString missingCostNoticeText(double amount) {
  return t().ui.missingCost.notice({.amount = formatPkr(amount)});
}

bool missingCostCanAddCosts(AppRole role) { return roleHasPermission(role, QStringLiteral("products.manage")); }

// Pairs texts with rows by index; a row beyond the end of `texts` counts as left empty. The result
// is all or nothing: for "12.5", "" and "0" the first is collected and the second skipped, then
// the third clears the costs and returns an error naming its row.
MissingCostEntries parseMissingCosts(const std::vector<MissingCostRow>& rows, const QStringList& texts) {
  MissingCostEntries e;
  for (size_t i = 0; i < rows.size(); ++i) {
    const QString text = i < size_t(texts.size()) ? texts[qsizetype(i)].trimmed() : QString();
    if (text.isEmpty()) continue;
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !(v > 0) || !(v <= kMaxCostPrice)) {
      e.costs.clear();
      e.error = t().ui.missingCost.checkCost({.item = rows[i].label});
      return e;
    }
    e.costs.emplace_back(rows[i].variantId, v);
  }
  return e;
}

// ----- the sheet -----

MissingCostSheet::MissingCostSheet(state::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName("missingCostSheet");
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(20, 8, 20, 16);
  lay->setSpacing(8);
  auto* title = makeLabel(t().ui.addCostPrices, TextRole::titleLarge, this);
  setTextWeight(title, 700);
  lay->addWidget(title);
  auto* intro = makeLabel(t().ui.missingCost.intro, TextRole::bodyMedium, this);
  intro->setWordWrap(true);
  setTextColor(intro, ColorRole::secondary);
  lay->addWidget(intro);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* bodyWidget = new QWidget;
  body_ = new QVBoxLayout(bodyWidget);
  body_->setContentsMargins(0, 4, 4, 4);
  body_->setSpacing(0);
  scroll->setWidget(bodyWidget);
  lay->addWidget(scroll, 1);
  errorLabel_ = makeLabel({}, TextRole::bodyMedium, this);
  errorLabel_->setObjectName("missingCostError");
  errorLabel_->setWordWrap(true);
  setTextColor(errorLabel_, ColorRole::error);
  lay->addWidget(errorLabel_);
  save_ = new QPushButton(t().ui.save, this);
  save_->setObjectName("missingCostSave");
  setVariant(save_, "filled");
  connect(save_, &QPushButton::clicked, this, [this] { save(); });
  lay->addWidget(save_);

  // The shop id is read once; while it has not arrived the sheet stays loading.
  const auto& shop = container_.read(currentShopIdProvider);
  // A value that has arrived may still hold no shop id; then nothing is loaded and the spinner
  // stays.
  if (shop.hasValue()) {
    if (shop.value()) load(*shop.value());
  } else {
    QPointer<MissingCostSheet> self(this);
    shopSub_ = container_.listen(currentShopIdProvider, [self] {
      if (!self) return;
      const auto& v = self->container_.read(currentShopIdProvider);
      if (!v.hasValue()) return;
      // The first value that arrives ends the listening, so a later change of shop does not
      // replace the rows under the user's typing.
      self->shopSub_.cancel();
      if (v.value()) self->load(*v.value());
    });
  }
  render();
}

const std::vector<MissingCostRow>& MissingCostSheet::rows() const {
  // The method returns a reference, so it needs an empty list that outlives the call while nothing
  // is loaded.
  static const std::vector<MissingCostRow> none;
  return rows_ ? *rows_ : none;
}

MissingCostSheet* MissingCostSheet::open(state::ProviderContainer& container) {
  auto* sheet = new MissingCostSheet(container);
  if (!showSheet(sheet, {.fixedHeightFraction = 0.85})) return nullptr;
  return sheet;
}

void MissingCostSheet::load(const QString& shopId) {
  // A failing query is not caught: the sheet stays in its loading state.
  try {
    rows_ = loadMissingCostRows(shopId);
  } catch (const std::exception&) {
    // The row list is still unset here, so render() keeps the spinner and leaves the save button
    // disabled.
    return;
  }
  render();
}

// Rebuilds the body from the current state: spinner, "none" message or rows. The boxes are created
// anew and empty, so calling this after the user has typed would lose the entries; save()
// therefore updates the error line and button directly.
void MissingCostSheet::render() {
  clearLayout(body_);
  // These pointers refer to boxes of the body just cleared, so they must go with it.
  fields_.clear();
  auto* host = body_->parentWidget();
  if (!rows_) {
    auto* box = new QWidget(host);
    auto* bl = new QHBoxLayout(box);
    bl->setContentsMargins(0, 32, 0, 32);
    bl->addWidget(new Spinner(28, box), 0, Qt::AlignCenter);
    body_->addWidget(box);
  } else if (rows_->empty()) {
    auto* l = makeLabel(t().ui.missingCost.none, TextRole::bodyLarge, host);
    l->setObjectName("missingCostNone");
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setContentsMargins(16, 32, 16, 32);
    body_->addWidget(l);
  } else {
    for (size_t i = 0; i < rows_->size(); ++i) {
      const auto& r = (*rows_)[i];
      if (i > 0) {
        auto* d = new QFrame(host);
        d->setFixedHeight(1);
        setSurface(d, Surface::divider);
        body_->addWidget(d);
      }
      auto* row = new QWidget(host);
      auto* rl = new QHBoxLayout(row);
      rl->setContentsMargins(0, 8, 0, 8);
      rl->setSpacing(12);
      auto* texts = new QVBoxLayout;
      texts->setSpacing(2);
      auto* label = new ElidedLabel(r.label, row);
      setTextRole(label, TextRole::bodyLarge);
      texts->addWidget(label);
      if (r.sellingPrice) {
        auto* sells = makeLabel(t().ui.missingCost.sellsFor({.price = formatPkr(*r.sellingPrice)}), TextRole::bodySmall, row);
        setTextColor(sells, ColorRole::muted);
        texts->addWidget(sells);
      }
      rl->addLayout(texts, 1);
      auto* field = new QLineEdit(row);
      field->setObjectName("costField");
      field->setPlaceholderText(t().ui.costRs);
      field->setFixedWidth(120);
      setCompact(field);
      field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
      attachMoneyInput(field);
      rl->addWidget(field);
      // One box per row in the same order: save() and costField() rely on box i belonging to row
      // i.
      fields_.push_back(field);
      body_->addWidget(row);
    }
  }
  // Takes the spare height below the content, so a short list stays at the top of the scroll area.
  body_->addStretch(1);
  errorLabel_->setVisible(error_.has_value());
  errorLabel_->setText(error_.value_or(QString()));
  // Needs at least one loaded row; an empty list leaves nothing to save.
  save_->setEnabled(!saving_ && rows_ && !rows_->empty());
  save_->setText(saving_ ? QStringLiteral("\u2026") : t().ui.save);
}

void MissingCostSheet::close() {
  // Emitted before the sheet is closed, so directly connected listeners run while it still exists.
  emit finished();
  BottomSheet::closeWith(this);
}

// Has three outcomes: invalid text or a failed write leaves the sheet open with an error and the
// typed text intact, while a successful write or no entries at all closes it.
void MissingCostSheet::save() {
  if (saving_ || !rows_) return;
  const auto& shop = container_.read(currentShopIdProvider);
  // The shop id is read afresh at saving; without one nothing is written and the sheet stays as it
  // is.
  if (!shop.hasValue() || !shop.value()) return;
  QStringList texts;
  for (auto* f : fields_) texts << f->text();
  const MissingCostEntries entries = parseMissingCosts(*rows_, texts);
  if (entries.error) {
    error_ = entries.error;
    errorLabel_->setVisible(true);
    errorLabel_->setText(*error_);
    return;
  }
  if (entries.costs.empty()) {
    close();
    return;
  }
  // Set before the write so that a second save() during it returns at the first check. Both ways
  // out below must reset it, or saving would stay blocked.
  saving_ = true;
  error_.reset();
  save_->setEnabled(false);
  errorLabel_->hide();
  try {
    // All the costs go in one call with a single timestamp.
    saveMissingCosts(*shop.value(), entries.costs, nowTimestamp());
  } catch (const std::exception& e) {
    reportOperationFailure(e, QString(), QStringLiteral("ui.missing_cost"));
    saving_ = false;
    error_ = t().ui.missingCost.saveFailed;
    errorLabel_->setVisible(true);
    errorLabel_->setText(*error_);
    // Enabled again so the user can retry with the same entries.
    save_->setEnabled(true);
    return;
  }
  saving_ = false;
  close();
}

// ----- the notice -----

MissingCostNotice::MissingCostNotice(state::ProviderContainer& container, double amount, QWidget* parent)
    : QFrame(parent), container_(container), amount_(amount) {
  setObjectName("missingCostNotice");
  if (!missingCostNoticeShown(amount_)) {
    hide();
    setFixedHeight(0);
    // Leaves before the label, button and role subscription are made. The two pointers stay null,
    // which is why text(), buttonShown() and refresh() test them.
    return;
  }
  setSurface(this, Surface::banner, ColorRole::warning);
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(12, 8, 8, 8);
  lay->setSpacing(10);
  lay->addWidget(new IconLabel("info_outline", ColorRole::warning, 18, this), 0, Qt::AlignVCenter);
  text_ = makeLabel(missingCostNoticeText(amount_), TextRole::bodyMedium, this);
  text_->setWordWrap(true);
  lay->addWidget(text_, 1);
  button_ = new QPushButton(t().ui.addCostPrices, this);
  button_->setObjectName("addCostPrices");
  setVariant(button_, "text");
  connect(button_, &QPushButton::clicked, this, [this] { MissingCostSheet::open(container_); });
  lay->addWidget(button_, 0, Qt::AlignVCenter);
  QPointer<MissingCostNotice> self(this);
  // A change of role while the notice is on screen shows or hides the button at once; the call
  // below sets its first state.
  roleSub_ = container_.listen(currentUserRoleProvider, [self] {
    if (self) self->refresh();
  });
  refresh();
}

QString MissingCostNotice::text() const { return text_ ? text_->text() : QString(); }
// isHidden() reflects the button's own setting, so the answer is right even before the window is
// shown, when isVisible() would be false.
bool MissingCostNotice::buttonShown() const { return button_ && !button_->isHidden(); }

void MissingCostNotice::refresh() {
  if (button_) button_->setVisible(missingCostCanAddCosts(container_.read(currentUserRoleProvider)));
}

}  // namespace zanvo::ui
