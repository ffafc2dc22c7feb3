#pragma once
// Shown labels, text fields and combo boxes with figures in them ("Rs 4,829", "آج کی فروخت
// Rs 4,829", a typed phone number) whose figures the Urdu face would draw: its figures beside
// the Latin face's "Rs", or among Urdu words, would read as two faces.
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

namespace zanvo::testing {

inline QStringList figuresInTheUrduFace(QWidget* root) {
  QStringList found;
  const auto check = [&](QWidget* w, const QString& text) {
    if (!w->isVisibleTo(root) || !text.contains(QRegularExpression("[0-9]"))) return;
    // The face that draws a figure: the first of the font's faces that has figures.
    if (QFontInfo(w->font()).family().contains("Nastaliq"))
      found << QString::fromLatin1(w->metaObject()->className()) + "#" + w->objectName() + " \"" + text + "\"";
  };
  for (QLabel* l : root->findChildren<QLabel*>()) check(l, l->text());
  for (QLineEdit* e : root->findChildren<QLineEdit*>())
    check(e, e->text().isEmpty() ? e->placeholderText() : e->text());
  for (QComboBox* c : root->findChildren<QComboBox*>()) check(c, c->currentText());
  return found;
}

}  // namespace zanvo::testing
