#pragma once
// The yen sign as a report object ("yenSign"): layouts keep CP932 texts,
// in which the sign's byte prints as a backslash, so the sign is drawn as
// its own character.

namespace app {

void RegisterYenSignObject();

}  // namespace app
