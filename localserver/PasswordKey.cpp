// The low-level SHA-256 calls are marked deprecated in OpenSSL 3 but are its quickest path to
// the SHA instructions; nothing here has another way to resume a digest from a saved state.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "PasswordKey.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <array>
#include <cstring>
#include <stdexcept>

namespace zanvo::ls {

namespace {

constexpr int kBlock = SHA256_CBLOCK;       // 64
constexpr int kOut = SHA256_DIGEST_LENGTH;  // 32

void check(int ok) {
  if (ok != 1) throw std::runtime_error("password key derivation failed");
}

// HMAC(key, message) = H((key ^ opad) || H((key ^ ipad) || message)), each side resumed from its
// pad's state.
void hmacFrom(const SHA256_CTX& inner, const SHA256_CTX& outer, const unsigned char* msg, size_t len,
              unsigned char out[kOut]) {
  SHA256_CTX c = inner;
  check(SHA256_Update(&c, msg, len));
  check(SHA256_Final(out, &c));
  c = outer;
  check(SHA256_Update(&c, out, kOut));
  check(SHA256_Final(out, &c));
  OPENSSL_cleanse(&c, sizeof c);
}

}  // namespace

QByteArray pbkdf2HmacSha256(const QByteArray& password, const QByteArray& salt, int rounds) {
  std::array<unsigned char, kBlock> key{};
  if (password.size() > kBlock) {
    if (!SHA256(reinterpret_cast<const unsigned char*>(password.constData()), size_t(password.size()), key.data()))
      throw std::runtime_error("password key derivation failed");
  } else if (!password.isEmpty()) {
    std::memcpy(key.data(), password.constData(), size_t(password.size()));
  }
  std::array<unsigned char, kBlock> ipad{}, opad{};
  for (int i = 0; i < kBlock; ++i) {
    ipad[i] = key[i] ^ 0x36;
    opad[i] = key[i] ^ 0x5c;
  }
  SHA256_CTX inner, outer;
  check(SHA256_Init(&inner));
  check(SHA256_Update(&inner, ipad.data(), ipad.size()));
  check(SHA256_Init(&outer));
  check(SHA256_Update(&outer, opad.data(), opad.size()));

  // U1 = HMAC(password, salt || INT(1)); T = U1 ^ U2 ^ ... ^ Uc, with Ui = HMAC(password, Ui-1).
  QByteArray first = salt;
  first.append("\x00\x00\x00\x01", 4);
  unsigned char u[kOut];
  hmacFrom(inner, outer, reinterpret_cast<const unsigned char*>(first.constData()), size_t(first.size()), u);
  QByteArray t(reinterpret_cast<const char*>(u), kOut);
  auto* acc = reinterpret_cast<unsigned char*>(t.data());
  for (int r = 1; r < rounds; ++r) {
    hmacFrom(inner, outer, u, kOut, u);
    for (int i = 0; i < kOut; ++i) acc[i] ^= u[i];
  }
  OPENSSL_cleanse(key.data(), key.size());
  OPENSSL_cleanse(ipad.data(), ipad.size());
  OPENSSL_cleanse(opad.data(), opad.size());
  OPENSSL_cleanse(&inner, sizeof inner);
  OPENSSL_cleanse(&outer, sizeof outer);
  OPENSSL_cleanse(u, sizeof u);
  return t;
}

}  // namespace zanvo::ls
