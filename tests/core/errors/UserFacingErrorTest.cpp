/*
 * Checks how caught errors become text for the shop's user, and how a failure's context and type
 * name become a plain explanation. describeForUser takes an error with optional caller hints and
 * returns a message, the fate of the user's work, a retry delay and technical text. explainFailure
 * works from two strings alone and leaves empty what it doesn't know. Messages depend on the
 * language held in LocaleSettings, which is shared by the whole process, so the fixture sets
 * English before each of its tests.
 */
#include "core/errors/PlainErrorLanguage.h"
#include "core/errors/UserFacingError.h"
#include "i18n/LocaleSettings.h"
#include "platform/errors/Errors.h"

#include <gtest/gtest.h>

#include <QJsonObject>

using namespace zanvo;
using namespace std::chrono_literals;

namespace {

// The English sentences are written out here instead of being read from the catalogue, so a change
// of wording there fails these tests.
const QString kOffline = "No internet. Your work is saved on this device and will sync when the connection returns.";
const QString kTimeout = "The server is taking too long. Check your internet and try again.";
const QString kServer = "The server could not complete this. Nothing was saved. Please try again.";
const QString kBusy = "The server is busy right now. Please try again in a moment.";
const QString kPermission = "You do not have permission for this. Ask the shop owner.";
const QString kDuplicate = "This already exists. Check the details and try again.";
const QString kSession = "Your session has ended. Please sign in again.";
const QString kStorage = "There is not enough space on this device, or a file could not be saved.";
const QString kDiskFull = "The disk is full, so nothing was saved. Free some space on this computer and try again.";
const QString kDiskFailed = "This computer could not write to its disk, so nothing was saved. Check the disk and try again.";
const QString kUnknown = "Something went wrong. Nothing was saved. Please try again.";
const QString kPhoneTaken = "This mobile number is already registered. Sign in instead, or use another number.";
// The wait is not part of this sentence; it travels separately in retryAfter.
const QString kRateLimited = "Too many attempts from this internet connection.";
const QString kServerFailed = "The shop could not be created. Nothing was saved, so it is safe to try again.";
// The orphan_account case supplies no support code, and the sentence carries a dash in its place.
const QString kOrphan = "Signup did not finish and we could not clean it up. Please contact support with code -.";

class UserFacingErrorTest : public ::testing::Test {
protected:
  void SetUp() override { LocaleSettings::instance().setLocale(AppLocale::en); }
};

// Takes the error by value under its own static type. A base class parameter would slice it, and
// describeForUser could no longer tell, say, a TimeoutError from any other exception.
std::exception_ptr raise(auto error) { return std::make_exception_ptr(error); }

struct DescribeCase {
  const char* name;
  std::exception_ptr error;
  // Holds the caller's error code and retry seconds, in that order. They are hints that details
  // carried by the error itself can override.
  DescribeOptions options;
  QString message;
  // Tells whether the work was kept on the device, not saved, or can't be known. A timeout is
  // unknown because the server may have finished the job after the app stopped waiting.
  WorkFate fate;
  std::optional<std::chrono::seconds> retryAfter;
};

}  // namespace

TEST_F(UserFacingErrorTest, DescribeForUserTable) {
  // A delay of 2.2 s must become 3 s. Rounding down would invite a retry before the server's wait
  // is over.
  const QJsonObject busyNoCode{{"retry_after", 2.2}};
  // The order of precedence is the point of the first rows. A code in the error's details beats
  // the caller's, and the caller's 5 s goes with it. An empty details object also clears the
  // caller's code, but with no details at all the caller's 12 s stands. A delay may be a number or
  // numeric text; "abc" and 0 give none. A code nobody knows is ignored, its delay too, and the
  // error's type decides. Among database errors, 778 is an extended SQLite code whose low byte is
  // 10, the general I/O error.
  const std::vector<DescribeCase> cases = {
      {"edge details code wins", raise(EdgeFunctionError("x", 409, QJsonObject{{"code", "phone_taken"}})),
       {"rate_limited", 5}, kPhoneTaken, WorkFate::notSaved, std::nullopt},
      {"edge details code and retry", raise(EdgeFunctionError("x", 429, QJsonObject{{"code", "rate_limited"}, {"retry_after", "30"}})),
       {}, kRateLimited, WorkFate::notSaved, 30s},
      {"edge details without code clear the caller's", raise(EdgeFunctionError("x", 400, QJsonObject{})),
       {"phone_taken", std::nullopt}, kUnknown, WorkFate::notSaved, std::nullopt},
      {"busy rounds retry up", raise(EdgeFunctionError("x", 429, busyNoCode)), {}, kBusy, WorkFate::notSaved, 3s},
      {"busy with unreadable retry", raise(EdgeFunctionError("x", 429, QJsonObject{{"retry_after", "abc"}})), {}, kBusy,
       WorkFate::notSaved, std::nullopt},
      {"busy with caller's retry", raise(EdgeFunctionError("x", 429, QJsonValue())), {std::nullopt, 12}, kBusy,
       WorkFate::notSaved, 12s},
      {"edge 404", raise(EdgeFunctionError("x", 404, QJsonValue())), {}, kUnknown, WorkFate::notSaved, std::nullopt},
      {"edge 503", raise(EdgeFunctionError("x", 503, QJsonValue())), {}, kServer, WorkFate::notSaved, std::nullopt},
      {"rate limited no delay", raise(FormatError("x")), {"rate_limited", 0}, kRateLimited, WorkFate::notSaved, std::nullopt},
      {"rate limited 30 s", raise(FormatError("x")), {"rate_limited", 30}, kRateLimited, WorkFate::notSaved, 30s},
      {"server failed codes", raise(FormatError("x")), {"phone_check_failed", std::nullopt}, kServerFailed, WorkFate::notSaved,
       std::nullopt},
      {"orphan account", raise(FormatError("x")), {"orphan_account", std::nullopt}, kOrphan, WorkFate::unknown, std::nullopt},
      {"unknown code falls through", raise(SocketError("reset")), {"no_such_code", 9}, kOffline, WorkFate::savedLocally,
       std::nullopt},
      {"http request", raise(HttpRequestError("aborted")), {}, kOffline, WorkFate::savedLocally, std::nullopt},
      {"tls", raise(TlsHandshakeError("bad cert")), {}, kOffline, WorkFate::savedLocally, std::nullopt},
      {"auth unreachable", raise(AuthConnectionError("fetch failed")), {}, kOffline, WorkFate::savedLocally, std::nullopt},
      {"timeout", raise(TimeoutError("slow")), {}, kTimeout, WorkFate::unknown, std::nullopt},
      {"duplicate", raise(DataApiError("dup", "23505")), {}, kDuplicate, WorkFate::notSaved, std::nullopt},
      {"permission", raise(DataApiError("rls", "42501")), {}, kPermission, WorkFate::notSaved, std::nullopt},
      {"other pg code", raise(DataApiError("fk", "23503")), {}, kServer, WorkFate::notSaved, std::nullopt},
      {"auth", raise(AuthError("expired", "session_not_found", 403)), {}, kSession, WorkFate::notSaved, std::nullopt},
      {"file system", raise(PathNotFoundError("gone", "/x", 2)), {}, kStorage, WorkFate::notSaved, std::nullopt},
      {"database full", raise(SqliteError("database or disk is full", 13)), {}, kDiskFull, WorkFate::notSaved, std::nullopt},
      {"database write failed", raise(SqliteError("disk I/O error", 778 /* IOERR_WRITE */)), {}, kDiskFailed,
       WorkFate::notSaved, std::nullopt},
      {"file with no space", raise(FileSystemError("write failed", "/x", 28 /* ENOSPC */)), {}, kDiskFull,
       WorkFate::notSaved, std::nullopt},
      {"other database failure", raise(SqliteError("constraint", 19)), {}, kUnknown, WorkFate::unknown, std::nullopt},
      {"platform call", raise(PlatformCallError("denied", "E1")), {}, kUnknown, WorkFate::unknown, std::nullopt},
      {"missing feature", raise(MissingPlatformFeatureError("no")), {}, kUnknown, WorkFate::unknown, std::nullopt},
      {"programming error", raise(std::logic_error("null")), {}, kUnknown, WorkFate::unknown, std::nullopt},
      {"not an exception", std::make_exception_ptr(42), {}, kUnknown, WorkFate::unknown, std::nullopt},
  };
  // The checks carry the case name because many rows share a message, and the text alone would not
  // show which one failed.
  for (const auto& c : cases) {
    const UserFacingError e = describeForUser(c.error, c.options);
    EXPECT_EQ(e.message, c.message) << c.name;
    EXPECT_EQ(e.fate, c.fate) << c.name;
    EXPECT_EQ(e.retryAfter, c.retryAfter) << c.name;
  }
}

TEST_F(UserFacingErrorTest, TechnicalTextIsTheErrorsTextForm) {
  // These calls pass the error object directly instead of an exception_ptr. DataApiError's text
  // form includes its type name, while the other two give the bare message.
  EXPECT_EQ(describeForUser(DataApiError("duplicate key", "23505")).technical, "DataApiError: duplicate key");
  EXPECT_EQ(describeForUser(InvalidStateError("Upload dropped")).technical, "Upload dropped");
  EXPECT_EQ(describeForUser(std::runtime_error("plain")).technical, "plain");
}

TEST_F(UserFacingErrorTest, NotConfiguredNamesTheSettingOrTheMissingFile) {
  // The second constructor argument chooses the sentence: a setting's name is quoted as an entry
  // of the .env file, while ".env" itself means that the file is absent.
  EXPECT_EQ(describeForUser(BackendNotConfiguredError("missing or unset", "SUPABASE_URL")).message,
            "ZanvoPOS is not set up to reach its server (SUPABASE_URL in its .env file). This is not an internet problem: "
            "ask whoever installed ZanvoPOS to fix the setting.");
  const QString file = describeForUser(BackendNotConfiguredError("not found", ".env")).message;
  // Putting ".env" into the sentence for settings would read ".env in its .env file", so the
  // missing file needs wording of its own.
  EXPECT_FALSE(file.contains(".env in its .env file")) << file.toStdString();
  EXPECT_TRUE(file.contains("its .env file is missing")) << file.toStdString();
}

TEST_F(UserFacingErrorTest, FateSentence) {
  // Only savedLocally has a sentence, the same one as the offline message; the other two fates
  // yield no value, not an empty string.
  EXPECT_EQ(fateSentence(WorkFate::savedLocally), kOffline);
  EXPECT_EQ(fateSentence(WorkFate::notSaved), std::nullopt);
  EXPECT_EQ(fateSentence(WorkFate::unknown), std::nullopt);
}

TEST_F(UserFacingErrorTest, RetryCountdown) {
  // Part seconds are dropped, so 59,999 ms reads 59 s. From a minute up the seconds take two
  // digits: 125 s is 2 min 05 s. The display stops at 99 min 00 s, so 10,000 s (166 min 40 s)
  // shows that, while 5939 s, one second below the limit, still reads 98 min 59 s. A time already
  // past shows 0 s.
  const std::vector<std::pair<std::chrono::milliseconds, QString>> cases = {
      {45s, "Try again in 45 s"},         {125s, "Try again in 2 min 05 s"}, {59'999ms, "Try again in 59 s"},
      {60s, "Try again in 1 min 00 s"},   {10'000s, "Try again in 99 min 00 s"}, {-3s, "Try again in 0 s"},
      {0s, "Try again in 0 s"},           {5939s, "Try again in 98 min 59 s"},
  };
  for (const auto& [remaining, text] : cases) EXPECT_EQ(formatRetryCountdown(remaining), text) << remaining.count();
}

TEST_F(UserFacingErrorTest, MessagesFollowTheCurrentLanguage) {
  LocaleSettings::instance().setLocale(AppLocale::ur);
  const QString urdu = describeForUser(TimeoutError("slow")).message;
  // Restored before the checks, since the setting outlives this test and tests without the fixture
  // do not reset it. The Urdu text stays as it was, having been built when describeForUser ran.
  LocaleSettings::instance().setLocale(AppLocale::en);
  EXPECT_NE(urdu, kTimeout);
  EXPECT_FALSE(urdu.isEmpty());
}

// ----- plain error language -----

TEST(PlainErrorLanguage, ExplainFailureTable) {
  // The context alone decides where, and the type alone decides what and why, so either half can
  // be missing without the other.
  struct Case {
    QString context, type;
    std::optional<QString> what, where, why;
  };
  const std::optional<QString> none;
  // An unknown type such as Nope leaves what and why empty, and an unknown context such as
  // checkout leaves where empty. Contexts under "ui." never end up without a place: one with no
  // sentence of its own is named from its key with underscores turned to spaces, so ui.stock_count
  // gives "stock count" and a bare "ui." gives empty brackets. SyncResponseError shows that a
  // known context still explains the place when the type is not in the table.
  const std::vector<Case> cases = {
      {"ui.customers_screen", "DataApiError", "The database refused the request.", "Saving or deleting a customer.",
       "Usually a permission rule (RLS) or a duplicate row. The code says which."},
      {"ui.stock_count", "FormatError", "Data did not have the shape the app expected.", "A screen action (stock count).",
       "The server sent something unexpected, or a value was corrupted."},
      {"ui.raw_items.save", "Nope", none, "Saving a raw item.", none},
      {"ui.", "Nope", none, "A screen action ().", none},
      {"checkout", "PathNotFoundError", "A file or folder the app expected was not there.", none,
       "The path was never created, or something deleted it. This was the Windows update bug."},
      {"dropped_write", "InvalidStateError", "The app reached a state it treats as impossible.", none,
       "Almost always our own bug rather than the device or the network."},
      {"sync.upload", "SyncResponseError", none, "Uploading this shop changes to the server.", none},
      {"provider.load", "SqliteError", "The local database rejected a write.", "Loading data for a screen.",
       "A constraint, or the database file is damaged."},
  };
  for (const auto& c : cases) {
    const PlainExplanation e = explainFailure(c.context, c.type);
    EXPECT_EQ(e.what, c.what) << c.context.toStdString();
    EXPECT_EQ(e.where, c.where) << c.context.toStdString();
    EXPECT_EQ(e.why, c.why) << c.context.toStdString();
  }
}
