/*
 * Builds the common frame of a page: a bar with title, optional back button and actions, a
 * divider, and a body below, either a bare layout or a scrolling column of limited width. The
 * builders return pointers into the widget tree for the caller to fill; Qt parents own the
 * widgets. Two event filters, each owned by the widget it watches, adapt the result later: one
 * fits the header to window width and reading direction, the other sets the column's side margins.
 */
#include "ui/widgets/PageFrame.h"

#include "core/navigation/Breakpoint.h"
#include "i18n/Strings.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Roles.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/IconTextButton.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zanvo::ui {

namespace {

constexpr int kCorner = 44;  // the shell's floating menu button and its gap

// Back points towards the start of the line, which is to the right in a right-to-left layout.
QIcon backIcon(Qt::LayoutDirection dir) {
  return materialIcon(dir == Qt::RightToLeft ? "arrow_forward" : "arrow_back", ColorRole::primary, 22);
}

// Keeps the title beside the sidebar on wide windows and centred, clear of the floating menu
// button, on narrow ones. The button floats at the window's edge where a line starts, so the
// corner kept free is the bar's start in either reading direction.
class HeaderFit : public QObject {
public:
  HeaderFit(QWidget* start, QLabel* title, QToolButton* back, QObject* parent)
      : QObject(parent), start_(start), title_(title), back_(back) {}
  // What stands under the title in its column follows the title: centred or at the start.
  void setUnder(QWidget* under, QVBoxLayout* column) {
    // Call it before the page's first resize or show, since the alignment is set only while such
    // an event is handled. `under` must already be in `column`.
    under_ = under;
    column_ = column;
  }
  // Installed on pages only, which makes the cast valid. It only watches: returning false lets the
  // page handle the event as well.
  bool eventFilter(QObject* o, QEvent* e) override {
    const auto type = e->type();
    if (type == QEvent::Resize || type == QEvent::Show || type == QEvent::LayoutDirectionChange) {
      auto* page = static_cast<QWidget*>(o);
      // The breakpoint comes from the window's width, not the page's, as the page may share the
      // window with a sidebar.
      const bool narrow = nav::shellCenterTitle(nav::breakpointForWidth(page->window()->width()));
      const bool rtl = page->layoutDirection() == Qt::RightToLeft;
      // A hidden widget takes no room in a layout, so on wide windows the title moves up to the
      // start.
      start_->setVisible(narrow);
      // Absolute on wide windows: a Latin name as the title of an Urdu page would otherwise
      // follow its own direction to the left.
      title_->setAlignment(narrow ? Qt::AlignCenter
                                  : (Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
      // AlignLeading is mirrored by the layout, so unlike the title's text this needs no case for
      // right-to-left.
      if (under_) column_->setAlignment(under_, (narrow ? Qt::AlignHCenter : Qt::AlignLeading) | Qt::AlignVCenter);
      if (back_ && type == QEvent::LayoutDirectionChange) back_->setIcon(backIcon(page->layoutDirection()));
    }
    return false;
  }

private:
  QWidget* start_;
  QLabel* title_;
  QToolButton* back_;
  QWidget* under_ = nullptr;
  QVBoxLayout* column_ = nullptr;
};

// Keeps the column at most `max` px wide and centred: the side margins take what is left.
class ColumnFit : public QObject {
public:
  ColumnFit(QHBoxLayout* layout, int max, QObject* parent) : QObject(parent), layout_(layout), max_(max) {}
  // With max_ 640 and a width of 1000 each side gets (1000 - 640) / 2 = 180, which leaves 640 for
  // the column. At a width of 600 the sum is -20, so space::page wins and the column shrinks
  // instead.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Resize) {
      const int w = static_cast<QWidget*>(o)->width();
      const int side = std::max(int(space::page), (w - max_) / 2);
      layout_->setContentsMargins(side, space::sm, side, space::page);
    }
    return false;
  }

private:
  QHBoxLayout* layout_;
  int max_;
};

QToolButton* iconButton(const QString& tooltip, const char* objectName, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(objectName);
  b->setIconSize(QSize(22, 22));
  b->setFixedSize(40, 40);
  b->setToolTip(tooltip);
  // The button shows only an icon, so the tooltip also serves as its name for screen readers.
  b->setAccessibleName(tooltip);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

// Starts hidden; HeaderFit shows it once it knows that the window is narrow.
QWidget* cornerSpacer(QWidget* bar) {
  auto* s = new QWidget(bar);
  s->setFixedWidth(kCorner);
  s->hide();
  return s;
}

}  // namespace

// Installs a new layout on `page`, which must not have one yet, because Qt refuses a second. An
// empty `onBack` gives a bar without a back button.
PageParts buildPage(QWidget* page, const QString& title, const char* objectName, std::function<void()> onBack) {
  PageParts parts;
  page->setObjectName(objectName);
  // Without this attribute a QWidget subclass does not paint the background its style sheet gives
  // it.
  page->setAttribute(Qt::WA_StyledBackground);
  setSurface(page, Surface::page);
  auto* lay = new QVBoxLayout(page);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);

  parts.bar = new QWidget(page);
  parts.bar->setObjectName("appBar");
  parts.bar->setMinimumHeight(60);
  parts.bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* bl = new QHBoxLayout(parts.bar);
  bl->setContentsMargins(space::xxl, space::xs, space::xxl, space::xs);
  bl->setSpacing(space::sm);
  auto* start = cornerSpacer(parts.bar);
  bl->addWidget(start);
  QToolButton* back = nullptr;
  if (onBack) {
    back = iconButton(t().common.back, "pageBack", parts.bar);
    back->setIcon(backIcon(page->layoutDirection()));
    // With the page as context, the connection ends when the page is destroyed.
    QObject::connect(back, &QToolButton::clicked, page, [onBack = std::move(onBack)] { onBack(); });
    bl->addWidget(back);
  }
  parts.title = makeLabel(title, TextRole::titleLarge, parts.bar);
  parts.title->setObjectName("pageTitle");
  // The stretch gives the title the spare width and pushes the actions to the far end.
  bl->addWidget(parts.title, 1);
  parts.actions = new QHBoxLayout;
  parts.actions->setSpacing(space::xs);
  bl->addLayout(parts.actions);
  page->installEventFilter(new HeaderFit(start, parts.title, back, page));
  lay->addWidget(parts.bar);

  auto* line = new QFrame(page);
  line->setObjectName("appBarDivider");
  setSurface(line, Surface::divider);
  line->setFixedHeight(1);
  lay->addWidget(line);

  parts.body = new QVBoxLayout;
  parts.body->setContentsMargins(0, 0, 0, 0);
  parts.body->setSpacing(0);
  lay->addLayout(parts.body, 1);
  return parts;
}

// Puts a scroll area into the body of buildPage(). Callers fill `column`; `body` is here the
// widget that holds it, not a layout as in PageParts.
ScrollPageParts buildScrollPage(QWidget* page, const QString& title, const char* objectName,
                                std::function<void()> onBack, int maxColumnWidth) {
  const PageParts frame = buildPage(page, title, objectName, std::move(onBack));
  ScrollPageParts parts;
  parts.bar = frame.bar;
  parts.title = frame.title;
  parts.actions = frame.actions;

  auto* scroll = new QScrollArea(page);
  scroll->setObjectName("pageScroll");
  scroll->setFrameShape(QFrame::NoFrame);
  // The outer widget then follows the viewport's width, and those resizes are what ColumnFit
  // reacts to.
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
  outer->installEventFilter(new ColumnFit(ol, maxColumnWidth, outer));
  // The scroll area takes ownership of `outer`, which was created without a parent.
  scroll->setWidget(outer);
  frame.body->addWidget(scroll, 1);
  return parts;
}

// Gives a page with its own bar the same title behaviour as buildPage(). The returned row has no
// parent, so the caller must add it to a layout. `under` may be null.
QHBoxLayout* shellTitleRow(QWidget* page, QWidget* bar, QLabel* title, QWidget* under) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(space::sm);
  auto* start = cornerSpacer(bar);
  row->addWidget(start);
  auto* column = new QVBoxLayout;
  column->setSpacing(space::xxs);
  column->addWidget(title);
  if (under) column->addWidget(under, 0, Qt::AlignLeading | Qt::AlignVCenter);
  row->addLayout(column, 1);
  // There is no back button in this row, so the filter has no icon to turn.
  auto* fit = new HeaderFit(start, title, nullptr, page);
  if (under) fit->setUnder(under, column);
  page->installEventFilter(fit);
  return row;
}

// `onTap` must hold a function: it is called unchecked, and an empty std::function throws. The
// button is not in a layout yet; the caller places it.
QToolButton* headerAction(const QString& icon, const QString& tooltip, const char* objectName, QWidget* parent,
                          std::function<void()> onTap) {
  auto* b = iconButton(tooltip, objectName, parent);
  b->setIcon(materialIcon(icon, ColorRole::primary, 22));
  QObject::connect(b, &QToolButton::clicked, parent, [onTap = std::move(onTap)] { onTap(); });
  return b;
}

// The same contract as headerAction(), for a button with a visible label, which is why it sets no
// tooltip.
QPushButton* headerTextAction(const QString& icon, const QString& text, const char* objectName, QWidget* parent,
                              std::function<void()> onTap) {
  auto* b = new IconTextButton(icon, ColorRole::primary, parent);
  b->setObjectName(objectName);
  b->setContent(text);
  setVariant(b, "text");
  QObject::connect(b, &QPushButton::clicked, parent, [onTap = std::move(onTap)] { onTap(); });
  return b;
}

QLabel* sectionTitle(const QString& text, QWidget* parent) {
  auto* l = makeLabel(text, TextRole::titleSmall, parent);
  setTextWeight(l, 700);
  setTextColor(l, ColorRole::secondary);
  l->setWordWrap(true);
  // No bottom margin, so that the title sits closer to the section it heads than to the one above.
  l->setContentsMargins(space::xs, space::md, space::xs, 0);
  return l;
}

}  // namespace zanvo::ui
