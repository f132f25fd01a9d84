/*
 * Answers questions about languages and their sort orders from one constant table, using linear
 * scans. Names are compared ignoring case and ids exactly. Both public sort order functions go
 * through FindSortOrder, which recognises a German language by the position of its entry, so the
 * order of the table is part of the logic. Nothing here changes at run time, so the lookups need
 * no lock.
 */
#include "engine/foundation/language_list.h"

#include <array>
#include <cstddef>

#include "engine/foundation/collation.h"

namespace kura {
namespace {

// Inserting or removing an entry ahead of the German block shifts it, and the two position
// constants below must move with it. The size must match too: surplus entries fail to compile, but
// missing ones silently become trailing entries with an empty name and id 0.
constexpr std::array<TLanguageEntry, 99> kLanguages = {{
    {"ANSI Standard", 0},
    {"Afrikaans", 1078},
    {"Albanian", 1052},
    {"Arabic (Saudi Arabia)", 1025},
    {"Arabic (Iraq)", 2049},
    {"Arabic (Egypt)", 3073},
    {"Arabic (Libya)", 4097},
    {"Arabic (Algeria)", 5121},
    {"Arabic (Morocco)", 6145},
    {"Arabic (Tunisia)", 7169},
    {"Arabic (Oman)", 8193},
    {"Arabic (Yemen)", 9217},
    {"Arabic (Syria)", 10241},
    {"Arabic (Jordan)", 11265},
    {"Arabic (Lebanon)", 12289},
    {"Arabic (Kuwait)", 13313},
    {"Arabic (U.A.E)", 14337},
    {"Arabic (Bahrain)", 15361},
    {"Arabic (Qatar)", 16385},
    {"Basque", 1069},
    {"Belarusian", 1059},
    {"Bulgarian", 1026},
    {"Catalan", 1027},
    {"Croatian", 1050},
    {"Czech", 1029},
    {"Danish", 1030},
    {"Dutch (Standard)", 1043},
    {"Dutch (Belgian)", 2067},
    {"English (USA)", 1033},
    {"English (UK)", 2057},
    {"English (Australian)", 3081},
    {"English (Canadian)", 4105},
    {"English (New Zealand)", 5129},
    {"English (Irish)", 6153},
    {"English (South Africa)", 7177},
    {"English (Jamaica)", 8201},
    {"English (Caribbean)", 9225},
    {"English (Belize)", 10249},
    {"English (Trinidad)", 11273},
    {"Estonian", 1061},
    {"Faeroese", 1080},
    {"Farsi", 1065},
    {"Finnish", 1035},
    {"French (Standard)", 1036},
    {"French (Belgian)", 2060},
    {"French (Canadian)", 3084},
    {"French (Swiss)", 4108},
    {"French (Luxembourg)", 5132},
    {"German (Standard)", 1031},
    {"German (Swiss)", 2055},
    {"German (Austrian)", 3079},
    {"German (Luxembourg)", 4103},
    {"German (Liechtenstein)", 5127},
    {"Greek", 1032},
    {"Hebrew", 1037},
    {"Hungarian", 1038},
    {"Icelandic", 1039},
    {"Indonesian", 1057},
    {"Italian (Standard)", 1040},
    {"Italian (Swiss)", 2064},
    {"Latvian", 1062},
    {"Lithuanian", 1063},
    {"Norwegian (Bokmal)", 1044},
    {"Norwegian (Nynorsk)", 2068},
    {"Polish", 1045},
    {"Portuguese (Standard)", 2070},
    {"Portuguese (Brazilian)", 1046},
    {"Romanian", 1048},
    {"Russian", 1049},
    {"Serbian (Latin)", 2074},
    {"Serbian (Cyrillic)", 3098},
    {"Slovak", 1051},
    {"Slovenian", 1060},
    {"Spanish (Castilian)", 1034},
    {"Spanish (Mexican)", 2058},
    {"Spanish (Modern)", 3082},
    {"Spanish (Guatemala)", 4106},
    {"Spanish (Costa Rica)", 5130},
    {"Spanish (Panama)", 6154},
    {"Spanish (Dominican Republic)", 7178},
    {"Spanish (Venezuela)", 8202},
    {"Spanish (Colombia)", 9226},
    {"Spanish (Peru)", 10250},
    {"Spanish (Argentina)", 11274},
    {"Spanish (Ecuador)", 12298},
    {"Spanish (Chile)", 13322},
    {"Spanish (Uruguay)", 14346},
    {"Spanish (Paraguay)", 15370},
    {"Spanish (Bolivia)", 16394},
    {"Spanish (El Salvador)", 17418},
    {"Spanish (Honduras)", 18442},
    {"Spanish (Nicaragua)", 19466},
    {"Spanish (Puerto Rico)", 20490},
    {"Swedish (Standard)", 1053},
    {"Swedish (Finland)", 2077},
    {"Thai", 1054},
    {"Turkish", 1055},
    {"Ukranian", 1058},
    {"Vietnamese", 1066},
}};

// The German entries, "German (Standard)" to "German (Liechtenstein)".
constexpr std::size_t kFirstGermanPosition = 48;
// Inclusive, so the block covers five entries: ids 1031, 2055, 3079, 4103 and 5127.
constexpr std::size_t kLastGermanPosition = 52;

constexpr std::string_view kDefaultOrder = "Default Order";
constexpr std::string_view kGermanPhoneBookOrder = "German Phone Book Order";

// Gives the table index, not an id: 1033 gives 28, and an unlisted id such as 1234 gives -1.
int FindLanguagePosition(std::uint16_t language_id) {
  for (std::size_t i = 0; i < kLanguages.size(); ++i) {
    if (kLanguages[i].LanguageId == language_id) return static_cast<int>(i);
  }
  return -1;
}

// Looks `name` up among the sort orders of the language; -1 when absent,
// otherwise the sort id.
int FindSortOrder(std::uint16_t language_id, std::string_view name) {
  // Tested before the language is looked up, which is why an id missing from the table still gets
  // the default order.
  if (SameTextIgnoringCase(name, kDefaultOrder)) return kDefaultSortOrderId;
  int position = FindLanguagePosition(language_id);
  // With the bounds cast to int the comparison stays signed, and the -1 of an unlisted language
  // fails the lower bound. For example, 2055 sits at position 49 and passes, while 1033 at 28 does
  // not.
  bool german = position >= static_cast<int>(kFirstGermanPosition) &&
                position <= static_cast<int>(kLastGermanPosition);
  if (german && SameTextIgnoringCase(name, kGermanPhoneBookOrder)) {
    return kGermanPhoneBookSortOrderId;
  }
  return -1;
}

}  // namespace

// The span views the constant table itself, so it stays valid for the whole run and nothing is
// copied.
std::span<const TLanguageEntry> LanguageList() { return kLanguages; }

bool LanguageExists(std::string_view name) {
  for (const TLanguageEntry& entry : kLanguages) {
    if (SameTextIgnoringCase(entry.Name, name)) return true;
  }
  return false;
}

std::uint16_t GetLanguageId(std::string_view name) {
  for (const TLanguageEntry& entry : kLanguages) {
    if (SameTextIgnoringCase(entry.Name, name)) return entry.LanguageId;
  }
  // The same 0 is the real id of "ANSI Standard", so a caller that must tell an unknown name from
  // that one has to ask LanguageExists.
  return kAnsiStandardLanguageId;
}

bool SortOrderExists(std::uint16_t language_id, std::string_view name) {
  // Zero counts as found because it is the id of the default order; only -1 means absent.
  return FindSortOrder(language_id, name) >= 0;
}

std::uint16_t GetSortOrderId(std::uint16_t language_id, std::string_view name) {
  int sort_id = FindSortOrder(language_id, name);
  // The sign is checked before narrowing, since -1 cast to 16 bits would come out as sort id
  // 65535. A result of 0 can mean either the default order or an unknown name; SortOrderExists
  // tells them apart.
  return sort_id < 0 ? kDefaultSortOrderId : static_cast<std::uint16_t>(sort_id);
}

}  // namespace kura
