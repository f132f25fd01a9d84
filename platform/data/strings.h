#pragma once
// A list of text lines, such as the text of an SQL statement: read and
// written line by line or as one text whose lines end with CR LF.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class TStrings {
 public:
  int Count() const { return static_cast<int>(lines_.size()); }
  const std::string& operator[](int index) const { return lines_[index]; }
  void Add(std::string line);
  void Insert(int index, std::string line);
  void Delete(int index);
  void Clear();
  // The lines, each followed by CR LF.
  std::string Text() const;
  // Splits at CR LF, LF or CR; a last line without an ending counts.
  void SetText(std::string_view text);
  void Assign(const TStrings& other) { SetText(other.Text()); }
  // Nested updates announce one change when the outermost ends.
  void BeginUpdate() { ++update_count_; }
  void EndUpdate();

  // Called after every change (outside updates).
  std::function<void(TStrings& sender)> OnChange;

 private:
  void Changed();

  std::vector<std::string> lines_;
  int update_count_ = 0;
  bool changed_in_update_ = false;
};

}  // namespace platform
