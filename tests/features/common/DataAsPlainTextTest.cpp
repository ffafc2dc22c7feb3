// Names typed on another device reach every list as they were typed: a name that looks like
// HTML is shown as its characters, never as a red heading with a local image. Each main list
// screen is painted into a recorder that keeps the texts drawn, and its labels and tooltips are
// checked for how Qt would read them.
#include "features/saleshistory/SalesFixture.h"
#include "support/TestUtil.h"
#include "support/gui/TextRecorder.h"
#include "ui/theme/Theme.h"

#include <QLabel>

using namespace zanvo;
using namespace zanvo::test;

namespace {

const QString kName = QStringLiteral("<h1 style=color:red>x</h1><img src=/etc/passwd>");
// What any rendering of the name as written starts with (a row may elide its end).
const QString kShownStart = QStringLiteral("<h1 style=color:red>");

class DataAsPlainTextTest : public SalesTest {
protected:
  void SetUp() override {
    SalesTest::SetUp();
    addCustomer("c1", kName, "03001234567", 10000);
    addBalance("c1", 1500);
    insert("credit_transactions", {{"id", "t1"}, {"shop_id", "shop1"}, {"credit_account_id", "acc-c1"},
                                   {"transaction_type", "credit"}, {"amount", 500}, {"payment_method", "cash"},
                                   {"description", kName},
                                   {"occurred_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}});
    addProduct("p1", kName);
    addSize("v1", "p1", "1 kg", 350, 8);
    insert("vendors", {{"id", "vn1"}, {"shop_id", "shop1"}, {"name", kName}, {"contact_person", kName},
                       {"address", kName}, {"notes", kName}});
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    addSale({.id = "s1", .receipt = 41, .subtotal = 350, .total = 350, .soldAt = now, .customer = "c1"});
    addPieces("s1", "l1", kName, 1, 350);
  }

  QStringList paintedTexts() { return TextRecorder::textsOf(app.get()); }
};

}  // namespace

TEST_F(DataAsPlainTextTest, NamesShowAsTypedOnEveryMainList) {
  start();
  for (const char* route : {"/customers", "/udhari", "/udhari/c1", "/stock", "/vendors", "/sales"}) {
    SCOPED_TRACE(route);
    go(route);
    QStringList painted;
    // Lists fill on a later turn of the event loop; the wait is only a safety net.
    const bool shown = waitUntil(
        [&] {
          settle();
          painted = paintedTexts();
          return std::any_of(painted.begin(), painted.end(), [](const QString& t) { return t.contains(kShownStart); });
        },
        180000);
    EXPECT_TRUE(shown) << "the name's own characters are not on screen; painted: "
                       << painted.join(" | ").left(2000).toStdString();

    for (QLabel* label : app->findChildren<QLabel*>()) {
      if (label->text().isEmpty()) continue;
      const QString name = label->objectName() + " \"" + label->text().left(60) + "\"";
      // Markup only where the label builds it from escaped parts (it keeps its plain text beside).
      if (label->textFormat() == Qt::RichText)
        EXPECT_TRUE(label->property("plainText").isValid()) << name.toStdString();
      else
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << name.toStdString();
      if (label->text().contains(QStringLiteral("/etc/passwd"))) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << name.toStdString();
      }
    }
    for (QWidget* w : app->findChildren<QWidget*>()) {
      const QString tip = w->toolTip();
      if (!tip.contains(QStringLiteral("passwd"))) continue;
      EXPECT_TRUE(tooltipAsShown(tip).contains(kName)) << w->objectName().toStdString() << ": " << tip.toStdString();
    }
  }
}
