#pragma once
// One classification of the window width that every layout decision goes through.
#include <QString>

namespace zanvo::nav {

enum class Breakpoint { phone, tabletPortrait, tabletLandscape };

// Below 600 phone, below 840 tablet portrait, else tablet landscape (a NaN width too).
Breakpoint breakpointForWidth(double width);
inline bool isPhone(Breakpoint b) { return b == Breakpoint::phone; }
QString breakpointName(Breakpoint b);  // "Breakpoint.phone"
// Shell pages centre their title only on the narrow layouts.
inline bool shellCenterTitle(Breakpoint b) { return b != Breakpoint::tabletLandscape; }
// Columns of a product grid for the width given to the grid.
int productGridColumns(double width);

}  // namespace zanvo::nav
