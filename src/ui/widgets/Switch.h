#pragma once
// An on/off switch: a rounded track with a round knob, filled in the brand colour when on.
// Clicking or Space flips it; `clicked(bool)` reports a user's change, `toggled` every change.
#include <QAbstractButton>

namespace zanvo::ui {

class Switch : public QAbstractButton {
  Q_OBJECT
public:
  explicit Switch(QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

protected:
  void paintEvent(QPaintEvent* e) override;
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

}  // namespace zanvo::ui
