// The program's style on a right-to-left screen: a Latin label starts at its reading side like an
// Urdu one (unless it names an absolute side), and a button's Latin text keeps its own order.
#include "support/gui/LayoutCheck.h"
#include "ui/theme/ReadingSide.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/FieldPrefix.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace zanvo::ui;

namespace {

void settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

}  // namespace

TEST(ReadingSideStyle, LabelsStartAtTheirLayoutsReadingSideWhateverTheText) {
  useReadingSideStyle();
  struct Case {
    const char* what;
    QString text;
    Qt::Alignment alignment;
    Qt::LayoutDirection direction;
    bool inRightHalf;
  };
  const QString urdu = QString::fromUtf8("کولا");
  const Case cases[] = {
      {"Latin name, leading side, right to left", "Cola", Qt::AlignLeft | Qt::AlignVCenter, Qt::RightToLeft, true},
      {"figure, leading side, right to left", "Rs 1,250", Qt::AlignLeft | Qt::AlignVCenter, Qt::RightToLeft, true},
      {"Latin name, trailing side, right to left", "Cola", Qt::AlignRight | Qt::AlignVCenter, Qt::RightToLeft, false},
      {"Latin name pinned left, right to left", "Cola", Qt::AlignAbsolute | Qt::AlignLeft, Qt::RightToLeft, false},
      {"Urdu name, leading side, right to left", urdu, Qt::AlignLeft | Qt::AlignVCenter, Qt::RightToLeft, true},
      {"Latin name, leading side, left to right", "Cola", Qt::AlignLeft | Qt::AlignVCenter, Qt::LeftToRight, false},
      {"Urdu name, leading side, left to right", urdu, Qt::AlignLeft | Qt::AlignVCenter, Qt::LeftToRight, false},
  };
  for (const Case& c : cases) {
    QWidget root;
    root.setLayoutDirection(c.direction);
    auto* row = new QHBoxLayout(&root);
    auto* label = new QLabel(c.text, &root);
    label->setAlignment(c.alignment);
    row->addWidget(label);
    root.resize(300, 60);
    root.show();
    settle();
    EXPECT_EQ(zanvo::testing::inkInRightHalf(label), c.inRightHalf) << c.what;
  }
}

// "345 ml", "5 kg" and "-Rs 41.90" on chips of an Urdu screen read as written, and the layout
// check finds nothing out of its order or side in such a row.
TEST(ReadingSideStyle, ButtonTextsKeepTheirOwnOrder) {
  useReadingSideStyle();
  QWidget root;
  root.setLayoutDirection(Qt::RightToLeft);
  auto* row = new QHBoxLayout(&root);
  row->addWidget(new QLabel("Pepsi", &root), 1);
  for (const char* text : {"345 ml", "5 kg", "-Rs 41.90", "Rs 500"}) row->addWidget(new QPushButton(text, &root));
  root.resize(600, 60);
  root.show();
  settle();
  EXPECT_EQ(zanvo::testing::layoutProblems(&root), QStringList());
  EXPECT_EQ(readingOrderFlags(Qt::RightToLeft, Qt::AlignCenter, "345 ml"),
            int(Qt::AlignCenter) | int(Qt::TextForceLeftToRight));
  EXPECT_EQ(readingOrderFlags(Qt::RightToLeft, Qt::AlignCenter, QString::fromUtf8("345 ملی لیٹر")),
            int(Qt::AlignCenter));
  EXPECT_EQ(readingOrderFlags(Qt::LeftToRight, Qt::AlignCenter, "345 ml"), int(Qt::AlignCenter));
}

// An amount or a phone number in a field on an Urdu screen starts at the reading side, typed or
// still a placeholder, also when the screen turns right to left after the field was shown; a
// field with a prefix at its left keeps its figure beside the prefix.
TEST(ReadingSideStyle, LineEditValuesStartAtTheReadingSide) {
  useReadingSideStyle();
  struct Case {
    const char* what;
    QString text, placeholder;
    Qt::LayoutDirection direction;
    bool turnedLater, prefixed, inRightHalf;
  };
  const Case cases[] = {
      {"amount, right to left", "12500.00", "", Qt::RightToLeft, false, false, true},
      {"phone placeholder, right to left", "", "03XX-XXXXXXX", Qt::RightToLeft, false, false, true},
      {"amount, turned right to left once shown", "12500.00", "", Qt::RightToLeft, true, false, true},
      {"amount, left to right", "12500.00", "", Qt::LeftToRight, false, false, false},
      {"amount after a prefix, right to left", "500", "", Qt::RightToLeft, false, true, false},
  };
  for (const Case& c : cases) {
    QWidget root;
    root.setLayoutDirection(c.turnedLater ? Qt::LeftToRight : c.direction);
    auto* row = new QHBoxLayout(&root);
    auto* edit = new QLineEdit(c.text, &root);
    edit->setPlaceholderText(c.placeholder);
    if (c.prefixed) {
      edit->setTextMargins(30, 0, 0, 0);
      pinToFieldStart(new QLabel("Rs", edit), edit);
    }
    row->addWidget(edit);
    root.resize(400, 60);
    root.show();
    settle();
    if (c.turnedLater) {
      root.setLayoutDirection(c.direction);
      settle();
    }
    EXPECT_EQ(zanvo::testing::inkInRightHalf(edit, 6), c.inRightHalf) << c.what;
    EXPECT_EQ(zanvo::testing::layoutProblems(&root), QStringList()) << c.what;
  }
}
