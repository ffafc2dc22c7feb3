// A wheel turned over a combo box that does not have the focus scrolls the form around it and
// leaves its value; a focused combo box still takes the wheel.
#include "ui/widgets/ComboWheelGuard.h"

#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace zanvo::ui;

namespace {

// One notch down over the middle of `w`, as the window system hands it to the widget under
// the pointer.
void wheelDown(QWidget* w) {
  const QPointF local = QPointF(w->rect().center());
  QWheelEvent e(local, w->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &e);
}

}  // namespace

TEST(ComboWheelGuard, AWheelOverAnUnfocusedComboScrollsTheFormAndKeepsTheValue) {
  installComboWheelGuard();
  installComboWheelGuard();  // a second call changes nothing
  struct Case {
    const char* what;
    bool editable;
    bool focused;
  };
  for (const Case& c : {Case{"list", false, false}, Case{"editable", true, false}, Case{"focused list", false, true},
                        Case{"focused editable", true, true}}) {
    QWidget window;
    window.resize(300, 200);
    auto* outer = new QVBoxLayout(&window);
    auto* scroll = new QScrollArea(&window);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto* column = new QWidget;
    auto* lay = new QVBoxLayout(column);
    column->setMinimumHeight(1200);
    auto* other = new QWidget(column);
    other->setFocusPolicy(Qt::StrongFocus);
    lay->addWidget(other);
    auto* combo = new QComboBox(column);
    combo->setEditable(c.editable);
    combo->addItems({"Rent", "Electricity", "Salaries"});
    lay->addWidget(combo);
    lay->addStretch(1);
    scroll->setWidget(column);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(combo->focusPolicy(), Qt::StrongFocus) << c.what << ": the wheel alone does not focus it";
    if (c.focused) combo->setFocus();
    else other->setFocus();
    QCoreApplication::processEvents();
    wheelDown(combo);
    QCoreApplication::processEvents();
    if (c.focused) {
      EXPECT_EQ(combo->currentIndex(), 1) << c.what;
      EXPECT_EQ(scroll->verticalScrollBar()->value(), 0) << c.what;
    } else {
      EXPECT_EQ(combo->currentIndex(), 0) << c.what;
      EXPECT_GT(scroll->verticalScrollBar()->value(), 0) << c.what;
    }
  }
}
