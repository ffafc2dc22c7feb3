#pragma once
// A column of widgets, one per row of a list model, for lists whose rows are real controls
// (buttons, steppers, keyboard focus) rather than painted by a delegate. The column follows
// the model's row signals: an inserted row gets a new widget from the factory, a removed row's
// widget goes, a moved row's widget moves, and a changed row's widget is updated in place, so
// a row that stays keeps its widget object (and the focus inside it) however the list changes.
// The rows stand at the top of the column, the space left below them.
//
//   auto* column = new RowWidgetColumn(list);
//   column->follow<Line>(model, [](const Line& l, QWidget* parent) { return new LineRow(l, parent); },
//                        [](QWidget* w, const Line& l) { static_cast<LineRow*>(w)->update(l); return true; });
#include "ui/models/LiveListModel.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class QAbstractItemModel;
class QScrollArea;
class QVBoxLayout;

namespace zanvo::ui {

class RowWidgetColumn : public QWidget {
  Q_OBJECT
public:
  // Makes the widget of a row, a child of `parent` (the column).
  using Make = std::function<QWidget*(int row, QWidget* parent)>;
  // Brings `widget` to the row's values. False when that widget cannot show the row (another
  // kind of row under the same key): the column then makes a new one in its place.
  using Update = std::function<bool(QWidget* widget, int row)>;

  explicit RowWidgetColumn(QWidget* parent = nullptr);
  ~RowWidgetColumn() override;

  // Follows the top-level rows of `model` (none: an empty column), making widgets for the rows
  // it holds now. The model must outlive the column or tell it by being destroyed.
  void setModel(QAbstractItemModel* model, Make make, Update update);
  // The same over a live list model, the factory and the update given the row's value.
  template <class T>
  void follow(LiveListModel<T>* model, std::function<QWidget*(const T&, QWidget*)> make,
              std::function<bool(QWidget*, const T&)> update) {
    setModel(
        model, [model, make](int row, QWidget* parent) { return make(model->at(row), parent); },
        [model, update](QWidget* w, int row) { return update(w, model->at(row)); });
  }

  int count() const { return int(widgets_.size()); }
  // The widget of `row`, or none out of range.
  QWidget* widgetAt(int row) const;
  // The row `widget` stands for, or -1.
  int rowOf(const QWidget* widget) const;
  // The widget of the row whose key (LiveListModelBase::KeyRole) is `key`, or none.
  QWidget* widgetFor(const QString& key) const;
  // Spacing between rows (0 at first).
  void setSpacing(int spacing);
  // Brings the newest row made into view in `area` (which scrolls the column) on the next
  // event-loop turn, once the layout has given it its place.
  void scrollNewRowsInto(QScrollArea* area);

signals:
  // Widgets were made for rows [first, last] and are in place (a view may scroll to them).
  void widgetsInserted(int first, int last);

private:
  void clear();
  void insertRows(int first, int last);
  void removeRows(int first, int last);
  void moveRows(int first, int last, int destination);
  void updateRows(int first, int last);
  void rememberLayout();
  void applyLayout();
  QWidget* make(int row);
  void place(int row, QWidget* widget);
  void drop(QWidget* widget);
  void reveal(QWidget* widget);

  QVBoxLayout* layout_;
  QPointer<QAbstractItemModel> model_;
  Make make_;
  Update update_;
  std::vector<QWidget*> widgets_;  // by row
  // Where each widget's row was when the model announced a layout change.
  std::vector<QPersistentModelIndex> before_;
  QPointer<QScrollArea> area_;
  QPointer<QWidget> revealed_;  // waiting for the next turn
};

}  // namespace zanvo::ui
