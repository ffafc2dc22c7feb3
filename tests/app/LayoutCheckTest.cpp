// The layout check over every screen in the three languages at the two window sizes, and the
// check itself on small fixtures that show each fault.
#include "app/PosApp.h"
#include "data/auth/AppLock.h"
#include "data/settings/LanguageController.h"
#include "data/settings/ShopSettings.h"
#include "data/shared/Session.h"
#include "i18n/LocaleSettings.h"
#include "platform/backend/BackendClient.h"
#include "platform/prefs/Preferences.h"
#include "support/gui/AppFixture.h"
#include "support/gui/LayoutCheck.h"
#include "ui/router/Router.h"
#include "ui/screens/ScreenRegistry.h"
#include "ui/shell/AppShell.h"
#include "ui/sync/SyncFeed.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleFactory>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace zanvo;
using namespace zanvo::test;
using namespace zanvo::testing;

namespace {

const AppLanguage kLanguages[] = {AppLanguage::english, AppLanguage::romanUrdu, AppLanguage::urdu};
const QSize kSizes[] = {{1280, 800}, {800, 600}};

QString where(const AppLanguage& language, QSize size, const QString& screen) {
  return QString("%1 %2x%3 %4").arg(language.code()).arg(size.width()).arg(size.height()).arg(screen);
}

// A round monochrome icon in `color`.
QIcon dotIcon(const QColor& color) {
  QPixmap pm(18, 18);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(color);
  p.setPen(Qt::NoPen);
  p.drawEllipse(2, 2, 14, 14);
  return QIcon(pm);
}

// A chip filled in the primary colour with its icon in `iconColor`.
void chosenChip(QWidget* p, const QColor& iconColor) {
  auto* b = new QPushButton("Dark", p);
  b->setObjectName("chosen");
  b->setStyleSheet("background: #1A2E1A; color: #F7F5EE; border: none; padding: 4px 12px;");
  b->setIcon(dotIcon(iconColor));
  b->setIconSize(QSize(18, 18));
  b->setGeometry(10, 10, 140, 40);
}

// A cream mark on a dark badge, on a page fading in over a light window, as a shell page does
// after a route change.
void badgeOnFadingPage(QWidget* p) {
  QPalette window = p->palette();
  window.setColor(QPalette::Window, QColor("#F8F8E8"));
  p->setPalette(window);
  p->setAutoFillBackground(true);
  auto* page = new QWidget(p);
  page->setGeometry(0, 0, 400, 300);
  auto* badge = new QLabel(page);  // a cream mark on a dark badge, as the sale rows' icons
  badge->setObjectName("badge");
  badge->setPixmap(dotIcon(QColor("#F7F5EE")).pixmap(18, 18));
  badge->setAlignment(Qt::AlignCenter);
  badge->setStyleSheet("background: #1A2E1A;");
  badge->setGeometry(10, 10, 40, 40);
  auto* fade = new QGraphicsOpacityEffect(page);
  fade->setOpacity(0);
  page->setGraphicsEffect(fade);
  auto* anim = new QPropertyAnimation(fade, "opacity", page);
  anim->setDuration(3000);                      // still running when the check starts, however slow the machine
  anim->setEasingCurve(QEasingCurve::InCubic);  // and still all but transparent then
  anim->setStartValue(0.0);
  anim->setEndValue(1.0);
  anim->start(QAbstractAnimation::DeleteWhenStopped);
}

// Qt's own style, without the program's: what a widget draws when nothing puts a Latin text at
// its reading side or keeps it in its own order (the program's style does both).
QStyle* qtOwnStyle() {
  static QStyle* style = QStyleFactory::create("Fusion");
  return style;
}

// An Urdu key over its Latin figure in a right-to-left column; `pinned` puts the figure at
// the reading start.
void keyOverFigure(QWidget* p, bool pinned) {
  p->setLayoutDirection(Qt::RightToLeft);
  auto* col = new QVBoxLayout(p);
  auto* key = new QLabel(QString::fromUtf8("ادھار باقی"), p);
  key->setMinimumHeight(40);
  col->addWidget(key);
  auto* figure = new QLabel("Rs 1,000", p);
  figure->setMinimumHeight(40);
  figure->setObjectName("due");
  if (pinned)
    figure->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
  else
    figure->setStyle(qtOwnStyle());
  col->addWidget(figure);
  col->addStretch(1);
}

// An amount field under its Urdu caption on a right-to-left screen, typed or still showing its
// placeholder; `ownStyle` draws it as Qt alone would, by its text's own direction, else it is
// pinned to the reading start.
void amountField(QWidget* p, const QString& text, const QString& placeholder, bool ownStyle) {
  p->setLayoutDirection(Qt::RightToLeft);
  auto* col = new QVBoxLayout(p);
  auto* key = new QLabel(QString::fromUtf8("ادائیگی کی رقم"), p);
  key->setMinimumHeight(40);
  col->addWidget(key);
  auto* field = new QLineEdit(text, p);
  field->setObjectName("amount");
  field->setPlaceholderText(placeholder);
  if (ownStyle)
    field->setStyle(qtOwnStyle());
  else
    field->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
  col->addWidget(field);
  col->addStretch(1);
}

// A sheet's title row on a right-to-left screen: a Latin product name beside the close button.
void latinTitleRow(QWidget* p) {
  p->setLayoutDirection(Qt::RightToLeft);
  auto* row = new QHBoxLayout(p);
  auto* title = new QLabel("Cola", p);
  title->setObjectName("sheetTitle");
  title->setStyle(qtOwnStyle());
  row->addWidget(title, 1);
  row->addWidget(new QPushButton("x", p));
  row->setAlignment(Qt::AlignTop);
}

// A size chip on a right-to-left screen: a figure and its unit.
void unitChip(QWidget* p, const QString& text) {
  p->setLayoutDirection(Qt::RightToLeft);
  auto* chip = new QPushButton(text, p);
  chip->setObjectName("chip");
  chip->setStyle(qtOwnStyle());
  chip->setGeometry(10, 10, 160, 40);
}

// A 200x150 area scrolling up and down only, on `p`; the column its rows go in.
QScrollArea* verticalArea(QWidget* p, QWidget*& list, QVBoxLayout*& l) {
  auto* area = new QScrollArea(p);
  area->setGeometry(0, 0, 200, 150);
  area->setWidgetResizable(true);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list = new QWidget;
  l = new QVBoxLayout(list);
  return area;
}

// A scrolling list of rows, each a title and a chevron at its end, at least `rowWidth` px wide
// in a 200 px area with a vertical scroll bar.
void scrolledRows(QWidget* p, int rowWidth) {
  QWidget* list = nullptr;
  QVBoxLayout* l = nullptr;
  auto* area = verticalArea(p, list, l);
  for (int i = 0; i < 10; ++i) {
    auto* row = new QHBoxLayout;
    auto* title = new QLabel(QString("Section %1").arg(i), list);
    title->setMinimumWidth(rowWidth - 40);
    row->addWidget(title, 1);
    auto* chevron = new QLabel("v", list);
    chevron->setObjectName("chevron");
    row->addWidget(chevron);
    l->addLayout(row);
  }
  area->setWidget(list);
}

// A scrolling column (vertical bar) holding a strip of cards wider than the column that
// scrolls sideways on its own, then rows to make the column scroll.
void stripInScrolledColumn(QWidget* p) {
  QWidget* list = nullptr;
  QVBoxLayout* l = nullptr;
  auto* area = verticalArea(p, list, l);
  auto* strip = new QScrollArea(list);
  strip->setWidgetResizable(true);
  strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  strip->setFixedHeight(60);
  auto* row = new QWidget;
  auto* rl = new QHBoxLayout(row);
  for (int i = 0; i < 6; ++i) {
    auto* card = new QLabel(QString("Card %1").arg(i), row);
    card->setObjectName("card");
    card->setMinimumWidth(90);
    rl->addWidget(card);
  }
  strip->setWidget(row);
  l->addWidget(strip);
  for (int i = 0; i < 10; ++i) l->addWidget(new QLabel(QString("Row %1").arg(i), list));
  area->setWidget(list);
}

void expectFits(QWidget* root, const QString& at) {
  const QStringList problems = layoutProblems(root, LayoutCheckOptions::strict());
  EXPECT_TRUE(problems.isEmpty()) << at.toStdString() << ":\n  " << problems.join("\n  ").toStdString();
}

}  // namespace

// Each fault the check names, on a widget built to show it, and nothing on a widget that fits.
TEST(LayoutCheck, NamesEachFault) {
  struct Case {
    const char* what;
    std::function<void(QWidget*)> build;
    QString expected;  // empty: no problem
  };
  const std::vector<Case> cases = {
      {"fitting label", [](QWidget* p) { (new QLabel("Sign in", p))->adjustSize(); }, {}},
      {"wrapped label cut",
       [](QWidget* p) {
         auto* l = new QLabel("A long sentence that wraps over several lines in a narrow label", p);
         l->setWordWrap(true);
         l->setGeometry(0, 0, 80, 20);
       },
       "cut wrapped text"},
      {"single line too low",
       [](QWidget* p) {
         auto* l = new QLabel("Sign in", p);
         l->setGeometry(0, 0, 200, 6);
       },
       "cut line"},
      {"Nastaliq ink taller than the line",
       [](QWidget* p) {
         auto* l = new QLabel(QString::fromUtf8("سائن ان کریں"), p);
         l->setGeometry(0, 0, 300, QFontMetrics(l->font()).boundingRect(l->text()).height() - 3);
       },
       "cut line"},
      {"label narrower than text",
       [](QWidget* p) {
         auto* l = new QLabel("Muhammad Usman Chaudhry", p);
         l->setObjectName("userName");
         l->setGeometry(0, 0, 40, 30);
       },
       "text cut: QLabel#userName \"Muhammad Usman Chaudhry\""},
      {"button narrower than text",
       [](QWidget* p) { (new QPushButton("New sale with a long caption", p))->setGeometry(0, 0, 50, 40); },
       "button text cut"},
      {"child outside parent",
       [](QWidget* p) {
         auto* l = new QLabel("x", p);
         l->setGeometry(380, 10, 60, 20);
       },
       "outside parent"},
      {"Latin figure at the far side from its Urdu key", [](QWidget* p) { keyOverFigure(p, false); },
       "split from its pair: QLabel#due \"Rs 1,000\""},
      {"Latin figure at the reading start under its Urdu key", [](QWidget* p) { keyOverFigure(p, true); }, {}},
      {"Latin name at the far side of its title row", latinTitleRow, "split from its pair: QLabel#sheetTitle \"Cola\""},
      {"typed amount at the far side of its field", [](QWidget* p) { amountField(p, "12500.00", {}, true); },
       "split from its pair: QLineEdit#amount \"12500.00\""},
      {"phone placeholder at the far side of its field", [](QWidget* p) { amountField(p, {}, "03001234567", true); },
       "split from its pair: QLineEdit#amount \"03001234567\""},
      {"typed amount at the reading side of its field", [](QWidget* p) { amountField(p, "12500.00", {}, false); }, {}},
      {"figure and unit read out of order right to left", [](QWidget* p) { unitChip(p, "345 ml"); },
       "out of order: QPushButton#chip"},
      {"leading minus sign sent to the far end right to left", [](QWidget* p) { unitChip(p, "-Rs 41.90"); },
       "out of order: QPushButton#chip"},
      {"figure and unit kept together by an isolate",
       [](QWidget* p) { unitChip(p, QString(QChar(0x2066)) + "345 ml" + QChar(0x2069)); },
       {}},
      {"icon in the colour of its chip's fill", [](QWidget* p) { chosenChip(p, QColor("#1A2E1A")); },
       "icon unseen: QPushButton#chosen"},
      {"icon in the colour of its chip's text", [](QWidget* p) { chosenChip(p, QColor("#F7F5EE")); }, {}},
      {"a light icon on a dark badge, on a page still fading in: judged as the fade ends", badgeOnFadingPage, {}},
      {"rows wider than the room beside the scroll bar", [](QWidget* p) { scrolledRows(p, 220); },
       "under scroll bar: QLabel#chevron"},
      {"rows within the room beside the scroll bar", [](QWidget* p) { scrolledRows(p, 150); }, {}},
      {"cards a sideways strip scrolls out of its own view, beside the column's bar", stripInScrolledColumn, {}},
  };
  for (const Case& c : cases) {
    QWidget root;
    root.resize(400, 300);
    c.build(&root);
    root.show();
    settle();
    const QStringList problems = layoutProblems(&root);
    if (c.expected.isEmpty()) {
      EXPECT_TRUE(problems.isEmpty()) << c.what << ": " << problems.join("; ").toStdString();
    } else {
      EXPECT_TRUE(problems.join("\n").contains(c.expected)) << c.what << ": " << problems.join("; ").toStdString();
    }
  }
}

// The ink rule: an Urdu word in a label just its size hint wide, as at a card's inner edge,
// loses the swash of its first letter past the label's side; the same label with room beside
// its text, or wide with the word centred, keeps it whole.
TEST(LayoutCheck, InkPastTheLabelsSide) {
  QWidget root;
  root.setLayoutDirection(Qt::RightToLeft);
  root.resize(300, 100);
  auto* label = new QLabel(QString::fromUtf8("کل"), &root);
  label->setObjectName("totalHeading");
  // Room on the sheet's left: the right, in a right-to-left layout.
  const QString look = "font-family: NastaliqUrdu; font-size: 18px; padding: 0px 0px 0px %1px;";
  label->setStyleSheet(look.arg(0));
  label->ensurePolished();
  const QFontMetrics fm(label->font());
  ASSERT_GT(fm.boundingRect(label->text()).right(), fm.horizontalAdvance(label->text()))
      << "this font draws the word within its advance: the fixture shows nothing";
  const int height = fm.boundingRect(label->text()).height() + 8;
  label->setGeometry(0, 0, label->sizeHint().width(), height);
  root.show();
  settle();
  EXPECT_TRUE(layoutProblems(&root).join("\n").contains("ink cut: QLabel#totalHeading"))
      << layoutProblems(&root).join("; ").toStdString();
  label->setStyleSheet(look.arg(18));
  label->setGeometry(0, 0, label->sizeHint().width(), height);
  EXPECT_FALSE(layoutProblems(&root).join("\n").contains("ink cut")) << layoutProblems(&root).join("; ").toStdString();
  label->setStyleSheet(look.arg(0));
  label->setGeometry(0, 0, 300, height);
  label->setAlignment(Qt::AlignCenter);
  EXPECT_FALSE(layoutProblems(&root).join("\n").contains("ink cut")) << layoutProblems(&root).join("; ").toStdString();
}

// The check looks at the frame the user is about to see: a label whose text has just grown has
// only asked its layout to run again, and on a busy machine the check can come before that.
TEST(LayoutCheck, ChecksTheLayoutATextChangeAskedFor) {
  QWidget root;
  auto* row = new QHBoxLayout(&root);
  auto* figure = new QLabel("Rs 0", &root);
  figure->setObjectName("figure");
  row->addWidget(figure);
  row->addStretch();
  root.resize(600, 100);
  root.show();
  settle();
  figure->setText("Rs 1,234,567,890 profit this week");
  EXPECT_EQ(layoutProblems(&root, LayoutCheckOptions::strict()), QStringList());
  EXPECT_GE(figure->width(), figure->sizeHint().width());
}

TEST(LayoutCheck, LoginInEveryLanguageAndSize) {
  for (const AppLanguage& language : kLanguages)
    for (QSize size : kSizes) {
      Fixture f(false, language);
      auto app = makeApp(f, size);
      expectFits(app.get(), where(language, size, app->router().location()));
    }
}

TEST(LayoutCheck, ShellSidebarAndDrawerInEveryLanguageAndSize) {
  for (const AppLanguage& language : kLanguages)
    for (QSize size : kSizes) {
      Fixture f(true, language);
      auto app = makeApp(f, size);
      expectFits(app.get(), where(language, size, "shell " + app->router().location()));
      if (app->shell() && !app->shell()->wideLayout()) {
        app->shell()->openDrawer();
        settle();
        expectFits(app.get(), where(language, size, "drawer"));
        app->shell()->closeDrawer();
      }
    }
}

// Every registered screen (start-up screens, stand-in pages and each feature's own) shown alone
// at the window's size.
static void expectEveryScreenFits(const AppLanguage& language) {
  for (QSize size : kSizes) {
    Fixture f(true, language);
    auto app = makeApp(f, {1280, 800});
    for (const QString& name : ui::ScreenRegistry::instance().screenNames()) {
      auto screen = showScreenAlone(f, *app, name, size);
      if (!screen) continue;
      settle();
      expectFits(screen.get(), where(language, size, name));
    }
  }
}

TEST(LayoutCheck, EveryRegisteredScreenInEnglishAndRomanUrdu) {
  expectEveryScreenFits(AppLanguage::english);
  expectEveryScreenFits(AppLanguage::romanUrdu);
}

TEST(LayoutCheck, EveryRegisteredScreenInUrdu) { expectEveryScreenFits(AppLanguage::urdu); }
