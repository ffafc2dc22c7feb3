#pragma once
// Shown labels holding an amount, a count or a phone number alone ("Rs 4,829") that are drawn in
// the Urdu face: its figures beside the Latin face's "Rs" would read as two faces.
#include <QFontInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

#include <algorithm>

namespace zanvo::testing {

inline QStringList figuresInTheUrduFace(QWidget* root) {
  QStringList found;
  for (QLabel* l : root->findChildren<QLabel*>()) {
    const QString text = l->text();
    if (!l->isVisibleTo(root) || !text.contains(QRegularExpression("[0-9]"))) continue;
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.script() == QChar::Script_Arabic; })) continue;
    if (QFontInfo(l->font()).family().contains("Nastaliq")) found << l->objectName() + " \"" + text + "\"";
  }
  return found;
}

}  // namespace zanvo::testing
