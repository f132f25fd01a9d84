#pragma once
// The posts of one write in a transaction of their own: the engine flushes
// its journal once for all the rows rather than several times a row, which on
// a chart of hundreds of rows is what a screen's opening waited for. Inside a
// caller's transaction it does nothing. What was posted stays when a failure
// ends the write, as it did row by row.

namespace kura {
class TKuraDatabase;
class TKuraDBDataSet;
}  // namespace kura

namespace app {

class TPostsTogether {
 public:
  // The database of the open `view`.
  explicit TPostsTogether(kura::TKuraDBDataSet& view);
  explicit TPostsTogether(kura::TKuraDatabase& database);
  ~TPostsTogether();
  TPostsTogether(const TPostsTogether&) = delete;
  TPostsTogether& operator=(const TPostsTogether&) = delete;

  // Commits the posts; a failure of the commit is the caller's to hear.
  void Finish();

 private:
  void Start();

  kura::TKuraDatabase* database_;
  bool own_ = false;
};

}  // namespace app
