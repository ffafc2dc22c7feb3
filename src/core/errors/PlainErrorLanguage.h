#pragma once
// Short English sentences for whoever reads a crash report: what broke, where it happened
// and the likely reason. They never reach the user.
#include <QString>
#include <optional>

namespace zanvo {

struct PlainExplanation {
  std::optional<QString> what;
  std::optional<QString> where;
  std::optional<QString> why;
  bool operator==(const PlainExplanation&) const = default;
};

// `context` is a report's context tag ("ui.customers_screen"); `typeName` the error kind's
// name ("DataApiError"). Looks both up by exact text; an unlisted "ui." tag still gets a
// generic screen-action sentence.
PlainExplanation explainFailure(const QString& context, const QString& typeName);

}  // namespace zanvo
