// An Urdu screen shows no English sentence of its own: every registered screen, built as the
// layout check builds it, is read for visible texts written wholly in Latin letters with two or
// more words, and for single English words of the program's own (a word of the English
// catalogue that the Urdu one never uses, a payment method's code) inside any text, painted
// list rows included. The few Latin texts that belong there are listed with their reason.
#include "support/gui/AppFixture.h"
#include "ui/router/Router.h"
#include "ui/screens/ScreenRegistry.h"

#include "ui/models/RowDelegate.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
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
    // The signed-in user's name and the shop's name, as typed.
    {"", "badgeName"},
    {"", "badgeRole"},
};

// The fixture's shop and user: names are data, shown as typed.
const QStringList kDataTexts = {"Ali Kiryana Store", "Muhammad Usman Chaudhry"};

bool allowed(const QString& screen, const QString& object) {
  return std::any_of(std::begin(kAllowed), std::end(kAllowed), [&](const Allowed& a) {
    return (!*a.screen || screen == a.screen) && (!*a.object || object == a.object);
  });
}

QSet<QString> latinWordsOf(const char* file) {
  QFile f(QStringLiteral(ZANVO_SOURCE_DIR "/src/i18n/data/") + QLatin1String(file));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file;
  static const QRegularExpression word("[A-Za-z]{3,}");
  QSet<QString> words;
  const QJsonObject texts = QJsonDocument::fromJson(f.readAll()).object();
  for (auto it = texts.begin(); it != texts.end(); ++it)
    for (auto m = word.globalMatch(it.value().toString()); m.hasNext();) words.insert(m.next().captured().toLower());
  return words;
}

// English words of the program's own that an Urdu screen never needs: those of the English
// catalogue the Urdu catalogue does not use, and the stored codes of the payment methods.
const QSet<QString>& englishOnlyWords() {
  static const QSet<QString> words = [] {
    QSet<QString> w = latinWordsOf("en.json");
    w.subtract(latinWordsOf("ur.json"));
    for (const char* code : {"cash", "card", "easypaisa", "bank_transfer", "udhari", "mixed", "payment", "item", "items"})
      w.insert(QString::fromLatin1(code));
    return w;
  }();
  return words;
}

// The English word of the program's own inside `text`, or an empty string.
QString englishWordIn(const QString& text) {
  static const QRegularExpression word("[A-Za-z_]{3,}");
  for (auto m = word.globalMatch(text); m.hasNext();) {
    const QString w = m.next().captured();
    if (englishOnlyWords().contains(w.toLower())) return w;
  }
  return {};
}

// Every text a painted list row shows.
QStringList rowTexts(const ui::RowView& v) {
  QStringList texts{v.title, v.subtitle, v.footnote, v.amount, v.amountNote, v.trailing};
  for (const auto& pill : v.pills) texts << pill.text;
  return texts;
}

QStringList latinTexts(const QString& screen, QWidget* root) {
  QStringList found;
  auto report = [&](QWidget* w, const QString& text) {
    found << QString("%1: %2#%3 \"%4\"").arg(screen, w->metaObject()->className(), w->objectName(), text);
  };
  auto note = [&](QWidget* w, const QString& text) {
    if (!w->isVisibleTo(root) || kDataTexts.contains(text) ||
        allowed(screen, w->objectName()))
      return;
    // What a rich text label shows, without its markup.
    static const QRegularExpression tag("<[^>]*>");
    const QString shown = QString(text).remove(tag);
    if (latinSentence(shown) || !englishWordIn(shown).isEmpty()) report(w, text);
  };
  for (auto* l : root->findChildren<QLabel*>()) note(l, l->text());
  for (auto* b : root->findChildren<QAbstractButton*>()) note(b, b->text());
  for (auto* e : root->findChildren<QLineEdit*>()) note(e, e->placeholderText());
  for (auto* view : root->findChildren<QAbstractItemView*>()) {
    auto* rows = qobject_cast<ui::RowDelegate*>(view->itemDelegate());
    if (!rows || !view->model() || !view->isVisibleTo(root)) continue;
    for (int r = 0; r < view->model()->rowCount(); ++r)
      for (const QString& text : rowTexts(rows->viewFor(view->model()->index(r, 0)))) note(view, text);
  }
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
