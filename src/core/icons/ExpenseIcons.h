#pragma once
// Which Material icon stands for an expense category's icon key. Pure data: the widgets turn
// the icon name into a glyph.
#include <QString>
#include <optional>

namespace zanvo {

// The icon of a stored key (matched after trimming and lower-casing); "payments_outlined" for
// no key or a key the table does not know. Never empty.
QString expenseIcon(const std::optional<QString>& key);

// The keys offered when a category is made on the device, in the order they are shown.
const QStringList& expenseIconKeys();

}  // namespace zanvo
