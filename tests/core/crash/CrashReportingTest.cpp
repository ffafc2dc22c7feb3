#include "support/CrashTestSupport.h"

#include "core/crash/CrashScrubbing.h"
#include "core/crash/ErrorReportingObserver.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

using namespace zanvo;
using zanvo::test::CapturingTransport;
using zanvo::test::ReporterFixture;

namespace {

QString tag(const crash::CrashEvent& e, const QString& key) { return e.tags.value(key, QStringLiteral("<none>")); }

// Collects warnings printed while it lives.
class WarningCatcher {
public:
  WarningCatcher() { previous_ = qInstallMessageHandler(&WarningCatcher::handle); }
  ~WarningCatcher() { qInstallMessageHandler(previous_); lines().clear(); }
  static QStringList& lines() { static QStringList l; return l; }
private:
  static void handle(QtMsgType, const QMessageLogContext&, const QString& msg) { lines() << msg; }
  QtMessageHandler previous_;
};

}  // namespace

// ----- redaction -----

TEST(CrashScrubbing, RedactionTable) {
  const std::vector<std::pair<QString, QString>> cases = {
      {"call 03001234567 now", "call [phone] now"},
      {"call +923001234567", "call [phone]"},
      {"call 00923001234567", "call [phone]"},
      {"call 923001234567", "call [phone]"},
      {"call 0300-1234567", "call [phone]"},
      {"call 0300 1234567", "call [phone]"},
      {"call 3001234567", "call [phone]"},
      {"cnic 35202-1234567-1 ok", "cnic [cnic] ok"},
      {"cnic 3520212345671 ok", "cnic [cnic] ok"},
      {"cnic 35202-12345671", "cnic [cnic]"},
      {"mail ali.khan+pos@shop-mail.com.pk please", "mail [email] please"},
      {"a 03001234567 b ali@x.pk c 35202-1234567-1", "a [phone] b [email] c [cnic]"},
      {"receipt 1042 for Rs 350", "receipt 1042 for Rs 350"},
      {"order 030012345", "order 030012345"},  // too short for a mobile
      // Grouped as people write them.
      {"call 0300-123-4567 now", "call [phone] now"},
      {"call 0300 123 4567 now", "call [phone] now"},
      {"call +92 300 1234567", "call [phone]"},
      {"call +92-300-123-4567", "call [phone]"},
      {"call 0092 300 123 4567", "call [phone]"},
      {"call 92-3001234567", "call [phone]"},
      {"cnic 35202 1234567 1 ok", "cnic [cnic] ok"},
      {"call (0300) 1234567 now", "call [phone] now"},
      {"call 0300.1234567", "call [phone]"},
      {"call 0300 1234 567 now", "call [phone] now"},
      {"call +92 (300) 1234567", "call [phone]"},
      {QString::fromUtf8("call 0300\u20131234567"), "call [phone]"},      // en dash
      {QString::fromUtf8("call 0300\u2010123\u20124567"), "call [phone]"},  // hyphen, figure dash
      {QString::fromUtf8("cnic 35202\u22121234567\u22121"), "cnic [cnic]"},  // minus sign
      {QString::fromUtf8("call \uff10\uff13\uff10\uff10\uff11\uff12\uff13\uff14\uff15\uff16\uff17"), "call [phone]"},  // full width
      // Urdu and Arabic-Indic digits, alone or in Urdu text.
      {QString::fromUtf8("فون ۰۳۰۰۱۲۳۴۵۶۷ ہے"), QString::fromUtf8("فون [phone] ہے")},
      {QString::fromUtf8("فون ٠٣٠٠١٢٣٤٥٦٧"), QString::fromUtf8("فون [phone]")},
      {QString::fromUtf8("فون ۰۳۰۰-۱۲۳-۴۵۶۷"), QString::fromUtf8("فون [phone]")},
      {QString::fromUtf8("شناختی ۳۵۲۰۲-۱۲۳۴۵۶۷-۱"), QString::fromUtf8("شناختی [cnic]")},
      // Signed tokens, whatever digits they carry.
      {"auth eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIwMzAwMTIzNDU2NyJ9.c2lnbmF0dXJlXy0zMDAxMjM0NTY3 end",
       "auth [token] end"},
      {"Bearer eyJhbGciOiJub25lIn0.eyJyb2xlIjoiYW5vbiJ9.", "Bearer [token]"},
      // Inside URLs, after an escaped "=" or with its dots escaped.
      {"GET /cb?next%3Daccess_token%3DeyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ4In0.c2ln done",
       "GET /cb?next%3Daccess_token%3D[token] done"},
      {"u=eyJhbGciOiJIUzI1NiJ9%2EeyJzdWIiOiJ4In0%2ec2ln&x=1", "u=[token]&x=1"},
      // Left alone: receipt and order numbers, amounts, times, quantities.
      {"receipt R-000123 paid Rs 12,345.50", "receipt R-000123 paid Rs 12,345.50"},
      {"order 203001234567", "order 203001234567"},
      {"sale 2025-03-01T12:34:56Z", "sale 2025-03-01T12:34:56Z"},
      {"qty 3 of 1234567", "qty 3 of 1234567"},
      {"key eyJ-not-a-token", "key eyJ-not-a-token"},
      // Ids and longer numbers: a digit run touching a hex letter, or tied by a dash or dot to
      // more digits, is not a person's number; a dot after a bare operator code is a decimal point.
      {"shop 5c0f7d2a-3123-4567-89ab-0d1e2f3a4b5c gone", "shop 5c0f7d2a-3123-4567-89ab-0d1e2f3a4b5c gone"},
      {"row 0d1e2f3a-4b5c-4312-8345-6789012a4b5c", "row 0d1e2f3a-4b5c-4312-8345-6789012a4b5c"},
      {"id 12345678-3123-4567-8912-345678901234", "id 12345678-3123-4567-8912-345678901234"},
      {"hash a03001234567b", "hash a03001234567b"},
      {"hash 3520212345671f", "hash 3520212345671f"},
      {"rate 312.3456789", "rate 312.3456789"},
      {"ref 12-3001234567", "ref 12-3001234567"},
      {"ref 3001234567-89", "ref 3001234567-89"},
      {"ref 11.35202-1234567-1", "ref 11.35202-1234567-1"},
      // Still numbers of people, wherever they stand.
      {"tel 0312.3456789", "tel [phone]"},
      {"phone:03001234567,cnic:35202-1234567-1.", "phone:[phone],cnic:[cnic]."},
      {"Ali 0300-1234567 / 0321 7654321", "Ali [phone] / [phone]"},
      {"ids 5c0f7d2a and 03001234567 end", "ids 5c0f7d2a and [phone] end"},
      {"qty 2 03001234567", "qty 2 [phone]"},
      {"to 312 3456789.", "to [phone]."},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(redactPersonalData(in), out) << in.toStdString();
}

TEST(CrashScrubbing, RandomIdsStayWhole) {
  // Many random version-4 ids, alone and inside a message, from a fixed seed: none may change.
  QRandomGenerator rng(20261217);
  const auto hex = [&](int n) {
    QString s;
    for (int i = 0; i < n; ++i) s += QChar("0123456789abcdef"[rng.bounded(16)]);
    return s;
  };
  int changed = 0;
  QString firstChanged;
  for (int i = 0; i < 100000; ++i) {
    const QString id = hex(8) + '-' + hex(4) + "-4" + hex(3) + '-' + QChar("89ab"[rng.bounded(4)]) + hex(3) + '-' + hex(12);
    const QString text = (i % 2 ? id : id.toUpper()) + (i % 3 ? " refused" : "");
    if (redactPersonalData(text) != text) {
      if (changed++ == 0) firstChanged = text;
    }
  }
  EXPECT_EQ(changed, 0) << "first: " << firstChanged.toStdString();
}

TEST(CrashScrubbing, IdTagsStayWhole) {
  const QString shopId = "5c0f7d2a-3123-4567-89ab-0d1e2f3a4b5c";
  crash::CrashEvent e;
  e.user = crash::CrashUser{"0d1e2f3a-4b5c-4312-8345-6789012a4b5c", {}, {}, {}};
  e.tags.insert("shop_id", shopId);
  e.tags.insert("role", "owner");
  e.tags.insert("context", "update.windows.download");
  e.tags.insert("what_broke", "call 0300-1234567");
  e.message = QString("sync failed for shop %1").arg(shopId);
  const crash::CrashEvent s = scrubCrashEvent(e);
  EXPECT_EQ(tag(s, "shop_id"), shopId);
  EXPECT_EQ(tag(s, "role"), "owner");
  EXPECT_EQ(tag(s, "context"), "update.windows.download");
  EXPECT_EQ(tag(s, "what_broke"), "call [phone]");
  ASSERT_TRUE(s.user.has_value());
  EXPECT_EQ(s.user->id, "0d1e2f3a-4b5c-4312-8345-6789012a4b5c");
  EXPECT_EQ(s.message, QString("sync failed for shop %1").arg(shopId));
}

TEST(CrashScrubbing, LocalFoldersLeavePaths) {
  const QString home = "/home/ali", install = "/home/ali/apps/zanvopos/bin";
  const std::vector<std::pair<QString, QString>> cases = {
      {"/home/ali/.local/share/ZanvoPOS/pos_app.db", "~/.local/share/ZanvoPOS/pos_app.db"},
      {"zanvo::Startup::run()  /home/ali/apps/zanvopos/bin/zanvopos", "zanvo::Startup::run()  [app]/zanvopos"},
      {"open '/home/ali' failed", "open '~' failed"},
      {"/home/alice/x and /home/bilal/y", "~/x and ~/y"},  // other accounts too
      {"/Users/sana/Library/x", "~/Library/x"},
      {R"(C:\Users\Sana Khan\AppData)", R"(~\AppData)"},  // a Windows name may hold blanks
      {"C:/Users/sana/AppData", "~/AppData"},
      {R"(C:\Users\sana\AppData\Local)", R"(~\AppData\Local)"},
      {"/opt/zanvopos/lib/libQt6Core.so.6", "/opt/zanvopos/lib/libQt6Core.so.6"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(stripLocalPaths(in, home, install), out) << in.toStdString();
}

TEST(CrashScrubbing, EventFramesAndTextsLoseTheLocalFolders) {
  setCrashPathFolders("/home/ali", "/srv/pos/bin");
  crash::CrashEvent e;
  e.exceptions.append({"FileSystemError", QString("cannot open /home/ali/.local/share/pos_app.db"),
                       {"zanvo::LocalStore::open(QString const&)  /srv/pos/bin/zanvopos", "main  /srv/pos/bin/zanvopos",
                        "__libc_start_main  /lib/x86_64-linux-gnu/libc.so.6 [0x7f0300123456]"}});
  e.extra = crash::OrderedEntries{{"file", "/home/ali/Desktop/report 0300-123-4567.csv"}};
  const crash::CrashEvent s = scrubCrashEvent(e);
  setCrashPathFolders({}, {});
  EXPECT_EQ(s.exceptions[0].value, QString("cannot open ~/.local/share/pos_app.db"));
  EXPECT_EQ(s.exceptions[0].frames,
            (QStringList{"zanvo::LocalStore::open(QString const&)  [app]/zanvopos", "main  [app]/zanvopos",
                         "__libc_start_main  /lib/x86_64-linux-gnu/libc.so.6 [0x7f0300123456]"}));
  EXPECT_EQ(*s.extra, (crash::OrderedEntries{{"file", "~/Desktop/report [phone].csv"}}));
}

TEST(CrashScrubbing, EventLosesRequestUserDetailsAndPayloadKeys) {
  crash::CrashEvent e;
  e.user = crash::CrashUser{"u-1", "ali@x.pk", "ali", "1.2.3.4"};
  e.request = QJsonObject{{"url", "https://x/rest?phone=03001234567"}};
  e.exceptions.append({"SocketError", QString("no route for ali@x.pk"), {}});
  e.extra = crash::OrderedEntries{{"Body", "secret"},          {"note", "see https://x/a?b=03001234567"},
                                  {"count", 3},               {"ok", true},
                                  {"list", QVariantList{1, 2}}, {"Password", "hunter2"}};
  e.breadcrumbs.append(crash::CrashBreadcrumb{{}, "http", "http", "info", QString("GET for 03001234567"),
                                              crash::OrderedEntries{{"url", "https://x/rest/v1/sales?id=eq.5"},
                                                                    {"body", "{}"},
                                                                    {"status_code", 200},
                                                                    {"rows", QVariantList{}}}});
  const crash::CrashEvent s = scrubCrashEvent(e);
  EXPECT_FALSE(s.request.has_value());
  ASSERT_TRUE(s.user.has_value());
  EXPECT_EQ(s.user->id, "u-1");
  EXPECT_TRUE(s.user->email.isEmpty() && s.user->ipAddress.isEmpty() && s.user->username.isEmpty());
  EXPECT_EQ(s.exceptions[0].value, QString("no route for [email]"));
  // Extra data keeps the whole text, redacted; lists and dropped keys go.
  EXPECT_EQ(*s.extra, (crash::OrderedEntries{{"note", "see https://x/a?b=[phone]"}, {"count", 3}, {"ok", true}}));
  // Breadcrumb text values are cut at "?".
  EXPECT_EQ(s.breadcrumbs[0].message, QString("GET for [phone]"));
  EXPECT_EQ(*s.breadcrumbs[0].data, (crash::OrderedEntries{{"url", "https://x/rest/v1/sales"}, {"status_code", 200}}));

  crash::CrashEvent noId;
  noId.user = crash::CrashUser{"", "ali@x.pk", {}, {}};
  EXPECT_FALSE(scrubCrashEvent(noId).user.has_value());
}

TEST(CrashScrubbing, EventMessageTagsAndContextValuesAreRedacted) {
  crash::CrashEvent e;
  e.message = QString("sync failed for 0300-1234567");
  e.tags.insert("context", "customer ali@x.pk");
  e.tags.insert("what_broke", "Saving");
  e.contexts.append({"In plain words", {{"What broke", "Saving 35202-1234567-1"}, {"count", 2}, {"payload", "x"}}});
  const crash::CrashEvent s = scrubCrashEvent(e);
  EXPECT_EQ(s.message, QString("sync failed for [phone]"));
  EXPECT_EQ(s.tags.value("context"), "customer [email]");
  EXPECT_EQ(s.tags.value("what_broke"), "Saving");
  ASSERT_NE(s.context("In plain words"), nullptr);
  EXPECT_EQ(s.context("In plain words")->entries,
            (crash::OrderedEntries{{"What broke", "Saving [cnic]"}, {"count", 2}}));
}

// ----- summaries -----

TEST(CrashSummary, OperationFailedSummaries) {
  struct Case {
    std::function<void()> raise;
    std::optional<QString> summary;
  };
  const QString code64(64, 'a'), code65(65, 'a');
  const std::vector<Case> cases = {
      {[] { throw DataApiError("dup", "23505", 409); }, "Operation failed: DataApiError [23505]"},
      {[] { throw DataApiError("odd", "23 505"); }, "Operation failed: DataApiError"},
      {[] { throw DataApiError("odd", "23505\n"); }, "Operation failed: DataApiError"},
      {[] { throw PlatformCallError("odd", "DENIED\n"); }, "Operation failed: PlatformCallError"},
      {[&] { throw DataApiError("long", code64); }, "Operation failed: DataApiError [" + code64 + "]"},
      {[&] { throw DataApiError("long", code65); }, "Operation failed: DataApiError"},
      {[] { throw FormatError("bad json"); }, "Operation failed: FormatError"},
      {[] { throw AuthError("nope", "invalid_credentials", 400); }, std::nullopt},
      {[] { throw AuthError("slow", "over_sms_send_rate_limit", 429); }, std::nullopt},
      {[] { throw AuthError("gone", "session_not_found", 403); }, "Operation failed: AuthError [session_not_found]"},
      {[] { throw AuthError("odd", "", 401); }, "Operation failed: AuthError [401]"},
      {[] { throw AuthConnectionError("offline"); }, "Operation failed: AuthConnectionError"},
      {[] { throw EdgeFunctionError("bad", 400, {}); }, std::nullopt},
      {[] { throw EdgeFunctionError("taken", 409, {}); }, std::nullopt},
      {[] { throw EdgeFunctionError("invalid", 422, {}); }, std::nullopt},
      {[] { throw EdgeFunctionError("busy", 429, {}); }, std::nullopt},
      {[] { throw EdgeFunctionError("boom", 500, {}); }, "Operation failed: EdgeFunctionError [500]"},
      {[] { throw PathNotFoundError("missing", "/x", 2); }, "Operation failed: PathNotFoundError [2]"},
      {[] { throw FileSystemError("full", "/x"); }, "Operation failed: FileSystemError"},
      {[] { throw SocketError("reset", 104); }, "Operation failed: SocketError [104]"},
      {[] { throw ProcessStartError("blocked", 5); }, "Operation failed: ProcessStartError [5]"},
      {[] { throw PlatformCallError("denied", "PERMISSION_DENIED"); }, "Operation failed: PlatformCallError [PERMISSION_DENIED]"},
      {[] { throw SqliteError("constraint", 2067); }, "Operation failed: SqliteError"},
      {[] { throw std::runtime_error("plain"); }, "Operation failed: std::runtime_error"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    try {
      cases[i].raise();
    } catch (...) {
      EXPECT_EQ(operationFailureSummary(std::current_exception()), cases[i].summary) << "case " << i;
    }
  }
}

TEST(CrashSummary, OriginalTypeNameLooksThroughSummaries) {
  EXPECT_EQ(originalTypeName(ReportedFailure("Operation failed: DataApiError [23505]")), "DataApiError");
  EXPECT_EQ(originalTypeName(InvalidStateError("Operation failed: PathNotFoundError [2]")), "PathNotFoundError");
  EXPECT_EQ(originalTypeName(InvalidStateError("Account data did not arrive before timeout")), "InvalidStateError");
  EXPECT_EQ(originalTypeName(FormatError("Operation failed: DataApiError")), "FormatError");
}

// ----- reporter -----

TEST(CrashReporter, BlankDsnStartsNothingAndSendsNothing) {
  for (const QString& dsn : {QString(), QString("   "), QString("not a dsn")}) {
    ReporterFixture f;
    EXPECT_FALSE(f.start(dsn));
    f.handled(SqliteError("x", 1), "", "checkout");
    f.operationFailed(DataApiError("x", "23505"), "", "ui.customers_screen");
    QCoro::waitFor(f.reporter.setCrashContext("u", "s", "owner"));
    EXPECT_TRUE(f.transport->sent.isEmpty()) << dsn.toStdString();
  }
}

TEST(CrashReporter, EnvelopeGoesToTheDsnsProjectWithAuthHeader) {
  ReporterFixture f;
  ASSERT_TRUE(f.start("https://abc123@o1.ingest.example.invalid/77"));
  f.handled(FormatError("bad"), "", "update.feed");
  ASSERT_EQ(f.transport->sent.size(), 1);
  const auto& req = f.transport->sent[0];
  EXPECT_EQ(req.url.toString(), "https://o1.ingest.example.invalid/api/77/envelope/");
  EXPECT_EQ(req.headers[0].first, "X-Sentry-Auth");
  EXPECT_TRUE(req.headers[0].second.startsWith("Sentry sentry_version=7, sentry_key=abc123, sentry_client=zanvopos/"));
  EXPECT_EQ(req.event.environment, "production");
  EXPECT_EQ(req.event.release, "zanvopos@1.0.0+1");
}

TEST(CrashReporter, ReportCarriesContextAndPlainWords) {
  ReporterFixture f;
  ASSERT_TRUE(f.start());
  f.operationFailed(DataApiError("duplicate key for 03001234567", "23505"), "at save()\nat tap()", "ui.customers_screen");
  ASSERT_EQ(f.transport->sent.size(), 1);
  const auto& e = f.transport->lastEvent();
  ASSERT_EQ(e.exceptions.size(), 1);
  EXPECT_EQ(e.exceptions[0].type, "ReportedFailure");
  EXPECT_EQ(e.exceptions[0].value, QString("Operation failed: DataApiError [23505]"));
  EXPECT_EQ(e.exceptions[0].frames, (QStringList{"at save()", "at tap()"}));
  EXPECT_EQ(tag(e, "context"), "ui.customers_screen");
  EXPECT_EQ(tag(e, "what_broke"), "The database refused the request.");
  EXPECT_EQ(tag(e, "where_it_happened"), "Saving or deleting a customer.");
  const auto* words = e.context("In plain words");
  ASSERT_NE(words, nullptr);
  ASSERT_EQ(words->entries.size(), 3);
  EXPECT_EQ(words->entries[0].first, "What broke");
  EXPECT_EQ(words->entries[1].first, "Where it happened");
  EXPECT_EQ(words->entries[2].first, "Likely reason");

  // Unknown tag and kind: no plain tags, but the block is still there (empty).
  f.handled(std::runtime_error("weird 35202-1234567-1"), "", "checkout");
  const auto& h = f.transport->lastEvent();
  EXPECT_EQ(h.exceptions[0].type, "std::runtime_error");
  EXPECT_EQ(h.exceptions[0].value, QString("weird [cnic]"));
  EXPECT_FALSE(h.tags.contains("what_broke"));
  EXPECT_FALSE(h.tags.contains("where_it_happened"));
  ASSERT_NE(h.context("In plain words"), nullptr);
  EXPECT_TRUE(h.context("In plain words")->entries.isEmpty());
}

TEST(CrashReporter, OnceAMinutePerKey) {
  ReporterFixture f;
  ASSERT_TRUE(f.start());
  const DataApiError err("dup", "23505");
  const QDateTime t0 = f.now;
  f.operationFailed(err, "frame A\nframe B", "ui.customers_screen");
  f.now = t0.addSecs(59);
  f.operationFailed(err, "frame A\nframe C", "ui.customers_screen");  // same first line: same key
  EXPECT_EQ(f.transport->sent.size(), 1);

  f.operationFailed(err, "frame A", "ui.vendors_screen");  // another context
  f.operationFailed(err, "frame Z", "ui.customers_screen");  // another first frame
  EXPECT_EQ(f.transport->sent.size(), 3);

  f.now = t0.addSecs(60);
  f.operationFailed(err, "frame A", "ui.customers_screen");
  EXPECT_EQ(f.transport->sent.size(), 4);
  f.now = t0.addSecs(119);  // counted from the last report, at 60 s
  f.operationFailed(err, "frame A", "ui.customers_screen");
  EXPECT_EQ(f.transport->sent.size(), 4);

  // reportHandled is never limited.
  f.handled(err, "frame A", "checkout");
  f.handled(err, "frame A", "checkout");
  EXPECT_EQ(f.transport->sent.size(), 6);
}

TEST(CrashReporter, ExpectedFailuresAreNeverSentNorRecorded) {
  ReporterFixture f;
  ASSERT_TRUE(f.start());
  for (const char* code : {"invalid_credentials", "email_not_confirmed", "user_banned", "user_not_found", "weak_password",
                           "same_password", "over_request_rate_limit", "over_email_send_rate_limit",
                           "over_sms_send_rate_limit", "user_already_exists"})
    f.operationFailed(AuthError("no", code, 400), "", "auth.login");
  for (int status : {400, 409, 422, 429}) f.operationFailed(EdgeFunctionError("no", status, {}), "", "auth.signup");
  EXPECT_TRUE(f.transport->sent.isEmpty());

  f.operationFailed(EdgeFunctionError("boom", 500, {}), "", "auth.signup");
  ASSERT_EQ(f.transport->sent.size(), 1);
  EXPECT_EQ(f.transport->lastEvent().exceptions[0].value, QString("Operation failed: EdgeFunctionError [500]"));
}

TEST(CrashReporter, CrashContextStaysUntilCleared) {
  ReporterFixture f;
  ASSERT_TRUE(f.start());
  QCoro::waitFor(f.reporter.setCrashContext("user-1", "shop-9", "owner"));
  f.handled(FormatError("x"), "", "checkout");
  auto e = f.transport->lastEvent();
  ASSERT_TRUE(e.user.has_value());
  EXPECT_EQ(e.user->id, "user-1");
  EXPECT_EQ(tag(e, "shop_id"), "shop-9");
  EXPECT_EQ(tag(e, "role"), "owner");

  QCoro::waitFor(f.reporter.setCrashContext(std::nullopt, std::nullopt, std::nullopt));
  f.handled(FormatError("x"), "", "checkout");
  e = f.transport->lastEvent();
  EXPECT_FALSE(e.user.has_value());
  EXPECT_FALSE(e.tags.contains("shop_id"));
  EXPECT_FALSE(e.tags.contains("role"));
}

TEST(CrashReporter, FailedOrSlowDeliveryIsSwallowedWithOneLine) {
  for (auto answer : {CapturingTransport::Answer::refuse, CapturingTransport::Answer::never}) {
    ReporterFixture f;
    ASSERT_TRUE(f.start());
    f.transport->answer = answer;
    f.reporter.setDeliveryTimeout(std::chrono::milliseconds(20));
    WarningCatcher warnings;
    EXPECT_NO_THROW(f.handled(FormatError("x"), "", "checkout"));
    EXPECT_TRUE(WarningCatcher::lines().contains("Crash reporting could not deliver an event"));
  }
}

TEST(CrashReporter, BreadcrumbsAreScrubbedWhenRecorded) {
  ReporterFixture f;
  ASSERT_TRUE(f.start());
  f.reporter.client()->addBreadcrumb(crash::CrashBreadcrumb{
      {}, "http", "http", "info", QString("POST by ali@x.pk"),
      crash::OrderedEntries{{"url", "https://x/functions/v1/signup?phone=03001234567"}, {"Body", "{...}"}}});
  f.handled(FormatError("x"), "", "checkout");
  const auto& crumbs = f.transport->lastEvent().breadcrumbs;
  ASSERT_EQ(crumbs.size(), 1);
  EXPECT_EQ(crumbs[0].message, QString("POST by [email]"));
  EXPECT_EQ(*crumbs[0].data, (crash::OrderedEntries{{"url", "https://x/functions/v1/signup"}}));
}

TEST(CrashReporter, ProviderFailuresAreReportedOncePerMinute) {
  ReporterFixture f;
  ASSERT_TRUE(f.start());
  auto observer = std::make_shared<ErrorReportingObserver>(&f.reporter, [&f] { return f.now; });
  state::ProviderContainer container;
  ErrorReportingObserver::attach(container, observer);

  static const state::Provider<int> failing{"failingProvider", [](state::Ref&) -> int { throw SqliteError("no such table: sales", 1); }};
  EXPECT_THROW(container.read(failing), SqliteError);
  test::drainEvents();
  ASSERT_EQ(f.transport->sent.size(), 1);
  EXPECT_EQ(tag(f.transport->lastEvent(), "context"), "provider.load");
  EXPECT_EQ(tag(f.transport->lastEvent(), "where_it_happened"), "Loading data for a screen.");
  EXPECT_EQ(tag(f.transport->lastEvent(), "what_broke"), "The local database rejected a write.");

  f.now = f.now.addSecs(30);
  container.invalidate(failing);
  EXPECT_EQ(f.transport->sent.size(), 1);
  f.now = f.now.addSecs(30);
  container.invalidate(failing);
  EXPECT_EQ(f.transport->sent.size(), 2);
}

TEST(CrashReporter, StartUpWithBlankDsnRunsTheRestDirectly) {
  setCrashReporter(nullptr);
  bool ran = false;
  QCoro::waitFor(initCrashReporting("   ", "zanvopos@1.0.0+1", [&ran]() -> QCoro::Task<void> {
    ran = true;
    co_return;
  }));
  EXPECT_TRUE(ran);
  EXPECT_FALSE(crashReporter().isEnabled());
  EXPECT_NO_THROW(QCoro::waitFor(reportHandled(FormatError("x"), "", "checkout")));
  addCrashBreadcrumb("http", "GET /x");
}
