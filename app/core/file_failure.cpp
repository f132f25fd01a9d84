/*
 * Builds the two texts of a refused file: a Japanese sentence from lead, place and reason, and the
 * path with the system's own words for what().
 */
#include "app/core/file_failure.h"

#include <cerrno>
#include <cstring>

namespace app {

std::string FileErrorCause(int error) {
  switch (error) {
    case ENOTDIR:
    case EEXIST: return "はフォルダーではなくファイルです";
    case EISDIR: return "はファイルではなくフォルダーです";
    case EACCES:
    case EPERM: return "に書き込む権限がありません";
    case EROFS: return "は読み取り専用の場所にあります";
    case ENOENT: return "がありません";
    case ENOSPC:
    case EDQUOT: return "のディスクに空きがありません";
    case EFBIG: return "が大きすぎて書き込めません";
    case ELOOP: return "はリンクです (フォルダーが要ります)";
    case ENAMETOOLONG: return "は名前が長すぎます";
    case EMFILE:
    case ENFILE: return "を開けません (開いているファイルが多すぎます。ほかのプログラムを閉じてください)";
    case EBUSY:
    case ETXTBSY: return "はほかのプログラムが使用中です";
    case EIO: return "の読み書きで装置のエラーが起きました (ディスクや接続を確かめてください)";
    case ENOMEM: return "を扱うメモリが足りません";
    default: return "を使えません";
  }
}

namespace {

// A file that cannot be made because its folder is missing names the folder.
std::string Place(const std::string& path, int error) {
  const std::size_t slash = path.find_last_of('/');
  // With ENOENT, "/books/2026/cyuki1.txt" is told as フォルダ「/books/2026/」. A path that ends in a
  // slash, or has none, is named whole.
  if (error == ENOENT && slash != std::string::npos && slash + 1 < path.size())
    return "フォルダ「" + path.substr(0, slash + 1) + "」";
  return "「" + path + "」";
}

}  // namespace

// The reason starts with its particle, so it must follow the closing 」 directly. The final 。 is
// added here; a lead brings its own.
EFileFailure::EFileFailure(const std::string& lead, const std::string& path, int error)
    : std::runtime_error(path + ": " + std::strerror(error)),
      cause_(lead + Place(path, error) + FileErrorCause(error) + "。"),
      error_(error) {}

}  // namespace app
