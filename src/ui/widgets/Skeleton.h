#pragma once
// Placeholders shown while data loads: a shimmering box and the lists, cards and grids made
// of such boxes, sized like the content they stand for.
#include <QColor>
#include <QWidget>
#include <optional>

class QVariantAnimation;

namespace zanvo::ui {

// The box colour at animation value `t` (0..1): the text colour at 9 % opacity, blended
// toward the text colour at 20 % opacity.
QColor skeletonColor(const QColor& text, double t);
// The two bar widths of row `index` of a skeleton list: 150/92 on even rows, 118/116 on odd.
std::pair<int, int> skeletonListBarWidths(int index);

class SkeletonBox : public QWidget {
  Q_OBJECT
public:
  // No width: the box takes the width its parent gives.
  SkeletonBox(std::optional<int> width, int height, int radius, QWidget* parent = nullptr);
  double animationValue() const;

protected:
  void paintEvent(QPaintEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

private:
  int radius_;
  QVariantAnimation* anim_;
  QRgb shown_ = 0;  // the colour last painted, as the screen holds it
};

class SkeletonList : public QWidget {
  Q_OBJECT
public:
  explicit SkeletonList(int rows = 7, bool trailingBox = false, QWidget* parent = nullptr);
};

class SkeletonCards : public QWidget {
  Q_OBJECT
public:
  SkeletonCards(int count, int boxHeight, QMargins margin, QWidget* parent = nullptr);
};

class SkeletonGrid : public QWidget {
  Q_OBJECT
public:
  explicit SkeletonGrid(int rows = 4, int tileHeight = 128, QWidget* parent = nullptr);
  int columns() const { return columns_; }

protected:
  void resizeEvent(QResizeEvent* e) override;

private:
  void rebuild();
  int rows_;
  int tileHeight_;
  int columns_ = 0;
};

}  // namespace zanvo::ui
