#pragma once
// How a weighed product's stored stock reads on a stock line.
#include <QString>

namespace zanvo {

// kg and litre stock (thousandths) reads in the whole unit with one decimal: "2.5 kg",
// "0.5 kg", "1.2 litre"; with `smallInBase` an amount below 1000 stays in the base unit
// instead ("750 g", "750 ml"). gram, ml, piece and dozen stock reads as a whole number of its
// own unit ("40 pc"). A null or empty unit counts as "kg".
QString formatWeighedStock(qint64 amount, const QString& unit, bool smallInBase);

}  // namespace zanvo
