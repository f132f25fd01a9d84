#include "platform/ui/desktop_open.h"

#include <unicode/uidna.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/ui/service_slot.h"

namespace platform {

namespace {
ServiceSlot<DesktopLauncher> desktop_launcher_slot("desktop launcher");

bool WebAddressHasBlankOrControl(std::string_view text) {
  for (unsigned char c : text) {
    if (c <= 0x20 || c == 0x7F) return true;
  }
  return false;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

void AppendPercentEncoded(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

// Percent-encodes every byte that may not stand as it is in a URL's path,
// query or fragment (non-ASCII bytes, quotes, brackets of the angle and curly
// kind, backslash and the like); a '%' that starts an escape stays.
std::string EncodeUrlTail(std::string_view tail) {
  static constexpr std::string_view kKept = "-._~!$&'()*+,;=:@/?#[]";
  std::string out;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    const auto c = static_cast<unsigned char>(tail[i]);
    if (std::isalnum(c) || kKept.find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else if (c == '%' && i + 2 < tail.size() && IsHexDigit(tail[i + 1]) && IsHexDigit(tail[i + 2])) {
      out += '%';
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(tail[i + 1])));
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(tail[i + 2])));
      i += 2;
    } else {
      AppendPercentEncoded(out, c);
    }
  }
  return out;
}

// The host in its ASCII form (international names through IDNA, letters in
// lower case), or an empty text when it is no host name.
std::string AsciiHost(std::string_view host) {
  if (host.empty()) return {};
  if (host.front() == '[') {  // an IPv6 literal
    if (host.size() < 3 || host.back() != ']') return {};
    for (char c : host.substr(1, host.size() - 2)) {
      if (!IsHexDigit(c) && c != ':' && c != '.') return {};
    }
    std::string lower(host);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UIDNA, decltype(&uidna_close)> idna(
      uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_CHECK_BIDI | UIDNA_USE_STD3_RULES, &status),
      &uidna_close);
  if (U_FAILURE(status)) return {};
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  char ascii[256];
  const int32_t length = uidna_nameToASCII_UTF8(idna.get(), host.data(), static_cast<int32_t>(host.size()),
                                                ascii, sizeof ascii, &info, &status);
  if (U_FAILURE(status) || info.errors != 0 || length <= 0 || length >= static_cast<int32_t>(sizeof ascii)) {
    return {};
  }
  std::string result(ascii, static_cast<std::size_t>(length));
  for (char c : result) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') return {};
  }
  return result;
}

}  // namespace

DesktopLauncher* SetDesktopLauncher(DesktopLauncher* launcher) { return desktop_launcher_slot.Set(launcher); }

std::string CheckedWebAddress(const Cp932String& address) {
  if (address.empty() || WebAddressHasBlankOrControl(address.bytes())) return {};
  std::string text;
  try {
    text = address.ToUtf8();
  } catch (const ECp932ConversionError&) {
    return {};
  }
  constexpr std::string_view kScheme = "https://";
  if (text.size() < kScheme.size() || !EqualsIgnoringAsciiCase(std::string_view(text).substr(0, kScheme.size()), kScheme))
    return {};
  const std::string_view rest = std::string_view(text).substr(kScheme.size());
  const std::size_t authority_end = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, authority_end);
  const std::string_view tail = authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);
  // A user name or password in the address is refused: it is a common way to
  // disguise where a link leads.
  if (authority.find('@') != std::string_view::npos) return {};
  std::string_view host = authority;
  std::string_view port;
  const std::size_t colon = authority.rfind(':');
  if (colon != std::string_view::npos && (authority.front() != '[' || colon > authority.rfind(']'))) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
    if (port.size() > 5) return {};
    for (char c : port) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return {};
    }
  }
  const std::string ascii_host = AsciiHost(host);
  if (ascii_host.empty()) return {};
  std::string checked = "https://" + ascii_host;
  if (!port.empty()) checked += ":" + std::string(port);
  return checked + EncodeUrlTail(tail);
}

OpenResult OpenWebAddress(const Cp932String& address) {
  DesktopLauncher& launcher = desktop_launcher_slot.Get();
  const std::string checked = CheckedWebAddress(address);
  if (checked.empty()) return OpenResult::Refused;
  return launcher.OpenUrl(checked) ? OpenResult::Opened : OpenResult::Failed;
}

OpenResult OpenDocument(const std::string& path) {
  DesktopLauncher& launcher = desktop_launcher_slot.Get();
  if (path.empty() || path.find('\0') != std::string::npos) return OpenResult::Refused;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error || !std::filesystem::is_regular_file(absolute, error) || error) return OpenResult::Refused;
  std::string url = "file://";
  for (unsigned char c : absolute.lexically_normal().string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      url += static_cast<char>(c);
    } else {
      AppendPercentEncoded(url, c);
    }
  }
  return launcher.OpenUrl(url) ? OpenResult::Opened : OpenResult::Failed;
}

}  // namespace platform
