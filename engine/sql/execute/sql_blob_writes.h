#pragma once
// Writing a value into a BLOB or memo column of a record that INSERT or
// UPDATE is about to post.

#include <cstdint>

namespace kura {

class TDataCursor;
class TExpToken;

// Writes `value` as the whole BLOB of `field` in `record` (a record buffer
// of `cursor`): a text or memo without its terminating zero byte, any other
// value with all its bytes. NULL makes an inserted BLOB NULL and an updated
// one empty. BLOB failures are raised naming the table and field.
void PutBlobValue(TDataCursor& cursor, std::uint16_t field, std::uint8_t* record,
                  const TExpToken& value, bool update);

}  // namespace kura
