#pragma once
// Opening a sheet without leaving its content behind when it cannot be shown.
#include "ui/widgets/Overlay.h"

#include <QVariant>
#include <functional>

namespace zanvo::ui {

// Shows `content` on a new bottom sheet (in `root`, else the overlay root) and calls `closed`
// with the sheet's result when it closes. With no window to show it in, `content` is deleted,
// `closed` is never called and the answer is null: the caller gives up, leaking nothing.
BottomSheet* showSheet(QWidget* content, SheetOptions options = {}, std::function<void(const QVariant&)> closed = {},
                       QWidget* root = nullptr);

}  // namespace zanvo::ui
