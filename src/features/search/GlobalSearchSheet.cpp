/*
 * Runs one search over several kinds of record and shows the hits in a sheet that grows with them.
 * Typed text waits in a debounce timer, then setQuery() points the list model at the provider for
 * that text; when rows arrive, refreshed() has the sheet measure itself again through sizeHint().
 * A tap closes the sheet and hands the hit's route to the callback given at construction, so the
 * sheet itself knows nothing of navigation.
 */
#include "features/search/GlobalSearchSheet.h"

#include "i18n/Strings.h"
#include "ui/common/UiClock.h"
#include "ui/models/LiveListView.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Icons.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/ShowSheet.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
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
  // Reached only for a value outside the listed kinds. The switch has no default, so a compiler
  // can warn when a new kind is added without an icon.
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

RowView searchHitView(const SearchHit& hit) {
  RowView v;
  v.icon = searchHitIcon(hit.kind);
  v.iconTone = Tone::primary;
  v.title = hit.title;
  v.subtitle = hit.subtitle;
  v.trailing = searchHitLabel(hit.kind);
  v.chevron = true;
  return v;
}

QString searchHitKey(const SearchHit& hit) {
  // The key tells rows apart between deliveries. Kind and title are part of it, so two hits that
  // lead to the same route still count as separate rows; the line feeds keep the parts from
  // running together.
  return QString::number(int(hit.kind)) + QLatin1Char('\n') + hit.route + QLatin1Char('\n') + hit.title;
}

GlobalSearchSheet::GlobalSearchSheet(state::ProviderContainer& container, OpenRoute openRoute, QWidget* parent)
    : QWidget(parent), container_(container), openRoute_(std::move(openRoute)) {
  setObjectName("globalSearchSheet");
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(16, 8, 16, 0);
  lay->setSpacing(12);

  field_ = new QLineEdit(this);
  field_->setObjectName("globalSearchField");
  field_->setPlaceholderText(t().common.search.hint);
  field_->addAction(materialIcon("search", ColorRole::secondary, 20), QLineEdit::LeadingPosition);
  clear_ = field_->addAction(materialIcon("close", ColorRole::secondary, 20), QLineEdit::TrailingPosition);
  clear_->setObjectName("globalSearchClear");
  clear_->setVisible(false);
  connect(clear_, &QAction::triggered, this, [this] {
    field_->clear();
    // clear() sends textChanged but not textEdited, so the search has to be told by hand. It still
    // goes through the debounce.
    onTextChanged(QString());
    field_->setFocus();
  });
  // textEdited fires only for the user's own edits, so text set by code starts no search.
  connect(field_, &QLineEdit::textEdited, this, &GlobalSearchSheet::onTextChanged);
  // The button (and the room the field keeps for it) comes with the first letter, not with the
  // first result: otherwise the text is laid out over the whole width and then runs under it.
  connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) { clear_->setVisible(!text.isEmpty()); });
  // Enter opens nothing.
  lay->addWidget(field_);

  model_ = new LiveListModel<SearchHit>(container_, searchHitKey, this);
  model_->setText([](const SearchHit& h) { return h.title; });
  delegate_ = new RowDelegate([this](const QModelIndex& i) { return searchHitView(model_->at(i.row())); }, RowStyle{}, this);
  results_ = new LiveListView(model_, delegate_, this);
  results_->setObjectName("globalSearchResults");
  auto* spinnerBox = new QWidget;
  auto* sl = new QVBoxLayout(spinnerBox);
  sl->setContentsMargins(24, 24, 24, 24);
  sl->addWidget(new Spinner(28, spinnerBox), 0, Qt::AlignHCenter);
  sl->addStretch(1);
  results_->setPlaceholder(spinnerBox);
  connect(results_, &LiveListView::rowTapped, this, &GlobalSearchSheet::tapHit);
  connect(model_, &LiveListModelBase::refreshed, this, &GlobalSearchSheet::refreshed);
  lay->addWidget(results_, 1);

  setFocusProxy(field_);
  // The first, empty query is set directly and not through the debounce, so the hint to type more
  // is there from the start.
  setQuery(QString());
}

GlobalSearchSheet::~GlobalSearchSheet() = default;

bool GlobalSearchSheet::clearButtonShown() const { return clear_->isVisible(); }

void GlobalSearchSheet::onTextChanged(const QString& text) {
  QPointer<GlobalSearchSheet> self(this);
  // Storing the new timer drops the one before it: "r", "ri", "ric" and "rice" typed in quick
  // succession lead to one search, for "rice". The callback does nothing once the sheet is gone or
  // closed.
  debounce_ = uiClock().after(kDebounceMs, [self, text] {
    if (self && !self->closed_) self->setQuery(text);
  });
}

QString GlobalSearchSheet::emptyText() const {
  const QString trimmed = query_.trimmed();
  // Spaces around the text do not count towards the minimum: " a " has a length of 1 here.
  if (trimmed.size() < kGlobalSearchMinChars) return t().common.search.typeMore;
  return t().common.search.noResults({.q = trimmed});
}

void GlobalSearchSheet::setQuery(const QString& q) {
  // Has to come first, because emptyText() reads query_ to choose its message.
  query_ = q;
  results_->setEmptyText(emptyText());
  // Hits that the new search shares with the last one stay in place.
  model_->setSource(globalSearchProvider(q));
}

QString GlobalSearchSheet::hintText() const {
  // An error goes before everything else, even when older rows are still shown. While loading, or
  // with rows present, there is no hint.
  if (model_->hasError()) return model_->errorText();
  if (model_->isLoading() || model_->rowCount() > 0) return {};
  return emptyText();
}

void GlobalSearchSheet::refreshed() {
  // The clear button follows the text as it stood at this delivery.
  clear_->setVisible(!field_->text().isEmpty());
  // Tells the surrounding layout that sizeHint() now gives another value.
  updateGeometry();
  // The sheet takes the height of its rows.
  QPointer<GlobalSearchSheet> self(this);
  // Queued, so the sheet is measured after the current delivery has been handled in full. By then
  // this widget may have been deleted, hence the guarded pointer.
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (!self) return;
        if (auto* sheet = BottomSheet::of(self)) {
          // The panel's layout keeps the size hints it has worked out; without dropping them the
          // sheet would be laid out at its old height.
          sheet->panel()->layout()->invalidate();
          sheet->relayout();
        }
      },
      Qt::QueuedConnection);
}

QSize GlobalSearchSheet::sizeHint() const {
  const QMargins m = layout()->contentsMargins();
  int body = 0;
  // The list can scroll, so its height is worked out from the rows. With 3 rows of 56 px the body
  // is 3 * 56 + 20 = 188; a field of 40 px, the margins of 8 and 0, the spacing of 12 and the last
  // 8 bring the sheet to 256.
  if (results_->shown() == LiveListView::Shown::list)
    body = model_->rowCount() * delegate_->rowHeight(results_->list()->font()) + 20;
  else
    body = results_->sizeHint().height();
  const int h = m.top() + m.bottom() + field_->sizeHint().height() + layout()->spacing() + body + 8;
  return {640, h};
}

void GlobalSearchSheet::tapHit(int index) {
  // A tap can arrive late, after the sheet was closed or the rows have changed, so both are
  // checked before the row is read.
  if (closed_ || index < 0 || index >= model_->rowCount()) return;
  // The route and the callback are copied before the sheet closes, since closing may destroy this
  // widget and its rows. Nothing after close() touches a member.
  const QString route = model_->at(index).route;
  OpenRoute open = openRoute_;
  cancelPending();
  if (auto* sheet = BottomSheet::of(this)) sheet->close();
  if (open) open(route);
}

void showGlobalSearch(state::ProviderContainer& container, GlobalSearchSheet::OpenRoute openRoute) {
  auto* content = new GlobalSearchSheet(container, std::move(openRoute));
  auto* sheet = showSheet(content, {.maxWidth = 640, .minHeightFraction = 0.55, .maxHeightFraction = 0.9});
  if (!sheet) return;
  QPointer<GlobalSearchSheet> guard(content);
  // Covers every way of closing, not only a tap on a hit: a search still waiting in the timer is
  // cancelled.
  QObject::connect(sheet, &BottomSheet::closed, content, [guard] {
    if (guard) guard->cancelPending();
  });
  content->field()->setFocus();
}

}  // namespace zanvo::features
