/*
 * Builds the bars, chips, search field, divider and loading page that the udhari screens are put
 * together from. The functions keep no state of their own: each makes its widgets under the parent
 * it is given, sets object names for lookup and styling, and returns a pointer that the parent's
 * lifetime governs. The loading page reuses the page bar, and the foot bar reuses the divider.
 * Chips are the one piece with a later step, as their chosen look is changed through
 * setChipSelected after they are made.
 */
#include "features/udhari/UdhariWidgets.h"

#include "i18n/Strings.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/IconTextButton.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/PageFrame.h"
#include "ui/widgets/TextAlign.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace zanvo::features::udhari {

using namespace zanvo::ui;

// The callback is moved into the click handler and called without a test, so `back` must not be
// empty. The label put in titleOut belongs to the bar and must not be used once the bar is gone.
QWidget* pageBar(QWidget* parent, const QString& title, std::function<void()> back, QLabel** titleOut,
                 const QString& backName) {
  auto* bar = new QWidget(parent);
  bar->setObjectName("appBar");
  setSurface(bar, Surface::raised);
  bar->setMinimumHeight(56);
  auto* bl = new QHBoxLayout(bar);
  bl->setContentsMargins(space::sm, space::xs, space::lg, space::xs);
  bl->setSpacing(space::sm);
  auto* arrow = new QToolButton(bar);
  arrow->setObjectName(backName);
  // The arrow points to where reading starts. The direction is read once, so a later change of
  // direction needs a new bar.
  arrow->setIcon(materialIcon(parent->layoutDirection() == Qt::RightToLeft ? "arrow_forward" : "arrow_back",
                              ColorRole::primary, 22));
  arrow->setIconSize(QSize(22, 22));
  arrow->setFixedSize(40, 40);
  arrow->setCursor(Qt::PointingHandCursor);
  arrow->setToolTip(t().common.back);
  QObject::connect(arrow, &QToolButton::clicked, bar, [back = std::move(back)] { back(); });
  bl->addWidget(arrow);
  auto* label = makeLabel(title, TextRole::titleLarge, bar);
  label->setObjectName("pageTitle");
  alignReadingStart(label);
  label->setMinimumWidth(40);
  // Ignored makes the layout disregard the title's own width, so a long name is cut instead of
  // widening the window; the minimum of 40 keeps a little of it.
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  bl->addWidget(label, 1);
  if (titleOut) *titleOut = label;
  return bar;
}

QWidget* shellBar(QWidget* parent, const QString& title, QWidget* under) {
  auto* bar = new QWidget(parent);
  bar->setObjectName("appBar");
  auto* v = new QVBoxLayout(bar);
  v->setContentsMargins(space::page, space::md, space::page, space::sm);
  v->setSpacing(space::sm);
  auto* label = makeLabel(title, TextRole::headlineMedium, bar);
  label->setObjectName("pageTitle");
  v->addLayout(shellTitleRow(parent, bar, label, under));
  return bar;
}

QPushButton* chip(QWidget* parent, const QString& text, const QString& name, const QString& icon) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  setVariant(b, "chip");
  b->setCursor(Qt::PointingHandCursor);
  // Tab can reach the chip but a click does not move the focus to it, so text entry elsewhere is
  // not interrupted.
  b->setFocusPolicy(Qt::TabFocus);
  if (!icon.isEmpty()) {
    b->setIcon(materialIcon(icon, ColorRole::secondary, 16));
    b->setIconSize(QSize(16, 16));
  }
  return b;
}

void setChipSelected(QPushButton* chip, bool selected) {
  // A new chip has no such property, and toBool would read that as false. The isValid test lets a
  // first call with false through, so that the weight and the minimum width get set.
  if (chip->property("selected").toBool() == selected && chip->property("selected").isValid()) return;
  // Property and weight come before the repolish, and the size hint is read last, so that the
  // width is measured on the new look.
  chip->setProperty("selected", selected);
  setTextWeight(chip, selected ? QFont::Bold : QFont::Normal);
  repolish(chip);
  // The bold label is wider: hold the chip at its new width at once, so a layout pass that runs
  // before the deferred geometry update cannot cut the Urdu word (whose ink runs a little past
  // its advance, hence the slack).
  chip->setMinimumWidth(chip->sizeHint().width() + space::xs);
}

QLineEdit* searchField(QWidget* parent, const QString& hint, const QString& name) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(name);
  field->setPlaceholderText(hint);
  field->setClearButtonEnabled(true);
  field->addAction(materialIcon("search", ColorRole::muted, 18), QLineEdit::LeadingPosition);
  field->setMinimumHeight(40);
  return field;
}

QWidget* loadingPage(QWidget* parent, std::function<void()> back) {
  auto* page = new QWidget(parent);
  auto* lay = new QVBoxLayout(page);
  lay->setContentsMargins(0, 0, 0, 0);
  // The bar has no title yet, and its arrow has its own name, so it can be told from the loaded
  // page's "pageBack".
  lay->addWidget(pageBar(page, QString(), std::move(back), nullptr, QStringLiteral("loadingBack")));
  lay->addStretch(1);
  auto* spin = new QProgressBar(page);
  spin->setObjectName("pageLoading");
  // A range of 0 to 0 turns the bar into a busy indicator that shows no amount.
  spin->setRange(0, 0);
  spin->setTextVisible(false);
  spin->setFixedSize(160, 4);
  lay->addWidget(spin, 0, Qt::AlignCenter);
  lay->addStretch(1);
  return page;
}

QWidget* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  setSurface(line, Surface::divider);
  line->setFixedHeight(1);
  return line;
}

IconTextButton* footButton(QWidget* page, QVBoxLayout* pageLayout, const QString& icon, const QString& name) {
  auto* bar = new QWidget(page);
  setSurface(bar, Surface::raised);
  bar->setProperty(kSnackClearanceProperty, true);  // "Payment recorded" lands above it
  auto* bl = new QVBoxLayout(bar);
  bl->setContentsMargins(space::lg, space::sm, space::lg, space::sm);
  auto* button = new IconTextButton(icon, ColorRole::onPrimary, bar);
  button->setObjectName(name);
  setVariant(button, "filled");
  bl->addWidget(button);
  // Divider and bar are appended to the layout, so the page's content has to be added before this
  // call to stand above them.
  pageLayout->addWidget(divider(page));
  pageLayout->addWidget(bar);
  return button;
}

}  // namespace zanvo::features::udhari
