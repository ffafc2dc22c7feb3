// The password key of the local backend's hashes: the published PBKDF2-HMAC-SHA256 vectors, and
// the same key as OpenSSL's own PBKDF2 at the edges of HMAC's key handling (empty, one block,
// longer than a block and so hashed first) and of the round count, on both of its paths (the
// processor's SHA instructions where it has them, and OpenSSL's compression).
#include "PasswordKey.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

using zanvo::ls::pbkdf2HmacSha256;

namespace {

QByteArray openSslKey(const QByteArray& password, const QByteArray& salt, int rounds) {
  QByteArray key(32, Qt::Uninitialized);
  const int ok = PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                                   reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()), rounds,
                                   EVP_sha256(), int(key.size()), reinterpret_cast<unsigned char*>(key.data()));
  return ok == 1 ? key : QByteArray();
}

TEST(PasswordKeyTest, PublishedVectors) {
  struct Case {
    QByteArray password, salt;
    int rounds;
    QByteArray hex;
  };
  const Case cases[] = {
      {"passwd", "salt", 1, "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"},
      {"Password", "NaCl", 80000, "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"},
  };
  for (const bool portable : {false, true})
    for (const Case& c : cases)
      EXPECT_EQ(pbkdf2HmacSha256(c.password, c.salt, c.rounds, portable).toHex(), c.hex)
          << c.password.constData() << (portable ? " (portable)" : "");
}

TEST(PasswordKeyTest, SameKeyAsOpenSsl) {
  const QByteArray salt16 = QByteArray::fromHex("00112233445566778899aabbccddeeff");
  struct Case {
    QByteArray password, salt;
    int rounds;
  };
  const Case cases[] = {
      {"", salt16, 2},                                 // empty password: an all-zero HMAC key
      {QByteArray(64, 'k'), salt16, 3},                // exactly one block: used as it is
      {QByteArray(65, 'k'), salt16, 3},                // past one block: hashed to make the key
      {QByteArray("p\xC3\xA4ss w\xC3\xB6rd"), "", 5},  // UTF-8 bytes, empty salt
      {"Kiryana123", QByteArray(100, 's'), 20000},     // a salt longer than a block; the old rounds
      {"owner123", salt16, 1},
  };
  for (const Case& c : cases) {
    const QByteArray want = openSslKey(c.password, c.salt, c.rounds);
    ASSERT_EQ(want.size(), 32);
    for (const bool portable : {false, true})
      EXPECT_EQ(pbkdf2HmacSha256(c.password, c.salt, c.rounds, portable).toHex(), want.toHex())
          << c.password.size() << " bytes, " << c.rounds << " rounds" << (portable ? " (portable)" : "");
  }
}

}  // namespace
