/*
 * Shows two tappable cards as one either-or choice. A tap stores the new value, restyles the cards
 * and then tells the callback; setSoldByWeight() does the same without the callback. The look is
 * derived from the stored boolean alone, in refresh(). The cards turn from a row into a column as
 * the widget's width changes.
 */
#include "ui/widgets/ProductTypeSelector.h"

#include "i18n/Strings.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Roles.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/Tappable.h"
#include "ui/widgets/TextAlign.h"

#include <QBoxLayout>
#include <QLabel>
#include <QResizeEvent>

namespace zanvo::ui {

namespace {
Tappable* optionCard(const QString& icon, const QString& title, const QString& subtitle, const char* name,
                     QWidget* parent) {
  auto* card = new Tappable(parent, 12);
  card->setObjectName(name);
  card->setFocusPolicy(Qt::StrongFocus);
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(space::md, space::md, space::md, space::md);
  row->setSpacing(space::md);
  auto* glyph = new IconLabel(icon, ColorRole::secondary, 24, card);
  // refresh() finds the glyph and the heading by the names "icon" and "title"; renaming either
  // here would leave it unstyled.
  glyph->setObjectName("icon");
  row->addWidget(glyph, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(space::xxs);
  auto* t1 = makeLabel(title, TextRole::titleSmall, card);
  t1->setObjectName("title");
  t1->setWordWrap(true);
  auto* t2 = makeLabel(subtitle, TextRole::bodySmall, card);
  t2->setWordWrap(true);
  setTextColor(t2, ColorRole::secondary);
  // Both lines start where the page reads from, whatever script each is written in.
  alignReadingStart(t1);
  alignReadingStart(t2);
  texts->addWidget(t1);
  texts->addWidget(t2);
  row->addLayout(texts, 1);
  return card;
}
}  // namespace

ProductTypeSelector::ProductTypeSelector(bool soldByWeight, std::function<void(bool)> onChanged,
                                         const QString& sizesTitle, const QString& weightTitle, QWidget* parent)
    : QWidget(parent), weighed_(soldByWeight), onChanged_(std::move(onChanged)) {
  setObjectName("productTypeSelector");
  layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(space::md);
  cards_[0] = optionCard("inventory_2_outlined", sizesTitle, t().ui.packSubtitle, "typeSizes", this);
  cards_[1] = optionCard("scale_outlined", weightTitle, t().ui.weighSubtitle, "typeWeight", this);
  // Index 0 is the sizes card and index 1 the weight card; refresh() counts on the same order.
  for (int i = 0; i < 2; ++i) {
    const bool weighed = i == 1;
    cards_[i]->setOnTap([this, weighed] {
      // Stored before the callback runs, so a callback that reads soldByWeight() gets the new
      // value. A tap on the card already chosen is reported too.
      setSoldByWeight(weighed);
      if (onChanged_) onChanged_(weighed);
    });
    layout_->addWidget(cards_[i], 1);
  }
  refresh();
}

void ProductTypeSelector::setSoldByWeight(bool weighed) {
  weighed_ = weighed;
  refresh();
}

bool ProductTypeSelector::sideBySide() const { return layout_->direction() != QBoxLayout::TopToBottom; }

void ProductTypeSelector::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Uses the event's new width: 520 gives a row, 519 a column. The direction is set only when it
  // differs, which spares a relayout on each resize.
  const auto dir = e->size().width() >= kSideBySideWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
  if (dir != layout_->direction()) layout_->setDirection(dir);
}

void ProductTypeSelector::refresh() {
  for (int i = 0; i < 2; ++i) {
    // With weighed_ false, card 0 compares false with false and is on, while card 1 compares true
    // with false and is off.
    const bool on = (i == 1) == weighed_;
    setSurface(cards_[i], on ? Surface::banner : Surface::card, on ? std::optional(ColorRole::primary) : std::nullopt);
    cards_[i]->setProperty("selected", on);
    if (auto* icon = cards_[i]->findChild<IconLabel*>("icon"))
      icon->setIcon(icon->iconName(), on ? ColorRole::primary : ColorRole::secondary);
    if (auto* title = cards_[i]->findChild<QLabel*>("title")) setTextWeight(title, on ? 700 : 600);
    // Style sheet rules on a dynamic property are not evaluated again by themselves when it
    // changes.
    repolish(cards_[i]);
  }
}

}  // namespace zanvo::ui
