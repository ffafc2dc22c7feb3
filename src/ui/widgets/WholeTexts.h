#pragma once
// A delegate that paints texts which must show whole (a card's price) tells which of them do not
// fit where it paints them, so a layout check can name them as it names a cut label.
#include <QStringList>

class QModelIndex;
class QStyleOptionViewItem;

namespace zanvo::ui {

class WholeTextsReport {
public:
  virtual ~WholeTextsReport() = default;
  // The texts of `index` that would be painted cut in `option`'s rectangle and font.
  virtual QStringList cutWholeTexts(const QStyleOptionViewItem& option, const QModelIndex& index) const = 0;
};

}  // namespace zanvo::ui
