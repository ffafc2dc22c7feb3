#pragma once
// The value of one named argument of a catalogue text. Callers pass what should be shown: money,
// weights and dates already formatted as text; other values are shown in their plain form
// (a whole number as its digits, a real number with at least one decimal: 2.5, 2.0).
// There is deliberately no default constructor, so leaving out an argument in
// `t().udhari.showingCount({.shown = 20, .total = 85})` does not compile.
#include <QString>
#include <concepts>

namespace zanvo {

class TextArg {
public:
  TextArg(const QString& text) : text_(text) {}
  TextArg(QString&& text) : text_(std::move(text)) {}
  TextArg(QStringView text) : text_(text.toString()) {}
  TextArg(QLatin1StringView text) : text_(text) {}
  TextArg(const char* utf8) : text_(QString::fromUtf8(utf8)) {}
  TextArg(const char16_t* utf16) : text_(QString::fromUtf16(utf16)) {}
  template <std::integral I>
    requires(!std::same_as<I, bool> && !std::same_as<I, char> && !std::same_as<I, char16_t> &&
             !std::same_as<I, char32_t> && !std::same_as<I, wchar_t>)
  TextArg(I number) : text_(QString::number(number)) {}
  TextArg(double number);
  TextArg(float number) : TextArg(static_cast<double>(number)) {}
  TextArg(bool value) : text_(value ? QStringLiteral("true") : QStringLiteral("false")) {}

  const QString& text() const { return text_; }

private:
  QString text_;
};

// The plain text form of a real number: shortest exact digits and at least one decimal.
QString realToText(double number);

}  // namespace zanvo
