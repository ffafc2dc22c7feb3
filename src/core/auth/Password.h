#pragma once
// The one minimum length of a password: sign-up, staff accounts, password changes, and the
// backends that check them again.

namespace zanvo {

inline constexpr int kMinPasswordLength = 8;  // counted in UTF-16 code units, as typed

}  // namespace zanvo
