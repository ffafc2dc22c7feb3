#pragma once
// A centred "nothing here" block: a muted icon, a title and a one-line hint, sitting a little
// above the middle of the space it is given.
#include <QString>

class QWidget;

namespace zanvo::ui {

QWidget* emptyNotice(const QString& objectName, const QString& icon, const QString& title, const QString& hint,
                     int margin, QWidget* parent);

}  // namespace zanvo::ui
