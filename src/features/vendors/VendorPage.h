#pragma once
// Small pieces the vendor screens repeat, over the shell's page frame (ui/widgets/PageFrame.h):
// number fields, sheets that scroll, lists sized to their rows, vendor paths.
#include "ui/models/ProductCardDelegate.h"
#include "ui/theme/Roles.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/InkHeight.h"
#include "ui/widgets/PageFrame.h"

#include <QString>
#include <algorithm>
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
}  // namespace zanvo::ui

namespace zanvo::features::vendors {

// The page frame is the shell's own; these names keep the vendor screens' calls short.
using ui::buildPage;
using ui::headerAction;
using ui::headerTextAction;
using ui::PageParts;

using ui::makeInkLabel;  // the ink-tall one-line label (ui/widgets/InkHeight.h)
// A field that takes only what `pattern` allows (a decimal, digits) as it is typed or pasted.
QLineEdit* makeNumberField(bool decimal, QWidget* parent);
// Lays `sheet` out as one column that scrolls when the window is too short for it (the sheet
// still asks for its whole height); returns the column, with the sheet margins.
QVBoxLayout* scrollingSheetColumn(QWidget* sheet);
// Keeps a list inside a scrolling page as tall as its rows, without a scroll bar of its own.
void fitListToRows(ui::LiveListView* view, ui::RowDelegate* delegate);
// The receiving grids' card: the stock card without its status rows (receiving shows no stock
// state), so it is only as tall as what it shows and a short window still sees whole rows.
class ReceivingCardDelegate : public ui::ProductCardDelegate {
public:
  using ProductCardDelegate::ProductCardDelegate;
  static int height(const QFont& font) { return cardHeight(font, false, false); }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {std::max(option.rect.width(), 220), height(option.font)};
  }
};

}  // namespace zanvo::features::vendors
