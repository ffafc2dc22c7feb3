#pragma once
// The reports screen's period selector: four equal segments on a quiet track, the chosen one
// on a filled primary indicator. A change slides the indicator from the old segment to the
// new one over 180 ms (ease-out). Only the painted indicator moves: the segments keep their
// size and font throughout, so no text (Nastaliq included) is ever laid out in less room than
// it needs while the slide runs.
#include <QFrame>
#include <QRectF>
#include <vector>

class QPushButton;
class QVariantAnimation;

namespace zanvo::features::reports {

class PeriodSelector : public QFrame {
  Q_OBJECT
public:
  // One segment per label, in order; `names` are the segments' object names.
  PeriodSelector(const QStringList& labels, const QStringList& names, QWidget* parent = nullptr);

  int selected() const { return selected_; }
  // Selects a segment; on a shown selector with animation on, the indicator slides there.
  void setSelected(int index);
  QPushButton* segment(int index) const { return segments_.at(size_t(index)); }
  int count() const { return int(segments_.size()); }

  // Whether a change slides (default: on, except on the offscreen platform, where tests and
  // screenshots want the end state at once).
  void setAnimated(bool animated) { animated_ = animated; }
  // The slide, for tests that hold it part-way (pause, then setCurrentTime).
  QVariantAnimation* slide() const { return slide_; }
  // Where the indicator is painted now.
  QRectF indicatorRect() const;

signals:
  void segmentClicked(int index);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QRectF segmentRect(int index) const;
  void restyleSegments();

  std::vector<QPushButton*> segments_;
  int selected_ = 0;
  bool animated_;
  QRectF from_;            // the indicator where the slide started
  double progress_ = 1.0;  // 0 at from_, 1 on the selected segment
  int onSegment_ = -1;     // the segment whose text is drawn for the indicator under it
  QVariantAnimation* slide_ = nullptr;
};

}  // namespace zanvo::features::reports
