#pragma once
// The program on fresh folders for tests and benchmarks: `root`/program
// with its work folder `root`/program/WKData and the data folder
// `root`/data, every table made as the start-up makes them.

#include <memory>
#include <string>

#include "app/program/program.h"
#include "app/testing/books.h"

namespace app::testing {

class TBookProgram {
 public:
  // `root` ends with '/' and exists. Tables already in `root`/data are
  // kept.
  explicit TBookProgram(const std::string& root);
  // Frees the program and then the engine's sessions, so that the next
  // test starts from none.
  ~TBookProgram();
  TBookProgram(const TBookProgram&) = delete;
  TBookProgram& operator=(const TBookProgram&) = delete;

  TProgram& Program() { return *program_; }
  TDM& DM() { return program_->DM(); }
  const std::string& DataDir() const { return data_dir_; }
  const std::string& WorkDir() const { return work_dir_; }

  void Write(const TBook& book) { WriteBook(DM(), book); }

 private:
  std::string data_dir_;
  std::string work_dir_;
  std::unique_ptr<TProgram> program_;
};

}  // namespace app::testing
