/*
 * Makes and checks password hash texts of four fields joined by '$'. Making draws a salt, derives
 * 32 bytes and writes the iteration count and the salt beside the result. Checking splits the
 * text, reads count and salt back and derives again with them, so stored texts still match after
 * the count for new ones is changed. Both paths end in Derive; a malformed text gives false, while
 * a failing OpenSSL call throws.
 */
#include "app/core/password_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <charconv>
#include <optional>
#include <stdexcept>
#include <vector>

namespace app {

namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256";
constexpr int kIterations = 200000;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;
// A setting may ask for more work, never for so much that a login hangs.
constexpr int kMaxIterations = 10000000;

std::string Hex(const std::vector<unsigned char>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

// Reverses Hex; upper-case digits are read too. An empty text is refused as well as an odd length,
// so an empty salt or hash field counts as damage.
std::optional<std::vector<unsigned char>> FromHex(std::string_view text) {
  if (text.empty() || text.size() % 2 != 0) return std::nullopt;
  std::vector<unsigned char> bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
    // The end check catches a pair such as "7z", where from_chars succeeds after one digit.
    if (error != std::errc() || end != text.data() + i + 2) return std::nullopt;
    bytes.push_back(static_cast<unsigned char>(value));
  }
  return bytes;
}

std::vector<unsigned char> Derive(std::string_view password, const std::vector<unsigned char>& salt, int iterations,
                                  std::size_t length) {
  std::vector<unsigned char> out(length);
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                        static_cast<int>(salt.size()), iterations, EVP_sha256(), static_cast<int>(out.size()),
                        out.data()) != 1)
    throw std::runtime_error("password hash: the key derivation failed");
  return out;
}

// The parts are views into `text`, which must outlive them. Empty fields are kept: "a$$b" gives
// three parts, and an empty text gives one empty part, so the count of four also checks the shape.
std::vector<std::string_view> SplitDollar(std::string_view text) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('$', start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

}  // namespace

std::string MakePasswordHash(std::string_view password) {
  std::vector<unsigned char> salt(kSaltBytes);
  if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1)
    throw std::runtime_error("password hash: no random salt could be made");
  return std::string(kScheme) + "$" + std::to_string(kIterations) + "$" + Hex(salt) + "$" +
         Hex(Derive(password, salt, kIterations, kHashBytes));
}

bool PasswordMatchesHash(std::string_view password, std::string_view hash) {
  const std::vector<std::string_view> parts = SplitDollar(hash);
  if (parts.size() != 4 || parts[0] != kScheme) return false;
  int iterations = 0;
  const auto [end, error] = std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), iterations);
  // An overflowing number sets `error`, and "1x" stops short of the end; the range check then
  // bounds the work before any derivation starts.
  if (error != std::errc() || end != parts[1].data() + parts[1].size() || iterations < 1 ||
      iterations > kMaxIterations)
    return false;
  const std::optional<std::vector<unsigned char>> salt = FromHex(parts[2]);
  const std::optional<std::vector<unsigned char>> expected = FromHex(parts[3]);
  // The stored hash decides how many bytes are derived, so its length is bounded first: a one-byte
  // hash would match about one password in 256.
  if (!salt || !expected || expected->size() < 16 || expected->size() > 64) return false;
  const std::vector<unsigned char> derived = Derive(password, *salt, iterations, expected->size());
  // The comparison takes the same time wherever the bytes differ. Both buffers have the expected
  // length, as Derive was asked for just that many bytes.
  return CRYPTO_memcmp(derived.data(), expected->data(), derived.size()) == 0;
}

}  // namespace app
