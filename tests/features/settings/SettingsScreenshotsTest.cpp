// The settings area's screens rendered offscreen in the three languages at two sizes, light and
// dark, written as PNG files into the build folder's screenshots/ and put through the layout
// check: settings with unsaved edits, the printer screen in the middle of a test and its sheet,
// language, categories, and about with an open topic and an update offered.
#include "data/printing/PrintTransports.h"
#include "data/update/Update.h"
#include "features/counter/CounterFixture.h"
#include "features/settings/AboutScreen.h"
#include "features/settings/PrinterScreen.h"
#include "features/settings/UpdateCard.h"
#include "support/gui/LayoutCheck.h"
#include "support/gui/CheckedShot.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>

using namespace zanvo;
using namespace zanvo::features;
using namespace zanvo::test;

namespace {

class OfferTransport : public UpdateTransport {
public:
  // Any address gets the same answer. The body has only a "windows" entry, which is why SetUp sets
  // d.windows. It is filled before its size goes into the head.
  QCoro::Task<Head> open(QUrl) override {
    body_ = R"({"windows":{"version":"9.1.0","notes":"Faster receipts and a clearer stock screen.","url":"https://releases.example.test/storage/v1/object/public/app-releases/zanvopos-setup.exe"}})";
    co_return Head{200, body_.size()};
  }
  QCoro::Task<std::optional<QByteArray>> nextChunk() override {
    if (body_.isEmpty()) co_return std::nullopt;
    // Hands over the whole body and leaves body_ empty, so the first call returns the data and the
    // second returns nullopt, the end of the stream.
    co_return std::exchange(body_, QByteArray());
  }

private:
  QByteArray body_;
};

class SettingsShots : public CounterTest {
protected:
  void SetUp() override {
    CounterTest::SetUp();
    UpdateCheckDeps d;
    d.transport = [] { return std::make_unique<OfferTransport>(); };
    d.windows = true;  // the offer's shot is the Windows build's
    setUpdateCheckDeps(d);
    PrintTransports t;
    t.listSerialPorts = [] {
      return QtFuture::makeReadyFuture(std::vector<SerialPortInfo>{{"ttyUSB0", QString("USB cable"), "/dev/ttyUSB0"},
                                                                   {"rfcomm0", QString("Bluetooth"), "/dev/rfcomm0"}});
    };
    t.listSpoolerQueues = [] { return QtFuture::makeReadyFuture(std::vector<SpoolerQueue>{{"Office_Laser", "", false, true}}); };
    // The future stays unfinished until someone answers its promise. The list also keeps the
    // promise alive, because destroying an unfinished QPromise cancels its future and the print
    // would end early.
    t.writeSerial = [this](const QString&, const QByteArray&, int) {
      auto p = std::make_shared<QPromise<SerialWriteResult>>();
      p->start();
      held.push_back(p);
      return p->future();
    };
    t.sendSpooler = [](const QString&, const QByteArray&) { return QtFuture::makeReadyFuture(SpoolerSendResult{}); };
    setPrintTransports(t);
    localStore().execute("UPDATE shops SET address_line = 'Shop 12, Main Bazaar, Saddar', city = 'Karachi', "
                         "phone = '03001234567', business_type = 'kiryana', refund_window_days = 7 WHERE id = 'shop1'");
    insert("categories", {{"id", "cat3"}, {"shop_id", "shop1"}, {"name", "Beverages"}, {"display_order", 3}, {"icon_key", "drinks"}});
    insert("categories", {{"id", "sys"}, {"shop_id", "shop1"}, {"name", "General"}, {"display_order", 0}, {"is_system", 1}});
    addProduct("p1", "Rice", "cat1");
    addProduct("p2", "Pepsi", "cat3");
  }
  void TearDown() override {
    for (auto& p : held) {
      p->addResult(SerialWriteResult{});
      p->finish();
    }
    CounterTest::TearDown();
    setUpdateCheckDeps({});
    setPrintTransports(systemPrintTransports());
  }
  // Takes ten pictures, five routes at two sizes; "/settings/printer" becomes
  // settings-printer-en-1280x800. `lang` only names the files and picks the expected side below:
  // the language itself must be set before start().
  void everyScreen(const QString& lang) {
    for (QSize size : {QSize(1280, 800), QSize(800, 600)}) {
      app->resize(size);
      const QString tail = QStringLiteral("-%1-%2x%3").arg(lang).arg(size.width()).arg(size.height());
      for (const char* route : {"/settings", "/settings/printer", "/language", "/settings/categories", "/about"}) {
        go(route);
        shot(QString(route).mid(1).replace('/', '-') + tail);
        // The printer's row names start at the reading side: on an Urdu screen at the right,
        // across from their controls, not in the middle beside them.
        if (QString(route) == "/settings/printer")
          for (const char* name : {"paperLabel", "speedLabel"}) {
            auto* label = app->findChild<QLabel*>(name);
            ASSERT_NE(label, nullptr) << name;
            // Only "ur" is expected at the right. Roman Urdu, "ur_Latn", is read from the left
            // like English.
            EXPECT_EQ(zanvo::testing::inkInRightHalf(label), lang == "ur") << name << tail.toStdString();
          }
      }
    }
  }
  std::vector<std::shared_ptr<QPromise<SerialWriteResult>>> held;
};

}  // namespace

TEST_F(SettingsShots, EveryScreenInEnglish) {
  start();
  everyScreen("en");
}

TEST_F(SettingsShots, EveryScreenInRomanUrdu) {
  setLanguage(AppLanguage::romanUrdu);
  start();
  everyScreen("ur_Latn");
}

TEST_F(SettingsShots, EveryScreenInUrdu) {
  setLanguage(AppLanguage::urdu);
  start();
  everyScreen("ur");
}

TEST_F(SettingsShots, TheStatesLightAndDark) {
  start();
  for (const char* theme : {"light", "dark"}) {
    c->read(ui::themeModeProvider).set(QString(theme) == "dark" ? ui::ThemeMode::dark : ui::ThemeMode::light);
    go("/settings");
    app->findChild<QLineEdit*>("settingsCity")->setText("Lahore");
    shot(QStringLiteral("state-settings-unsaved-%1").arg(theme));
    // Back to the stored city, so the form is clean again before the route changes.
    app->findChild<QLineEdit*>("settingsCity")->setText("Karachi");
    go("/settings/printer");
    // The writes this starts stay pending, so the next picture shows the test still running.
    app->findChild<PrinterScreen*>()->findPrinter();
    shot(QStringLiteral("state-printer-testing-%1").arg(theme));
    // By index, with the size read again each round: an answer can start another write, which
    // appends to `held` and would invalidate the iterators of a range-for.
    for (std::size_t i = 0; i < held.size(); ++i) {  // each answer lets the next slip go
      held[i]->addResult(SerialWriteResult{});
      held[i]->finish();
      settle();
    }
    // Finished promises must go, or the dark round and TearDown would answer them a second time.
    held.clear();
    shot(QStringLiteral("state-printer-which-slip-%1").arg(theme));
    if (auto* sheet = app->findChild<ui::BottomSheet*>()) sheet->close();
    go("/settings/categories");
    shot(QStringLiteral("state-categories-%1").arg(theme));
    go("/about");
    // Gives the update check up to 20 waits of 10 ms, about 200 ms, to finish before the picture.
    for (int i = 0; i < 20 && app->findChild<UpdateCard*>()->isRunning(); ++i) QTest::qWait(10);
    app->findChildren<HelpTile*>().value(1)->toggle();
    shot(QStringLiteral("state-about-%1").arg(theme));
  }
}
