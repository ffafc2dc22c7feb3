// The low-level SHA-256 calls are marked deprecated in OpenSSL 3 but are its quickest path to a
// bare compression where the processor has no SHA instructions; nothing else here resumes a
// digest from a saved state.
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

// Rounds 2.. of the chain, each as two bare compressions through OpenSSL: every later round
// hashes one 32-byte digest after a pad's block, so the block's padding never changes and is laid
// out once. `u` is U1 and comes back as the last U; `acc` holds their XOR.
void chainPortable(const SHA256_CTX& inner, const SHA256_CTX& outer, Word u[8], Word acc[8], int rounds) {
  std::array<unsigned char, kBlock> block{};
  storeBigEndian(u, block.data());
  block[kOut] = 0x80;
  block[kBlock - 2] = 0x03;  // the message is 96 bytes (a pad's block and a digest): 768 bits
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
  std::memcpy(u, c.h, sizeof c.h);
  OPENSSL_cleanse(block.data(), block.size());
  OPENSSL_cleanse(&c, sizeof c);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZANVO_SHA_EXTENSIONS 1
#include <cpuid.h>
#include <immintrin.h>

alignas(16) constexpr Word kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// The SHA-256 instructions run each compression from registers: the state stays in the lanes they
// want and the digest's words are the next block's as they are, with no bytes in between.
bool hasShaExtensions() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_SSE4_1) || !(c & bit_SSSE3)) return false;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  return (b & bit_SHA) != 0;
}

#define ZANVO_SHA_TARGET __attribute__((target("sha,sse4.1")))

// Four rounds with the schedule's words `w` from round `i` on.
ZANVO_SHA_TARGET __attribute__((always_inline)) inline void fourRounds(__m128i& abef, __m128i& cdgh, __m128i w, int i) {
  const __m128i k = _mm_add_epi32(w, _mm_load_si128(reinterpret_cast<const __m128i*>(kRound + i)));
  cdgh = _mm_sha256rnds2_epu32(cdgh, abef, k);
  abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(k, 0x0E));
}

// The schedule's next four words from the sixteen before them, oldest first.
ZANVO_SHA_TARGET __attribute__((always_inline)) inline __m128i nextWords(__m128i a, __m128i b, __m128i c, __m128i d) {
  return _mm_sha256msg2_epu32(_mm_add_epi32(_mm_sha256msg1_epu32(a, b), _mm_alignr_epi8(d, c, 4)), d);
}

// One compression of a block whose words are `m0`..`m3` (four each, first word in the lowest
// lane) onto the state held as the instructions want it: ABEF and CDGH.
ZANVO_SHA_TARGET __attribute__((always_inline)) inline void compress(__m128i& abef, __m128i& cdgh, __m128i m0,
                                                                     __m128i m1, __m128i m2, __m128i m3) {
  const __m128i abef0 = abef, cdgh0 = cdgh;
  fourRounds(abef, cdgh, m0, 0);
  fourRounds(abef, cdgh, m1, 4);
  fourRounds(abef, cdgh, m2, 8);
  fourRounds(abef, cdgh, m3, 12);
#pragma GCC unroll 3
  for (int i = 16; i < 64; i += 16) {
    m0 = nextWords(m0, m1, m2, m3);
    fourRounds(abef, cdgh, m0, i);
    m1 = nextWords(m1, m2, m3, m0);
    fourRounds(abef, cdgh, m1, i + 4);
    m2 = nextWords(m2, m3, m0, m1);
    fourRounds(abef, cdgh, m2, i + 8);
    m3 = nextWords(m3, m0, m1, m2);
    fourRounds(abef, cdgh, m3, i + 12);
  }
  abef = _mm_add_epi32(abef, abef0);
  cdgh = _mm_add_epi32(cdgh, cdgh0);
}

// Words h0..h7 (two vectors, first word lowest) to ABEF/CDGH, and back.
ZANVO_SHA_TARGET __attribute__((always_inline)) inline void toLanes(__m128i lo, __m128i hi, __m128i& abef,
                                                                    __m128i& cdgh) {
  const __m128i cdab = _mm_shuffle_epi32(lo, 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(hi, 0x1B);
  abef = _mm_alignr_epi8(cdab, efgh, 8);
  cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
}
ZANVO_SHA_TARGET __attribute__((always_inline)) inline void fromLanes(__m128i abef, __m128i cdgh, __m128i& lo,
                                                                      __m128i& hi) {
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  lo = _mm_blend_epi16(feba, dchg, 0xF0);
  hi = _mm_alignr_epi8(dchg, feba, 8);
}

// Rounds 2.. of the chain with the SHA instructions: `u` is U1 and comes back as the last U,
// `acc` holds their XOR. The digest's words are the next block's words as they are, so nothing
// is turned to bytes between compressions.
ZANVO_SHA_TARGET void chainWithShaExtensions(const Word innerH[8], const Word outerH[8], Word u[8], Word acc[8],
                                             int rounds) {
  __m128i innerAbef, innerCdgh, outerAbef, outerCdgh;
  toLanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(innerH)),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(innerH + 4)), innerAbef, innerCdgh);
  toLanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(outerH)),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(outerH + 4)), outerAbef, outerCdgh);
  // The padding after a 32-byte digest that follows a pad's block: 96 bytes in all.
  const __m128i pad0 = _mm_setr_epi32(int(0x80000000u), 0, 0, 0);
  const __m128i pad1 = _mm_setr_epi32(0, 0, 0, 96 * 8);
  __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u));
  __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + 4));
  __m128i accLo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(acc));
  __m128i accHi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + 4));
  for (int r = 1; r < rounds; ++r) {
    __m128i abef = innerAbef, cdgh = innerCdgh;
    compress(abef, cdgh, lo, hi, pad0, pad1);
    fromLanes(abef, cdgh, lo, hi);
    abef = outerAbef;
    cdgh = outerCdgh;
    compress(abef, cdgh, lo, hi, pad0, pad1);
    fromLanes(abef, cdgh, lo, hi);
    accLo = _mm_xor_si128(accLo, lo);
    accHi = _mm_xor_si128(accHi, hi);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(u), lo);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(u + 4), hi);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(acc), accLo);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(acc + 4), accHi);
}
#endif

}  // namespace

QByteArray pbkdf2HmacSha256(const QByteArray& password, const QByteArray& salt, int rounds,
                            [[maybe_unused]] bool portable) {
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

  std::array<Word, 8> acc{}, last{};
  for (int i = 0; i < 8; ++i) acc[i] = last[i] = loadBigEndian(u + 4 * i);
  if (rounds > 1) {
#ifdef ZANVO_SHA_EXTENSIONS
    static const bool shaExtensions = hasShaExtensions();
    if (shaExtensions && !portable)
      chainWithShaExtensions(inner.h, outer.h, last.data(), acc.data(), rounds);
    else
#endif
      chainPortable(inner, outer, last.data(), acc.data(), rounds);
  }
  QByteArray t(kOut, Qt::Uninitialized);
  storeBigEndian(acc.data(), reinterpret_cast<unsigned char*>(t.data()));
  OPENSSL_cleanse(acc.data(), sizeof acc);
  OPENSSL_cleanse(last.data(), sizeof last);
  OPENSSL_cleanse(key.data(), key.size());
  OPENSSL_cleanse(ipad.data(), ipad.size());
  OPENSSL_cleanse(opad.data(), opad.size());
  OPENSSL_cleanse(&inner, sizeof inner);
  OPENSSL_cleanse(&outer, sizeof outer);
  OPENSSL_cleanse(u, sizeof u);
  return t;
}

}  // namespace zanvo::ls
