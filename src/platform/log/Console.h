#pragma once
// Developer console lines (stderr). Tests capture them with a sink.
#include <QString>
#include <functional>

namespace zanvo {

void consoleLine(const QString& line);
// Replaces where lines go; an empty function restores stderr.
void setConsoleSink(std::function<void(const QString&)> sink);

}  // namespace zanvo
