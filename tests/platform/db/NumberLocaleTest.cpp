// A till whose system writes "12,5" reads a downloaded 12.5 as 12.5. SQLite reads JSON numbers
// with the C library's strtod, which follows the process's LC_NUMERIC; Qt sets the process's
// locale from the environment, as it would a German one here. The locale is made for the test
// with localedef, so the test runs wherever the locale sources are installed.
#include "platform/db/LocalStore.h"
#include "platform/db/NumberLocale.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

using namespace zanvo;

namespace {

// Makes de_DE.UTF-8 in `dir` and takes it for the whole process; false where it cannot be made.
bool useGermanLocale(const QTemporaryDir& dir) {
  const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
  if (localedef.isEmpty() || !QFile::exists(QStringLiteral("/usr/share/i18n/locales/de_DE"))) return false;
  QProcess p;
  p.start(localedef, {"-i", "de_DE", "-f", "UTF-8", dir.filePath("de_DE.UTF-8")});
  p.waitForFinished(60000);
  ::setenv("LOCPATH", dir.path().toLocal8Bit().constData(), 1);
  return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

double read(LocalStore& store, const char* sql) { return store.get(sql).real("v"); }

TEST(NumberLocale, JsonFractionsKeepTheirFractionUnderACommaLocale) {
  const std::string before = std::setlocale(LC_ALL, nullptr);
  QTemporaryDir dir;
  Schema s;
  s.tables.push_back(Table{"prices", {{"price", ColumnType::Real}}, {}, false});
  auto store = LocalStore::open(dir.filePath("n.db"), s);
  if (!useGermanLocale(dir)) {
    ::unsetenv("LOCPATH");
    std::setlocale(LC_ALL, before.c_str());
    GTEST_SKIP() << "no de_DE locale can be made here";
  }
  // What Qt's start leaves: the fraction is lost (on SQLite builds that read JSON by strtod).
  const double unfixed = read(*store, "SELECT json_extract('{\"p\":12.5}', '$.p') AS v");
  useCNumberLocale();
  const double fromJson = read(*store, "SELECT json_extract('{\"p\":12.5}', '$.p') AS v");
  store->execute("INSERT INTO prices (id, price) SELECT 'a', json_extract('{\"p\":1234.75}', '$.p')");
  const double stored = read(*store, "SELECT price AS v FROM prices WHERE id = 'a'");
  const std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
  const std::string messages = std::setlocale(LC_MESSAGES, nullptr);
  ::unsetenv("LOCPATH");
  std::setlocale(LC_ALL, before.c_str());

  RecordProperty("unfixed", std::to_string(unfixed));
  EXPECT_DOUBLE_EQ(fromJson, 12.5);
  EXPECT_DOUBLE_EQ(stored, 1234.75);
  EXPECT_EQ(numeric, "C");
  EXPECT_EQ(messages, "de_DE.UTF-8");  // the rest of the user's locale stays
}

}  // namespace
