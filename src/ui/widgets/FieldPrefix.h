#pragma once
// A label drawn inside a line edit at its start ("Rs " before an amount), which the field
// itself cannot hold.
class QLabel;
class QLineEdit;

namespace zanvo::ui {

// Keeps `label`, a child of `field`, at the field's left edge, centred in its height, whatever
// the field's size. The caller leaves room for it with the field's text margins.
void pinToFieldStart(QLabel* label, QLineEdit* field);

}  // namespace zanvo::ui
