#pragma once
// A screenshot of a window written into the build folder's screenshots/ to be looked at, and the
// layout check run over the same window; a failure of either names the shot.
#include "support/gui/LayoutCheck.h"
#include "support/gui/ScreenshotDir.h"

#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

namespace zanvo::test {

inline void checkedShot(QWidget* window, const QString& name) {
  const QImage img = window->grab().toImage();
  ASSERT_FALSE(img.isNull()) << name.toStdString();
  EXPECT_TRUE(img.save(screenshotDir() + "/" + name + ".png")) << name.toStdString();
  const QStringList problems = zanvo::testing::layoutProblems(window);
  EXPECT_TRUE(problems.isEmpty()) << name.toStdString() << ":\n" << problems.join("\n").toStdString();
}

}  // namespace zanvo::test
