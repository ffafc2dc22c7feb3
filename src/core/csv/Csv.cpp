/*
 * Turns values into one CSV line: csvRow joins the cells that csvCell makes, and csvCell marks
 * formula-like text before it adds quotes, so the apostrophe ends up inside the quoted cell.
 */
#include "core/csv/Csv.h"

#include <QRegularExpression>

namespace zanvo {

namespace {

bool isNumber(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong:
      return true;
    default:
      return false;
  }
}

bool looksLikeFormula(const QString& text) {
  // Blanks before the sign do not hide a formula, so " =1+1" matches too.
  static const QRegularExpression formula(QStringLiteral("^\\s*[=+@-]|^[\\t\\r\\n]"),
                                          QRegularExpression::UseUnicodePropertiesOption);
  // \z rather than $: a number followed by a line break is not a plain number.
  static const QRegularExpression plainNumber(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?\\z"));
  return formula.match(text).hasMatch() && !plainNumber.match(text).hasMatch();
}

}  // namespace

QString csvCell(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return QString(QLatin1String(""));
  QString text = value.toString();
  // The text "-12.5" stays as it is, while "-12.5+1" becomes "'-12.5+1".
  if (!isNumber(value) && looksLikeFormula(text)) text.prepend(QLatin1Char('\''));
  if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
      text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'))) {
    // Inner quotes are doubled before the outer pair is added, or that pair would be doubled as
    // well.
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    text = QLatin1Char('"') + text + QLatin1Char('"');
  }
  return text;
}

QString csvRow(const QVariantList& values) {
  QStringList cells;
  cells.reserve(values.size());
  for (const QVariant& v : values) cells << csvCell(v);
  return cells.join(QLatin1Char(','));
}

}  // namespace zanvo
