/*
 * Keeps a table open in a second process for as long as a THeldTable lives. The constructor forks
 * and waits on one pipe for the child's answer; the child then holds the table until the other
 * pipe closes.
 */
#include "app/testing/held_table.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "engine/components/kura_table.h"

namespace app::testing {

namespace {

// The other program: opens the table, says so through `ready` and waits
// until `release` reaches its end.
[[noreturn]] void HoldTable(const std::string& folder, const std::string& table, int ready, int release) {
  char answer = 'n';
  try {
    kura::TKuraTable component;
    component.SetDatabaseName(folder);
    component.SetTableName(table);
    component.Open();
    answer = 'y';
    (void)!write(ready, &answer, 1);
    char byte = 0;
    while (read(release, &byte, 1) < 0 && errno == EINTR) {
    }
    // _exit skips the exit handlers and stack destructors copied from the parent process.
    _exit(0);
  } catch (...) {
    (void)!write(ready, &answer, 1);
    _exit(1);
  }
}

}  // namespace

THeldTable::THeldTable(const std::string& folder, const std::string& table) {
  int ready[2];
  int release[2];
  if (pipe(ready) != 0) throw std::runtime_error("no pipe");
  if (pipe(release) != 0) {
    close(ready[0]);
    close(ready[1]);
    throw std::runtime_error("no pipe");
  }
  child_ = fork();
  if (child_ == 0) {
    close(ready[0]);
    // If the child kept this write end, its read would never reach the end of the pipe.
    close(release[1]);
    HoldTable(folder, table, ready[1], release[0]);
  }
  close(ready[1]);
  close(release[0]);
  release_ = release[1];
  char answer = 'n';
  ssize_t got = 0;
  while ((got = read(ready[0], &answer, 1)) < 0 && errno == EINTR) {
  }
  close(ready[0]);
  if (child_ < 0 || got != 1 || answer != 'y') {
    // A throwing constructor gets no destructor call, so the pipe and the child are released here.
    Release();
    throw std::runtime_error("the other program could not open " + table);
  }
}

THeldTable::~THeldTable() { Release(); }

void THeldTable::Release() {
  // Closing comes before the wait, since the child exits only once its read ends.
  if (release_ >= 0) close(release_);
  release_ = -1;
  if (child_ > 0) {
    int status = 0;
    while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  child_ = -1;
}

}  // namespace app::testing
