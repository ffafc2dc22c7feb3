/*
 * Shows one product's sizes as a list of rows and puts the chosen one in the cart. The constructor
 * sorts a copy of the sizes and builds one row for each, so a position means the same in sizes_
 * and rows_. A tap or a digit key ends in choose, which acts once, closes the sheet and then calls
 * the cart. Up and Down are caught by an event filter on the rows and only move the focus.
 */
#include "features/counter/VariantPickerSheet.h"

#include "core/format/Format.h"
#include "data/counter/CartController.h"
#include "i18n/Strings.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/ShowSheet.h"
#include "ui/widgets/Tappable.h"
#include "ui/widgets/TextAlign.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace zanvo::features {

using namespace zanvo::ui;

// Works on a copy, so the caller's list keeps its order; sizes with equal displayOrder stay as
// they came.
std::vector<ProductVariant> sizesByDisplayOrder(const std::vector<ProductVariant>& sizes) {
  std::vector<ProductVariant> out = sizes;
  std::stable_sort(out.begin(), out.end(),
                   [](const ProductVariant& a, const ProductVariant& b) { return a.displayOrder < b.displayOrder; });
  return out;
}

// A product that does not track stock is never finished, whatever quantity its sizes hold.
bool sizeFinished(const Product& product, const ProductVariant& size) {
  return product.trackStock && size.stockQuantity < 1;
}

VariantPickerSheet::VariantPickerSheet(state::ProviderContainer& container, Product product,
                                       const std::vector<ProductVariant>& sizes, QWidget* parent)
    : QWidget(parent), container_(container), product_(std::move(product)), sizes_(sizesByDisplayOrder(sizes)) {
  setObjectName("variantPicker");
  setFocusPolicy(Qt::StrongFocus);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(space::xl, space::sm, space::xl, space::xl);
  lay->setSpacing(space::sm);
  auto* title = makeLabel(product_.name, TextRole::titleLarge, this);
  title->setObjectName("sizeSheetTitle");
  title->setWordWrap(true);
  lay->addWidget(title);
  if (product_.brand && !product_.brand->isEmpty()) {
    auto* brand = makeLabel(*product_.brand, TextRole::bodySmall, this);
    lay->addWidget(brand);
  }
  lay->addSpacing(space::xs);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Keeps the scroll area out of the focus order, so the focus moves among the rows.
  scroll->setFocusPolicy(Qt::NoFocus);
  auto* list = new QWidget;
  list_ = list;
  auto* ll = new QVBoxLayout(list);
  ll->setContentsMargins(0, 0, 0, 0);
  ll->setSpacing(space::sm);
  for (int i = 0; i < int(sizes_.size()); ++i) {
    const ProductVariant& size = sizes_[size_t(i)];
    const bool finished = sizeFinished(product_, size);
    auto* row = new Tappable(list, 12);
    row->setObjectName("sizeRow");
    setSurface(row, Surface::card);
    // Captures the position, not the size, so sizes_ must not be reordered once the rows exist.
    // Finished sizes keep their tap too: they are badged and faded, but choose does not turn them
    // down.
    row->setOnTap([this, i] { choose(i); });
    row->setFocusPolicy(Qt::StrongFocus);
    // Only positions 1 to 9 can be typed as a single digit, so later rows get no number.
    if (i < 9) row->setToolTip(QString::number(i + 1));
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(space::lg, space::md, space::md, space::md);
    rl->setSpacing(space::sm);
    auto* label = new ElidedLabel(size.sizeLabel, row);
    label->setObjectName("sizeLabel");
    setTextRole(label, TextRole::titleMedium);
    alignReadingStart(label);
    rl->addWidget(label, 1);
    if (finished) {
      auto* badge = makeLabel(t().stock.finishedBadge, TextRole::labelSmall, row);
      badge->setObjectName("sizeFinished");
      setTextColor(badge, ColorRole::error);
      rl->addWidget(badge);
    }
    auto* price = makeLabel(formatPkr(size.sellingPrice), TextRole::labelLarge, row);
    setTextColor(price, ColorRole::money);
    keepLatin(price);
    rl->addWidget(price);
    rl->addWidget(new IconLabel("add_circle", ColorRole::primary, 22, row));
    if (finished) {
      // setGraphicsEffect hands the effect to the row, and an effect serves one widget only, so
      // each finished row gets its own.
      auto* fade = new QGraphicsOpacityEffect(row);
      fade->setOpacity(0.5);
      row->setGraphicsEffect(fade);
    }
    row->installEventFilter(this);
    rows_.push_back(row);
    ll->addWidget(row);
  }
  ll->addStretch(1);
  // The list gets its layout before this call, as QScrollArea requires, and belongs to the scroll
  // area from here on.
  scroll->setWidget(list);
  lay->addWidget(scroll, 1);
}

// A scroll area limits its own size hint however long its content is, so the list's full height is
// added to let the sheet open tall enough.
QSize VariantPickerSheet::sizeHint() const {
  QSize s = QWidget::sizeHint();
  s.setHeight(s.height() + list_->sizeHint().height());
  return s;
}

void VariantPickerSheet::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Waits for the event loop, so the focus is set after the showing is done. With this as the
  // context, the call is dropped if the sheet is destroyed first.
  QTimer::singleShot(0, this, [this] {
    if (!rows_.empty())
      rows_.front()->setFocus();
    else
      setFocus();
  });
}

void VariantPickerSheet::choose(int index) {
  // Once a size is chosen, a second tap or digit while the sheet closes adds nothing. A digit past
  // the last size is ignored here as well.
  if (chosen_ || index < 0 || index >= int(sizes_.size())) return;
  chosen_ = true;
  // Size, product and container are taken into locals because nothing after closeWith may rely on
  // the sheet's members.
  const ProductVariant size = sizes_[size_t(index)];
  const Product product = product_;
  state::ProviderContainer& container = container_;
  // Closed first: the cart's refusal, if any, then shows over the page.
  BottomSheet::closeWith(this);
  container.read(cartProvider).addVariant(product, size);
}

// The focus stops at either end instead of wrapping: Down on the last of five rows stays at 4.
// With no row focused, both keys go to the first. There must be at least one row for the clamp,
// which holds as the calls come from the rows' own filter.
void VariantPickerSheet::moveFocus(int step) {
  int at = -1;
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i]->hasFocus()) at = int(i);
  const int next = std::clamp(at + step, 0, int(rows_.size()) - 1);
  if (next >= 0 && next < int(rows_.size())) rows_[size_t(next)]->setFocus();
}

bool VariantPickerSheet::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Down || k->key() == Qt::Key_Up) {
      moveFocus(k->key() == Qt::Key_Down ? 1 : -1);
      // Consumed here, so neither the row nor the scroll area around it acts on the arrow as well.
      return true;
    }
  }
  return QWidget::eventFilter(o, e);
}

void VariantPickerSheet::keyPressEvent(QKeyEvent* e) {
  const QString text = e->text();
  // digitValue also reads digits of other scripts, such as Urdu ones. Typing 3 chooses position 2,
  // and 0 is passed on.
  if (text.size() == 1 && text[0].isDigit() && text[0].digitValue() >= 1) {
    choose(text[0].digitValue() - 1);
    return;
  }
  QWidget::keyPressEvent(e);
}

VariantPickerSheet* showVariantPickerSheet(state::ProviderContainer& container, const Product& product,
                                           const std::vector<ProductVariant>& sizes) {
  auto* picker = new VariantPickerSheet(container, product, sizes);
  // A sheet that could not be shown gives null, so callers must check before using the result.
  if (!showSheet(picker, {.maxWidth = 520, .maxHeightFraction = 0.75})) return nullptr;
  // The sheet takes the keys until the timer from showEvent moves the focus to the first row.
  picker->setFocus();
  return picker;
}

}  // namespace zanvo::features
