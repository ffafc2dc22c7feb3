#pragma once
// Remote procedures (/rest/v1/rpc/<name>) and edge functions (/functions/v1/<name>):
// the login lookup, sign-up checks, shop sign-up, staff accounts and template seeding.
#include "Auth.h"
#include "RateLimiter.h"
#include "Rest.h"

namespace zanvo::ls {

class Functions {
public:
  Functions(Store& store, Auth& auth, Rest& rest, Limits limits);

  Reply rpc(const Actor& actor, const QString& name, const QJsonObject& args, const QString& clientAddr = {});
  Reply edge(const Actor& actor, const QString& name, const QJsonObject& body, const QString& clientAddr);

  // Creates a shop with its owner account (sign-up and the demo data use it).
  QJsonObject createShop(const QJsonObject& body);
  // Creates a staff login and its users row in a shop; answers {user_id, email}.
  QJsonObject createStaff(const QString& shopId, const QString& fullName, const QString& phone,
                          const QString& role, const QString& password);
  QJsonObject seedProducts(const Actor& actor, const QJsonArray& templateIds);

  SignInLimiter& signInLimiter() { return signInLimiter_; }

private:
  QString uniqueBusinessCode();
  bool phoneTaken(const QString& phone);
  bool emailTaken(const QString& email);
  bool cnicTaken(const QString& cnic);

  Store& store_;
  Auth& auth_;
  Rest& rest_;
  SignInLimiter signInLimiter_;
  RateLimiter signupLimiter_;
};

}  // namespace zanvo::ls
