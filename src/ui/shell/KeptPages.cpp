/*
 * Holds built pages in a list, oldest first: keep appends at the back, find looks up without
 * reordering, and pages dropped for capacity or a changed epoch go through forget.
 */
#include "ui/shell/KeptPages.h"

#include <algorithm>

namespace zanvo::ui {

QWidget* KeptPages::find(const QString& key, const QString& epoch) {
  if (epoch != epoch_) {
    dropAll(nullptr);
    epoch_ = epoch;
    return nullptr;
  }
  const auto it = std::find_if(pages_.begin(), pages_.end(), [&](const Entry& e) { return e.key == key; });
  if (it == pages_.end()) return nullptr;
  // The QPointer turns null once its widget is destroyed elsewhere, leaving a dead entry to
  // remove.
  if (!it->page) {
    pages_.erase(it);
    return nullptr;
  }
  return it->page;
}

void KeptPages::keep(const QString& key, QWidget* page, const QString& epoch, const QWidget* current) {
  if (epoch != epoch_) {
    dropAll(current);
    epoch_ = epoch;
  }
  // Clearing earlier entries first means keeping a page again moves it to the back instead of
  // listing it twice.
  std::erase_if(pages_, [&](const Entry& e) { return e.key == key || e.page == page || !e.page; });
  pages_.push_back({key, page});
  while (int(pages_.size()) > capacity_) forget(0, current);
}

bool KeptPages::holds(const QWidget* page) const {
  return page && std::any_of(pages_.begin(), pages_.end(), [&](const Entry& e) { return e.page == page; });
}

void KeptPages::dropAll(const QWidget* current) {
  while (!pages_.empty()) forget(pages_.size() - 1, current);
}

void KeptPages::forget(std::size_t i, const QWidget* current) {
  // Copied out first because the erase destroys the entry; `current` is only unlisted.
  QPointer<QWidget> page = pages_[i].page;
  pages_.erase(pages_.begin() + std::ptrdiff_t(i));
  if (page && page != current) page->deleteLater();
}

}  // namespace zanvo::ui
