// An Urdu screen shows no English sentence of its own: every registered screen, built as the
// layout check builds it, is read for visible texts written wholly in Latin letters with two or
// more words. The few Latin texts that belong there are listed with their reason.
#include "support/gui/AppFixture.h"
#include "ui/router/Router.h"
#include "ui/screens/ScreenRegistry.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>

using namespace zanvo;
using namespace zanvo::test;

namespace {

// Two or more words of Latin letters and nothing in Urdu script: an English (or Roman Urdu) text.
bool latinSentence(const QString& text) {
  if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.script() == QChar::Script_Arabic; })) return false;
  static const QRegularExpression word("[A-Za-z]{3,}");
  int words = 0;
  for (auto it = word.globalMatch(text); it.hasNext(); it.next()) ++words;
  return words >= 2;
}

// Screen name (empty: any) and object name of the Latin texts that belong on an Urdu screen.
struct Allowed {
  const char* screen;
  const char* object;
};
const Allowed kAllowed[] = {
    // The technical error under the local-database error screen's sentences.
    {"LocalDbErrorScreen", "localDbErrorDetail"},
    // Each language's own name on its tile.
    {"LanguageScreen", "languageLabel"},
    {"LanguageScreen", "languageLine"},
    // The support address.
    {"AboutScreen", "supportEmail"},
    // The help guide's topics are written in English only so far.
    {"AboutScreen", "helpSection"},
    {"AboutScreen", "helpTitle"},
    // The walk-in vendor's name is the same in every language.
    {"VendorsHubScreen", "cashBazaarName"},
};

// The fixture's shop and user: names are data, shown as typed.
const QStringList kDataTexts = {"Ali Kiryana Store", "Muhammad Usman Chaudhry"};

bool allowed(const QString& screen, const QString& object) {
  return std::any_of(std::begin(kAllowed), std::end(kAllowed), [&](const Allowed& a) {
    return (!*a.screen || screen == a.screen) && (!*a.object || object == a.object);
  });
}

QStringList latinTexts(const QString& screen, QWidget* root) {
  QStringList found;
  auto note = [&](QWidget* w, const QString& text) {
    if (w->isVisibleTo(root) && latinSentence(text) && !kDataTexts.contains(text) && !allowed(screen, w->objectName()))
      found << QString("%1: %2#%3 \"%4\"").arg(screen, w->metaObject()->className(), w->objectName(), text);
  };
  for (auto* l : root->findChildren<QLabel*>()) note(l, l->text());
  for (auto* b : root->findChildren<QAbstractButton*>()) note(b, b->text());
  for (auto* e : root->findChildren<QLineEdit*>()) note(e, e->placeholderText());
  return found;
}

}  // namespace

TEST(UrduScreenTexts, NoLatinSentenceOnAnUrduScreen) {
  Fixture f(true, AppLanguage::urdu);
  auto app = makeApp(f, {1280, 800});
  QStringList problems = latinTexts("shell", app.get());
  for (const QString& name : ui::ScreenRegistry::instance().screenNames()) {
    auto screen = showScreenAlone(f, *app, name, QSize(1280, 800));
    if (!screen) continue;
    settle();
    problems << latinTexts(name, screen.get());
  }
  EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
}
