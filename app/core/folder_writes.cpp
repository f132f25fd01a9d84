/*
 * Decides whether a folder can be written and, when it cannot, gives the reason as the end of a
 * Japanese sentence. The checks run in order: the folder's own mode bits, then a real file made
 * and removed, then the modes of the table files directly inside. The first that fails gives the
 * answer.
 */
#include "app/core/folder_writes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>

namespace app {

namespace {

namespace fs = std::filesystem;

bool NobodyMayWrite(fs::perms perms) {
  return (perms & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)) == fs::perms::none;
}

// The extension is raised to capitals first, so "bumon.dat" counts as well as "BUMON.DAT".
bool IsTableFile(const fs::path& path) {
  std::string extension = path.extension().string();
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return extension == ".DAT" || extension == ".IDX" || extension == ".BLB";
}

// A file made and removed at once: what the system itself says.
int ProbeWrite(const std::string& folder) {
  std::string probe = folder;
  if (!probe.empty() && probe.back() != '/') probe += '/';
  probe += ".kura-write-check-" + std::to_string(::getpid());
  // O_EXCL fails on an existing name, so no file already there is opened and then unlinked.
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  ::close(fd);
  ::unlink(probe.c_str());
  return 0;
}

}  // namespace

std::optional<std::string> FolderWriteRefusal(const std::string& folder) {
  std::error_code error;
  const fs::file_status status = fs::status(folder, error);
  // nullopt here does not mean writable: a missing path or a plain file gets no reason either.
  if (error || !fs::is_directory(status)) return std::nullopt;
  if (NobodyMayWrite(status.permissions())) return "は読み取り専用です";
  switch (ProbeWrite(folder)) {
    case 0: break;
    case EROFS: return "は読み取り専用の場所にあります";
    case EACCES:
    case EPERM: return "に書き込む権限がありません";
    case ENOSPC: return "のディスクに空きがありません";
    default: return "に書き込めません";
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    std::error_code entry_error;
    if (IsTableFile(entry.path()) && entry.is_regular_file(entry_error) &&
        NobodyMayWrite(entry.status(entry_error).permissions()))
      return "に読み取り専用のファイル（" + entry.path().filename().string() + "）があります";
  }
  return std::nullopt;
}

}  // namespace app
