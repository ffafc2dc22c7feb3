/*
 * Keeps one widget for each top-level row of a model, stacked in the model's order. Inserts,
 * removals, moves and data changes touch the widgets of the rows they name, a layout change
 * carries widgets to their rows' new places, and a reset builds everything again. Row k is both
 * widgets_[k] and layout item k, with the stretch after the last row; a handler must leave the two
 * in step, since the next signal's row numbers index both.
 */
#include "ui/widgets/RowWidgetColumn.h"

#include <QAbstractItemModel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace zanvo::ui {

RowWidgetColumn::RowWidgetColumn(QWidget* parent) : QWidget(parent) {
  setObjectName("rowWidgetColumn");
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  // Kept last: row k is the layout's item k.
  layout_->addStretch(1);
}

RowWidgetColumn::~RowWidgetColumn() {
  // Cut off first, so no model signal reaches a column that is being torn down.
  if (model_) disconnect(model_, nullptr, this, nullptr);
}

void RowWidgetColumn::setSpacing(int spacing) { layout_->setSpacing(spacing); }

QWidget* RowWidgetColumn::widgetAt(int row) const {
  return row >= 0 && row < count() ? widgets_[size_t(row)] : nullptr;
}

int RowWidgetColumn::rowOf(const QWidget* widget) const {
  const auto it = std::find(widgets_.begin(), widgets_.end(), widget);
  return it == widgets_.end() ? -1 : int(it - widgets_.begin());
}

// Asks the model for the key of row after row until one matches, so the cost grows with the list;
// the first match wins.
QWidget* RowWidgetColumn::widgetFor(const QString& key) const {
  if (!model_) return nullptr;
  for (int row = 0; row < count(); ++row)
    if (model_->index(row, 0).data(LiveListModelBase::KeyRole).toString() == key) return widgets_[size_t(row)];
  return nullptr;
}

void RowWidgetColumn::scrollNewRowsInto(QScrollArea* area) { area_ = area; }

// Scrolls on the next event-loop turn, when the layout has had a chance to place the new widget.
// Calls made before then share one timer and the last widget wins: three inserts in a row cause
// one scroll, to the third.
void RowWidgetColumn::reveal(QWidget* widget) {
  if (!area_) return;
  const bool queued = !revealed_.isNull();
  revealed_ = widget;
  if (queued) return;
  QTimer::singleShot(0, this, [this] {
    QWidget* w = revealed_;
    revealed_.clear();
    if (w && area_) area_->ensureWidgetVisible(w);
  });
}

// Drops the old model's connections and widgets before taking the new callbacks, so setting the
// same model again does not double the signals. A null model leaves the column empty.
void RowWidgetColumn::setModel(QAbstractItemModel* model, Make make, Update update) {
  if (model_) disconnect(model_, nullptr, this, nullptr);
  clear();
  model_ = model;
  make_ = std::move(make);
  update_ = std::move(update);
  if (!model) return;
  // Only the top-level rows are widgets; signals about children of a row are not ours.
  connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
    if (!parent.isValid()) insertRows(first, last);
  });
  connect(model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex& parent, int first, int last) {
    if (!parent.isValid()) removeRows(first, last);
  });
  connect(model, &QAbstractItemModel::rowsMoved, this,
          [this](const QModelIndex& from, int first, int last, const QModelIndex& to, int destination) {
            if (!from.isValid() && !to.isValid()) moveRows(first, last, destination);
          });
  connect(model, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
            if (!topLeft.parent().isValid()) updateRows(topLeft.row(), bottomRight.row());
          });
  connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { rememberLayout(); });
  connect(model, &QAbstractItemModel::layoutChanged, this, [this] { applyLayout(); });
  connect(model, &QAbstractItemModel::modelReset, this, [this] {
    clear();
    if (model_->rowCount() > 0) insertRows(0, model_->rowCount() - 1);
  });
  if (model->rowCount() > 0) insertRows(0, model->rowCount() - 1);
}

void RowWidgetColumn::clear() {
  for (QWidget* w : widgets_) drop(w);
  widgets_.clear();
  before_.clear();
}

QWidget* RowWidgetColumn::make(int row) {
  QWidget* w = make_(row, this);
  // The column must be the parent whatever the callback did with the one it was given.
  if (w->parentWidget() != this) w->setParent(this);
  return w;
}

void RowWidgetColumn::place(int row, QWidget* widget) {
  layout_->insertWidget(row, widget);
  // At once, so a view can scroll to it before the next event-loop turn.
  widget->show();
}

void RowWidgetColumn::drop(QWidget* widget) {
  layout_->removeWidget(widget);
  // Hidden now (it would stay painted, and focusable, where it stood); deleted later, as it may
  // be the sender of the click that removed its row.
  widget->hide();
  widget->deleteLater();
}

void RowWidgetColumn::insertRows(int first, int last) {
  first = std::clamp(first, 0, count());
  for (int row = first; row <= last; ++row) {
    QWidget* w = make(row);
    // Each widget goes in at its own row and pushes the later ones down, so list and layout agree
    // again after every step.
    widgets_.insert(widgets_.begin() + row, w);
    place(row, w);
  }
  reveal(widgetAt(last));
  emit widgetsInserted(first, last);
}

void RowWidgetColumn::removeRows(int first, int last) {
  // Cuts the range to the rows held; a range that starts beyond them is ignored.
  last = std::min(last, count() - 1);
  if (first < 0 || first > last) return;
  for (int row = first; row <= last; ++row) drop(widgets_[size_t(row)]);
  widgets_.erase(widgets_.begin() + first, widgets_.begin() + last + 1);
}

void RowWidgetColumn::moveRows(int first, int last, int destination) {
  if (first < 0 || last >= count() || first > last) return;
  // `destination` counts rows before the move; the run lands before that row.
  const int n = last - first + 1;
  // With A B C D E, moving rows 1 to 2 before row 4 gives 4 - 2 = 2: without B and C the list is A
  // D E, and they go in at 2, giving A D B C E.
  const int to = destination > last ? destination - n : destination;
  if (to == first) return;
  std::vector<QWidget*> moving(widgets_.begin() + first, widgets_.begin() + last + 1);
  widgets_.erase(widgets_.begin() + first, widgets_.begin() + last + 1);
  widgets_.insert(widgets_.begin() + to, moving.begin(), moving.end());
  // The whole run leaves the layout first, as `to` counts positions without it.
  for (QWidget* w : moving) layout_->removeWidget(w);
  for (int k = 0; k < n; ++k) layout_->insertWidget(to + k, moving[size_t(k)]);
}

void RowWidgetColumn::updateRows(int first, int last) {
  last = std::min(last, count() - 1);
  for (int row = std::max(first, 0); row <= last; ++row) {
    QWidget* w = widgets_[size_t(row)];
    // True means the widget took the new data itself and stays; otherwise, or without an update
    // callback, a new one replaces it.
    if (update_ && update_(w, row)) continue;
    QWidget* fresh = make(row);
    widgets_[size_t(row)] = fresh;
    drop(w);
    place(row, fresh);
  }
}

// Runs before the model reorders, so before_[k] is the index of the row that widgets_[k] shows.
// applyLayout() relies on this pairing and empties the list afterwards.
void RowWidgetColumn::rememberLayout() {
  before_.clear();
  before_.reserve(widgets_.size());
  for (int row = 0; row < count(); ++row) before_.emplace_back(model_->index(row, 0));
}

void RowWidgetColumn::applyLayout() {
  if (before_.size() != widgets_.size()) {
    // A change announced without its start: start again from the rows.
    clear();
    if (model_->rowCount() > 0) insertRows(0, model_->rowCount() - 1);
    return;
  }
  const int rows = model_->rowCount();
  std::vector<QWidget*> next(size_t(rows), nullptr);
  for (size_t k = 0; k < widgets_.size(); ++k) {
    // An index no longer valid means the row is gone, and its widget is dropped below. If two
    // indexes end on one row, the first widget keeps it.
    const int row = before_[k].isValid() ? before_[k].row() : -1;
    if (row >= 0 && row < rows && !next[size_t(row)])
      next[size_t(row)] = widgets_[k];
    else
      drop(widgets_[k]);
  }
  before_.clear();
  widgets_ = std::move(next);
  int madeFirst = -1, madeLast = -1;
  for (int row = 0; row < rows; ++row) {
    QWidget*& w = widgets_[size_t(row)];
    if (!w) {
      w = make(row);
      madeFirst = madeFirst < 0 ? row : madeFirst;
      madeLast = row;
    }
    // Works from the top, so the items above are already right. Going from A B C to C A B, only C
    // is moved: once it is at 0, A and B already stand at 1 and 2.
    QLayoutItem* item = layout_->itemAt(row);
    if (item && item->widget() == w) continue;
    layout_->removeWidget(w);
    place(row, w);
  }
  if (madeFirst < 0) return;
  reveal(widgetAt(madeLast));
  // The range runs from the first new row to the last and may take in kept rows between them.
  emit widgetsInserted(madeFirst, madeLast);
}

}  // namespace zanvo::ui
