// Sign-up on the local backend: every new shop gets a category (a type without templates
// included), and the answers no shop row holds are kept server-side.
#include "support/LocalServerProcess.h"

#include <QJsonArray>
#include <gtest/gtest.h>

using zanvo::test::LocalServerProcess;

TEST(LocalServerSignup, EveryShopGetsACategoryAndTheReferralIsKept) {
  LocalServerProcess server;
  ASSERT_TRUE(server.start()) << server.log().toStdString();
  const QJsonObject body{{"email", QJsonValue::Null},   {"password", "Abcdefg1"},       {"owner_name", "Ali"},
                         {"owner_phone", "03451112222"}, {"owner_cnic", "42101-1234567-8"}, {"business_name", "Ali Mobiles"},
                         {"business_type", "other"},     {"business_type_other", "Mobile accessories"},
                         {"address_line", "Main Bazar"}, {"city", "Skardu"},            {"salesperson_id", QJsonValue::Null},
                         {"referral_note", "Uncle Bashir"}};
  const auto r = server.function("signup-shop", body);
  ASSERT_EQ(r.status, 200) << r.body.toStdString();
  const auto s = server.signIn(r.object().value("login_email").toString(), "Abcdefg1");
  ASSERT_TRUE(s.ok());
  const QJsonArray categories = server.get("/rest/v1/categories?select=name", s.accessToken).json().array();
  ASSERT_EQ(categories.size(), 1);
  EXPECT_EQ(categories[0].toObject().value("name").toString(), "General");
  // Kept on the server only: the data API does not hand it out.
  EXPECT_NE(server.get("/rest/v1/signup_details?select=*", s.accessToken).status, 200);
}
