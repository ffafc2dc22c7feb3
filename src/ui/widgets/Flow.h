/*
 * Holds the layout items in a list and answers Qt's layout calls from it. Both heightForWidth and
 * setGeometry go through doLayout, the first only measuring and the second moving the items.
 */
#pragma once
// A layout that places its items in rows and wraps onto further rows as needed.
#include <QLayout>
#include <QList>

namespace zanvo::ui {

class FlowLayout : public QLayout {
public:
  explicit FlowLayout(QWidget* parent, int margin = 0, int hSpacing = 8, int vSpacing = 8);
  ~FlowLayout() override;
  void addItem(QLayoutItem* item) override { items_.append(item); }
  int count() const override { return int(items_.size()); }
  // QLayout expects null for an index out of range; value() returns that, where at() would assert.
  QLayoutItem* itemAt(int i) const override { return items_.value(i); }
  QLayoutItem* takeAt(int i) override { return i >= 0 && i < items_.size() ? items_.takeAt(i) : nullptr; }
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override { return doLayout(QRect(0, 0, w, 0), true); }
  QSize minimumSize() const override;
  // The hint is just the widest and tallest single item plus margins; the real height comes from
  // heightForWidth.
  QSize sizeHint() const override { return minimumSize(); }
  void setGeometry(const QRect& r) override {
    QLayout::setGeometry(r);
    doLayout(r, false);
  }

private:
  int doLayout(const QRect& r, bool testOnly) const;
  QList<QLayoutItem*> items_;
  int h_, v_;
};

}  // namespace zanvo::ui
