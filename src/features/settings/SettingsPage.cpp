#include "features/settings/SettingsPage.h"

#include "core/navigation/Breakpoint.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/Tappable.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace zanvo::features::settings {

using namespace zanvo::ui;

namespace {
// Keeps the title beside the sidebar on wide windows and centred, clear of the floating menu
// button, on narrow ones.
class HeaderFit : public QObject {
public:
  HeaderFit(QWidget* spacer, QLabel* title, QObject* parent) : QObject(parent), spacer_(spacer), title_(title) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Resize || e->type() == QEvent::Show) {
      const int w = static_cast<QWidget*>(o)->window()->width();
      const bool narrow = nav::shellCenterTitle(nav::breakpointForWidth(w));
      spacer_->setVisible(narrow);
      title_->setAlignment(narrow ? Qt::AlignCenter : (Qt::AlignLeading | Qt::AlignVCenter));
    }
    return false;
  }

private:
  QWidget* spacer_;
  QLabel* title_;
};

// Keeps the column at most 720 px wide and centred: the side margins take what is left.
class ColumnFit : public QObject {
public:
  ColumnFit(QHBoxLayout* layout, QObject* parent) : QObject(parent), layout_(layout) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Resize) {
      const int w = static_cast<QWidget*>(o)->width();
      const int side = std::max(int(space::page), (w - 720) / 2);
      layout_->setContentsMargins(side, space::sm, side, space::page);
    }
    return false;
  }

private:
  QHBoxLayout* layout_;
};
}  // namespace

PageParts buildPage(QWidget* page, const QString& title, const char* objectName) {
  PageParts parts;
  page->setObjectName(objectName);
  page->setAttribute(Qt::WA_StyledBackground);
  setSurface(page, Surface::page);
  auto* lay = new QVBoxLayout(page);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  auto* bar = new QWidget(page);
  bar->setObjectName("appBar");
  bar->setMinimumHeight(60);
  auto* bl = new QHBoxLayout(bar);
  bl->setContentsMargins(space::xxl, space::xs, space::xxl, space::xs);
  auto* spacer = new QWidget(bar);
  spacer->setFixedWidth(44);
  bl->addWidget(spacer);
  parts.title = makeLabel(title, TextRole::titleLarge, bar);
  parts.title->setObjectName("pageTitle");
  bl->addWidget(parts.title, 1);
  parts.actions = new QHBoxLayout;
  parts.actions->setSpacing(space::sm);
  bl->addLayout(parts.actions);
  auto* endSpacer = new QWidget(bar);  // balances the menu slot so a centred title is centred
  endSpacer->setFixedWidth(0);
  bl->addWidget(endSpacer);
  lay->addWidget(bar);
  page->installEventFilter(new HeaderFit(spacer, parts.title, page));

  auto* scroll = new QScrollArea(page);
  scroll->setObjectName("pageScroll");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* outer = new QWidget;
  outer->setObjectName("pageOuter");
  auto* ol = new QHBoxLayout(outer);
  ol->setContentsMargins(space::page, space::sm, space::page, space::page);
  parts.body = new QWidget(outer);
  parts.column = new QVBoxLayout(parts.body);
  parts.column->setContentsMargins(0, 0, 0, 0);
  parts.column->setSpacing(space::md);
  ol->addWidget(parts.body, 1);
  outer->installEventFilter(new ColumnFit(ol, outer));
  scroll->setWidget(outer);
  lay->addWidget(scroll, 1);
  return parts;
}

QLabel* sectionTitle(const QString& text, QWidget* parent) {
  auto* l = makeLabel(text, TextRole::titleSmall, parent);
  setTextColor(l, ColorRole::secondary);
  l->setWordWrap(true);
  l->setContentsMargins(space::xs, space::md, space::xs, 0);
  return l;
}

QWidget* navRow(const QString& icon, const QString& title, const QString& subtitle, std::function<void()> onTap,
                QWidget* parent, const char* objectName, ColorRole tone, QWidget* trailing) {
  auto* row = new Tappable(parent, 12);
  row->setObjectName(objectName);
  setSurface(row, Surface::card);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(space::lg, space::md, space::lg, space::md);
  h->setSpacing(space::md);
  auto* square = new QFrame(row);
  setSurface(square, Surface::tint, tone);
  setRadius(square, 10);
  square->setFixedSize(40, 40);
  auto* sl = new QHBoxLayout(square);
  sl->setContentsMargins(0, 0, 0, 0);
  sl->addWidget(new IconLabel(icon, tone, 22, square), 0, Qt::AlignCenter);
  h->addWidget(square, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(space::xxs);
  auto* t = makeLabel(title, TextRole::titleMedium, row);
  t->setObjectName("rowTitle");
  t->setWordWrap(true);
  if (tone == ColorRole::error) setTextColor(t, ColorRole::error);
  texts->addWidget(t);
  if (!subtitle.isEmpty()) {
    auto* s = makeLabel(subtitle, TextRole::bodySmall, row);
    s->setObjectName("rowSubtitle");
    s->setWordWrap(true);
    setTextColor(s, ColorRole::secondary);
    texts->addWidget(s);
  }
  h->addLayout(texts, 1);
  if (trailing) {
    trailing->setParent(row);
    h->addWidget(trailing, 0, Qt::AlignVCenter);
  } else if (onTap) {
    const bool rtl = parent && parent->layoutDirection() == Qt::RightToLeft;
    h->addWidget(new IconLabel(rtl ? "chevron_left" : "chevron_right", ColorRole::muted, 22, row), 0, Qt::AlignVCenter);
  }
  if (onTap) row->setOnTap(std::move(onTap));
  return row;
}

}  // namespace zanvo::features::settings
