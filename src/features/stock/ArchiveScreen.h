#pragma once
// The archive of removed products ("/stock/archive"): newest removal first, a search by name
// or brand, and "Bring back" on each card after a confirmation.
#include "data/stock/CatalogueQueries.h"
#include "features/stock/ArchiveCardDelegate.h"
#include "platform/state/State.h"
#include "ui/screens/ScreenRegistry.h"

#include <QSet>
#include <QWidget>
#include <vector>

class QLineEdit;
class QStackedWidget;

namespace zanvo::ui {
class LiveListView;
}

namespace zanvo::features::stock {

class ArchiveScreen : public QWidget {
  Q_OBJECT
public:
  explicit ArchiveScreen(ui::ScreenContext context, QWidget* parent = nullptr);

  void setSearch(const QString& text);
  // Asks, then brings the product back; the answer comes through the dialog.
  void restore(const QString& productId);
  const std::vector<ArchivedRow>& shownRows() const { return shown_; }
  int columns() const { return columns_; }
  bool showsEmptyArchive() const;
  bool isRestoring(const QString& productId) const { return restoring_.contains(productId); }
  ui::LiveListView* grid() const { return list_; }
  const ui::LiveListModel<ArchiveCard>* model() const { return model_; }
  ArchiveCardDelegate* delegate() const { return delegate_; }

protected:
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void refresh();
  void showCards();
  int gridWidth() const;

  ui::ScreenContext ctx_;
  state::ProviderContainer& container_;
  std::vector<ArchivedRow> rows_;
  std::vector<ArchivedRow> shown_;
  QHash<QString, Category> categories_;
  QSet<QString> restoring_;
  QString search_;
  int columns_ = 0;

  QStackedWidget* body_;
  QLineEdit* searchBox_;
  QStackedWidget* results_;
  ui::LiveListModel<ArchiveCard>* model_;
  ArchiveCardDelegate* delegate_;
  ui::LiveListView* list_;
  std::vector<state::Subscription> subs_;
};

}  // namespace zanvo::features::stock
