#pragma once
// One line of text cut with an ellipsis when it does not fit, and a small busy spinner.
#include <QLabel>
#include <QWidget>

class QVariantAnimation;

namespace zanvo::ui {

class ElidedLabel : public QLabel {
  Q_OBJECT
public:
  explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);
  void setFullText(const QString& text);
  const QString& fullText() const { return full_; }
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

protected:
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;

private:
  void refit();
  int lineHeight() const;
  int advance() const;
  void measure() const;
  Qt::Alignment readingStart() const;
  QString full_;
  // Shaping the text is the dear part of a label: its height and width are taken once per text
  // and font, and the cut text once per width, while layouts ask for the hints again and again.
  mutable QFont measuredFont_;
  mutable int height_ = -1;
  mutable int advance_ = -1;
  QFont fittedFont_;
  int fittedWidth_ = -1;
  QString fitted_;
};

// An indeterminate progress indicator: a turning arc in the primary colour, or in the colour
// drawn on the primary fill when it turns on a filled button (which keeps its full fill while
// the ring shows, even when disabled).
class Spinner : public QWidget {
  Q_OBJECT
public:
  explicit Spinner(int size = 28, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {size_, size_}; }

protected:
  void paintEvent(QPaintEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

private:
  int size_;
  QVariantAnimation* anim_;
};

}  // namespace zanvo::ui
