#include "features/search/GlobalSearchSheet.h"

#include "i18n/Strings.h"
#include "ui/common/UiClock.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/Tappable.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;

QString searchHitIcon(SearchHitKind kind) {
  switch (kind) {
    case SearchHitKind::product: return QStringLiteral("inventory_2");
    case SearchHitKind::customer: return QStringLiteral("person_outline");
    case SearchHitKind::receipt: return QStringLiteral("receipt_long");
    case SearchHitKind::vendor: return QStringLiteral("local_shipping");
  }
  return QStringLiteral("search");
}

QString searchHitLabel(SearchHitKind kind) {
  const auto& s = t().common.search;
  switch (kind) {
    case SearchHitKind::product: return s.product;
    case SearchHitKind::customer: return s.customer;
    case SearchHitKind::receipt: return s.receipt;
    case SearchHitKind::vendor: return s.vendor;
  }
  return {};
}

GlobalSearchSheet::GlobalSearchSheet(state::ProviderContainer& container, OpenRoute openRoute, QWidget* parent)
    : QWidget(parent), container_(container), openRoute_(std::move(openRoute)) {
  setObjectName("globalSearchSheet");
  const auto& c = appColors();
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(16, 8, 16, 0);
  lay->setSpacing(12);

  field_ = new QLineEdit(this);
  field_->setObjectName("globalSearchField");
  field_->setPlaceholderText(t().common.search.hint);
  field_->addAction(materialIcon("search", c.textSecondary, 20), QLineEdit::LeadingPosition);
  clear_ = field_->addAction(materialIcon("close", c.textSecondary, 20), QLineEdit::TrailingPosition);
  clear_->setObjectName("globalSearchClear");
  clear_->setVisible(false);
  connect(clear_, &QAction::triggered, this, [this] {
    field_->clear();
    onTextChanged(QString());
    field_->setFocus();
  });
  connect(field_, &QLineEdit::textEdited, this, &GlobalSearchSheet::onTextChanged);
  // Enter opens nothing.
  lay->addWidget(field_);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  results_ = new QWidget;
  results_->setObjectName("globalSearchResults");
  resultsLayout_ = new QVBoxLayout(results_);
  resultsLayout_->setContentsMargins(0, 0, 0, 0);
  resultsLayout_->setSpacing(0);
  scroll->setWidget(results_);
  lay->addWidget(scroll, 1);

  setFocusProxy(field_);
  setQuery(QString());
}

GlobalSearchSheet::~GlobalSearchSheet() = default;

bool GlobalSearchSheet::clearButtonShown() const { return clear_->isVisible(); }

void GlobalSearchSheet::onTextChanged(const QString& text) {
  QPointer<GlobalSearchSheet> self(this);
  debounce_ = uiClock().after(kDebounceMs, [self, text] {
    if (self && !self->closed_) self->setQuery(text);
  });
}

void GlobalSearchSheet::setQuery(const QString& q) {
  query_ = q;
  const auto& provider = globalSearchProvider(q);
  QPointer<GlobalSearchSheet> self(this);
  sub_ = container_.listen(provider, [self] {
    if (self) self->rebuild();
  });
  rebuild();
}

void GlobalSearchSheet::clearResults() {
  while (auto* item = resultsLayout_->takeAt(0)) {
    if (auto* w = item->widget()) w->deleteLater();
    delete item;
  }
}

void GlobalSearchSheet::rebuild() {
  const auto& c = appColors();
  // The clear button follows the text as it stood at this rebuild.
  clear_->setVisible(!field_->text().isEmpty());
  clearResults();
  hits_.clear();
  hint_.clear();
  loading_ = false;
  const auto& value = container_.read(globalSearchProvider(query_));
  auto addHint = [&](const QString& text) {
    hint_ = text;
    auto* l = new QLabel(text, results_);
    l->setObjectName("globalSearchHint");
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setStyleSheet(QString("color: %1; font-size: 14px; padding: 24px;").arg(c.textSecondary.name()));
    resultsLayout_->addWidget(l);
    resultsLayout_->addStretch(1);
  };
  if (value.isLoading()) {
    loading_ = true;
    auto* box = new QWidget(results_);
    auto* bl = new QHBoxLayout(box);
    bl->setContentsMargins(24, 24, 24, 24);
    bl->addWidget(new Spinner(28, box), 0, Qt::AlignCenter);
    resultsLayout_->addWidget(box);
    resultsLayout_->addStretch(1);
    return;
  }
  if (value.hasError()) {
    addHint(value.errorText());
    return;
  }
  const QString trimmed = query_.trimmed();
  if (trimmed.size() < kGlobalSearchMinChars) {
    addHint(t().common.search.typeMore);
    return;
  }
  hits_ = value.value();
  if (hits_.empty()) {
    addHint(t().common.search.noResults({.q = trimmed}));
    return;
  }
  for (int i = 0; i < int(hits_.size()); ++i) {
    if (i > 0) {
      auto* d = new QFrame(results_);
      d->setFixedHeight(1);
      d->setStyleSheet(QString("background: %1; border: none;").arg(c.border.name()));
      resultsLayout_->addWidget(d);
    }
    resultsLayout_->addWidget(makeRow(hits_[size_t(i)], i));
  }
  resultsLayout_->addSpacing(20);
  resultsLayout_->addStretch(1);
  // New rows show on the next turn of the event loop; size the sheet to them after that.
  QPointer<GlobalSearchSheet> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (!self) return;
        self->updateGeometry();
        if (auto* sheet = BottomSheet::of(self)) {
          sheet->panel()->layout()->invalidate();
          sheet->relayout();
        }
      },
      Qt::QueuedConnection);
}

QSize GlobalSearchSheet::sizeHint() const {
  const QMargins m = layout()->contentsMargins();
  const int h = m.top() + m.bottom() + field_->sizeHint().height() + layout()->spacing() +
                results_->sizeHint().height() + 8;
  return {640, h};
}

QWidget* GlobalSearchSheet::makeRow(const SearchHit& hit, int index) {
  const auto& c = appColors();
  const QColor primary = primaryColor();
  auto* row = new Tappable(results_, 10);
  row->setObjectName("globalSearchHit");
  row->setOnTap([this, index] { tapHit(index); });
  auto* lay = new QHBoxLayout(row);
  lay->setContentsMargins(8, 10, 8, 10);
  lay->setSpacing(0);

  auto* square = new QFrame(row);
  square->setObjectName("hitIcon");
  square->setFixedSize(38, 38);
  square->setStyleSheet(QString("QFrame#hitIcon { background: %1; border-radius: 10px; border: none; }")
                            .arg(withOpacity(primary, 0.10).name(QColor::HexArgb)));
  auto* sq = new QHBoxLayout(square);
  sq->setContentsMargins(0, 0, 0, 0);
  sq->addWidget(new IconLabel(searchHitIcon(hit.kind), primary, 20, square), 0, Qt::AlignCenter);
  lay->addWidget(square, 0, Qt::AlignVCenter);
  lay->addSpacing(12);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* title = new ElidedLabel(hit.title, row);
  title->setObjectName("hitTitle");
  title->setStyleSheet(QString("color: %1; font-size: 14px; font-weight: 600;").arg(c.text.name()));
  texts->addWidget(title);
  if (!hit.subtitle.isEmpty()) {
    auto* sub = new ElidedLabel(hit.subtitle, row);
    sub->setObjectName("hitSubtitle");
    sub->setStyleSheet(QString("color: %1; font-size: 12px;").arg(c.textSecondary.name()));
    texts->addWidget(sub);
  }
  lay->addLayout(texts, 1);
  lay->addSpacing(8);

  auto* kind = new QLabel(searchHitLabel(hit.kind), row);
  kind->setObjectName("hitKind");
  kind->setStyleSheet(QString("color: %1; font-size: 11px;").arg(c.textMuted.name()));
  lay->addWidget(kind, 0, Qt::AlignVCenter);
  lay->addSpacing(8);
  const bool rtl = layoutDirection() == Qt::RightToLeft || QGuiApplication::layoutDirection() == Qt::RightToLeft;
  lay->addWidget(new IconLabel(rtl ? "chevron_left" : "chevron_right", c.textMuted, 18, row), 0, Qt::AlignVCenter);
  return row;
}

void GlobalSearchSheet::tapHit(int index) {
  if (index < 0 || index >= int(hits_.size())) return;
  const QString route = hits_[size_t(index)].route;
  OpenRoute open = openRoute_;
  cancelPending();
  if (auto* sheet = BottomSheet::of(this)) sheet->close();
  if (open) open(route);
}

void showGlobalSearch(state::ProviderContainer& container, GlobalSearchSheet::OpenRoute openRoute) {
  auto* content = new GlobalSearchSheet(container, std::move(openRoute));
  SheetOptions o;
  o.maxWidth = 640;
  o.minHeightFraction = 0.55;
  o.maxHeightFraction = 0.9;
  auto* sheet = BottomSheet::show(content, o);
  if (!sheet) {
    delete content;
    return;
  }
  QPointer<GlobalSearchSheet> guard(content);
  QObject::connect(sheet, &BottomSheet::closed, content, [guard] {
    if (guard) guard->cancelPending();
  });
  content->field()->setFocus();
}

}  // namespace zanvo::features
