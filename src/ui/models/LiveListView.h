#pragma once
// A list screen's body over a LiveListModel: a placeholder (skeleton rows) until the first
// value, an error card when the source fails, an empty message when there are no rows, else
// the list itself, a QListView set up for painted rows (pixel scrolling, hover, uniform row
// heights, rows laid out in batches, more rows fetched at the end of the list).
#include "ui/models/LiveListModel.h"

#include <QListView>
#include <QWidget>
#include <exception>

class QAbstractItemDelegate;
class QLabel;
class QStackedWidget;

namespace zanvo::ui {

// Sets up `view` for painted rows; with `grid`, cells flow left to right and wrap (cards).
void setUpListView(QListView* view, bool grid = false);

class LiveListView : public QWidget {
  Q_OBJECT
public:
  enum class Shown { placeholder, error, empty, list };

  // The view takes neither the model nor the delegate; give them a parent that outlives it.
  LiveListView(LiveListModelBase* model, QAbstractItemDelegate* delegate, QWidget* parent = nullptr, bool grid = false);

  QListView* list() const { return list_; }
  Shown shown() const { return shown_; }
  // The size of what shows now (not of the largest page).
  QSize sizeHint() const override;
  // What shows while the source has no value yet (default: seven skeleton rows).
  void setPlaceholder(QWidget* placeholder);
  void setEmptyText(const QString& text);
  // A widget in place of the empty text (the view owns it).
  void setEmptyWidget(QWidget* empty);

signals:
  // A row was tapped or activated from the keyboard.
  void rowTapped(int row);

private:
  void update();
  LiveListModelBase* model_;
  QStackedWidget* stack_;
  QWidget* placeholder_;
  QWidget* errorPage_;
  QWidget* empty_;
  QLabel* emptyLabel_;
  QListView* list_;
  Shown shown_ = Shown::placeholder;
  std::exception_ptr shownError_;
};

}  // namespace zanvo::ui
