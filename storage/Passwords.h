#pragma once
// Stored passwords: salted PBKDF2-HMAC-SHA256 hashes in a compact marked text that
// fits the administrator's 60-unit password field. A stored text without the mark
// is an older plain password, still accepted until it is replaced.
#include <string>

namespace kelbo {

// Length of a stored hash text in UTF-16 units.
constexpr size_t kPasswordHashLength = 58;

// The hash text of a password; the empty text for an empty password (no password).
std::u16string HashPassword(const std::u16string& password);
// True when the stored text is a hash made by HashPassword.
bool IsPasswordHash(const std::u16string& stored);
// True when the typed password matches the stored text (a hash, an older plain
// password, or empty for none).
bool PasswordMatches(const std::u16string& stored, const std::u16string& typed);
// The work factor as log2 of the iteration count (default 16); tests lower it.
void SetPasswordHashCost(int log2Iterations);

} // namespace kelbo
