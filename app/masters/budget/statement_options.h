#pragma once
// The print dialogs' options kept in the program folder's settings store
// `Regist`: one row per dialog (`ID`), integers `P1` … and texts `S1` ….

#include <string>
#include <utility>
#include <vector>

#include "platform/os/cp932.h"

namespace app {

class TDM;

struct TStoredChoice {
  const char* Field;  // "P1"
  int* Value;
};
struct TStoredText {
  const char* Field;  // "S1"
  platform::Cp932String* Value;
};

// Reads the row `id` when it exists (an empty field leaves its value);
// false when there is no row.
bool LoadStoredOptions(TDM& dm, int id, const std::vector<TStoredChoice>& choices,
                       const std::vector<TStoredText>& texts);
// Writes the row `id`, appending it when missing.
void StoreOptions(TDM& dm, int id, const std::vector<TStoredChoice>& choices, const std::vector<TStoredText>& texts);

}  // namespace app
