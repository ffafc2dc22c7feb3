#pragma once
// The key a password hash is made of: PBKDF2-HMAC-SHA256, one 32-byte block.
#include <QByteArray>

namespace zanvo::ls {

// The same key as OpenSSL's PKCS5_PBKDF2_HMAC with SHA-256 and 32 bytes out, in under a quarter
// of its time: that one copies whole HMAC contexts (with an allocation) on every round, this one
// resumes the two pad states made once and runs each round as two bare compressions of a block
// whose padding is laid out once, on the processor's SHA instructions where it has them. A guess costs an attacker's optimised code no more
// than before, so the rounds keep their worth while a sign-in waits less.
// Throws std::runtime_error if the digest fails; rounds below 1 count as 1.
// `portable` keeps to OpenSSL's compression even where the processor's SHA instructions are
// there (the tests check both paths on one machine).
QByteArray pbkdf2HmacSha256(const QByteArray& password, const QByteArray& salt, int rounds, bool portable = false);

}  // namespace zanvo::ls
