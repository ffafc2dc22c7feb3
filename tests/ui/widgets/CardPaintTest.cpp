// The card delegates' shared pieces: a text wrapped into its lines or into at most two, and a
// tap made of a left press and release on one cell.
#include "ui/widgets/CardPaint.h"

#include <QFont>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <gtest/gtest.h>

using namespace zanvo::ui;

namespace {

QFont cardFont() {
  QFont f;
  f.setPixelSize(14);
  return f;
}

TEST(CardPaintTwoLines, KeepsEveryWordInAtMostTwoLines) {
  const QFont f = cardFont();
  const QFontMetrics fm(f);
  const QString shortText = "Tea";
  const QString longText = "Lipton Yellow Label tea family pack with a free mug inside";
  const int narrow = fm.horizontalAdvance("Lipton Yellow") + 2;

  struct Case {
    QString text;
    int width;
    QStringList want;
  };
  const Case cases[] = {
      {shortText, 0, {shortText}},                         // no room measured yet: as it is
      {QString(), 200, {QString()}},                       // nothing to wrap
      {shortText, 200, {shortText}},                       // fits
      {longText, narrow, {"Lipton Yellow", longText.mid(14)}},  // the rest goes to the second line
  };
  for (const Case& c : cases) EXPECT_EQ(cardpaint::twoLines(c.text, f, c.width), c.want) << c.text.toStdString();
}

TEST(CardPaintTwoLines, FirstLineFitsTheWidth) {
  const QFont f = cardFont();
  const QFontMetrics fm(f);
  const int width = 120;
  const QStringList lines = cardpaint::twoLines("Surf Excel washing powder one kilogram", f, width);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_LE(fm.horizontalAdvance(lines[0]), width);
  EXPECT_EQ(lines.join(' '), "Surf Excel washing powder one kilogram");
}

// Every line, not two: each fits the width, and together they are the text, word for word.
TEST(CardPaintWrappedLines, BreaksIntoAsManyLinesAsTheTextTakes) {
  const QFont f = cardFont();
  const QFontMetrics fm(f);
  const QString longText = "Lipton Yellow Label tea family pack with a free mug inside";
  struct Case {
    QString text;
    int width;
    int minLines;
  };
  const Case cases[] = {
      {"Tea", 200, 1},
      {longText, fm.horizontalAdvance("Lipton Yellow") + 2, 4},
      {longText, fm.horizontalAdvance(longText) + 2, 1},
  };
  for (const Case& c : cases) {
    const QStringList lines = cardpaint::wrappedLines(c.text, f, c.width);
    EXPECT_GE(lines.size(), c.minLines) << c.text.toStdString();
    for (const QString& l : lines) EXPECT_LE(fm.horizontalAdvance(l), c.width) << l.toStdString();
    EXPECT_EQ(lines.join(' '), c.text);
  }
  EXPECT_EQ(cardpaint::wrappedLines(longText, f, 0), QStringList{longText});  // no room measured yet
}

class CardPaintTap : public ::testing::Test {
protected:
  CardPaintTap() : model(2, 1) {}
  QStandardItemModel model;
  QPersistentModelIndex pressed;

  std::optional<QPoint> send(QEvent::Type type, const QModelIndex& at, Qt::MouseButton button = Qt::LeftButton,
                             QPoint pos = QPoint(10, 12)) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
    QMouseEvent e(type, QPointF(pos), QPointF(pos), button, held, Qt::NoModifier);
    return cardpaint::tapAt(&e, at, pressed);
  }
  QModelIndex row(int r) { return model.index(r, 0); }
};

TEST_F(CardPaintTap, PressAndReleaseOnOneCellIsATapAtTheRelease) {
  EXPECT_FALSE(send(QEvent::MouseButtonPress, row(0)));
  const auto at = send(QEvent::MouseButtonRelease, row(0), Qt::LeftButton, QPoint(30, 7));
  ASSERT_TRUE(at);
  EXPECT_EQ(*at, QPoint(30, 7));
  // The press is used up: a second release is no tap.
  EXPECT_FALSE(send(QEvent::MouseButtonRelease, row(0)));
}

TEST_F(CardPaintTap, ReleaseElsewhereOrWithAnotherButtonIsNoTap) {
  EXPECT_FALSE(send(QEvent::MouseButtonRelease, row(0)));  // no press before it
  send(QEvent::MouseButtonPress, row(0));
  EXPECT_FALSE(send(QEvent::MouseButtonRelease, row(1)));  // dragged to the next cell
  EXPECT_FALSE(pressed.isValid());
  send(QEvent::MouseButtonPress, row(1), Qt::RightButton);
  EXPECT_FALSE(send(QEvent::MouseButtonRelease, row(1), Qt::RightButton));
  send(QEvent::MouseButtonPress, row(1));
  EXPECT_FALSE(send(QEvent::MouseButtonRelease, row(1), Qt::RightButton));
}

TEST_F(CardPaintTap, OtherEventsLeaveThePressAlone) {
  send(QEvent::MouseButtonPress, row(1));
  EXPECT_FALSE(send(QEvent::MouseMove, row(1), Qt::NoButton));
  EXPECT_TRUE(send(QEvent::MouseButtonRelease, row(1)));
}

}  // namespace
