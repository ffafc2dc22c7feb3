/*
 * Keeps accounts, sessions and tokens in SQLite: passwords as salted PBKDF2 hashes, refresh tokens
 * as SHA-256 hashes, while access tokens are signed JWTs that are not stored. init() has to run
 * before tokens are signed or verified, because it brings the tables up to date and loads the
 * secret. checkPassword() decides on a password behind PasswordGate, newSession() stores a session
 * with a refresh token, and refresh() trades that token for the next one of the same session.
 * Revoking a session makes verify() and refresh() turn down its tokens.
 */
#include "Auth.h"
#include "PasswordKey.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace zanvo::ls {

namespace {

// Bytes from the operating system's generator, for the signing secret, salts and refresh tokens.
// bounded(256) gives 0 to 255, so the full range of a byte can occur.
QByteArray randomBytes(int n) {
  QByteArray b(n, Qt::Uninitialized);
  auto* gen = QRandomGenerator::system();
  for (int i = 0; i < n; ++i) b[i] = char(gen->bounded(256));
  return b;
}

// The form JWT parts use: '-' and '_' in place of '+' and '/', and no '=' at the end. 24 bytes
// become 32 characters, 32 bytes become 43.
QByteArray b64url(const QByteArray& b) {
  return b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// A file only the current user may read: the signing secret and the like.
void writePrivate(const QString& path, const QByteArray& content) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write " + path.toStdString());
  // Set while the file is still empty, before the content goes in.
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  f.write(content);
}

// Hashes written before the round count was kept with them.
constexpr int kLegacyRounds = 20000;
// The first field of a stored hash, before the rounds and the hex key. Changing it would make
// roundsOf() read the hashes already stored as legacy ones.
constexpr char kHashScheme[] = "pbkdf2_sha256";

// Goes through the whole text even after a difference, so the time taken does not show where two
// hashes part. Only a different length ends it early.
bool sameText(const QString& a, const QString& b) {
  if (a.size() != b.size()) return false;
  unsigned diff = 0;
  for (int i = 0; i < a.size(); ++i) diff |= unsigned(a[i].unicode() ^ b[i].unicode());
  return diff == 0;
}

// The token that replaced a refresh token, readable only with the replaced token itself: the
// data file alone gives no usable token, yet a client whose answer was lost gets it again.
QByteArray sealKey(const QString& token) {
  // The prefix makes this key differ from refreshTokenHash() of the same token. That hash is in
  // the table, so without the prefix the table itself would hold the key to sealed_next.
  return QCryptographicHash::hash("zanvo-refresh-seal:" + token.toLatin1(), QCryptographicHash::Sha256);
}
// XORs the new token with a key of 32 bytes. A token from issueRefreshToken() is 32 characters,
// exactly the key's length; a longer one gives an empty text, so longer tokens need a longer key.
QString sealNext(const QString& next, const QString& token) {
  QByteArray b = next.toLatin1();
  const QByteArray key = sealKey(token);
  if (b.size() > key.size()) return {};
  for (int i = 0; i < b.size(); ++i) b[i] = char(b[i] ^ key[i]);
  return QString::fromLatin1(b.toHex());
}
// The same XOR again undoes sealNext(), as (b ^ k) ^ k = b. The token passed in must be the one
// that was replaced, since the key is made from it.
QString unsealNext(const QString& sealed, const QString& token) {
  QByteArray b = QByteArray::fromHex(sealed.toLatin1());
  const QByteArray key = sealKey(token);
  if (b.size() > key.size()) return {};
  for (int i = 0; i < b.size(); ++i) b[i] = char(b[i] ^ key[i]);
  return QString::fromLatin1(b);
}

bool hasColumn(Db& db, const QString& table, const QString& column) {
  for (const auto& c : db.all(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
    if (c["name"].toString() == column) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------- password checks at once

PasswordGate::PasswordGate(int atOnce, int waitingPerLine, std::chrono::milliseconds maxWait)
    : slots_(std::max(1, atOnce)), waitingPerLine_(std::max(1, waitingPerLine)), maxWait_(maxWait), failedLately_(1, 3600) {}

// Gives the slot back when the pass goes out of scope, also when the check ends in an exception. A
// pass without a gate frees nothing.
PasswordGate::Pass::~Pass() {
  if (gate_) gate_->leave();
}

std::optional<PasswordGate::Pass> PasswordGate::enter(const QString& source) {
  const int line = !source.isEmpty() && !failedLately_.allows(source) ? 1 : 0;
  std::unique_lock lock(mu_);
  // The second line leaves the last slot to the first, and goes only when the first is empty.
  const auto free = [&] {
    return line == 0 ? running_ < slots_ : running_ < std::max(1, slots_ - 1) && waiting_[0] == 0;
  };
  if (!free()) {
    // Each line has its own limit. Auth passes twice the number of checks, so with 4 at once up to
    // 8 callers wait in each line and the next is turned away at once.
    if (waiting_[line] >= waitingPerLine_) return std::nullopt;
    ++waiting_[line];
    // Waiting releases the lock, and `free` is tested again under it after a wake-up. The lock is
    // then kept until running_ is raised, so two threads cannot take the same slot.
    const bool got = cv_.wait_for(lock, maxWait_, free);
    --waiting_[line];
    if (!got) {
      cv_.notify_all();  // the second line may go now that this one has left the first
      return std::nullopt;
    }
  }
  ++running_;
  return std::optional<Pass>(std::in_place, this);
}

// Called after a wrong password, so that enter() can send the source's later checks to the second
// line. An empty source is not recorded and stays in the first.
void PasswordGate::failed(const QString& source) {
  if (!source.isEmpty()) failedLately_.record(source);
}

void PasswordGate::leave() {
  {
    std::lock_guard lock(mu_);
    --running_;
  }
  // Wakes all waiters, not one: a single wake-up could reach a thread of the second line that may
  // not go yet, while one of the first line sleeps on beside a free slot.
  cv_.notify_all();
}

// ---------------------------------------------------------------- auth

Auth::Auth(Store& store, AuthOptions options)
    : store_(store),
      options_(std::move(options)),
      gate_(options_.passwordChecks, 2 * std::max(1, options_.passwordChecks), std::chrono::seconds(2)) {
  // A caller may supply its own clock. It counts whole seconds since 1970, the unit of iat, exp
  // and the stored session and token times.
  if (!options_.now) options_.now = [] { return QDateTime::currentSecsSinceEpoch(); };
}

// The same token always gives the same hash, so its row is found by plain equality. A salt would
// rule that out.
QString Auth::refreshTokenHash(const QString& token) {
  return QString::fromLatin1(QCryptographicHash::hash(token.toLatin1(), QCryptographicHash::Sha256).toHex());
}

// Can run at every start: columns are added only where they are missing, and tokens are hashed
// only until the mark in meta is there.
void Auth::migrate() {
  Db& db = store_.db();
  std::lock_guard lock(db.mutex());
  db.transaction([&] {
    if (!hasColumn(db, "auth_sessions", "signed_in_at")) db.exec("ALTER TABLE auth_sessions ADD COLUMN signed_in_at INTEGER");
    // issued_at stands for all three columns, which are added together.
    if (!hasColumn(db, "auth_refresh_tokens", "issued_at")) {
      db.exec("ALTER TABLE auth_refresh_tokens ADD COLUMN issued_at INTEGER");
      db.exec("ALTER TABLE auth_refresh_tokens ADD COLUMN used_at INTEGER");
      db.exec("ALTER TABLE auth_refresh_tokens ADD COLUMN sealed_next TEXT");
    }
    // Refresh tokens once kept in clear are kept as their hashes from now on; their
    // sessions carry on.
    if (db.scalar("SELECT value FROM meta WHERE key = 'auth.refresh_tokens_hashed'").isNull()) {
      const qint64 now = options_.now();
      for (const auto& r : db.all("SELECT token FROM auth_refresh_tokens")) {
        // A token without an issue time counts as issued now. Left null it would read as 0 in
        // refresh(), and the token would count as expired.
        Stmt u(db.handle(), "UPDATE auth_refresh_tokens SET token = ?, issued_at = coalesce(issued_at, ?) WHERE token = ?");
        u.bind(1, refreshTokenHash(r["token"].toString())).bind(2, now).bind(3, r["token"].toString());
        u.run();
      }
      // Written in the same transaction as the hashes. Without this mark the next start would hash
      // the hashes, and no client's token would match any more.
      db.exec("INSERT INTO meta (key, value) VALUES ('auth.refresh_tokens_hashed', '1')");
    }
  });
}

void Auth::init(const QString& dir) {
  migrate();
  const QString secretPath = QDir(dir).filePath("jwt_secret");
  QFile f(secretPath);
  if (f.exists() && f.open(QIODevice::ReadOnly)) {
    secret_ = QByteArray::fromHex(f.readAll().trimmed());
  }
  // A missing or unreadable file, or one with fewer than 32 bytes (64 hex digits), leads to a new
  // secret. Access tokens signed with an earlier secret then fail in verify().
  if (secret_.size() < 32) {
    secret_ = randomBytes(32);
    writePrivate(secretPath, secret_.toHex());
  }
  // The anon key is a long-lived token of the "anon" role, stable for this data folder.
  const qint64 iat = 1700000000;
  // Both times are fixed, not read from the clock, so the same secret gives the same key at each
  // start. The payload has no sub, so verify() asks for no session behind it.
  anonKey_ = sign(QJsonObject{{"iss", "zanvopos-localserver"}, {"role", "anon"}, {"iat", iat},
                              {"exp", iat + 20LL * 365 * 24 * 3600}});
  QFile k(QDir(dir).filePath("anon_key"));
  if (k.open(QIODevice::WriteOnly | QIODevice::Truncate)) k.write(anonKey_.toUtf8() + "\n");
}

// Builds header.payload.signature. The HMAC covers the first two parts in their encoded form with
// the dot between them, the same bytes verify() hashes again.
QString Auth::sign(const QJsonObject& payload) const {
  const QByteArray header = b64url(R"({"alg":"HS256","typ":"JWT"})");
  const QByteArray body = b64url(QJsonDocument(payload).toJson(QJsonDocument::Compact));
  const QByteArray input = header + '.' + body;
  const QByteArray sig = QMessageAuthenticationCode::hash(input, secret_, QCryptographicHash::Sha256);
  return QString::fromLatin1(input + '.' + b64url(sig));
}

// Checks the shape, the signature, the expiry and then the session; the first failure goes to
// `problem` when the caller passed one. The payload is parsed only after the signature matched.
// The header's alg is not read: the signature has to be HMAC-SHA256 whatever the header says.
std::optional<TokenClaims> Auth::verify(const QString& token, TokenProblem* problem) {
  auto fail = [&](TokenProblem p) -> std::optional<TokenClaims> {
    if (problem) *problem = p;
    return std::nullopt;
  };
  if (token.isEmpty()) return fail(TokenProblem::Missing);
  const QList<QByteArray> parts = token.toLatin1().split('.');
  if (parts.size() != 3) return fail(TokenProblem::Malformed);
  const QByteArray expected =
      b64url(QMessageAuthenticationCode::hash(parts[0] + '.' + parts[1], secret_, QCryptographicHash::Sha256));
  // Constant-time comparison of the signatures.
  if (expected.size() != parts[2].size()) return fail(TokenProblem::BadSignature);
  unsigned diff = 0;
  for (int i = 0; i < expected.size(); ++i) diff |= unsigned(quint8(expected[i]) ^ quint8(parts[2][i]));
  if (diff) return fail(TokenProblem::BadSignature);
  const auto payload = QJsonDocument::fromJson(
      QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)).object();
  TokenClaims c;
  c.sub = payload["sub"].toString();
  c.role = payload["role"].toString();
  c.sessionId = payload["session_id"].toString();
  c.exp = payload["exp"].toInteger();
  // The second named by exp is already too late: with exp 1000 a token passes at 999 and fails at
  // 1000. A payload without exp reads as 0 and fails too.
  if (c.exp <= options_.now()) return fail(TokenProblem::Expired);
  // A token with a sub belongs to a session, which must exist and not be revoked. This lookup
  // makes a revocation count at once, not only when the token expires.
  if (!c.sub.isEmpty()) {
    std::lock_guard lock(store_.db().mutex());
    auto s = store_.db().one("SELECT revoked FROM auth_sessions WHERE id = ?", {c.sessionId});
    if (!s || (*s)["revoked"].toInteger() != 0) return fail(TokenProblem::SessionGone);
  }
  if (problem) *problem = TokenProblem::None;
  return c;
}

// Gives the scheme, the rounds and the hex key joined by '$'. The rounds travel with the hash, so
// roundsOf() can still check it after passwordRounds changes; the salt is not in the text and has
// to be stored beside it.
QString Auth::hashPassword(const QString& password, const QByteArray& salt, int rounds) {
  const QString hex = QString::fromLatin1(pbkdf2HmacSha256(password.toUtf8(), salt, rounds).toHex());
  return QStringLiteral("%1$%2$%3").arg(QLatin1String(kHashScheme)).arg(rounds).arg(hex);
}

// A text without exactly three fields, with another scheme or without a positive round count is
// taken as a legacy hash.
int Auth::roundsOf(const QString& storedHash) {
  const QStringList parts = storedHash.split('$');
  if (parts.size() != 3 || parts[0] != QLatin1String(kHashScheme)) return kLegacyRounds;
  bool ok = false;
  const int rounds = parts[1].toInt(&ok);
  return ok && rounds > 0 ? rounds : kLegacyRounds;
}

// Brings the usual spellings to the local form: +92 300 1234567, 0092 300 1234567 and 300 1234567
// all become 03001234567. The length tests leave other numbers that begin with 92 or 3 as their
// bare digits.
QString Auth::normalizePhone(const QString& phone) {
  QString d = phone;
  d.remove(QRegularExpression("[^0-9]"));
  if (d.startsWith("0092")) d = "0" + d.mid(4);
  else if (d.startsWith("92") && d.size() == 12) d = "0" + d.mid(2);
  else if (d.size() == 10 && d.startsWith("3")) d = "0" + d;
  return d;
}

// Gives the spellings of one identifier one key, so attempts with +92 300 1234567 and 03001234567
// count together. A text with neither '@' nor a digit keeps its trimmed form, as it would
// otherwise share an empty key with others.
QString Auth::limitKey(const QString& identifier) {
  const QString id = identifier.trimmed();
  if (id.contains('@')) return id.toLower();
  const QString phone = normalizePhone(id);
  return phone.isEmpty() ? id : phone;
}

// Stores the e-mail in lower case and the phone normalized, the forms userIdByEmail() and
// userIdByPhone() search for. An empty one becomes NULL. A database error leaves as the error
// pgErrorFromDb() makes of it.
QString Auth::createUser(const QString& email, const QString& phone, const QString& password) {
  const QString id = newUuid();
  const QByteArray salt = randomBytes(16);
  const QString now = nowIso();
  std::lock_guard lock(store_.db().mutex());
  try {
    Stmt st(store_.db().handle(),
            "INSERT INTO auth_users (id, email, phone, password_hash, salt, created_at, updated_at) VALUES (?,?,?,?,?,?,?)");
    st.bind(1, id);
    if (email.isEmpty()) st.bindNull(2); else st.bind(2, email.trimmed().toLower());
    if (phone.isEmpty()) st.bindNull(3); else st.bind(3, normalizePhone(phone));
    st.bind(4, hashPassword(password, salt, options_.passwordRounds)).bind(5, QString::fromLatin1(salt.toHex())).bind(6, now).bind(7, now);
    st.run();
  } catch (const DbError& e) {
    throw pgErrorFromDb(e, "auth_users");
  }
  return id;
}

// Takes a new salt each time, so even the same password gets another hash. An unknown user changes
// no row and raises no error. Open sessions carry on; revokeUserSessions() ends them.
void Auth::setPassword(const QString& userId, const QString& password) {
  const QByteArray salt = randomBytes(16);
  std::lock_guard lock(store_.db().mutex());
  Stmt st(store_.db().handle(), "UPDATE auth_users SET password_hash = ?, salt = ?, updated_at = ? WHERE id = ?");
  st.bind(1, hashPassword(password, salt, options_.passwordRounds)).bind(2, QString::fromLatin1(salt.toHex())).bind(3, nowIso()).bind(4, userId);
  st.run();
}

// The pass lives to the end of the function, so the slot covers the key derivation, the costly
// part. The database mutex is released once the row is read, and is not held while the given
// password is derived. Throws 429 when the gate lets nobody in.
bool Auth::checkPassword(const QString& userId, const QString& password, bool upgrade, const QString& source) {
  const auto pass = gate_.enter(source);
  if (!pass)
    throw ApiError{429, QJsonObject{{"code", 429}, {"error_code", "over_request_rate_limit"},
                                    {"msg", "Too many sign-ins are being checked; try again in a moment"}}};
  std::optional<QJsonObject> row;
  {
    std::lock_guard lock(store_.db().mutex());
    row = store_.db().one("SELECT password_hash, salt FROM auth_users WHERE id = ?", {userId});
  }
  // An unknown account costs the same key derivation as a known one, so the time of the
  // answer does not tell whether an account exists.
  static const QByteArray unknownSalt = randomBytes(16);
  const QString want = row ? (*row)["password_hash"].toString() : QString();
  const int rounds = row ? roundsOf(want) : options_.passwordRounds;
  QString got = hashPassword(password, row ? QByteArray::fromHex((*row)["salt"].toString().toLatin1()) : unknownSalt, rounds);
  // A legacy hash is the bare hex key. hashPassword() puts the scheme and the rounds before it, so
  // only the part from the third field on is compared. The test of the scheme keeps a newer hash
  // of exactly 20000 rounds whole.
  if (rounds == kLegacyRounds && !want.startsWith(QLatin1String(kHashScheme))) got = got.section('$', 2);
  if (!row || !sameText(got, want)) {
    gate_.failed(source);
    return false;
  }
  // Hashes of fewer rounds than today's are made again while the password is at hand.
  if (upgrade && rounds < options_.passwordRounds) setPassword(userId, password);
  return true;
}

// Leaves out the hash and the salt, as sessionAnswer() builds the client's user object from this
// row.
std::optional<QJsonObject> Auth::userById(const QString& userId) {
  std::lock_guard lock(store_.db().mutex());
  return store_.db().one("SELECT id, email, phone, created_at, updated_at FROM auth_users WHERE id = ?", {userId});
}

std::optional<QString> Auth::userIdByEmail(const QString& email) {
  std::lock_guard lock(store_.db().mutex());
  auto v = store_.db().scalar("SELECT id FROM auth_users WHERE email = ?", {email.trimmed().toLower()});
  if (v.isNull()) return std::nullopt;
  return v.toString();
}

std::optional<QString> Auth::userIdByPhone(const QString& phone) {
  std::lock_guard lock(store_.db().mutex());
  // The shop's current record of the number wins (the owner may have changed a staff
  // member's phone); then the number the account was made with, live accounts first.
  auto v = store_.db().scalar("SELECT id FROM users WHERE phone = ? AND deleted_at IS NULL LIMIT 1", {normalizePhone(phone)});
  // An id from users counts only if it also has an account in auth_users; otherwise the accounts'
  // own numbers are searched.
  if (!v.isNull() && !store_.db().scalar("SELECT 1 FROM auth_users WHERE id = ?", {v}).isNull()) return v.toString();
  // The comparison is 1 or 0 in SQLite, so DESC puts live accounts first. An account without a row
  // in users gets a null deleted_at from the LEFT JOIN and counts as live. Among equals the newest
  // wins.
  v = store_.db().scalar(
      "SELECT a.id FROM auth_users a LEFT JOIN users u ON u.id = a.id WHERE a.phone = ? "
      "ORDER BY (u.deleted_at IS NULL) DESC, a.created_at DESC LIMIT 1",
      {normalizePhone(phone)});
  if (v.isNull()) return std::nullopt;
  return v.toString();
}

// Turns the stored 03001234567 into 923001234567. An account without an e-mail gets an empty text
// in place of null.
QJsonObject Auth::userJson(const QJsonObject& r) const {
  QString phone = r["phone"].toString();
  // The auth service writes phone numbers in international form without the plus.
  if (phone.startsWith("0")) phone = "92" + phone.mid(1);
  return QJsonObject{{"id", r["id"]},
                     {"aud", "authenticated"},
                     {"role", "authenticated"},
                     {"email", r["email"].isNull() ? QJsonValue("") : r["email"]},
                     {"phone", phone},
                     {"app_metadata", QJsonObject{{"provider", "email"}}},
                     {"user_metadata", QJsonObject{}},
                     {"created_at", r["created_at"]},
                     {"updated_at", r["updated_at"]}};
}

// Returns the token in clear while the table gets only its hash, so the caller has to pass it on.
// It takes no lock itself: newSession() and refresh() call it with the mutex held and inside a
// transaction.
QString Auth::issueRefreshToken(const QString& sessionId, const QString& userId) {
  const QString token = QString::fromLatin1(b64url(randomBytes(24)));
  Stmt r(store_.db().handle(),
         "INSERT INTO auth_refresh_tokens (token, session_id, user_id, created_at, issued_at) VALUES (?,?,?,?,?)");
  r.bind(1, refreshTokenHash(token)).bind(2, sessionId).bind(3, userId).bind(4, nowIso()).bind(5, options_.now());
  r.run();
  return token;
}

// With an existing session it only adds a refresh token and leaves signed_in_at alone, so the
// session does not count as newly signed in. The session row and its token are written in one
// transaction.
QJsonObject Auth::newSession(const QString& userId, const QString& existingSession) {
  const QString sessionId = existingSession.isEmpty() ? newUuid() : existingSession;
  QString refreshToken;
  {
    std::lock_guard lock(store_.db().mutex());
    store_.db().transaction([&] {
      if (existingSession.isEmpty()) {
        Stmt s(store_.db().handle(), "INSERT INTO auth_sessions (id, user_id, created_at, signed_in_at) VALUES (?,?,?,?)");
        s.bind(1, sessionId).bind(2, userId).bind(3, nowIso()).bind(4, options_.now());
        s.run();
      }
      refreshToken = issueRefreshToken(sessionId, userId);
    });
  }
  return sessionAnswer(userId, sessionId, refreshToken);
}

// The user must exist, since the row is read without a test. The exp inside the token and
// expires_at come from one reading of the clock and agree: at 1000 with a lifetime of 3600 both
// are 4600.
QJsonObject Auth::sessionAnswer(const QString& userId, const QString& sessionId, const QString& refreshToken) {
  auto user = userById(userId);
  const qint64 iat = options_.now();
  const int ttl = options_.tokenTtlSeconds;
  const QString access = sign(QJsonObject{{"iss", "zanvopos-localserver"},
                                          {"sub", userId},
                                          {"aud", "authenticated"},
                                          {"role", "authenticated"},
                                          {"email", (*user)["email"]},
                                          {"session_id", sessionId},
                                          {"iat", iat},
                                          {"exp", iat + ttl}});
  return QJsonObject{{"access_token", access},
                     {"token_type", "bearer"},
                     {"expires_in", ttl},
                     {"expires_at", iat + ttl},
                     {"refresh_token", refreshToken},
                     {"user", userJson(*user)}};
}

// An unused token is marked used and replaced. A used one gets the session's current token again
// for a short time, and after that ends the session. Failures write to errorCode, which must not
// be null.
std::optional<QJsonObject> Auth::refresh(const QString& refreshToken, QString* errorCode) {
  Db& db = store_.db();
  const qint64 now = options_.now();
  QString userId, sessionId, next;
  {
    std::lock_guard lock(db.mutex());
    const auto row = db.one(
        "SELECT t.session_id, t.user_id, t.used, t.used_at, t.issued_at, t.sealed_next, s.revoked "
        "FROM auth_refresh_tokens t JOIN auth_sessions s ON s.id = t.session_id WHERE t.token = ?",
        {refreshTokenHash(refreshToken)});
    // An unknown token, a revoked session and an outlived token share one error code. The lifetime
    // counts from the token's own issue, so each replacement starts it anew.
    if (!row || (*row)["revoked"].toInteger() != 0 || (*row)["issued_at"].toInteger() + options_.refreshTtlSeconds <= now) {
      *errorCode = "refresh_token_not_found";
      return std::nullopt;
    }
    userId = (*row)["user_id"].toString();
    sessionId = (*row)["session_id"].toString();
    if ((*row)["used"].toInteger() != 0) {
      // With used_at 1000 and refreshReuseSeconds 10, a repeat at 1009 is answered and one at 1010
      // ends the session. A used token without sealed_next has no way to its successor and is
      // treated like a late one.
      if ((*row)["used_at"].toInteger() + options_.refreshReuseSeconds <= now || (*row)["sealed_next"].isNull()) {
        // A token used again long after its turn: someone else may hold it, so the whole
        // session ends.
        revokeSession(sessionId);
        *errorCode = "refresh_token_already_used";
        return std::nullopt;
      }
      // Its answer may have been lost: the session's current token, along the chain of
      // tokens each one unseals from the one before.
      QString token = refreshToken;
      QString sealed = (*row)["sealed_next"].toString();
      // If A was replaced by B and B by C, A opens B and B opens C; C is unused, so `sealed`
      // becomes empty and the client gets C. No further token is issued, so the chain does not
      // branch. The 64 hops bound the walk.
      for (int hops = 0; hops < 64 && !sealed.isEmpty(); ++hops) {
        token = unsealNext(sealed, token);
        const auto link = db.one("SELECT used, sealed_next FROM auth_refresh_tokens WHERE token = ?", {refreshTokenHash(token)});
        if (!link) {
          *errorCode = "refresh_token_not_found";
          return std::nullopt;
        }
        sealed = (*link)["used"].toInteger() != 0 ? (*link)["sealed_next"].toString() : QString();
      }
      next = token;
    } else {
      db.transaction([&] {
        next = issueRefreshToken(sessionId, userId);
        // The old token is known in clear only during this call, so its successor has to be sealed
        // now. Marking it used in the transaction that issues the new one keeps the chain whole.
        Stmt u(db.handle(), "UPDATE auth_refresh_tokens SET used = 1, used_at = ?, sealed_next = ? WHERE token = ?");
        u.bind(1, now).bind(2, sealNext(next, refreshToken)).bind(3, refreshTokenHash(refreshToken));
        u.run();
      });
    }
  }
  // The session carries on with a new pair of tokens.
  return sessionAnswer(userId, sessionId, next);
}

void Auth::revokeSession(const QString& sessionId) {
  // refresh() calls this with the mutex already held, so it has to be a mutex the same thread can
  // take again.
  std::lock_guard lock(store_.db().mutex());
  Stmt s(store_.db().handle(), "UPDATE auth_sessions SET revoked = 1 WHERE id = ?");
  s.bind(1, sessionId);
  s.run();
  store_.notify();  // open sync streams of the session look again and close
}

// Ends the user's sessions except `keep`. Their refresh tokens stay in the table, but refresh()
// turns them down because it reads the session's revoked flag.
void Auth::revokeUserSessions(const QString& userId, const QString& keep) {
  std::lock_guard lock(store_.db().mutex());
  Stmt s(store_.db().handle(), "UPDATE auth_sessions SET revoked = 1 WHERE user_id = ? AND id <> ?");
  s.bind(1, userId).bind(2, keep);
  s.run();
  store_.notify();
}

// With a sign-in at 1000 and reauthSeconds 300 this holds up to and including 1300. An unknown
// session, or one without a stored time, is not recent. Refreshing does not renew the time.
bool Auth::recentlySignedIn(const QString& sessionId) {
  std::lock_guard lock(store_.db().mutex());
  const QJsonValue at = store_.db().scalar("SELECT signed_in_at FROM auth_sessions WHERE id = ?", {sessionId});
  return !at.isNull() && options_.now() - at.toInteger() <= options_.reauthSeconds;
}

bool Auth::sessionLive(const QString& sessionId) {
  std::lock_guard lock(store_.db().mutex());
  // A session that does not exist gives null, which the default of 1 turns into revoked, so it is
  // not live.
  return store_.db().scalar("SELECT revoked FROM auth_sessions WHERE id = ?", {sessionId}).toInteger(1) == 0;
}

}  // namespace zanvo::ls
