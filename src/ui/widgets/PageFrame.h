#pragma once
// The frame every shell page shares: an app bar (the shell's menu corner kept free on narrow
// windows, an optional back arrow, the title, actions at the end, a divider under it) over the
// page body, and the small header pieces pages repeat.
#include <QString>
#include <functional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace zanvo::ui {

struct PageParts {
  QWidget* bar = nullptr;
  QLabel* title = nullptr;
  QHBoxLayout* actions = nullptr;  // the bar's end
  QVBoxLayout* body = nullptr;     // under the bar, no margins, takes the rest of the height
};

// Lays `page` out as app bar + body. With `onBack` the bar starts with a back arrow. The title
// sits at the start beside the sidebar on wide windows and is centred on narrow ones, where the
// shell's floating menu button takes the window's corner where a line starts.
PageParts buildPage(QWidget* page, const QString& title, const char* objectName, std::function<void()> onBack = {});

struct ScrollPageParts {
  QWidget* bar = nullptr;
  QLabel* title = nullptr;
  QHBoxLayout* actions = nullptr;
  QVBoxLayout* column = nullptr;  // the scrolling column
  QWidget* body = nullptr;        // the widget holding `column`: the parent for its widgets
};

// As buildPage, with the body a vertical scroll over a column at most `maxColumnWidth` px wide,
// centred, with the page margins.
ScrollPageParts buildScrollPage(QWidget* page, const QString& title, const char* objectName,
                                std::function<void()> onBack = {}, int maxColumnWidth = 720);

// The title row of a page that builds its own app bar: the title (and what stands under it)
// keeps the menu corner free and follows the window as buildPage's title does, so it lines up
// with every other page's title.
QHBoxLayout* shellTitleRow(QWidget* page, QWidget* bar, QLabel* title, QWidget* under = nullptr);

// An icon button for the bar's actions; the tooltip is also its accessible name.
QToolButton* headerAction(const QString& icon, const QString& tooltip, const char* objectName, QWidget* parent,
                          std::function<void()> onTap);
// A flat icon + text button for the bar's actions.
QPushButton* headerTextAction(const QString& icon, const QString& text, const char* objectName, QWidget* parent,
                              std::function<void()> onTap);

// A small heading over a group of rows.
QLabel* sectionTitle(const QString& text, QWidget* parent);

}  // namespace zanvo::ui
