#pragma once
// The texts a painted list row shows, as a user reads them: the view paints the row into a
// TextRecorder, so what is checked is what the delegate drew, not the model's values.
#include "support/gui/TextRecorder.h"

#include <QAbstractItemView>
#include <QRegion>

namespace zanvo::test {

// Every text painted for `row` of `view` (which must be laid out and showing the row), with
// the bidirectional isolation marks left out.
inline QStringList rowTexts(QAbstractItemView* view, int row) {
  const QRect r = view->visualRect(view->model()->index(row, 0));
  TextRecorder rec(view->viewport()->size());
  view->viewport()->render(&rec, r.topLeft(), QRegion(r));
  QStringList out;
  for (QString text : rec.texts()) {
    for (QChar mark : {QChar(0x2066), QChar(0x2067), QChar(0x2068), QChar(0x2069)}) text.remove(mark);
    out << text;
  }
  return out;
}

// The row of `view` whose key (LiveListModelBase::KeyRole) is `key`, or -1.
inline int rowOfKey(QAbstractItemView* view, const QString& key, int keyRole) {
  for (int i = 0; i < view->model()->rowCount(); ++i)
    if (view->model()->index(i, 0).data(keyRole).toString() == key) return i;
  return -1;
}

}  // namespace zanvo::test
