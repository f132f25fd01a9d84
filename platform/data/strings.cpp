/*
 * Keeps a list of text lines and announces its changes through OnChange. The mutators end in
 * Changed, which either calls the handler or, inside an update, sets a flag that the outermost
 * EndUpdate turns into one call.
 */
#include "platform/data/strings.h"

namespace platform {

void TStrings::Add(std::string line) {
  lines_.push_back(std::move(line));
  Changed();
}

void TStrings::Insert(int index, std::string line) {
  lines_.insert(lines_.begin() + index, std::move(line));
  Changed();
}

void TStrings::Delete(int index) {
  lines_.erase(lines_.begin() + index);
  Changed();
}

void TStrings::Clear() {
  if (lines_.empty()) return;
  lines_.clear();
  Changed();
}

std::string TStrings::Text() const {
  std::string text;
  for (const std::string& line : lines_) {
    text += line;
    text += "\r\n";
  }
  return text;
}

void TStrings::SetText(std::string_view text) {
  lines_.clear();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines_.emplace_back(text.substr(start));
      break;
    }
    lines_.emplace_back(text.substr(start, end - start));
    // For "a\r\nb", end is 1 and moves to 2, so the next line starts at 3; otherwise an empty line
    // would appear in between.
    if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  Changed();
}

void TStrings::EndUpdate() {
  // An EndUpdate without a BeginUpdate is ignored.
  if (update_count_ == 0 || --update_count_ > 0) return;
  if (changed_in_update_) {
    // Reset before the call, so that changes made by the handler are tracked afresh.
    changed_in_update_ = false;
    if (OnChange) OnChange(*this);
  }
}

void TStrings::Changed() {
  if (update_count_ > 0) {
    changed_in_update_ = true;
    return;
  }
  if (OnChange) OnChange(*this);
}

}  // namespace platform
