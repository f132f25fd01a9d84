#pragma once
// Moved to engine/foundation/testing/hex_bytes.h, beside the foundation tests that
// use it too; this path stays only until the cursor and remote tests include
// the new one.

#include "engine/foundation/testing/hex_bytes.h"
