#pragma once
// The frame the settings area's pages share: a shell header (title at the start beside the
// sidebar, centred with the menu corner kept free on narrow windows, actions at the end) over a
// scrolling column at most 720 px wide, and the small pieces those pages repeat.
#include "ui/theme/Roles.h"

#include <QString>
#include <functional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace zanvo::features::settings {

struct PageParts {
  QLabel* title = nullptr;
  QHBoxLayout* actions = nullptr;  // the header's end
  QVBoxLayout* column = nullptr;   // the scrolling body
  QWidget* body = nullptr;         // the widget holding `column`
};

// Lays `page` out as header + scrolling column.
PageParts buildPage(QWidget* page, const QString& title, const char* objectName);

// A small heading over a group of rows.
QLabel* sectionTitle(const QString& text, QWidget* parent);

// A bordered card row: icon in a tinted square, title over an optional subtitle, and at the
// end either `trailing` or (with a tap) a chevron. Returns the row.
QWidget* navRow(const QString& icon, const QString& title, const QString& subtitle, std::function<void()> onTap,
                QWidget* parent, const char* objectName, ui::ColorRole tone = ui::ColorRole::primary,
                QWidget* trailing = nullptr);

}  // namespace zanvo::features::settings
