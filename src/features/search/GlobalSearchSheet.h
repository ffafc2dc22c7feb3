#pragma once
// The global search: a bottom sheet with one search field and the hits for products,
// customers, receipts and vendors of the current shop. Typing is debounced by 220 ms; a tap
// on a hit closes the sheet and opens the hit's location on top of the current page. The
// hits are a live list model over the search provider of the typed text, painted as rows.
#include "data/search/GlobalSearch.h"
#include "platform/state/State.h"
#include "ui/common/UiClock.h"
#include "ui/models/LiveListModel.h"
#include "ui/models/RowDelegate.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLineEdit;

namespace zanvo::ui {
class LiveListView;
}

namespace zanvo::features {

// The icon name and the label of a hit kind.
QString searchHitIcon(SearchHitKind kind);
QString searchHitLabel(SearchHitKind kind);
// A hit as a painted row: kind icon, title, subtitle, kind label and chevron.
ui::RowView searchHitView(const SearchHit& hit);
// Identifies a hit among the hits of two searches (kind, location and title).
QString searchHitKey(const SearchHit& hit);

class GlobalSearchSheet : public QWidget {
  Q_OBJECT
public:
  static constexpr int kDebounceMs = 220;
  using OpenRoute = std::function<void(const QString& route)>;

  GlobalSearchSheet(state::ProviderContainer& container, OpenRoute openRoute, QWidget* parent = nullptr);
  ~GlobalSearchSheet() override;

  QLineEdit* field() const { return field_; }
  // The query last handed on by the debounce.
  const QString& query() const { return query_; }
  // What the results area shows (for tests): the hint text, or empty while hits or the
  // spinner show.
  QString hintText() const;
  const std::vector<SearchHit>& hits() const { return model_->rows(); }
  const ui::LiveListModel<SearchHit>& model() const { return *model_; }
  bool clearButtonShown() const;
  bool loading() const { return model_->isLoading(); }
  // As tall as the field and the rows need (the sheet keeps it within its bounds).
  QSize sizeHint() const override;
  // Runs the tap action of the i-th hit.
  void tapHit(int index);
  // Drops the pending debounce (the sheet closed): a late timer changes nothing.
  void cancelPending() { debounce_.reset(); closed_ = true; }

private:
  void onTextChanged(const QString& text);
  void setQuery(const QString& q);
  void refreshed();
  QString emptyText() const;

  state::ProviderContainer& container_;
  OpenRoute openRoute_;
  QLineEdit* field_;
  QAction* clear_;
  ui::LiveListModel<SearchHit>* model_;
  ui::RowDelegate* delegate_;
  ui::LiveListView* results_;
  QString query_;
  bool closed_ = false;
  std::unique_ptr<ui::TimerHandle> debounce_;
};

// Opens the sheet over the program's window (no wider than 640, 55 % to 90 % of the height)
// and returns at once. `openRoute` pushes a hit's location.
void showGlobalSearch(state::ProviderContainer& container, GlobalSearchSheet::OpenRoute openRoute);

}  // namespace zanvo::features
