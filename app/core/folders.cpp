#include "app/core/folders.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/os/file_path.h"
#include "platform/ui/message_box.h"
#include "platform/ui/progress_gauge.h"

namespace app {
namespace {

namespace fs = std::filesystem;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The byte offsets of the single-byte separators of a CP932 path.
std::vector<std::size_t> SeparatorOffsets(std::string_view path) {
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < path.size();) {
    if (platform::IsCp932DoubleByteAt(path, i)) {
      i += 2;
      continue;
    }
    if (IsSeparator(path[i])) offsets.push_back(i);
    ++i;
  }
  return offsets;
}

bool EndsWithSeparator(std::string_view path) {
  const std::vector<std::size_t> offsets = SeparatorOffsets(path);
  return !offsets.empty() && offsets.back() + 1 == path.size();
}

Cp932String WithFinalSeparator(const Cp932String& path) {
  if (EndsWithSeparator(path.bytes())) return path;
  return Cp932String(path.bytes() + "\\");
}

Cp932String WithoutFinalSeparators(const Cp932String& path) {
  std::string bytes = path.bytes();
  while (bytes.size() > 1 && EndsWithSeparator(bytes)) bytes.pop_back();
  return Cp932String(std::move(bytes));
}

std::optional<fs::path> OsPath(const Cp932String& name) {
  std::optional<std::string> path = platform::ResolveFilePath(name.bytes());
  if (!path) return std::nullopt;
  return fs::path(*path);
}

// Writes the copy beside the target and renames it over the target, so that
// the target is either the old file or the whole new one.
// `error` receives the system's error of a failure.
bool CopyOneFile(const fs::path& from, const fs::path& to, std::error_code& error) {
  const fs::path partial = to.parent_path() / ("." + to.filename().string() + ".copying");
  fs::copy_file(from, partial, fs::copy_options::overwrite_existing, error);
  if (!error) fs::rename(partial, to, error);
  if (error) {
    std::error_code ignored;
    fs::remove(partial, ignored);
    return false;
  }
  return true;
}

bool CopyOneFile(const fs::path& from, const fs::path& to) {
  std::error_code error;
  return CopyOneFile(from, to, error);
}

// True when `inner` is `outer` or lies inside it.
bool LiesInside(const fs::path& inner, const fs::path& outer) {
  std::error_code error;
  const fs::path a = fs::weakly_canonical(inner, error);
  if (error) return false;
  const fs::path b = fs::weakly_canonical(outer, error);
  if (error) return false;
  auto [end_b, end_a] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
  // A trailing separator leaves an empty last element.
  return end_b == b.end() || (std::next(end_b) == b.end() && end_b->empty());
}

struct CopyEntry {
  fs::path From, To;
};

// The entries of the copy of `from` to `to`, each folder before what it
// holds; nothing when `from` is neither a folder nor a file. `complete` is
// false when a folder could not be read to its end.
struct CopyPlan {
  std::vector<CopyEntry> Entries;
  bool Complete = true;
};

CopyPlan PlanCopy(const fs::path& from, const fs::path& to) {
  CopyPlan plan;
  std::error_code error;
  if (!fs::is_directory(from, error)) {
    if (fs::is_regular_file(from, error)) plan.Entries.push_back({from, to});
    return plan;
  }
  plan.Entries.push_back({from, to});
  for (fs::recursive_directory_iterator it(from, error), end; !error && it != end;
       it.increment(error)) {
    plan.Entries.push_back({it->path(), to / fs::relative(it->path(), from)});
  }
  plan.Complete = !error;
  std::sort(plan.Entries.begin() + 1, plan.Entries.end(),
            [](const CopyEntry& a, const CopyEntry& b) { return a.From < b.From; });
  return plan;
}

Cp932String ReplaceQuestion(const fs::path& target) {
  try {
    return Cp932String::FromUtf8("「" + target.filename().string() +
                                 "」は既にあります。置き換えますか？");
  } catch (const platform::ECp932ConversionError&) {
    return Cp932String::FromUtf8("同じ名前のファイルが既にあります。置き換えますか？");
  }
}

enum class EntryResult { Copied, NotCopied, Cancelled };

// `failure` keeps the system's error of the first entry that failed.
EntryResult CopyEntryTo(QWidget* owner, const CopyEntry& entry, std::error_code& failure) {
  std::error_code error;
  if (fs::is_directory(fs::symlink_status(entry.From, error))) {
    fs::create_directories(entry.To, error);
    if (error && !failure) failure = error;
    return fs::is_directory(entry.To, error) ? EntryResult::Copied : EntryResult::NotCopied;
  }
  // A file, or a link to one; a link that leads nowhere, a link to a folder
  // (which could lead back into the copy) and special files are not copied.
  if (!fs::is_regular_file(entry.From, error)) return EntryResult::NotCopied;
  if (fs::exists(fs::symlink_status(entry.To, error))) {
    platform::MessageRequest question;
    question.Type = platform::TMsgDlgType::mtWarning;
    question.Text = ReplaceQuestion(entry.To);
    question.Buttons = platform::mbYesNoCancel;
    question.Owner = owner;
    const platform::TModalResult answer = platform::ShowMessageBox(question);
    if (answer == platform::mrCancel) return EntryResult::Cancelled;
    if (answer != platform::mrYes) return EntryResult::NotCopied;
  }
  if (CopyOneFile(entry.From, entry.To, error)) return EntryResult::Copied;
  if (!failure) failure = error;
  return EntryResult::NotCopied;
}

}  // namespace

bool ForceFolder(const Cp932String& path) {
  const std::string_view bytes = path.bytes();
  bool created = false;
  for (const std::size_t offset : SeparatorOffsets(bytes)) {
    if (offset == 0) continue;  // the root
    const std::optional<std::string> folder =
        platform::ResolveFilePath(bytes.substr(0, offset + 1));
    if (folder && ::mkdir(folder->c_str(), 0777) == 0) created = true;
  }
  return created;
}

namespace {

bool CopyFolderInto(QWidget* owner, const Cp932String& source, const Cp932String& destination, std::error_code& failure) {
  const Cp932String folder = WithFinalSeparator(destination);
  ForceFolder(folder);
  const std::optional<fs::path> from = OsPath(WithoutFinalSeparators(source));
  const std::optional<fs::path> into = OsPath(folder);
  if (!from || !into || from->filename().empty()) return false;
  const fs::path to = *into / from->filename();
  // A copy into the source itself would copy its own copies.
  if (LiesInside(*into, *from)) return false;

  const CopyPlan plan = PlanCopy(*from, to);
  if (plan.Entries.empty()) return false;
  platform::ScopedProgress progress(Cp932String::FromUtf8("コピーしています"),
                                    static_cast<int>(plan.Entries.size()));
  bool every_entry = plan.Complete;
  for (const CopyEntry& entry : plan.Entries) {
    if (progress.gauge().Cancelled()) return false;
    const EntryResult result = CopyEntryTo(owner, entry, failure);
    if (result == EntryResult::Cancelled) return false;
    if (result == EntryResult::NotCopied) every_entry = false;
    progress.gauge().Step(1);
  }
  ForceFolder(folder);
  std::error_code error;
  return every_entry && fs::is_directory(*into, error);
}

}  // namespace

bool CopyFolder(QWidget* owner, const Cp932String& source, const Cp932String& destination, int* os_error) {
  std::error_code failure;
  const bool copied = CopyFolderInto(owner, source, destination, failure);
  if (os_error != nullptr) *os_error = failure.value();
  return copied;
}

bool CopyFileToFolder(const Cp932String& source_folder, const Cp932String& destination_folder,
                      const Cp932String& file_name) {
  const Cp932String from_folder = WithFinalSeparator(source_folder);
  const Cp932String to_folder = WithFinalSeparator(destination_folder);
  ForceFolder(to_folder);
  const std::optional<fs::path> from = OsPath(Cp932String(from_folder.bytes() + file_name.bytes()));
  const std::optional<fs::path> to = OsPath(Cp932String(to_folder.bytes() + file_name.bytes()));
  std::error_code error;
  if (!from || !to || !fs::is_regular_file(*from, error)) return false;
  return CopyOneFile(*from, *to);
}

bool CopyTableFiles(const Cp932String& source_folder, const Cp932String& destination_folder,
                    const std::string& table) {
  const std::optional<fs::path> data_file = OsPath(Cp932String(WithFinalSeparator(source_folder).bytes() + table + ".DAT"));
  std::error_code error;
  if (!data_file || !fs::is_regular_file(*data_file, error)) return false;
  bool copied = true;
  for (const char* extension : {".DAT", ".IDX", ".BLB"}) {
    const Cp932String name(table + extension);
    const std::optional<fs::path> from = OsPath(Cp932String(WithFinalSeparator(source_folder).bytes() + name.bytes()));
    if (!from || !fs::is_regular_file(*from, error)) continue;
    copied = CopyFileToFolder(source_folder, destination_folder, name) && copied;
  }
  return copied;
}

}  // namespace app
