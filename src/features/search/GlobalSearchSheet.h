#pragma once
// The global search: a bottom sheet with one search field and the hits for products,
// customers, receipts and vendors of the current shop. Typing is debounced by 220 ms; a tap
// on a hit closes the sheet and opens the hit's location on top of the current page.
#include "data/search/GlobalSearch.h"
#include "platform/state/State.h"
#include "ui/common/UiClock.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLineEdit;
class QVBoxLayout;

namespace zanvo::features {

// The icon name and the label of a hit kind.
QString searchHitIcon(SearchHitKind kind);
QString searchHitLabel(SearchHitKind kind);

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
  QString hintText() const { return hint_; }
  const std::vector<SearchHit>& hits() const { return hits_; }
  bool clearButtonShown() const;
  bool loading() const { return loading_; }
  // As tall as the field and the rows need (the sheet keeps it within its bounds).
  QSize sizeHint() const override;
  // Runs the tap action of the i-th hit.
  void tapHit(int index);
  // Drops the pending debounce (the sheet closed): a late timer changes nothing.
  void cancelPending() { debounce_.reset(); closed_ = true; }

private:
  void onTextChanged(const QString& text);
  void setQuery(const QString& q);
  void rebuild();
  void clearResults();
  QWidget* makeRow(const SearchHit& hit, int index);

  state::ProviderContainer& container_;
  OpenRoute openRoute_;
  QLineEdit* field_;
  QAction* clear_;
  QWidget* results_;
  QVBoxLayout* resultsLayout_;
  QString query_;
  QString hint_;
  bool loading_ = false;
  bool closed_ = false;
  std::vector<SearchHit> hits_;
  std::unique_ptr<ui::TimerHandle> debounce_;
  state::Subscription sub_;
};

// Opens the sheet over the program's window (no wider than 640, 55 % to 90 % of the height)
// and returns at once. `openRoute` pushes a hit's location.
void showGlobalSearch(state::ProviderContainer& container, GlobalSearchSheet::OpenRoute openRoute);

}  // namespace zanvo::features
