#pragma once
// Index definitions of a table: name, ";"-separated key fields and options.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

class TDataSet;

// Index options.
inline constexpr unsigned ixPrimary = 1;
inline constexpr unsigned ixUnique = 2;
inline constexpr unsigned ixDescending = 4;
inline constexpr unsigned ixCaseInsensitive = 8;
inline constexpr unsigned ixExpression = 16;

struct TIndexDef {
  std::string Name;
  std::string Fields;
  unsigned Options = 0;
  std::string Expression;
};

class TIndexDefs {
 public:
  explicit TIndexDefs(TDataSet* data_set) : data_set_(data_set) {}

  int Count() const { return static_cast<int>(defs_.size()); }
  TIndexDef& operator[](int index) { return defs_[index]; }
  const TIndexDef& operator[](int index) const { return defs_[index]; }
  TIndexDef& Add(std::string name, std::string fields, unsigned options);
  void Clear() { defs_.clear(); }
  // The definition of that name (case-insensitive); IndexOf gives -1 and
  // Find fails with "インデックス '%s' が見つかりません" when none.
  int IndexOf(std::string_view name) const;
  TIndexDef& Find(std::string_view name);
  // The index whose fields are exactly `fields`, else the first whose fields
  // begin with them; null when none.
  TIndexDef* GetIndexForFields(std::string_view fields, bool case_insensitive);
  // As GetIndexForFields without regard to case-insensitivity; fails with
  // "項目 '%s' のインデックスが見つかりません" when none.
  TIndexDef& FindIndexForFields(std::string_view fields);
  // Moves the definition at `from` to `to`.
  void Move(int from, int to);
  // Asks the dataset for its indexes unless they are up to date.
  void Update();
  bool Updated() const { return updated_; }
  void SetUpdated(bool updated) { updated_ = updated; }

 private:
  TDataSet* data_set_;
  std::vector<TIndexDef> defs_;
  bool updated_ = false;
};

}  // namespace platform
