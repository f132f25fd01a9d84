#pragma once
// Where a table keeps the parameters of its full-text index: a chain of data
// pages of the text-index slot in the index file. Each page's 4083-byte
// payload holds, in order, the u32 stop-word count, each stop word as a u32
// length and its characters, then the space-character set and the
// include-character set, each as u32 32 and its 32 bytes. An item (a length,
// or the bytes it announces) never straddles pages: when it does not fit in
// the rest of a page it starts at offset 0 of the next page of the chain.
//
// The cursor makes the text-index slot its active index around these calls.

#include "engine/storage/table/text_index.h"

namespace kura {

class TIndexCursor;
class TIndexFile;

// Reads the stored parameters (the stop-word list keeps its collation);
// false, with nothing changed, when the slot has no data page. A page that is
// not a data page, a negative count, a length above a page's payload or a
// chain that ends early raises 8965.
bool ReadTextIndexParams(TIndexFile& file, TIndexCursor& cursor, TTextIndexParams& params);

// Writes the parameters from the start of the chain, reusing its pages and
// appending data pages when it ends. A stop word is cut to a page's payload.
void WriteTextIndexParams(TIndexFile& file, TIndexCursor& cursor,
                          const TTextIndexParams& params);

// Servers know a table's text-index parameters (and take the text index
// with a new table) from this engine version on.
inline constexpr std::int64_t kTextIndexParamsServerVersion = 30400;

}  // namespace kura
