/*
 * Walks the lines once and learns from each its debit account, its counter account and its text.
 * Sets remember the pairs and triples already met, so a repeat adds nothing, while maps hand out
 * the running numbers. The input order therefore decides both the order and the numbers of the
 * results.
 */
#include "app/journal/tools/entry_aids_rebuild.h"

#include <map>
#include <set>
#include <tuple>

#include "app/journal/learning/learning_box_model.h"
#include "platform/os/cp932.h"

namespace app {

namespace entry_aids_parts {
constexpr std::size_t kFrequentKept = 40;
}

TEntryAids RebuildEntryAids(const std::vector<TAidsLine>& lines) {
  using entry_aids_parts::kFrequentKept;
  TEntryAids aids;
  std::map<std::string, int> counters_of;  // rows per debit account
  std::set<std::pair<std::string, std::string>> counter_pairs;
  std::map<std::pair<std::string, std::string>, int> texts_of;  // rows per pair
  std::set<std::tuple<std::string, std::string, std::string>> learned;
  for (const TAidsLine& line : lines) {
    const std::string text = CutAtSlash(platform::Cp932String(line.tekiyou1)).bytes();
    bool known = false;
    for (const std::string& code : aids.frequent) known = known || code == line.Lcode;
    if (!known) {
      // The list grows to 41 entries before anything is dropped. A dropped account counts as new
      // if it turns up again.
      if (aids.frequent.size() > kFrequentKept) aids.frequent.pop_back();
      aids.frequent.push_back(line.Lcode);
    }
    if (counter_pairs.insert({line.Lcode, line.Rcode}).second)
      aids.counters.push_back({line.Lcode, ++counters_of[line.Lcode], line.Rcode});
    // The text is compared after its cut, and the first line that brings it supplies FlgT.
    if (learned.insert({line.Lcode, line.Rcode, text}).second)
      aids.texts.push_back({line.Lcode, line.Rcode, ++texts_of[{line.Lcode, line.Rcode}], text, line.FlgT});
  }
  return aids;
}

}  // namespace app
