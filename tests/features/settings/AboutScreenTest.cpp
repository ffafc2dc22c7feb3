// The about screen: the help guide (the deals topic only while deals are visible, tiles that
// open on their own and close when the page is left) and the update card over an injected
// feed: up to date, offered, failed, Retry keeping the failure until the new answer, and a
// download address the policy refuses doing nothing visible.
#include "data/update/Update.h"
#include "features/counter/CounterFixture.h"
#include "features/settings/AboutScreen.h"
#include "features/settings/HelpGuide.h"
#include "features/settings/UpdateCard.h"
#include "platform/errors/Errors.h"
#include "platform/paths/AppPaths.h"
#include "ui/update/BrowserLaunch.h"

#include <QCoro/QCoroTimer>
#include <QLabel>
#include <QPushButton>

using namespace zanvo;
using namespace zanvo::features;
using namespace zanvo::test;
using zanvo::features::settings::helpGuide;

namespace {

// SetUp registers this host as the release storage host and trustedUrl() builds on it, so both
// must come from the same constant or the trusted download would be refused.
const QString kHost = "releases.example.test";

// A feed answered from memory: each check takes the next answer (a body, or a failure when
// empty); while `held` the answer waits.
struct FeedScript {
  // Taken from the front, one for each open(). An exhausted list gives an empty body, so a check
  // beyond the scripted ones fails instead of repeating the last answer.
  QList<QByteArray> answers;
  bool held = false;
  int opens = 0;
};

// The factory in SetUp makes a new transport on each call, so the queue, the hold and the open
// count live in the shared script, while the body belongs to one transport. The script is not
// owned and must outlive every transport.
class ScriptedTransport : public UpdateTransport {
public:
  explicit ScriptedTransport(FeedScript* s) : s_(s) {}
  QCoro::Task<Head> open(QUrl) override {
    // Counted before the hold and before a possible failure, so it is the number of attempts and
    // not of successful answers.
    ++s_->opens;
    while (s_->held) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    // Taken only after the hold ends, so a check waiting on `held` has not yet used up its answer.
    body_ = s_->answers.isEmpty() ? QByteArray() : s_->answers.takeFirst();
    if (body_.isEmpty()) throw SocketError("connection refused");
    co_return Head{200, body_.size()};
  }
  QCoro::Task<std::optional<QByteArray>> nextChunk() override {
    if (body_.isEmpty()) co_return std::nullopt;
    // Hands over the whole body as one chunk and leaves body_ empty, so the following call returns
    // nullopt and ends the stream.
    co_return std::exchange(body_, QByteArray());
  }

private:
  FeedScript* s_;
  QByteArray body_;
};

// This build reads the feed's own fields (the "windows" entry is the Windows build's).
QByteArray feedBody(const QString& version, const QString& url) {
  // The two-argument arg() fills both %1 places with the version, so "99.0.0" appears at the top
  // level and in the "windows" entry alike. Nothing is escaped for JSON, so the values must not
  // contain quotes or backslashes.
  return QStringLiteral(R"({"version":"%1","notes":"Faster printing","url":"%2","windows":{"version":"%1"}})")
      .arg(version, url)
      .toUtf8();
}
// The 9.0.0 in the file name is independent of the version a feed announces; the tests compare the
// address as a whole.
QString trustedUrl() { return "https://" + kHost + "/storage/v1/object/public/app-releases/zanvopos-9.0.0.tar.gz"; }

class AboutScreenTest : public CounterTest {
protected:
  void SetUp() override {
    CounterTest::SetUp();
    setReleaseStorageHost(kHost);
    UpdateCheckDeps d;
    FeedScript* s = &script;
    // The factory captures a pointer to a fixture member, which is why TearDown has to replace it
    // before the fixture goes away.
    d.transport = [s] { return std::make_unique<ScriptedTransport>(s); };
    setUpdateCheckDeps(d);
    // Records the address instead of starting a browser, and returns true so the caller sees a
    // successful launch.
    ui::setUrlOpener([this](const QUrl& u) {
      opened << u;
      return true;
    });
  }
  // The base is torn down while the scripted transport and the opener are still in place. Both
  // point into this fixture, so they are then cleared; left set, they would dangle in the next
  // test.
  void TearDown() override {
    CounterTest::TearDown();
    setUpdateCheckDeps({});
    ui::setUrlOpener({});
    setReleaseStorageHost({});
  }
  void open() {
    start();
    go("/about");
  }
  // Waits for at most 50 rounds of 10 ms, about half a second plus settling, and looks the card up
  // afresh each round because it may disappear. Running out of rounds is not reported, so callers
  // check the card's state afterwards.
  void waitForCheck() {
    for (int i = 0; i < 50 && card() && card()->isRunning(); ++i) {
      QTest::qWait(10);
      settle();
    }
  }
  AboutScreen* screen() const { return app->findChild<AboutScreen*>(); }
  UpdateCard* card() const { return app->findChild<UpdateCard*>(); }
  // Needs the about page to be open, since screen() is dereferenced. The tiles are searched again
  // on each call, so no pointer is kept across a change of page.
  QList<HelpTile*> tiles() const { return screen()->findChildren<HelpTile*>(); }
  FeedScript script;
  QList<QUrl> opened;
};

}  // namespace

TEST(HelpGuide, TheDealsTopicIsThirdUnderSellingOnlyWhileDealsShow) {
  const auto with = helpGuide(true), without = helpGuide(false);
  ASSERT_EQ(with.size(), 5u);
  EXPECT_EQ(with[1].title, "Selling");
  EXPECT_EQ(with[1].topics.size(), 6u);
  EXPECT_EQ(with[1].topics[2].title, "Deals & combos");
  EXPECT_EQ(without[1].topics.size(), 5u);
  for (const auto& t : without[1].topics) EXPECT_NE(t.title, "Deals & combos");
  // The printing topic teaches this program's own printer setup.
  for (const auto& t : with[1].topics)
    if (t.title == "Printing receipts") {
      EXPECT_TRUE(t.body.contains("Find my printer"));
      EXPECT_FALSE(t.body.contains("Android"));
    }
}

TEST_F(AboutScreenTest, UpToDateShowsTheInstalledVersionEvenForAnOlderFeed) {
  script.answers = {feedBody("0.0.1", trustedUrl())};
  open();
  waitForCheck();
  ASSERT_EQ(card()->state(), UpdateCard::State::upToDate);
  EXPECT_EQ(find<QLabel>("updateUpToDate")->text(), "You're on the latest version (" + appVersion() + ")");
  EXPECT_EQ(find<QLabel>("aboutVersion")->text(), "Version " + appVersion());
  EXPECT_EQ(find<QLabel>("aboutShopName")->text(), "Karachi Kiryana");
}

TEST_F(AboutScreenTest, RetryKeepsTheFailureRowUntilTheNewAnswer) {
  // One empty body, which the transport turns into a SocketError.
  script.answers = {QByteArray()};  // the first check fails
  open();
  waitForCheck();
  ASSERT_EQ(card()->state(), UpdateCard::State::failed);
  // Set before the click, so the retry's request is certain to be still waiting when the card is
  // examined.
  script.held = true;
  script.answers = {feedBody("99.0.0", trustedUrl())};
  QTest::mouseClick(find<QWidget>("updateRetry"), Qt::LeftButton);
  settle();
  // Spans several of the transport's 5 ms polls, giving a card that dropped its failure row too
  // early the time to show it.
  QTest::qWait(30);
  settle();
  EXPECT_TRUE(card()->isRunning());
  // Running and state are separate: during a retry the card reports a check in progress and still
  // holds the previous result.
  EXPECT_EQ(card()->state(), UpdateCard::State::failed);
  EXPECT_NE(find<QWidget>("updateFailed"), nullptr);
  script.held = false;
  waitForCheck();
  EXPECT_EQ(card()->state(), UpdateCard::State::available);
  EXPECT_EQ(find<QLabel>("updateAvailable")->text(), "Update available - 99.0.0");
  EXPECT_EQ(find<QLabel>("updateNotes")->text(), "Faster printing");
}

TEST_F(AboutScreenTest, DownloadOpensOnlyATrustedAddress) {
  // Both feeds announce the same version, so the address is the only thing that differs between
  // the two visits.
  script.answers = {feedBody("99.0.0", "https://evil.example.com/zanvopos-9.0.0.tar.gz"), feedBody("99.0.0", trustedUrl())};
  open();
  waitForCheck();
  // The update is offered even with an address that will be refused; the refusal shows only when
  // the download button is clicked.
  ASSERT_EQ(card()->state(), UpdateCard::State::available);
  QTest::mouseClick(find<QWidget>("updateDownload"), Qt::LeftButton);
  settle();
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_EQ(card()->state(), UpdateCard::State::available);  // nothing visible changes
  EXPECT_TRUE(snackText().isEmpty());
  go("/home");
  go("/about");  // a new visit checks again
  waitForCheck();
  QTest::mouseClick(find<QWidget>("updateDownload"), Qt::LeftButton);
  settle();
  // An assertion that stops the test, because the next line reads opened[0]. A size of 1 also
  // shows that the refused address from the first visit never reached the opener.
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0].toString(), trustedUrl());
  EXPECT_EQ(script.opens, 2);
}

TEST_F(AboutScreenTest, TilesOpenOnTheirOwnAndCloseWhenThePageIsLeft) {
  script.answers = {feedBody("0.0.1", trustedUrl()), feedBody("0.0.1", trustedUrl())};
  open();
  const int withDeals = tiles().size();
  ASSERT_GT(withDeals, 3);
  // Tile 0 is opened and closed again with tile 2 opened in between. If opening one tile closed
  // the others, the third toggle would reopen tile 0 and close tile 2, and the checks below would
  // fail.
  tiles()[0]->toggle();
  tiles()[2]->toggle();
  tiles()[0]->toggle();
  EXPECT_FALSE(tiles()[0]->isExpanded());
  EXPECT_FALSE(tiles()[1]->isExpanded());
  EXPECT_TRUE(tiles()[2]->isExpanded());
  go("/home");
  // Changed while another page is showing, so the next visit has to work out afresh whether deals
  // are visible. For a pharmacy the guide has one tile fewer.
  localStore().execute("UPDATE shops SET business_type = 'pharmacy' WHERE id = 'shop1'");
  go("/about");
  for (HelpTile* tile : tiles()) EXPECT_FALSE(tile->isExpanded());
  EXPECT_EQ(tiles().size(), withDeals - 1);
  EXPECT_EQ(script.opens, 2);
}
