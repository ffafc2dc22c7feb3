#pragma once
// A centred "nothing here" block: a muted icon, a title and a one-line hint, sitting a little
// above the middle of the space it is given.
#include <QString>

class QWidget;

namespace zanvo::ui {

// `compact`: a smaller icon and title, for a narrow side pane.
enum class NoticeSize { regular, compact };

QWidget* emptyNotice(const QString& objectName, const QString& icon, const QString& title, const QString& hint,
                     int margin, QWidget* parent, NoticeSize size = NoticeSize::regular);

}  // namespace zanvo::ui
