#include "ui/widgets/MissingCost.h"

#include "core/crash/CrashReporting.h"
#include "core/format/Format.h"
#include "data/session/Clock.h"
#include "data/session/Session.h"
#include "i18n/Strings.h"
#include "ui/input/InputValidators.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/Overlay.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zanvo::ui {

bool missingCostNoticeShown(double amount) { return amount > 0.5; }

QString missingCostNoticeText(double amount) {
  return formatPkr(amount) + QStringLiteral(" of sales have no cost price, so their profit is not counted.");
}

bool missingCostCanAddCosts(AppRole role) { return roleHasPermission(role, QStringLiteral("products.manage")); }

MissingCostEntries parseMissingCosts(const std::vector<MissingCostRow>& rows, const QStringList& texts) {
  MissingCostEntries e;
  for (size_t i = 0; i < rows.size(); ++i) {
    const QString text = i < size_t(texts.size()) ? texts[qsizetype(i)].trimmed() : QString();
    if (text.isEmpty()) continue;
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !(v > 0) || !(v <= kMaxCostPrice)) {
      e.costs.clear();
      e.error = QStringLiteral("Check the cost for ") + rows[i].label + QLatin1Char('.');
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
  const auto& c = appColors();
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(20, 8, 20, 16);
  lay->setSpacing(8);
  auto* title = makeLabel(t().ui.addCostPrices, TextRole::titleLarge, this);
  title->setStyleSheet("font-weight: 700;");
  lay->addWidget(title);
  auto* intro = new QLabel(
      "Enter what you pay for each item. Profit updates for past sales too. Leave a box empty to skip it.", this);
  intro->setWordWrap(true);
  intro->setStyleSheet(QString("color: %1; font-size: 13px;").arg(c.textSecondary.name()));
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
  errorLabel_ = new QLabel(this);
  errorLabel_->setObjectName("missingCostError");
  errorLabel_->setWordWrap(true);
  errorLabel_->setStyleSheet(QString("color: %1; font-size: 13px;").arg(c.error.name()));
  lay->addWidget(errorLabel_);
  save_ = new QPushButton(t().ui.save, this);
  save_->setObjectName("missingCostSave");
  setVariant(save_, "filled");
  connect(save_, &QPushButton::clicked, this, [this] { save(); });
  lay->addWidget(save_);

  // The shop id is read once; while it has not arrived the sheet stays loading.
  const auto& shop = container_.read(currentShopIdProvider);
  if (shop.hasValue()) {
    if (shop.value()) load(*shop.value());
  } else {
    QPointer<MissingCostSheet> self(this);
    shopSub_ = container_.listen(currentShopIdProvider, [self] {
      if (!self) return;
      const auto& v = self->container_.read(currentShopIdProvider);
      if (!v.hasValue()) return;
      self->shopSub_.cancel();
      if (v.value()) self->load(*v.value());
    });
  }
  render();
}

const std::vector<MissingCostRow>& MissingCostSheet::rows() const {
  static const std::vector<MissingCostRow> none;
  return rows_ ? *rows_ : none;
}

MissingCostSheet* MissingCostSheet::open(state::ProviderContainer& container) {
  auto* sheet = new MissingCostSheet(container);
  SheetOptions o;
  o.fixedHeightFraction = 0.85;
  if (!BottomSheet::show(sheet, o)) {
    delete sheet;
    return nullptr;
  }
  return sheet;
}

void MissingCostSheet::load(const QString& shopId) {
  // A failing query is not caught: the sheet stays in its loading state.
  try {
    rows_ = loadMissingCostRows(shopId);
  } catch (const std::exception&) {
    return;
  }
  render();
}

void MissingCostSheet::render() {
  const auto& c = appColors();
  while (auto* item = body_->takeAt(0)) {
    if (auto* w = item->widget()) w->deleteLater();
    delete item;
  }
  fields_.clear();
  auto* host = body_->parentWidget();
  if (!rows_) {
    auto* box = new QWidget(host);
    auto* bl = new QHBoxLayout(box);
    bl->setContentsMargins(0, 32, 0, 32);
    bl->addWidget(new Spinner(28, box), 0, Qt::AlignCenter);
    body_->addWidget(box);
  } else if (rows_->empty()) {
    auto* l = new QLabel("Every product has a cost price. Items sold by weight are not listed here.", host);
    l->setObjectName("missingCostNone");
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setContentsMargins(16, 32, 16, 32);
    l->setStyleSheet(QString("color: %1; font-size: 14px;").arg(c.text.name()));
    body_->addWidget(l);
  } else {
    for (size_t i = 0; i < rows_->size(); ++i) {
      const auto& r = (*rows_)[i];
      if (i > 0) {
        auto* d = new QFrame(host);
        d->setFixedHeight(1);
        d->setStyleSheet(QString("background: %1; border: none;").arg(c.border.name()));
        body_->addWidget(d);
      }
      auto* row = new QWidget(host);
      auto* rl = new QHBoxLayout(row);
      rl->setContentsMargins(0, 8, 0, 8);
      rl->setSpacing(12);
      auto* texts = new QVBoxLayout;
      texts->setSpacing(2);
      auto* label = new ElidedLabel(r.label, row);
      label->setStyleSheet(QString("color: %1; font-size: 14px;").arg(c.text.name()));
      texts->addWidget(label);
      if (r.sellingPrice) {
        auto* sells = new QLabel(QStringLiteral("Sells for ") + formatPkr(*r.sellingPrice), row);
        sells->setStyleSheet(QString("color: %1; font-size: 12px;").arg(c.textMuted.name()));
        texts->addWidget(sells);
      }
      rl->addLayout(texts, 1);
      auto* field = new QLineEdit(row);
      field->setObjectName("costField");
      field->setPlaceholderText(t().ui.costRs);
      field->setFixedWidth(120);
      field->setStyleSheet("padding: 6px 10px;");
      field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
      attachMoneyInput(field);
      rl->addWidget(field);
      fields_.push_back(field);
      body_->addWidget(row);
    }
  }
  body_->addStretch(1);
  errorLabel_->setVisible(error_.has_value());
  errorLabel_->setText(error_.value_or(QString()));
  save_->setEnabled(!saving_ && rows_ && !rows_->empty());
  save_->setText(saving_ ? QStringLiteral("\u2026") : t().ui.save);
}

void MissingCostSheet::close() {
  emit finished();
  BottomSheet::closeWith(this);
}

void MissingCostSheet::save() {
  if (saving_ || !rows_) return;
  const auto& shop = container_.read(currentShopIdProvider);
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
  saving_ = true;
  error_.reset();
  save_->setEnabled(false);
  errorLabel_->hide();
  try {
    saveMissingCosts(*shop.value(), entries.costs, nowTimestamp());
  } catch (const std::exception& e) {
    reportOperationFailure(e, QString(), QStringLiteral("ui.missing_cost"));
    saving_ = false;
    error_ = QStringLiteral("Could not save. Please try again.");
    errorLabel_->setVisible(true);
    errorLabel_->setText(*error_);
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
    return;
  }
  const auto& c = appColors();
  setStyleSheet(QString("QFrame#missingCostNotice { background: %1; border: 1px solid %2; border-radius: 10px; }")
                    .arg(withOpacity(c.warning, 0.12).name(QColor::HexArgb), withOpacity(c.warning, 0.40).name(QColor::HexArgb)));
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(12, 8, 8, 8);
  lay->setSpacing(10);
  lay->addWidget(new IconLabel("info_outline", c.warning, 18, this), 0, Qt::AlignVCenter);
  text_ = new QLabel(missingCostNoticeText(amount_), this);
  text_->setWordWrap(true);
  text_->setStyleSheet(QString("color: %1; font-size: 13px; border: none; background: transparent;").arg(c.text.name()));
  lay->addWidget(text_, 1);
  button_ = new QPushButton(t().ui.addCostPrices, this);
  button_->setObjectName("addCostPrices");
  setVariant(button_, "text");
  connect(button_, &QPushButton::clicked, this, [this] { MissingCostSheet::open(container_); });
  lay->addWidget(button_, 0, Qt::AlignVCenter);
  QPointer<MissingCostNotice> self(this);
  roleSub_ = container_.listen(currentUserRoleProvider, [self] {
    if (self) self->refresh();
  });
  refresh();
}

QString MissingCostNotice::text() const { return text_ ? text_->text() : QString(); }
bool MissingCostNotice::buttonShown() const { return button_ && !button_->isHidden(); }

void MissingCostNotice::refresh() {
  if (button_) button_->setVisible(missingCostCanAddCosts(container_.read(currentUserRoleProvider)));
}

}  // namespace zanvo::ui
