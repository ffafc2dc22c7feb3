#pragma once
// The category sheet's rules: its icon choices and the duplicate-name check.
#include "data/stock/Category.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace zanvo {

// The 25 icon keys the sheet offers, in order; "misc" is the default.
const QStringList& categoryIconChoices();

// `stock.categoryExists` when another live category (any case, after trimming) has the
// name; none otherwise. The edited category itself is left out, so only its capitals may
// change.
std::optional<QString> categoryNameRefusal(const std::vector<Category>& live, const QString& name,
                                           const std::optional<QString>& editingId);

}  // namespace zanvo
