#pragma once
// Emptying a layout that is about to be filled again.
class QLayout;

namespace zanvo::ui {

// Takes every item out of `layout` and deletes it. A widget it held is hidden at once (out of
// the layout it would otherwise stay painted, and focusable, where it stood) and deleted on the
// next event-loop turn, as it may be the sender of the signal being handled. A nested layout
// is emptied the same way before it is deleted. The layout itself stays, empty.
void clearLayout(QLayout* layout);

// Takes every item out of `layout` and deletes the items only: their widgets stay with their
// parent, for a caller that lays the same widgets out again.
void releaseLayoutItems(QLayout* layout);

}  // namespace zanvo::ui
