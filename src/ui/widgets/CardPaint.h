#pragma once
// Pieces the painted card delegates share: the wrap of a text into its lines or two, and the press
// and release on one cell that make a tap.
#include <QPersistentModelIndex>
#include <QPoint>
#include <QStringList>
#include <optional>

class QEvent;
class QFont;

namespace zanvo::ui::cardpaint {

// `text` broken into every line it takes at `width`.
QStringList wrappedLines(const QString& text, const QFont& font, int width);

// `text` in at most two lines of `width`; the second holds the rest, elided when painted.
QStringList twoLines(const QString& text, const QFont& font, int width);

// Follows the mouse on a cell: a left press remembers the cell in `pressed`; a release forgets
// it and gives the point it came up at when it is the left button over that same cell. Any
// other event, or a release that is no tap, gives nothing.
std::optional<QPoint> tapAt(const QEvent* event, const QModelIndex& index, QPersistentModelIndex& pressed);

}  // namespace zanvo::ui::cardpaint
