#pragma once
// The frame the vendor screens share: a header (the shell's menu corner on narrow windows, an
// optional back arrow, the title, actions at the end) over the page body, and the small
// pieces they repeat.
#include "ui/theme/Roles.h"

#include <QString>
#include <functional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace zanvo::ui {
class LiveListView;
class RowDelegate;
}

namespace zanvo::features::vendors {

struct PageParts {
  QWidget* bar = nullptr;
  QLabel* title = nullptr;
  QHBoxLayout* actions = nullptr;
  QVBoxLayout* body = nullptr;
};

PageParts buildPage(QWidget* page, const QString& title, const char* objectName, std::function<void()> onBack = {});
QToolButton* headerAction(const QString& icon, const QString& tooltip, const char* objectName, QWidget* parent,
                          std::function<void()> onTap);
QPushButton* headerTextAction(const QString& icon, const QString& text, const char* objectName, QWidget* parent,
                              std::function<void()> onTap);
// A field that takes only what `pattern` allows (a decimal, digits) as it is typed or pasted.
QLineEdit* makeNumberField(bool decimal, QWidget* parent);
// Lays `sheet` out as one column that scrolls when the window is too short for it (the sheet
// still asks for its whole height); returns the column, with the sheet margins.
QVBoxLayout* scrollingSheetColumn(QWidget* sheet);
// Keeps a list inside a scrolling page as tall as its rows, without a scroll bar of its own.
void fitListToRows(ui::LiveListView* view, ui::RowDelegate* delegate);
// "/vendors/<id>" with the id encoded for a path.
QString vendorPath(const QString& vendorId, const QString& tail = {});

}  // namespace zanvo::features::vendors
