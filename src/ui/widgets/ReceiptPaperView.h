#pragma once
// A receipt as its paper looks: a white slip about as wide as the roll, black and grey
// monospace text whatever the theme, dashed rules between the parts, and at its foot the
// maker's QR code, "POS by ZanvoTech" and the maker's web domain. It draws a ReceiptDoc, so
// every slip the program prints can also be shown. The slip is always laid out left to
// right, like the paper, and takes a fixed size from its content; put it in a scroll area.
//
//   auto* paper = new ui::ReceiptPaperView(this);
//   paper->setPaper(loadWinPaper());
//   paper->setDocument(doc);
#include "core/printing/PrinterChoice.h"
#include "core/printing/ReceiptDoc.h"

#include <QWidget>
#include <memory>

namespace zanvo::ui {

class ReceiptPaperView : public QWidget {
  Q_OBJECT
public:
  explicit ReceiptPaperView(QWidget* parent = nullptr);
  ~ReceiptPaperView() override;

  void setDocument(const ReceiptDoc& doc);
  const ReceiptDoc& document() const { return doc_; }
  // 58 mm paper is drawn 300 px wide, 80 mm paper 380 px (the default).
  void setPaper(ThermalPaper paper);
  ThermalPaper paper() const { return paper_; }
  // The QR code and the maker's lines at the foot; on by default.
  void setMakerFooter(bool shown);

  // The texts of the slip, top to bottom, one drawn row per line, a row's parts joined by
  // " | " (what a reader of the screen gets; also what tests look at).
  QString plainText() const;
  // How many text lines the label/value row of `label` takes (0 when there is none).
  int rowLines(const QString& label) const;
  // The lines the label/value row of `label` is drawn in: the label's, then the value's.
  QStringList drawnLines(const QString& label) const;
  static int paperWidth(ThermalPaper paper);

protected:
  void paintEvent(QPaintEvent* e) override;

private:
  struct Item;
  void rebuild();
  ReceiptDoc doc_;
  ThermalPaper paper_ = ThermalPaper::mm80;
  bool makerFooter_ = true;
  std::vector<Item> items_;
};

}  // namespace zanvo::ui
