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
using Word = SHA_LONG;                      // a digest word, as the context holds it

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

Word loadBigEndian(const unsigned char* p) {
  return (Word(p[0]) << 24) | (Word(p[1]) << 16) | (Word(p[2]) << 8) | Word(p[3]);
}

void storeBigEndian(const Word* words, unsigned char* out) {
  for (int i = 0; i < 8; ++i) {
    const Word w = words[i];  // read once: the bytes written could alias it
    out[4 * i] = static_cast<unsigned char>(w >> 24);
    out[4 * i + 1] = static_cast<unsigned char>(w >> 16);
    out[4 * i + 2] = static_cast<unsigned char>(w >> 8);
    out[4 * i + 3] = static_cast<unsigned char>(w);
  }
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

  // Every later round hashes one 32-byte digest after a pad's block: a single compression each
  // side, of a block whose padding never changes. It is laid out once and the compression run
  // on it directly; digests stay as words and only their bytes are written into the block.
  std::array<unsigned char, kBlock> block{};
  std::memcpy(block.data(), u, kOut);
  block[kOut] = 0x80;
  block[kBlock - 2] = 0x03;  // the message is 96 bytes (a pad's block and a digest): 768 bits
  std::array<Word, 8> acc{};
  for (int i = 0; i < 8; ++i) acc[i] = loadBigEndian(u + 4 * i);
  SHA256_CTX c = inner;
  for (int r = 1; r < rounds; ++r) {
    std::memcpy(c.h, inner.h, sizeof c.h);
    SHA256_Transform(&c, block.data());
    storeBigEndian(c.h, block.data());
    std::memcpy(c.h, outer.h, sizeof c.h);
    SHA256_Transform(&c, block.data());
    storeBigEndian(c.h, block.data());
    for (int i = 0; i < 8; ++i) acc[i] ^= c.h[i];
  }
  QByteArray t(kOut, Qt::Uninitialized);
  storeBigEndian(acc.data(), reinterpret_cast<unsigned char*>(t.data()));
  OPENSSL_cleanse(block.data(), block.size());
  OPENSSL_cleanse(acc.data(), sizeof acc);
  OPENSSL_cleanse(&c, sizeof c);
  OPENSSL_cleanse(key.data(), key.size());
  OPENSSL_cleanse(ipad.data(), ipad.size());
  OPENSSL_cleanse(opad.data(), opad.size());
  OPENSSL_cleanse(&inner, sizeof inner);
  OPENSSL_cleanse(&outer, sizeof outer);
  OPENSSL_cleanse(u, sizeof u);
  return t;
}

}  // namespace zanvo::ls
