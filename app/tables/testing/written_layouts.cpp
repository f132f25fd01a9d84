/*
 * Turns the written table descriptions into layout objects in two passes: wrapped lines are first
 * joined into one text per title or table, then each text is handled in order. A title selects the
 * folder that the tables after it go into, and a table text goes through regular expressions that
 * split off its name, fields, primary key and indexes. Runs of numbered fields are expanded by
 * taking the first name apart and building each name in turn. Text that does not fit the form, or
 * whose stated field counts are off, ends in std::runtime_error, so a slip in the descriptions
 * stops the reading. The as-stored form is derived from the finished result and needs no second
 * parser.
 */
#include "app/tables/testing/written_layouts.h"

#include <algorithm>
#include <cctype>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace app::testing {

namespace {

// Serves only as a sort key, so the layouts keep their names as written. The cast to unsigned char
// is needed because the bytes of Japanese names may be negative as char, which std::tolower must
// not be given.
std::string WrittenLower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// "`a`, `b`" as "a, b".
std::string UnquotedNames(const std::string& quoted) {
  // Dropping the backticks is enough, since the commas and spaces between the names already have
  // the form the key texts use.
  std::string names;
  for (char c : quoted) {
    if (c != '`') names += c;
  }
  return names;
}

// The index is the digit's value. Each entry takes three bytes in UTF-8, which SplitNumber relies
// on when it steps back through a name.
const char* const kWrittenFullWidthDigits[] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};

// Splits "PM12" or "部門１２" into its stem and number; `full_width` and
// `width` tell how the number is written.
void SplitNumber(const std::string& name, std::string& stem, int& number, bool& full_width, std::size_t& width) {
  // Walks back from the end of the name, one byte for an ASCII digit and three for a full-width
  // one, until something else stands there. "部門１２" is 12 bytes long: "２" and "１" are taken off,
  // end stops at 6, and the result is stem "部門", number 12, width 2.
  std::size_t end = name.size();
  std::string digits;
  full_width = false;
  while (end > 0) {
    if (std::isdigit(static_cast<unsigned char>(name[end - 1]))) {
      // Digits are met last to first, so each goes in front of those already found.
      digits.insert(digits.begin(), name[end - 1]);
      --end;
      continue;
    }
    bool found = false;
    // The test for three remaining bytes keeps end - 3 from wrapping around, as end is unsigned.
    for (int digit = 0; digit < 10 && end >= 3; ++digit) {
      if (name.compare(end - 3, 3, kWrittenFullWidthDigits[digit]) == 0) {
        digits.insert(digits.begin(), static_cast<char>('0' + digit));
        end -= 3;
        full_width = found = true;
        break;
      }
    }
    if (!found) break;
  }
  // Only the two ends of a run are split, and both must carry a number; a name without one is an
  // error rather than number 0.
  if (digits.empty()) throw std::runtime_error("no number in " + name);
  stem = name.substr(0, end);
  number = std::stoi(digits);
  // Width counts digits, not bytes, and includes leading zeros: "A00" gives number 0 and width 2,
  // from which NumberedName can restore the zeros.
  width = digits.size();
}

// The reverse of SplitNumber. Width is a minimum: stem "A", number 3, width 2 gives "A03", while
// stem "PM", number 10, width 1 gives "PM10". Padding is done in ASCII before the digits are
// exchanged for full-width ones, so both forms are padded alike.
std::string NumberedName(const std::string& stem, int number, bool full_width, std::size_t width) {
  std::string digits = std::to_string(number);
  while (digits.size() < width) digits = "0" + digits;
  if (!full_width) return stem + digits;
  std::string text = stem;
  for (char digit : digits) text += kWrittenFullWidthDigits[digit - '0'];
  return text;
}

// Expects a whole table text with its continuation lines already joined, because the pattern has
// to match from the first character to the last. Fields keep the order of the text; the primary
// key, if there is one, comes first in Keys and the indexes follow.
TLayout ParseTable(const std::string& line) {
  // Groups: 1 name, 2 field count, 3 field list, 5 key columns, 6 compression, 7 indexes. Group 4
  // only holds the choice between the two key sentences. Groups 5 and 6 stay unmatched for "No
  // primary key", and group 7 when no indexes are given. The pattern is static so that it is
  // compiled once and not for each table.
  static const std::regex table_pattern(R"(^`([^`]+)` \((\d+) fields\): (.*?)\. (No primary key|Primary key \(([^)]*)\), compression (none|full))\.(?: Indexes: (.*)\.)?$)");
  std::smatch table_match;
  if (!std::regex_match(line, table_match, table_pattern)) throw std::runtime_error("unreadable: " + line);
  TLayout layout{table_match[1], {}, {}, {}};
  // A named copy is needed here: the regex iterator and its matches point into this string, so it
  // has to outlive the loop.
  const std::string fields = table_match[3];
  // The first alternative (groups 1 to 4) reads a run such as "`PM1` to `PM15` (15 fields,
  // INTEGER)", the second (groups 5 and 6) a single field such as "`ID` INTEGER". The length in
  // parentheses is optional, as in MONEY against CHARACTER(40).
  static const std::regex field_pattern(
      R"(`([^`]+)` to `([^`]+)` \((\d+) fields, ([A-Z]+(?:\(\d+\))?)\)|`([^`]+)` ([A-Z]+(?:\(\d+\))?))");
  for (std::sregex_iterator it(fields.begin(), fields.end(), field_pattern), end; it != end; ++it) {
    const std::smatch& field = *it;
    // Group 5 takes part only in the single-field alternative, so it tells the two forms apart.
    if (field[5].matched) {
      layout.Fields.push_back({field[5], field[6]});
      continue;
    }
    std::string stem, last_stem;
    int first = 0, last = 0;
    bool full_width = false, last_full_width = false;
    std::size_t width = 0, last_width = 0;
    SplitNumber(field[1], stem, first, full_width, width);
    SplitNumber(field[2], last_stem, last, last_full_width, last_width);
    // Both ends must share the stem, and the stated count must fit the numbers, ends included:
    // `A00` to `A25` gives 25 - 0 + 1 = 26. This catches a mistyped end before wrong names are
    // made from it.
    if (stem != last_stem || last - first + 1 != std::stoi(field[3]))
      throw std::runtime_error("a run that does not count up: " + field.str());
    // The first name decides the digit form and the padding for the whole run, and every field of
    // it gets the same type.
    for (int number = first; number <= last; ++number)
      layout.Fields.push_back({NumberedName(stem, number, full_width, width), field[4]});
  }
  // The iterator above passes silently over text that neither alternative matches. Comparing the
  // total, with runs expanded, against the count in the heading is what reveals a field lost that
  // way.
  if (static_cast<int>(layout.Fields.size()) != std::stoi(table_match[2]))
    throw std::runtime_error("the field count does not match: " + layout.Name);
  // Without a primary key both the key entry and Compression are left out, so an empty Compression
  // here means a table with no key.
  if (table_match[5].matched) {
    layout.Keys.push_back("primary key (" + UnquotedNames(table_match[5]) + ")");
    layout.Compression = table_match[6];
  }
  // Collected apart from Keys so that sorting them cannot move the primary key from the front.
  std::vector<std::string> indexes;
  // An unmatched group 7 converts to an empty string, so the loop below then finds nothing.
  const std::string index_text = table_match[7];
  // The rx delimiter is needed because the pattern itself contains a parenthesis followed by a
  // quote, which would end a plain raw string early.
  static const std::regex index_pattern(R"rx("([^"]+)" on \(([^)]*)\))rx");
  for (std::sregex_iterator it(index_text.begin(), index_text.end(), index_pattern), end; it != end; ++it)
    indexes.push_back("index " + (*it)[1].str() + " (" + UnquotedNames((*it)[2]) + ")");
  // Compares without case, so the order written in the descriptions does not matter: "FlgCBcode",
  // "CCode", "FlgH" becomes CCode, FlgCBcode, FlgH.
  std::sort(indexes.begin(), indexes.end(), [](const std::string& a, const std::string& b) { return WrittenLower(a) < WrittenLower(b); });
  layout.Keys.insert(layout.Keys.end(), indexes.begin(), indexes.end());
  return layout;
}

}  // namespace

// Reads the source text afresh on each call and returns a result the caller owns. An exception
// from ParseTable passes through, so there is no partial result.
TLayoutFolders WrittenLayouts() {
  TLayoutFolders folders;
  // Points at the table list of the latest title. It stays valid while further folders are added,
  // since inserting into a std::map does not move its existing elements.
  std::vector<TLayout>* folder = nullptr;
  std::istringstream lines(WrittenLayoutsSource());
  // One entry per joined text, titles as well as tables, in source order.
  std::vector<std::string> tables;
  for (std::string line; std::getline(lines, line);) {
    // The source literal opens with a line break, so its first line is empty.
    if (line.empty()) continue;
    if (line.rfind("  ", 0) == 0) {
      // The two-space indent gives way to a single space, because the patterns expect exactly one
      // where a line was wrapped: "(15 fields," and "  INTEGER)" become "(15 fields, INTEGER)". A
      // continuation needs a line before it, as back() on an empty vector is undefined.
      tables.back() += " " + line.substr(2);
    } else {
      tables.push_back(line);
    }
  }
  for (const std::string& table : tables) {
    if (table.front() == '[') {
      // Cuts off the two brackets, so "[link scratch]" gives the key "link scratch". A title seen
      // for the first time creates its folder, and one that is repeated would add to the same
      // list.
      folder = &folders[table.substr(1, table.size() - 2)];
    } else {
      // Relies on a title having come first; until then folder is null.
      folder->push_back(ParseTable(table));
    }
  }
  for (auto& entry : folders) {
    // Ignoring case puts "hojokamoku" before "Mkamoku", where a plain byte comparison would put
    // the capital first.
    std::sort(entry.second.begin(), entry.second.end(),
              [](const TLayout& a, const TLayout& b) { return WrittenLower(a.Name) < WrittenLower(b.Name); });
  }
  return folders;
}

// Works on its own copy of the parsed layouts. Only field types and compression change, so the
// order of tables, fields and keys stays as WrittenLayouts leaves it.
TLayoutFolders WrittenLayoutsAsStored() {
  TLayoutFolders folders = WrittenLayouts();
  for (auto& entry : folders) {
    for (TLayout& table : entry.second) {
      table.Compression.clear();
      for (TLayoutField& field : table.Fields) {
        // Replaces the 8 characters of "VARCHAR(" and keeps the length after them: VARCHAR(50)
        // becomes CHARACTER(50). Types that start otherwise are left as they are.
        if (field.Type.rfind("VARCHAR(", 0) == 0) field.Type.replace(0, 8, "CHARACTER(");
      }
    }
  }
  return folders;
}

}  // namespace app::testing
