#pragma once
// Remote procedures (/rest/v1/rpc/<name>) and edge functions (/functions/v1/<name>):
// the login lookup, sign-up checks, shop sign-up, staff accounts and template seeding.
#include "Auth.h"
#include "Rest.h"

#include <chrono>
#include <deque>
#include <map>
#include <mutex>

namespace zanvo::ls {

// Sliding-window attempt counter per key.
class RateLimiter {
public:
  RateLimiter(int maxHits, int windowSeconds) : max_(maxHits), window_(windowSeconds) {}
  // False when the key is over its limit; `retryAfter` then tells the seconds to wait.
  bool hit(const QString& key, int* retryAfter = nullptr);

private:
  int max_;
  int window_;
  std::mutex mu_;
  std::map<QString, std::deque<std::chrono::steady_clock::time_point>> hits_;
};

struct Limits {
  int loginLookupsPerMinute = 20;   // "resolve_login_identity" per identifier
  int signupsPer10Minutes = 30;     // "signup-shop" per client address
  int passwordSignInsPerMinute = 30;
};

class Functions {
public:
  Functions(Store& store, Auth& auth, Rest& rest, Limits limits);

  Reply rpc(const Actor& actor, const QString& name, const QJsonObject& args);
  Reply edge(const Actor& actor, const QString& name, const QJsonObject& body, const QString& clientAddr);

  // Creates a shop with its owner account (sign-up and the demo data use it).
  QJsonObject createShop(const QJsonObject& body);
  // Creates a staff login and its users row in a shop; answers {user_id, email}.
  QJsonObject createStaff(const QString& shopId, const QString& fullName, const QString& phone,
                          const QString& role, const QString& password);
  QJsonObject seedProducts(const Actor& actor, const QJsonArray& templateIds);

  RateLimiter& passwordLimiter() { return passwordLimiter_; }

private:
  QString uniqueBusinessCode();
  bool phoneTaken(const QString& phone);
  bool emailTaken(const QString& email);
  bool cnicTaken(const QString& cnic);

  Store& store_;
  Auth& auth_;
  Rest& rest_;
  RateLimiter loginLimiter_;
  RateLimiter signupLimiter_;
  RateLimiter passwordLimiter_;
};

}  // namespace zanvo::ls
