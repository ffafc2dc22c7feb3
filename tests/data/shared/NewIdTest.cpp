// Row ids as every table and the server take them: random UUID v4 in lower-case canonical
// text, never the same twice.
#include "data/shared/Store.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

using namespace zanvo;

TEST(NewId, LowerCaseCanonicalVersionFourAndNeverRepeated) {
  static const QRegularExpression canonical(
      QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
  QSet<QString> seen;
  for (int i = 0; i < 2000; ++i) {
    const QString id = newId();
    ASSERT_TRUE(canonical.match(id).hasMatch()) << id.toStdString();
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 2000);
}
