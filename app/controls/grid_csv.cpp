#include "app/controls/grid_csv.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "platform/os/private_folder.h"

namespace app {
namespace {

// Writes all of `bytes`; false with errno set on failure.
bool CsvWriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

Cp932String TrimCsvCell(const Cp932String& text) {
  const std::string& bytes = text.bytes();
  std::size_t begin = 0;
  std::size_t end = bytes.size();
  while (begin < end && static_cast<unsigned char>(bytes[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(bytes[end - 1]) <= ' ') --end;
  return Cp932String(bytes.substr(begin, end - begin));
}

std::string QuoteCsvField(const Cp932String& field) {
  std::string quoted = "\"";
  for (char c : field.bytes()) {
    // A quote byte (0x22) is never a trail byte, so every one is a quote.
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string CsvLineText(const TExportLine& line) {
  std::string text;
  bool separator = line.LeadingSeparator;
  for (const Cp932String& field : line.Fields) {
    if (separator) text += ',';
    text += QuoteCsvField(field);
    separator = true;
  }
  if (line.Fields.empty() && line.LeadingSeparator) text += ',';
  return text;
}

int WriteCsvLines(const std::string& path, const std::vector<TExportLine>& lines) {
  if (path.empty()) return ENOENT;
  std::string bytes;
  for (const TExportLine& line : lines) bytes += CsvLineText(line) + "\r\n";

  const std::string temporary = path + "." + std::to_string(::getpid()) + ".tmp";
  int created = platform::CreateFileExclusive(temporary);
  if (created == EEXIST) {
    // Left by an earlier run of a process with this id that ended mid-write.
    ::unlink(temporary.c_str());
    created = platform::CreateFileExclusive(temporary);
  }
  if (created != 0) return created;
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  int error = fd < 0 ? errno : 0;
  if (error == 0 && (!CsvWriteAll(fd, bytes) || ::fsync(fd) != 0)) error = errno;
  if (fd >= 0 && ::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temporary.c_str());
  return error;
}

}  // namespace app
