// Work kept until after the first frame: it runs once the window has painted, never before,
// and a window that is never shown does not hold it back.
#include "app/FirstPaintProbe.h"
#include "support/TestUtil.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <gtest/gtest.h>

using namespace zanvo;

namespace {

struct PaintCounter : QObject {
  QWidget* window;
  int paints = 0;
  explicit PaintCounter(QWidget* w) : window(w) { qApp->installEventFilter(this); }
  ~PaintCounter() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && o->isWidgetType() &&
        (o == window || window->isAncestorOf(static_cast<QWidget*>(o))))
      ++paints;
    return false;
  }
};

}  // namespace

TEST(AfterFirstPaint, RunsOnceAfterTheWindowPaintedOrAtOnceForAHiddenOne) {
  struct Case {
    const char* name;
    bool shown;
  };
  for (const Case c : {Case{"shown window", true}, Case{"window never shown", false}}) {
    SCOPED_TRACE(c.name);
    QWidget window;
    window.resize(300, 200);
    auto* child = new QWidget(&window);
    child->setAutoFillBackground(true);
    PaintCounter counter(&window);
    int runs = 0;
    int paintsAtRun = -1;
    app::afterFirstPaint(&window, [&] {
      ++runs;
      paintsAtRun = counter.paints;
    });
    if (c.shown) window.show();
    EXPECT_EQ(runs, 0) << "ran inside the call that made the window";
    ASSERT_TRUE(test::waitUntil([&] { return runs > 0; }));
    if (c.shown) EXPECT_GE(paintsAtRun, 1) << "ran before the first paint";
    else EXPECT_EQ(paintsAtRun, 0);
    // Later paints do not run it again.
    window.update();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
  }
}
