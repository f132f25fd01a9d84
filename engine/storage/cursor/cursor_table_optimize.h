#pragma once
// Table optimisation: the live records copied, in the order of an index,
// into a fresh table of the same definition beside the table, which then
// takes the table's place (TDataCursor::OptimizeTable on a local cursor,
// once its checks are made).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kura {

class TDataCursor;

class TTableOptimize {
 public:
  // The closed table of `cursor`, in the order of the named index (the
  // primary index, or record order, for the empty name).
  TTableOptimize(TDataCursor& cursor, std::string_view index_name, bool no_backup)
      : cursor_(cursor), index_name_(index_name), no_backup_(no_backup) {}
  // The cursor ends closed. A failure leaves the old table as it was, or,
  // once the new files are in place, the new one.
  void Run();

 private:
  // The empty copy of the open table, opened on `copy`.
  void CreateCopy(TDataCursor& copy, const std::string& name);
  // The records copied into it, with the progress reported.
  void CopyRecordsInto(TDataCursor& copy, const std::function<void(std::uint16_t)>& report);

  TDataCursor& cursor_;
  std::string_view index_name_;
  bool no_backup_;
};

}  // namespace kura
