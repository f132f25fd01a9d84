#pragma once
// A file list whose disk files of one kind (their names ending so) tell a
// test what happens to them as it happens: before each read, after each
// write, and when a lock is refused. A test that plays two programs against
// each other pauses one of them there.
//
//   THookedFileList files(".IDX");
//   TDefaultFileListScope use(files);
//   files.Hooks.LockRefused = [&] { ... };

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/foundation/file_list.h"

namespace kura::testing {

struct TFileHooks {
  std::function<void(std::int64_t offset, std::int32_t count)> BeforeRead;
  std::function<void(std::int64_t offset)> AfterWrite;
  std::function<void()> LockRefused;
};

class THookedFileList : public TFileList {
 public:
  explicit THookedFileList(std::string ending) : ending_(std::move(ending)) {}
  TFileHooks Hooks;

 protected:
  std::unique_ptr<TAbstractFile> NewFile(std::string_view name, TFileKind kind) override;

 private:
  std::string ending_;
};

}  // namespace kura::testing
