// Emptying a layout before it is filled again: what goes, what stays, and that a button may
// empty the layout that holds it from its own click.
#include "ui/widgets/ClearLayout.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace zanvo::ui;

namespace {

void runDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// A page: a title, a row layout holding two buttons and a layout of its own, and a stretch.
struct Page {
  std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
  QVBoxLayout* lay = new QVBoxLayout(host.get());
  QPointer<QLabel> title = new QLabel("title", host.get());
  QPointer<QPushButton> ok = new QPushButton("ok", host.get());
  QPointer<QPushButton> cancel = new QPushButton("cancel", host.get());
  QPointer<QLabel> deep = new QLabel("deep", host.get());
  QPointer<QHBoxLayout> row = new QHBoxLayout;
  QPointer<QVBoxLayout> inner = new QVBoxLayout;

  Page() {
    lay->addWidget(title);
    row->addWidget(ok);
    row->addWidget(cancel);
    inner->addWidget(deep);
    row->addLayout(inner);
    lay->addLayout(row);
    lay->addStretch(1);
    host->resize(300, 200);
    host->show();
  }
  std::vector<QPointer<QWidget>> widgets() const { return {title.data(), ok.data(), cancel.data(), deep.data()}; }
};

}  // namespace

TEST(ClearLayout, RemovesWidgetsOfNestedLayoutsToo) {
  Page page;
  clearLayout(page.lay);
  EXPECT_EQ(page.lay->count(), 0);
  EXPECT_TRUE(page.row.isNull());
  EXPECT_TRUE(page.inner.isNull());
  // Gone from sight at once, even those of the nested layouts, before they are deleted.
  for (const auto& w : page.widgets()) {
    ASSERT_FALSE(w.isNull());
    EXPECT_FALSE(w->isVisible()) << w->property("text").toString().toStdString();
  }
  runDeferredDeletes();
  for (const auto& w : page.widgets()) EXPECT_TRUE(w.isNull());
  EXPECT_TRUE(page.host->findChildren<QWidget*>().isEmpty());
  // The layout is filled again as before.
  auto* again = new QLabel("again", page.host.get());
  page.lay->addWidget(again);
  EXPECT_EQ(page.lay->count(), 1);
  EXPECT_EQ(page.lay->indexOf(again), 0);
}

TEST(ClearLayout, ButtonEmptiesItsOwnLayoutFromItsClick) {
  Page page;
  QObject::connect(page.ok, &QPushButton::clicked, page.host.get(), [&page] {
    clearLayout(page.lay);
    page.lay->addWidget(new QLabel("done", page.host.get()));
  });
  page.ok->click();
  runDeferredDeletes();
  EXPECT_TRUE(page.ok.isNull());
  ASSERT_EQ(page.lay->count(), 1);
  auto* shown = qobject_cast<QLabel*>(page.lay->itemAt(0)->widget());
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->text(), "done");
}

TEST(ClearLayout, ReleasingItemsKeepsTheWidgets) {
  Page page;
  releaseLayoutItems(page.lay);
  runDeferredDeletes();
  EXPECT_EQ(page.lay->count(), 0);
  EXPECT_TRUE(page.row.isNull());
  EXPECT_TRUE(page.inner.isNull());
  for (const auto& w : page.widgets()) {
    ASSERT_FALSE(w.isNull());
    EXPECT_EQ(w->parentWidget(), page.host.get());
  }
  // The same widgets laid out again, in another order.
  page.lay->addWidget(page.deep);
  page.lay->addWidget(page.title);
  EXPECT_EQ(page.lay->indexOf(page.deep), 0);
  EXPECT_EQ(page.lay->indexOf(page.title), 1);
}
