#pragma once
// Shell pages kept built between visits. Making a whole screen again on every sidebar click
// costs its style matching, property look-ups and text shaping each time; a kept page is shown
// as it stands, its providers having kept it current meanwhile. The pages are kept for one
// "epoch" (who is signed in, their role, the shop's kind, the local day): when it changes they
// are all dropped, so a page never shows another user's buttons or yesterday's "today".
#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

namespace zanvo::ui {

class KeptPages {
public:
  explicit KeptPages(int capacity) : capacity_(capacity) {}
  KeptPages(const KeptPages&) = delete;
  KeptPages& operator=(const KeptPages&) = delete;

  // The page kept under `key`, or null. An epoch other than the kept pages' drops them first.
  QWidget* find(const QString& key, const QString& epoch);
  // Keeps `page` under `key` as the most recently used; the least recently used page beyond the
  // capacity is deleted (later: it may be on its way out of a layout). `current` is never deleted.
  void keep(const QString& key, QWidget* page, const QString& epoch, const QWidget* current);
  bool holds(const QWidget* page) const;
  // Deletes every kept page but `current`, which is then no longer kept.
  void dropAll(const QWidget* current);
  int size() const { return int(pages_.size()); }

private:
  struct Entry {
    QString key;
    QPointer<QWidget> page;
  };
  void forget(std::size_t i, const QWidget* current);

  int capacity_;
  QString epoch_;
  std::vector<Entry> pages_;  // least recently used first
};

}  // namespace zanvo::ui
