#pragma once
// Passwords kept only as salted hashes: PBKDF2 with HMAC-SHA-256 over a
// random salt, written as one text
//   "pbkdf2-sha256$<iterations>$<salt as hex>$<hash as hex>"
// so that a settings file never holds a password a reader could type.

#include <string>
#include <string_view>

namespace app {

// A new hash of `password` (the bytes as typed) with a fresh random salt.
// Throws std::runtime_error when no random salt can be had.
std::string MakePasswordHash(std::string_view password);

// True when `password` hashes to `hash`; false for an empty or malformed
// hash text, so that a damaged setting never lets anyone in.
bool PasswordMatchesHash(std::string_view password, std::string_view hash);

}  // namespace app
