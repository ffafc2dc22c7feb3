#pragma once
// The small pieces the settings area's pages repeat, over the shared scroll page frame.
#include "ui/theme/Roles.h"
#include "ui/widgets/PageFrame.h"

#include <QString>
#include <functional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace zanvo::features::settings {

// Settings pages are scroll pages of the shared frame: a column at most 720 px wide.
using ui::buildScrollPage;
using ui::ScrollPageParts;
using ui::sectionTitle;

// A bordered card row: icon in a tinted square, title over an optional subtitle, and at the
// end either `trailing` or (with a tap) a chevron. Returns the row.
QWidget* navRow(const QString& icon, const QString& title, const QString& subtitle, std::function<void()> onTap,
                QWidget* parent, const char* objectName, ui::ColorRole tone = ui::ColorRole::primary,
                QWidget* trailing = nullptr);

}  // namespace zanvo::features::settings
