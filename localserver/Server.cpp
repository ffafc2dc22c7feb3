#include "Server.h"

#include "HttpFront.h"
#include "Negotiate.h"
#include "Seed.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <httplib.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <unistd.h>
#include <set>
#include <stdexcept>

namespace zanvo::ls {

namespace {

void send(httplib::Response& res, const Reply& r) {
  res.status = r.status;
  for (const auto& [k, v] : r.headers) res.set_header(k, v);
  if (!r.body.isEmpty()) res.set_content(r.body.toStdString(), r.contentType.toStdString());
}

// The auth service's error shape.
Reply authError(int status, const QString& code, const QString& msg) {
  return jsonReply(status, QJsonObject{{"code", status}, {"error_code", code}, {"msg", msg}});
}

QString header(const httplib::Request& req, const char* name) {
  return QString::fromStdString(req.get_header_value(name));
}

QString tokenFrom(const httplib::Request& req, const char* scheme) {
  const QString h = header(req, "Authorization");
  const QString prefix = QString::fromLatin1(scheme) + " ";
  if (h.startsWith(prefix, Qt::CaseInsensitive)) return h.mid(prefix.size()).trimmed();
  return {};
}

QJsonObject bodyObject(const httplib::Request& req) {
  if (req.body.empty()) return {};
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(req.body), &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject())
    throw ApiError{400, QJsonObject{{"code", "PGRST102"}, {"message", "Empty or invalid json"}}};
  return doc.object();
}

QString line(const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) + "\n"; }

// The sync service's caller: a signed-in user's token ("Token" or "Bearer"). None, with the
// service's 401 answered, otherwise.
std::optional<TokenClaims> syncCaller(Auth& auth, const httplib::Request& req, httplib::Response& res) {
  QString token = tokenFrom(req, "Token");
  if (token.isEmpty()) token = tokenFrom(req, "Bearer");
  auto claims = auth.verify(token);
  if (!claims || claims->sub.isEmpty()) {
    res.status = 401;
    res.set_content(R"({"error":{"code":"PSYNC_S2101","description":"Authentication required"}})", "application/json");
    return std::nullopt;
  }
  return claims;
}

// What a data API request asks of a table: the caller, the table, the query's filters, the body,
// the Prefer header and whether one bare object is wanted.
struct TableCall {
  Actor actor;
  QString table;
  Params params;
  QByteArray body;
  QString prefer;
  bool single = false;
};

// Runs a handler and answers an ApiError, or a 500 for anything unexpected, in JSON.
template <typename Fn>
void guarded(httplib::Response& res, Fn&& fn) {
  try {
    fn();
  } catch (const ApiError& e) {
    send(res, errorReply(e));
  } catch (const DbError& e) {
    send(res, errorReply(pgErrorFromDb(e, "")));
  } catch (const std::exception& e) {
    send(res, errorReply(pgError(500, "XX000", "internal error", QString::fromUtf8(e.what()))));
  }
}

AuthOptions authOptions(const ServerOptions& o) {
  AuthOptions a;
  a.tokenTtlSeconds = o.tokenTtlSeconds;
  a.refreshReuseSeconds = o.refreshReuseSeconds;
  a.refreshTtlSeconds = o.refreshTtlSeconds;
  a.passwordRounds = o.passwordRounds;
  a.reauthSeconds = o.reauthSeconds;
  a.passwordChecks = o.passwordChecks;
  if (!o.clockFile.isEmpty()) {
    a.now = [path = o.clockFile] {
      QFile f(path);
      const qint64 offset = f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
      return QDateTime::currentSecsSinceEpoch() + offset;
    };
  }
  return a;
}

// The data folder holds password hashes, the signing secret and session records: only the
// server's own user may enter it or read its files (the database's -wal and -shm included).
void keepPrivate(const QString& dir) {
  QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  for (const QFileInfo& f : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
    QFile::setPermissions(f.absoluteFilePath(), QFile::ReadOwner | QFile::WriteOwner);
}

// A folder the server cannot write (a read-only disk, files of another user) would let it start
// and then fail every write and sign-in with a 500 that clients retry for ever: refused at
// start instead, naming the folder. A full disk is not that: the server starts, serves what
// needs no new space (reads, sign-in into pages the database already has, the sync stream)
// and answers writes that need more 507 "disk full". Answers whether the disk was full.
bool requireWritable(const QString& dir) {
  const QByteArray probe = QFile::encodeName(QDir(dir).filePath(".write-check"));
  int err = 0;
  const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    err = errno;
  } else {
    if (::write(fd, "x", 1) != 1 || ::fsync(fd) != 0) err = errno ? errno : EIO;
    ::close(fd);
    ::unlink(probe.constData());
  }
  const bool full = err == ENOSPC || err == EDQUOT;
  if (err != 0 && !full)
    throw std::runtime_error(QStringLiteral("the data folder %1 is not writable (%2); give the server's user write access to it "
                                            "or choose another folder with --data")
                                 .arg(QDir(dir).absolutePath(), QString::fromLocal8Bit(std::strerror(err)))
                                 .toStdString());
  for (const QFileInfo& info : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
    QFile file(info.absoluteFilePath());
    if (!file.open(QIODevice::ReadWrite))
      throw std::runtime_error(QStringLiteral("the file %1 in the data folder is not writable (%2); give the server's user write "
                                              "access to it or choose another folder with --data")
                                   .arg(info.absoluteFilePath(), file.errorString())
                                   .toStdString());
  }
  return full;
}

}  // namespace

Server::Server(ServerOptions options)
    : options_(std::move(options)),
      auth_(store_, authOptions(options_)),
      rest_(store_),
      functions_(store_, auth_, rest_, options_.limits),
      http_(std::make_unique<HttpFront>(options_.http)),
      streams_(options_.http.maxStreamsPerUser, options_.http.maxStreamsPerShop, options_.http.maxStreamsPerAddress,
               options_.http.maxStreams) {}

Server::~Server() = default;

int Server::start() {
  QDir().mkpath(options_.dataDir);
  keepPrivate(options_.dataDir);
  if (requireWritable(options_.dataDir)) {
    std::fprintf(stderr, "the disk of the data folder %s is full: reads are served, writes that need more room answer 507 "
                         "\"disk full\"\n", qPrintable(QDir(options_.dataDir).absolutePath()));
    store_.db().keepToItself();
  }
  store_.open(options_.dataDir);
  keepPrivate(options_.dataDir);  // a database made just now, and its -wal and -shm
  if (sqlite3_db_readonly(store_.db().handle(), "main") == 1)
    throw std::runtime_error(QStringLiteral("the database %1 in the data folder is read-only; give the server's user write access "
                                            "to it or choose another folder with --data")
                                 .arg(QDir(options_.dataDir).absoluteFilePath("backend.db"))
                                 .toStdString());
  store_.setSyncWindowDays(options_.syncWindowDays);
  if (const auto now = authOptions(options_).now) store_.setClock(now);
  store_.setLookupLimiter(&functions_.signInLimiter());
  auth_.init(options_.dataDir);
  loadSeed(store_, functions_, auth_, options_.demo, options_.demoHistory);
  keepPrivate(options_.dataDir);
  if (options_.maxDbPages > 0) {
    std::lock_guard lock(store_.db().mutex());
    store_.db().exec(QStringLiteral("PRAGMA max_page_count = %1").arg(options_.maxDbPages));
  }
  http_->set_keep_alive_timeout(5);
  routes();
  // A failure of the store (a full disk, anything unexpected) leaves the shared handler
  // wrapper in the data API's shape; the other APIs say it in their own.
  http_->set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& req, httplib::Response& res) {
    // A request line too long for httplib is refused before it is parsed: said in the shape
    // of the API its path names, as every other refusal.
    if (res.status == 414 && res.body.empty()) {
      const QJsonObject body = errorBody(apiOf(HttpFront::requestPath()), 414, "request_uri_too_long", "54000",
                                         QStringLiteral("The request URL is too long (at most %1 bytes in the request line)")
                                             .arg(CPPHTTPLIB_REQUEST_URI_MAX_LENGTH));
      res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json; charset=utf-8");
      // httplib has sized the answer before this runs; and the request's body, if any, is
      // still unread, so the connection ends here.
      res.set_header("Content-Length", std::to_string(res.body.size()));
      HttpFront::closeAfterResponse(res);
      return httplib::Server::HandlerResponse::Unhandled;
    }
    // A body that stopped coming before its end (httplib answers a bare 400): said as the
    // timeout it is, in the shape of the API asked.
    if (res.status == 400 && res.body.empty() && HttpFront::bodyFailed()) {
      res.status = 408;
      const QJsonObject body = errorBody(apiOf(req.path.empty() ? HttpFront::requestPath() : req.path), 408, "request_timeout",
                                         "57014", QStringLiteral("The request body stopped coming before its end"));
      res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json; charset=utf-8");
      res.set_header("Content-Length", std::to_string(res.body.size()));
      HttpFront::closeAfterResponse(res);
      return httplib::Server::HandlerResponse::Unhandled;
    }
    const Api api = apiOf(req.path);
    if (api == Api::Data || api == Api::Other || res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(res.body)).object();
    const QString code = o.value("code").toString();
    if (code != "53100" && code != "XX000") return httplib::Server::HandlerResponse::Unhandled;
    const QJsonObject reshaped = errorBody(api, res.status, code == "53100" ? "disk_full" : "unexpected_failure", code,
                                           o.value("message").toString());
    res.set_content(QJsonDocument(reshaped).toJson(QJsonDocument::Compact).toStdString(), "application/json; charset=utf-8");
    return httplib::Server::HandlerResponse::Unhandled;
  }));
  // A handler without the wrapper (the sync service's) that throws.
  http_->set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
    bool full = false;
    try {
      std::rethrow_exception(ep);
    } catch (const DbError& e) {
      full = e.sqliteCode == SQLITE_FULL;
    } catch (...) {
    }
    res.status = full ? 507 : 500;
    const QJsonObject body = errorBody(apiOf(req.path), res.status, full ? "disk_full" : "unexpected_failure",
                                       full ? "53100" : "XX000", full ? "disk full" : "internal error");
    res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json; charset=utf-8");
  });
  // With --log, one line per request on stderr: method, path (no query string, no bodies)
  // and status.
  if (options_.logRequests) http_->set_logger([](const httplib::Request& req, const httplib::Response& res) {
    const int refused = HttpFront::refusedStatus();
    std::fprintf(stderr, "%s %s %d\n", req.method.c_str(), req.path.c_str(), refused ? refused : res.status);
  });
  return http_->bindLoopback(options_.port);
}

void Server::run() { http_->listen_after_bind(); }

void Server::stop() {
  stopping_ = true;
  store_.notify();
  http_->stop();
}

Actor Server::requireApiCaller(const httplib::Request& req) {
  const QString apikey = header(req, "apikey");
  if (apikey != auth_.anonKey())
    throw ApiError{401, QJsonObject{{"message", "Invalid API key"}, {"hint", "Double check your apikey header"}}};
  QString token = tokenFrom(req, "Bearer");
  if (token.isEmpty() || token == auth_.anonKey()) return Actor{};
  TokenProblem problem = TokenProblem::None;
  auto claims = auth_.verify(token, &problem);
  if (!claims) {
    if (problem == TokenProblem::Expired) throw pgError(401, "PGRST303", "JWT expired");
    throw pgError(401, "PGRST301", "JWT could not be verified");
  }
  return store_.actorFor(claims->sub);
}

void Server::routes() {
  auto& h = *http_;

  h.Get("/health", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });

  // ---- auth ----
  h.Post("/auth/v1/token", [this](const httplib::Request& req, httplib::Response& res) {
    guarded(res, [&] {
      if (header(req, "apikey") != auth_.anonKey()) return send(res, authError(401, "no_authorization", "Invalid API key"));
      const QString grant = QString::fromStdString(req.get_param_value("grant_type"));
      QJsonObject body;
      try {
        body = bodyObject(req);
      } catch (const ApiError&) {
        return send(res, authError(400, "validation_failed", "The body must be a JSON object"));
      }
      if (grant == "password") {
        const QString email = body.value("email").toString().trimmed();
        const QString phone = body.value("phone").toString().trimmed();
        const QString password = body.value("password").toString();
        if ((email.isEmpty() && phone.isEmpty()) || password.isEmpty())
          return send(res, authError(400, "validation_failed", "An email or phone number and a password are required"));
        const QString key = email.isEmpty() ? Auth::normalizePhone(phone) : email.toLower();
        SignInLimiter& limiter = functions_.signInLimiter();
        if (!limiter.tryPassword(key, QString::fromStdString(req.remote_addr)))
          return send(res, authError(429, "over_request_rate_limit", "Request rate limit reached"));
        auto userId = email.isEmpty() ? auth_.userIdByPhone(phone) : auth_.userIdByEmail(email);
        // Known account or not, the password check costs the same.
        const bool passwordOk =
            auth_.checkPassword(userId.value_or(QString()), password, /*upgrade=*/true, QString::fromStdString(req.remote_addr));
        if (!userId || !passwordOk) {
          limiter.failedPassword(key, QString::fromStdString(req.remote_addr));
          return send(res, authError(400, "invalid_credentials", "Invalid login credentials"));
        }
        limiter.signedIn(key, QString::fromStdString(req.remote_addr));
        return send(res, jsonReply(200, auth_.newSession(*userId)));
      }
      if (grant == "refresh_token") {
        QString code;
        auto session = auth_.refresh(body.value("refresh_token").toString(), &code);
        if (!session)
          return send(res, authError(400, code, code == "refresh_token_already_used" ? "Invalid Refresh Token: Already Used"
                                                                                     : "Invalid Refresh Token: Refresh Token Not Found"));
        return send(res, jsonReply(200, *session));
      }
      send(res, authError(400, "validation_failed", "Unsupported grant type"));
    });
  });

  auto sessionOf = [this](const httplib::Request& req, Reply* error) -> std::optional<TokenClaims> {
    TokenProblem problem = TokenProblem::None;
    auto claims = auth_.verify(tokenFrom(req, "Bearer"), &problem);
    if (!claims || claims->sub.isEmpty()) {
      *error = problem == TokenProblem::SessionGone ? authError(403, "session_not_found", "Session from session_id claim in JWT does not exist")
               : problem == TokenProblem::Expired   ? authError(403, "bad_jwt", "invalid JWT: token is expired")
                                                    : authError(401, "no_authorization", "This endpoint requires a valid Bearer token");
      return std::nullopt;
    }
    return claims;
  };

  h.Post("/auth/v1/logout", [this, sessionOf](const httplib::Request& req, httplib::Response& res) {
    guarded(res, [&] {
      Reply err;
      auto claims = sessionOf(req, &err);
      if (!claims) return send(res, err);
      // The auth service's scopes: every session of the user (the default), this one, or the others.
      const std::string scope = req.has_param("scope") ? req.get_param_value("scope") : "global";
      if (scope == "local") auth_.revokeSession(claims->sessionId);
      else if (scope == "others") auth_.revokeUserSessions(claims->sub, claims->sessionId);
      else if (scope == "global") auth_.revokeUserSessions(claims->sub);
      else return send(res, authError(400, "validation_failed", "Unsupported logout scope"));
      res.status = 204;
    });
  });

  auto userHandler = [this, sessionOf](const httplib::Request& req, httplib::Response& res) {
    guarded(res, [&] {
      Reply err;
      auto claims = sessionOf(req, &err);
      if (!claims) return send(res, err);
      auto user = auth_.userById(claims->sub);
      if (!user) return send(res, authError(404, "user_not_found", "User not found"));
      if (req.method == "PUT") {
        QJsonObject body;
        try {
          body = bodyObject(req);
        } catch (const ApiError&) {
          return send(res, authError(400, "validation_failed", "The body must be a JSON object"));
        }
        if (body.contains("password")) {
          const QString password = body.value("password").toString();
          // Only a session that signed in with its password moments ago changes it, so a
          // token taken from a device left open cannot lock the owner out.
          if (!auth_.recentlySignedIn(claims->sessionId))
            return send(res, authError(401, "reauthentication_needed", "Password update requires reauthentication"));
          if (password.size() < kMinPasswordLength) {
            Reply weak = authError(422, "weak_password",
                                   QStringLiteral("Password should be at least %1 characters.").arg(kMinPasswordLength));
            QJsonObject b = QJsonDocument::fromJson(weak.body).object();
            b["weak_password"] = QJsonObject{{"reasons", QJsonArray{"length"}}};
            return send(res, jsonReply(422, b));
          }
          if (auth_.checkPassword(claims->sub, password))
            return send(res, authError(422, "same_password", "New password should be different from the old password."));
          auth_.setPassword(claims->sub, password);
          // A new password signs out every other session of the account.
          auth_.revokeUserSessions(claims->sub, claims->sessionId);
          user = auth_.userById(claims->sub);
        }
      }
      send(res, jsonReply(200, auth_.userJson(*user)));
    });
  };
  h.Get("/auth/v1/user", userHandler);
  h.Put("/auth/v1/user", userHandler);

  // ---- remote procedures and edge functions ----
  h.Post(R"(/rest/v1/rpc/([A-Za-z0-9_]+))", [this](const httplib::Request& req, httplib::Response& res) {
    guarded(res, [&] {
      const Actor actor = requireApiCaller(req);
      checkProfile(header(req, "Content-Profile"));
      send(res, functions_.rpc(actor, QString::fromStdString(req.matches[1]), bodyObject(req),
                               QString::fromStdString(req.remote_addr)));
    });
  });

  h.Post(R"(/functions/v1/([A-Za-z0-9_\-]+))", [this](const httplib::Request& req, httplib::Response& res) {
    guarded(res, [&] {
      Actor actor;
      try {
        actor = requireApiCaller(req);
      } catch (const ApiError& e) {
        throw ApiError{e.status, QJsonObject{{"code", "unauthorized"}, {"error", e.body.value("message").toString()}}};
      }
      QJsonObject body;
      try {
        body = bodyObject(req);
      } catch (const ApiError&) {
        throw ApiError{400, QJsonObject{{"code", "invalid_request"}, {"error", "The body must be a JSON object"}}};
      }
      send(res, functions_.edge(actor, QString::fromStdString(req.matches[1]), body,
                                QString::fromStdString(req.remote_addr)));
    });
  });

  // ---- data API ----
  // Every verb: an API caller, the schema its profile header names, then the table's answer.
  const auto tableRoute = [this](const char* profileHeader, std::function<Reply(const TableCall&)> answer) {
    return [this, profileHeader, answer](const httplib::Request& req, httplib::Response& res) {
      guarded(res, [&] {
        Actor actor = requireApiCaller(req);
        actor.source = QString::fromStdString(req.remote_addr);
        checkProfile(header(req, profileHeader));
        send(res, answer(TableCall{actor, QString::fromStdString(req.matches[1]), queryParams(req.target),
                                   QByteArray::fromStdString(req.body), header(req, "Prefer"),
                                   acceptsSingleObject(header(req, "Accept"))}));
      });
    };
  };
  const char* tablePath = R"(/rest/v1/([A-Za-z0-9_]+))";
  h.Get(tablePath, tableRoute("Accept-Profile", [this](const TableCall& c) {
          return rest_.get(c.actor, c.table, c.params, c.prefer, c.single);
        }));
  h.Post(tablePath, tableRoute("Content-Profile", [this](const TableCall& c) {
           return rest_.post(c.actor, c.table, c.params, c.body, c.prefer, c.single);
         }));
  h.Patch(tablePath, tableRoute("Content-Profile", [this](const TableCall& c) {
            return rest_.patch(c.actor, c.table, c.params, c.body, c.prefer, c.single);
          }));
  // Filters come from the query string only: a form-encoded body is never a filter.
  h.Delete(tablePath, tableRoute("Content-Profile", [this](const TableCall& c) {
             return rest_.remove(c.actor, c.table, c.params, c.prefer, c.single);
           }));

  // ---- sync service ----
  h.Get("/write-checkpoint2.json", [this](const httplib::Request& req, httplib::Response& res) {
    const auto claims = syncCaller(auth_, req, res);
    if (!claims) return;
    const qint64 cp = store_.writeCheckpoint(claims->sub, QString::fromStdString(req.get_param_value("client_id")));
    send(res, jsonReply(200, QJsonObject{{"data", QJsonObject{{"write_checkpoint", QString::number(cp)}}}}));
  });

  h.Post("/sync/stream", [this](const httplib::Request& req, httplib::Response& res) { handleSyncStream(req, res); });
}

namespace {

struct StreamState {
  QString userId;
  QString sessionId;
  QString clientId;
  qint64 exp = 0;
  std::map<QString, qint64> after;  // per bucket: the last op id the client holds
  bool started = false;
  qint64 sentLastOp = -1;
  qint64 sentWriteCheckpoint = -2;
  QStringList sentBuckets;
  qint64 lastKeepAlive = 0;
  bool finished = false;
};

}  // namespace

void Server::handleSyncStream(const httplib::Request& req, httplib::Response& res) {
  const auto claims = syncCaller(auth_, req, res);
  if (!claims) return;
  auto st = std::make_shared<StreamState>();
  st->userId = claims->sub;
  st->sessionId = claims->sessionId;
  st->exp = claims->exp;
  // A body that is not a JSON object asks for nothing this could stream: refused as the data
  // API refuses one.
  QJsonParseError parseError{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(req.body), &parseError);
  if (parseError.error != QJsonParseError::NoError || !doc.isObject() ||
      (doc.object().contains("buckets") && !doc.object().value("buckets").isArray())) {
    res.status = 400;
    res.set_content(QJsonDocument(errorBody(Api::Sync, 400, "invalid_request", {},
                                            "The body must be a JSON object with a \"buckets\" array"))
                        .toJson(QJsonDocument::Compact)
                        .toStdString(),
                    "application/json");
    return;
  }
  const QJsonObject body = doc.object();
  st->clientId = body.value("client_id").toString();
  for (const auto& b : body.value("buckets").toArray()) {
    const QJsonObject o = b.toObject();
    const QJsonValue after = o.value("after");
    st->after[o.value("name").toString()] = after.isDouble() ? after.toInteger() : after.toString().toLongLong();
  }

  // Open streams are capped per account, per shop, per address and in all, with a share of the
  // cap kept for shops that hold none; each runs on a thread of its own, outside the workers that
  // answer requests, until its releaser gives the slot back.
  const QString shop = store_.actorFor(st->userId).shopId;
  const QString address = QString::fromStdString(req.remote_addr);
  const StreamSlots::Result slot = streams_.acquire(st->userId, shop, address);
  if (slot != StreamSlots::Result::Granted) {
    const bool mine = slot != StreamSlots::Result::AllFull;
    res.status = mine ? 429 : 503;
    const QString message =
        slot == StreamSlots::Result::UserFull
            ? QStringLiteral("Too many open sync streams for this account (at most %1)").arg(options_.http.maxStreamsPerUser)
        : slot == StreamSlots::Result::ShopFull
            ? QStringLiteral("Too many open sync streams for this shop (at most %1)").arg(options_.http.maxStreamsPerShop)
        : slot == StreamSlots::Result::AddressFull
            ? QStringLiteral("Too many open sync streams from this address (at most %1)").arg(options_.http.maxStreamsPerAddress)
            : QStringLiteral("The sync service is busy; try again shortly");
    res.set_content(QJsonDocument(errorBody(Api::Sync, res.status, mine ? "too_many_streams" : "busy", {}, message))
                        .toJson(QJsonDocument::Compact)
                        .toStdString(),
                    "application/json");
    HttpFront::closeAfterResponse(res);
    return;
  }
  auto rejoinWorkers = http_->detachFromWorkers();
  auto releaser = [this, user = st->userId, shop, address, rejoinWorkers](bool) {
    streams_.release(user, shop, address);
    rejoinWorkers();
  };

  res.set_chunked_content_provider("application/x-ndjson", [this, st](size_t, httplib::DataSink& sink) {
    auto write = [&](const QJsonObject& o) {
      const QByteArray b = line(o).toUtf8();
      return sink.write(b.constData(), size_t(b.size()));
    };
    if (stopping_ || st->finished || !sink.is_writable() || HttpFront::peerClosed()) {
      sink.done();
      return true;
    }
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (now >= st->exp) {
      write(QJsonObject{{"token_expires_in", 0}});
      st->finished = true;
      sink.done();
      return true;
    }
    const quint64 version = store_.version();
    const QStringList buckets = store_.bucketsFor(st->userId);
    // Signed out, or the account was deactivated, removed or turned back on since the
    // stream began: end it before anything more goes out. A deactivated user's program
    // reconnects and gets only their own row (the account-disabled screen); a revoked
    // session gets 401.
    if (!auth_.sessionLive(st->sessionId) || (st->started && buckets != st->sentBuckets)) {
      st->finished = true;
      sink.done();
      return true;
    }
    const qint64 lastOp = store_.lastOpId();
    const qint64 wcp = st->clientId.isEmpty() ? -1 : store_.currentWriteCheckpoint(st->userId, st->clientId);
    if (!st->started || lastOp != st->sentLastOp || wcp != st->sentWriteCheckpoint || buckets != st->sentBuckets) {
      QJsonArray states;
      for (const QString& b : buckets) {
        const auto s = store_.bucketState(b, lastOp);
        states.append(QJsonObject{{"bucket", b}, {"checksum", s.checksum}, {"count", s.count}, {"priority", 3}});
      }
      QJsonObject cp{{"last_op_id", QString::number(lastOp)}, {"buckets", states}};
      if (wcp >= 0) cp["write_checkpoint"] = QString::number(wcp);
      if (!write(QJsonObject{{"checkpoint", cp}})) return false;
      for (const QString& b : buckets) {
        qint64 after = st->after.count(b) ? st->after[b] : 0;
        QByteArray bucketJson;
        appendJsonString(bucketJson, b.toUtf8());
        for (;;) {
          // The bulk of the stream: each page written as it comes from the oplog.
          const Store::OpsPage page = store_.opsPageAfter(b, after, lastOp, 500);
          if (page.count == 0) break;
          const bool more = page.count == 500;
          QByteArray out;
          out.reserve(page.json.size() + bucketJson.size() + 96);
          out.append("{\"data\":{\"bucket\":").append(bucketJson).append(",\"data\":").append(page.json);
          out.append(",\"has_more\":").append(more ? "true" : "false");
          out.append(",\"after\":\"").append(QByteArray::number(after));
          out.append("\",\"next_after\":\"").append(QByteArray::number(page.lastOpId)).append("\"}}\n");
          if (!sink.write(out.constData(), size_t(out.size()))) return false;
          after = page.lastOpId;
          if (!more) break;
        }
        st->after[b] = lastOp;
      }
      if (!write(QJsonObject{{"checkpoint_complete", QJsonObject{{"last_op_id", QString::number(lastOp)}}}})) return false;
      st->started = true;
      st->sentLastOp = lastOp;
      st->sentWriteCheckpoint = wcp;
      st->sentBuckets = buckets;
      st->lastKeepAlive = now;
      write(QJsonObject{{"token_expires_in", st->exp - now}});
      return true;
    }
    if (now - st->lastKeepAlive >= options_.keepAliveSeconds) {
      st->lastKeepAlive = now;
      if (!write(QJsonObject{{"token_expires_in", st->exp - now}})) return false;
    }
    // Woken at once by a change; the timeout also catches dropped connections and expiry.
    store_.waitForChange(version, 100);
    return true;
  }, releaser);
}

}  // namespace zanvo::ls
