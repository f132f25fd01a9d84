#pragma once
// A table's full-text index parameters as they travel to and from a server.

#include "engine/storage/table/text_index.h"

namespace kura {

class TRemoteReply;
class TRemoteRequest;

// With a server, the parameters travel as the u32 stop-word count (-1 for no
// list), each stop word as one parameter of its characters, then each set as
// a short string (length byte and characters) of its members.
void AddTextIndexParams(TRemoteRequest& request, const TLanguageStringList* stop_words,
                        const TCharSet& space_chars, const TCharSet& include_chars);
// Reads them from a reply in the same form (a list is always given).
void ReadTextIndexParamsReply(TRemoteReply& reply, TTextIndexParams& params);

}  // namespace kura
