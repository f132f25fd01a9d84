#pragma once
// Another program holding a table open, for the tests of work that needs a
// table to itself: a forked process opens the table and keeps it open until
// the holder is destroyed. Close the table in this process before making the
// holder, so that the other program opens the files afresh.

#include <string>

#include <sys/types.h>

namespace app::testing {

class THeldTable {
 public:
  // `folder` is the table's folder (an operating-system path), `table` its
  // name. Returns once the other program has the table open; throws
  // std::runtime_error when it could not open it.
  THeldTable(const std::string& folder, const std::string& table);
  ~THeldTable();
  THeldTable(const THeldTable&) = delete;
  THeldTable& operator=(const THeldTable&) = delete;

 private:
  // Lets the other program end and waits for it.
  void Release();

  pid_t child_ = -1;
  int release_ = -1;  // closed to let the other program end
};

}  // namespace app::testing
