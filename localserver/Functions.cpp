/*
 * Carries out the server calls that are asked for by name, in two groups with their own error
 * shapes: rpc answers in the manner of database functions, edge in that of edge functions. Both
 * compare the name with the ones they know, check limits and rights, and hand the larger jobs to
 * seedProducts, createShop and createStaff. These check their input first and then write their
 * rows in one transaction under the database mutex; a refusal is thrown as an ApiError. The
 * helpers take the mutex themselves, even when the caller already holds it, so it has to be a
 * recursive one.
 */
#include "Functions.h"

#include "core/auth/Roles.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace zanvo::ls {

namespace {

QString passwordTooShort() {
  // The number comes from the same constant that the checks use, so message and rule cannot drift
  // apart.
  return QStringLiteral("The password must be at least %1 characters").arg(kMinPasswordLength);
}

// Builds the error without throwing it; the caller throws. A retryAfter of 0 means there is no
// waiting time to tell, and the field is then left out.
ApiError edgeError(int status, const QString& code, const QString& message, int retryAfter = 0) {
  QJsonObject b{{"code", code}, {"error", message}};
  if (retryAfter > 0) b["retry_after"] = retryAfter;
  return ApiError{status, b};
}

// A full disk, said in the edge functions' shape.
ApiError diskFull() { return edgeError(507, "disk_full", "disk full"); }

// Drops everything but 0 to 9, so "+92 300" becomes "92300": the plus sign goes, the country code
// stays.
QString digitsOf(const QString& s) {
  QString d = s;
  d.remove(QRegularExpression("[^0-9]"));
  return d;
}

// Expects the local form, eleven digits from 03 on, so callers normalise the number first. The
// pattern ends in \z because $ would also accept a line break after the last digit.
bool validPkMobile(const QString& phone) {
  static const QRegularExpression re("^03[0-7][0-9]{8}\\z");
  return re.match(phone).hasMatch();
}

// A missing key and a value that is not a string both come out empty: the number 42 gives "", not
// "42". Callers therefore need just the one test for emptiness.
QString text(const QJsonObject& o, const char* key) { return o.value(key).toString().trimmed(); }

// Lets an optional field that was left blank be stored as NULL instead of an empty text.
QJsonValue orNull(const QString& s) { return s.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(s); }

// Login e-mail made up for an account that signs in by phone only.
QString phoneLoginEmail(const QString& phone) {
  // The tag is one to four hex digits, without leading zeros: 255 gives "ff". phoneTaken lets a
  // number be used again once its user is deleted, and the tag makes it unlikely that the new
  // address equals the earlier one.
  const QString tag = QString::number(QRandomGenerator::global()->bounded(0x10000), 16);
  return QStringLiteral("%1.%2@login.zanvopos.local").arg(phone, tag);
}

}  // namespace

// Sign-in and identity look-ups share one limiter, while shop sign-ups have their own, counted
// over 600 seconds, the ten minutes of the setting's name.
Functions::Functions(Store& store, Auth& auth, Rest& rest, Limits limits)
    : store_(store),
      auth_(auth),
      rest_(rest),
      signInLimiter_(limits),
      signupLimiter_(limits.signupsPer10Minutes, 600) {}

// Normalises the number itself, so callers may pass it in any spelling that normalizePhone
// handles. A deleted user no longer holds the number.
bool Functions::phoneTaken(const QString& phone) {
  std::lock_guard lock(store_.db().mutex());
  return !store_.db()
              .scalar("SELECT 1 FROM users WHERE phone = ? AND deleted_at IS NULL", {Auth::normalizePhone(phone)})
              .isNull();
}

// Looks in both places an address can stand: as a login in auth_users and as a contact address in
// users. A deleted user frees the contact address, but a row in auth_users counts for as long as
// it exists. The login is compared as stored, which fits createShop, where the address is lowered
// before it is saved.
bool Functions::emailTaken(const QString& email) {
  std::lock_guard lock(store_.db().mutex());
  const QString e = email.trimmed().toLower();
  return !store_.db().scalar("SELECT 1 FROM auth_users WHERE email = ?", {e}).isNull() ||
         !store_.db().scalar("SELECT 1 FROM users WHERE lower(email) = ? AND deleted_at IS NULL", {e}).isNull();
}

// createShop stores the CNIC as it was typed, so the dashes are taken out of the column before it
// is compared with the bare digits.
bool Functions::cnicTaken(const QString& cnic) {
  std::lock_guard lock(store_.db().mutex());
  return !store_.db()
              .scalar("SELECT 1 FROM users WHERE replace(cnic, '-', '') = ? AND deleted_at IS NULL", {digitsOf(cnic)})
              .isNull();
}

// Draws codes until one is free and gives up after 1000 tries. The result is not reserved: the
// caller must hold the mutex from here until the shop row is written, as createShop does.
QString Functions::uniqueBusinessCode() {
  std::lock_guard lock(store_.db().mutex());
  for (int i = 0; i < 1000; ++i) {
    // The upper bound is exclusive, so codes run from 100000 to 999999 and have six digits without
    // a leading zero.
    const QString code = QString::number(QRandomGenerator::global()->bounded(100000, 1000000));
    if (store_.db().scalar("SELECT 1 FROM shops WHERE business_code = ?", {code}).isNull()) return code;
  }
  throw edgeError(500, "code_allocation_failed", "No free business code");
}

// Each branch returns or throws, so the last line is reached just by names that are not known. The
// actor matters to seed_shop_products alone; the look-ups also serve callers who have not signed
// in yet, and the identity ones are limited by clientAddr.
Reply Functions::rpc(const Actor& actor, const QString& name, const QJsonObject& args, const QString& clientAddr) {
  if (name == "resolve_login_identity") {
    const QString id = text(args, "p_identifier");
    const QString key = Auth::limitKey(id);
    // Asked before the mutex is taken and the database is read, so a refused call costs no query.
    if (!signInLimiter_.tryLookup(key, clientAddr)) throw pgError(400, "P0429", "Too many sign-in attempts. Try again later.");
    std::lock_guard lock(store_.db().mutex());
    QJsonValue email(QJsonValue::Null);
    // An @ makes it an e-mail; anything else is reduced to its digits and tried as a phone number
    // or shop code.
    if (id.contains('@')) {
      email = store_.db().scalar("SELECT email FROM auth_users WHERE email = ?", {id.toLower()});
    } else {
      const QString digits = digitsOf(id);
      // Without digits it can be neither a phone number nor a code, and the answer is the same
      // null as for an unknown name.
      if (digits.isEmpty()) return jsonReply(200, QJsonValue(QJsonValue::Null));
      // A phone number of a live account first, then a shop code (which signs in the owner).
      email = store_.db().scalar(
          "SELECT a.email FROM users u JOIN auth_users a ON a.id = u.id WHERE u.phone = ? AND u.deleted_at IS NULL "
          "ORDER BY u.created_at DESC LIMIT 1",
          {Auth::normalizePhone(digits)});
      // Reached by a code such as 123456 that matched no phone. It is compared by its bare digits,
      // since phone normalising has no place in a code.
      if (email.isNull())
        email = store_.db().scalar(
            "SELECT a.email FROM shops s JOIN auth_users a ON a.id = s.owner_user_id WHERE s.business_code = ?", {digits});
    }
    // Finding nothing is still a normal reply with null; the limiter is told about the miss so
    // that it can count it.
    if (email.isNull()) signInLimiter_.lookupMissed(key, clientAddr);
    return jsonReply(200, email);
  }
  // The availability checks tell whether a phone, e-mail or CNIC has an account: they count
  // as identity look-ups of the caller's address.
  // Each counts the value in its one written form, so spellings of one number count as one.
  const auto lookupKey = [&](const QString& value) {
    // The function name in front keeps the counts apart: the digits 123 tried as a CNIC have the
    // key "check_cnic_available:123" and do not mix with the same digits tried as a phone.
    return name + ":" + (name == "check_cnic_available" ? digitsOf(value) : Auth::limitKey(value));
  };
  if (name == "check_phone_available" || name == "check_email_available" || name == "check_cnic_available") {
    const QString value = text(args, name == "check_phone_available" ? "p_phone" : name == "check_email_available" ? "p_email" : "p_cnic");
    if (!signInLimiter_.tryLookup(lookupKey(value), clientAddr))
      throw pgError(400, "P0429", "Too many sign-in attempts. Try again later.");
  }
  if (name == "check_phone_available" || name == "check_email_available" || name == "check_cnic_available") {
    const QString value = text(args, name == "check_phone_available" ? "p_phone" : name == "check_email_available" ? "p_email" : "p_cnic");
    // The phone is cut down to its digits before phoneTaken normalises it, just as in the sign-in
    // look-up, so both read a spelling the same way.
    const bool taken = name == "check_phone_available" ? phoneTaken(digitsOf(value))
                       : name == "check_email_available" ? emailTaken(value)
                                                         : cnicTaken(value);
    // A phone number that has no account is a miss, as a sign-in name that finds none: a walk
    // through numbers is mostly misses.
    if (!taken && name == "check_phone_available") signInLimiter_.lookupMissed(lookupKey(value), clientAddr);
    // The functions report availability, the opposite of taken: a number without an account gives
    // true.
    return jsonReply(200, !taken);
  }
  if (name == "list_active_salespersons") {
    std::lock_guard lock(store_.db().mutex());
    QJsonArray out;
    for (const auto& r : store_.db().all(
             "SELECT id, full_name, city FROM field_salespersons WHERE is_active = 1 ORDER BY full_name"))
      out.append(r);
    return jsonReply(200, out);
  }
  if (name == "seed_shop_products") {
    // An explicit null passes and acts as an empty list. A key that is absent is undefined in Qt,
    // not null, and is refused like any other value that is not an array.
    if (!args.value("p_template_ids").isArray() && !args.value("p_template_ids").isNull())
      throw pgError(400, "22P02", "p_template_ids must be an array of template ids");
    return jsonReply(200, seedProducts(actor, args.value("p_template_ids").toArray()));
  }
  throw pgError(404, "PGRST202", QStringLiteral("Could not find the function public.%1 in the schema cache").arg(name));
}

// Copies the chosen templates into the actor's shop as products with their variants. The shop
// comes from the actor, not from the arguments, so a caller can add to no other shop.
QJsonObject Functions::seedProducts(const Actor& actor, const QJsonArray& templateIds) {
  // A caller who is not signed in gets 401; one who is known but inactive or without a shop gets
  // 403.
  if (actor.anon() || actor.shopId.isEmpty() || !actor.active)
    throw pgError(actor.anon() ? 401 : 403, "42501", "permission denied for function seed_shop_products");
  if (!roleHasPermission(roleFromString(actor.role), QStringLiteral("products.manage")))
    throw pgError(403, "42501", "Only the shop owner or an admin can add starter products");
  std::lock_guard lock(store_.db().mutex());
  Db& db = store_.db();
  int products = 0, variants = 0, skipped = 0;
  const QString now = nowIso();
  try {
    // One transaction spans all the templates, so a database error on the last one does not leave
    // the earlier ones behind.
    db.transaction([&] {
      for (const auto& idv : templateIds) {
        auto tpl = db.one("SELECT * FROM global_product_templates WHERE id = ?", {idv.toString()});
        if (!tpl) {
          ++skipped;
          continue;
        }
        // A product of the same name that the shop already has is left alone.
        if (!db.scalar("SELECT 1 FROM products WHERE shop_id = ? AND lower(name) = lower(?) AND deleted_at IS NULL",
                       {actor.shopId, (*tpl)["name"]}).isNull()) {
          ++skipped;
          continue;
        }
        // Categories are matched by name regardless of case. One created here is found again by
        // the next template that names it.
        QJsonValue categoryId = db.scalar(
            "SELECT id FROM categories WHERE shop_id = ? AND lower(name) = lower(?) AND deleted_at IS NULL LIMIT 1",
            {actor.shopId, (*tpl)["category_name"]});
        if (categoryId.isNull()) {
          // Puts the new category last: orders 1, 2 and 5 give 6, and a shop without categories
          // starts at 1. Deleted categories count too.
          const qint64 order =
              db.scalar("SELECT COALESCE(MAX(display_order), 0) + 1 FROM categories WHERE shop_id = ?", {actor.shopId}).toInteger();
          categoryId = store_.insertRow(*store_.table("categories"),
                                        {{"shop_id", actor.shopId}, {"name", (*tpl)["category_name"]},
                                         {"display_order", order}, {"is_system", 0},
                                         {"created_at", now}, {"updated_at", now}})["id"];
        }
        const bool weighed = (*tpl)["is_weighed"].toInteger() == 1;
        // The product goes in first because its variants carry its id. Stock is tracked from the
        // start but begins at zero, so the shop has to enter what it holds.
        const QJsonObject product = store_.insertRow(
            *store_.table("products"),
            {{"shop_id", actor.shopId}, {"category_id", categoryId}, {"name", (*tpl)["name"]},
             {"brand", (*tpl)["brand"]}, {"is_weighed", weighed ? 1 : 0},
             {"weighed_unit", weighed ? (*tpl)["weighed_unit"] : QJsonValue(QJsonValue::Null)},
             {"current_rate_per_unit", (*tpl)["default_rate_per_unit"]}, {"current_stock_grams", 0},
             {"is_active", 1}, {"track_stock", 1}, {"created_at", now}, {"updated_at", now}});
        ++products;
        for (const auto& v : db.all("SELECT * FROM global_variant_templates WHERE template_id = ? ORDER BY display_order",
                                    {(*tpl)["id"]})) {
          store_.insertRow(*store_.table("product_variants"),
                           {{"shop_id", actor.shopId}, {"product_id", product["id"]}, {"size_label", v["size_label"]},
                            {"selling_price", v["default_selling_price"]}, {"cost_price", v["default_cost_price"]},
                            {"stock_quantity", 0}, {"display_order", v["display_order"]}, {"is_active", 1},
                            {"created_at", now}, {"updated_at", now}});
          ++variants;
        }
      }
    });
  } catch (const DbError& e) {
    throw pgErrorFromDb(e, "products");
  }
  // Unknown ids and names already present both count as skipped: five ids, one unknown and one
  // present, give three products and two skipped.
  return QJsonObject{{"products_created", products}, {"variants_created", variants}, {"skipped", skipped}};
}

// Registers a shop together with its owner's login. The form is checked first with 400 replies,
// then phone, e-mail and CNIC are tested for existing accounts with 409, and only after that is
// anything written.
QJsonObject Functions::createShop(const QJsonObject& body) {
  const QString phone = Auth::normalizePhone(text(body, "owner_phone"));
  const QString email = text(body, "email").toLower();
  // The password is not trimmed as the other fields are, since spaces may be part of it.
  const QString password = body.value("password").toString();
  const QString cnic = text(body, "owner_cnic");
  const QString ownerName = text(body, "owner_name");
  const QString businessName = text(body, "business_name");
  QString businessType = text(body, "business_type");
  if (businessType.isEmpty()) businessType = "other";
  if (!validPkMobile(phone)) throw edgeError(400, "invalid_phone", "Enter a valid Pakistani mobile number");
  // Only the digits are counted, so dashes are allowed; the text is stored the way it was entered.
  if (digitsOf(cnic).size() != 13) throw edgeError(400, "invalid_cnic", "CNIC must have 13 digits");
  if (password.size() < kMinPasswordLength) throw edgeError(400, "weak_password", passwordTooShort());
  if (ownerName.isEmpty() || businessName.isEmpty())
    throw edgeError(400, "invalid_request", "Owner name and business name are required");
  // The e-mail is optional. If one is given it needs an @ and a dot somewhere, and no more than
  // that is checked.
  if (!email.isEmpty() && (!email.contains('@') || !email.contains('.')))
    throw edgeError(400, "invalid_email", "Enter a valid email");
  if (phoneTaken(phone)) throw edgeError(409, "phone_taken", "This mobile number is already registered");
  if (!email.isEmpty() && emailTaken(email)) throw edgeError(409, "email_taken", "This email is already registered");
  if (cnicTaken(cnic)) throw edgeError(409, "cnic_taken", "This CNIC is already registered");

  // Held until the end, so that the business code found free below is still free when the shop row
  // is inserted.
  std::lock_guard lock(store_.db().mutex());
  // Without an e-mail the login gets a made-up address, which is returned at the end but not saved
  // as the owner's contact address.
  const QString loginEmail = email.isEmpty() ? phoneLoginEmail(phone) : email;
  const QString code = uniqueBusinessCode();
  const QString now = nowIso();
  QString shopId, userId;
  try {
    store_.db().transaction([&] {
      // Shop and owner refer to each other, so both ids are known before either row is inserted.
      // The user's id is the login's id, on which the sign-in look-up joins the two tables.
      userId = auth_.createUser(loginEmail, phone, password);
      shopId = newUuid();
      const QJsonValue sales = body.value("avg_monthly_sales_pkr");
      store_.insertRow(*store_.table("shops"),
                       {{"id", shopId}, {"owner_user_id", userId}, {"business_code", code},
                        {"business_name", businessName}, {"business_type", businessType},
                        {"address_line", orNull(text(body, "address_line"))}, {"city", orNull(text(body, "city"))},
                        {"country", "PK"}, {"currency_code", "PKR"}, {"timezone", "Asia/Karachi"},
                        {"avg_monthly_sales_pkr", sales.isDouble() ? sales : QJsonValue(QJsonValue::Null)},
                        {"tax_mode", "none"}, {"default_tax_rate", 0}, {"created_at", now}, {"updated_at", now},
                        {"phone", phone}});
      store_.insertRow(*store_.table("users"),
                       {{"id", userId}, {"shop_id", shopId}, {"role", "owner"}, {"full_name", ownerName},
                        {"phone", phone}, {"email", orNull(email)}, {"cnic", cnic}, {"is_active", 1},
                        {"created_at", now}, {"updated_at", now}});
      int categories = 0;
      // The new shop starts with copies of the categories for its business type, which it can then
      // change without touching the templates.
      for (const auto& c : store_.db().all(
               "SELECT name, display_order, icon_key FROM system_category_templates WHERE business_type = ? "
               "ORDER BY display_order", {businessType})) {
        store_.insertRow(*store_.table("categories"),
                         {{"shop_id", shopId}, {"name", c["name"]}, {"display_order", c["display_order"]},
                          {"icon_key", c["icon_key"]}, {"is_system", 1}, {"created_at", now}, {"updated_at", now}});
        ++categories;
      }
      // Every product needs a category: a type without templates still gets one.
      if (categories == 0) {
        store_.insertRow(*store_.table("categories"),
                         {{"shop_id", shopId}, {"name", "General"}, {"display_order", 1}, {"is_system", 1},
                          {"created_at", now}, {"updated_at", now}});
      }
      // Unlike text() this does not trim, and it keeps an empty string as it is; anything that is
      // not a string becomes NULL.
      auto textOrNull = [&](const char* key) {
        const QJsonValue v = body.value(key);
        return v.isString() ? v : QJsonValue(QJsonValue::Null);
      };
      store_.db().all("INSERT INTO signup_details (shop_id, business_type_other, salesperson_id, referral_note, "
                       "created_at) VALUES (?, ?, ?, ?, ?)",
                       {shopId, textOrNull("business_type_other"), textOrNull("salesperson_id"),
                        textOrNull("referral_note"), now});
    });
  } catch (const DbError& e) {
    if (e.sqliteCode == SQLITE_FULL) throw diskFull();
    throw edgeError(500, "shop_creation_failed", QString::fromUtf8(e.what()));
  } catch (const ApiError& e) {
    // 53100 is PostgreSQL's code for a full disk. The text of any other ApiError is replaced by a
    // general message.
    if (e.body.value("code").toString() == "53100") throw diskFull();
    throw edgeError(500, "account_creation_failed", "The account could not be created");
  }
  // The caller needs login_email to sign in, as it may be the made-up address that the owner never
  // typed.
  return QJsonObject{{"login_email", loginEmail}, {"business_code", code}, {"shop_id", shopId}, {"user_id", userId}};
}

// Adds a login and a user row to a shop. It does not check who is asking: edge does that first and
// passes the actor's own shop.
QJsonObject Functions::createStaff(const QString& shopId, const QString& fullName, const QString& phoneIn,
                                   const QString& role, const QString& password) {
  const QString phone = Auth::normalizePhone(phoneIn);
  if (fullName.isEmpty()) throw edgeError(400, "invalid_request", "A name is required");
  // The owner role is not accepted here; in this code an owner comes into being with the shop, in
  // createShop.
  if (role != "admin" && role != "accountant" && role != "salesperson")
    throw edgeError(400, "invalid_role", "Role must be admin, accountant or salesperson");
  if (!validPkMobile(phone)) throw edgeError(400, "invalid_phone", "Enter a valid Pakistani mobile number");
  if (password.size() < kMinPasswordLength) throw edgeError(400, "weak_password", passwordTooShort());
  if (phoneTaken(phone)) throw edgeError(409, "phone_taken", "This mobile number is already registered");
  std::lock_guard lock(store_.db().mutex());
  // Staff sign in by phone, so their login address is made up, and the user row is written without
  // an e-mail.
  const QString email = phoneLoginEmail(phone);
  const QString now = nowIso();
  QString userId;
  try {
    // Login and user row stand or fall together: a login without a user row would belong to no
    // shop and keep its address taken.
    store_.db().transaction([&] {
      userId = auth_.createUser(email, phone, password);
      store_.insertRow(*store_.table("users"),
                       {{"id", userId}, {"shop_id", shopId}, {"role", role}, {"full_name", fullName},
                        {"phone", phone}, {"is_active", 1}, {"created_at", now}, {"updated_at", now}});
    });
  } catch (const DbError& e) {
    if (e.sqliteCode == SQLITE_FULL) throw diskFull();
    throw edgeError(500, "account_creation_failed", QString::fromUtf8(e.what()));
  }
  return QJsonObject{{"user_id", userId}, {"email", email}};
}

// Sign-up is open to callers without an account and is limited by address. The staff functions
// need a signed-in, active member of a shop whose role may manage users.
Reply Functions::edge(const Actor& actor, const QString& name, const QJsonObject& body, const QString& clientAddr) {
  if (name == "signup-shop") {
    int retry = 0;
    // Runs before the form is looked at, so sign-ups that fail their checks pass through the
    // limiter too. On refusal retry is sent along as retry_after.
    if (!signupLimiter_.hit(clientAddr, &retry))
      throw edgeError(429, "rate_limited", "Too many attempts from this internet connection", retry);
    return jsonReply(200, createShop(body));
  }
  if (name == "create-staff-user" || name == "reset-staff-password") {
    if (actor.anon()) throw edgeError(401, "unauthorized", "Sign in first");
    // Staff are managed from the owner's staff screen: the program's "users.manage".
    if (actor.shopId.isEmpty() || !actor.active ||
        !roleHasPermission(roleFromString(actor.role), QStringLiteral("users.manage")))
      throw edgeError(403, "forbidden", "Only the shop owner can manage staff");
    if (name == "create-staff-user")
      return jsonReply(200, createStaff(actor.shopId, text(body, "full_name"), text(body, "phone"), text(body, "role"),
                                        body.value("password").toString()));
    const QString userId = text(body, "user_id");
    const QString password = body.value("password").toString();
    // A token lifted from an open till must not take the account: one's own password is
    // changed through the auth API, after signing in again.
    if (userId == actor.userId)
      throw edgeError(403, "forbidden", "Change your own password from your profile");
    std::optional<QJsonObject> target;
    {
      // The lock covers just this read; the target's shop and role are copied out for the checks
      // that follow.
      std::lock_guard lock(store_.db().mutex());
      target = store_.db().one("SELECT shop_id, role FROM users WHERE id = ?", {userId});
    }
    // A user of another shop gets the same answer as an id that does not exist, so the reply does
    // not tell the two apart.
    if (!target || (*target)["shop_id"].toString() != actor.shopId)
      throw edgeError(404, "user_not_found", "No such user in this shop");
    // Another role may hold users.manage as well, and without this it could take over the owner's
    // login.
    if ((*target)["role"].toString() == "owner" && actor.role != "owner")
      throw edgeError(403, "forbidden", "Only the owner can reset the owner's password");
    if (password.size() < kMinPasswordLength) throw edgeError(400, "weak_password", passwordTooShort());
    // The password is changed before the sessions are ended. The other way round, someone with the
    // old password could sign in between the two steps and keep that session.
    auth_.setPassword(userId, password);
    // Whoever held the old password is signed out everywhere, refresh tokens included.
    auth_.revokeUserSessions(userId);
    return jsonReply(200, QJsonObject{{"ok", true}});
  }
  throw edgeError(404, "not_found", QStringLiteral("Function %1 not found").arg(name));
}

}  // namespace zanvo::ls
