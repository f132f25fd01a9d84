/*
 * Maps an errno to a short Japanese reason and puts it, with the path, into the message of an
 * exception that is returned, not thrown: the caller throws it.
 */
#include "platform/xlsx/xlsx_error.h"

#include <cerrno>

namespace platform {

namespace {

const char* XlsxWriteReason(int error_number) {
  switch (error_number) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return "ディスクの空きが足りません";
    case ENOENT:
    case ENOTDIR: return "フォルダがありません";
    case EACCES:
    case EPERM:
    case EROFS: return "書き込みの権限がありません";
    case EIO: return "ディスクの読み書きに失敗しました";
    // Also taken for 0.
    default: return "書き込みに失敗しました";
  }
}

}  // namespace

EXlsxError XlsxWriteError(const std::string& path, int error_number) {
  return EXlsxError("Excelファイル「" + path + "」を書き込めません（" + XlsxWriteReason(error_number) + "）。");
}

}  // namespace platform
