#pragma once
// Combo boxes take the mouse wheel only while they have the focus: a wheel turned over a form
// scrolls the form and never changes the value of a combo box the pointer passes over. One
// filter on the application covers every combo box of the program, those made later included;
// it also keeps a combo box from taking the focus by the wheel alone.
class QObject;

namespace zanvo::ui {

// Installs the filter on the application once (later calls do nothing).
void installComboWheelGuard();

// The filter itself, for a test or a program that installs it elsewhere.
QObject* comboWheelGuard();

}  // namespace zanvo::ui
