/*
 * Packs full-text parameters into a request and unpacks the same sequence from a reply. Nothing in
 * the stream names a field, so both directions must keep one order: count, words, space set,
 * include set. Reading parses into locals first and changes the caller's parameters only after the
 * last field has been read, so a malformed reply leaves them as they were.
 */
#include "engine/storage/remote/text_index_params_remote.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/engine_error.h"
#include "engine/storage/protocol/remote_request.h"

namespace kura {

namespace {

void AddCharSet(TRemoteRequest& request, const TCharSet& set) {
  const std::string members = CharSetToString(set);
  std::string text(1, static_cast<char>(members.size()));
  text += members;
  request.AddText(text);
}

TCharSet ReadCharSet(TRemoteReply& reply) {
  const std::span<const std::uint8_t> param = reply.NextParam();
  // The 1u counts the length byte itself: a length of 3 needs at least 4 bytes. Bytes beyond that
  // are ignored.
  if (param.empty() || param[0] + 1u > param.size()) RaiseEngineError(KURA_UNCOMPRESS);
  return StringToCharSet(
      std::string_view(reinterpret_cast<const char*>(param.data()) + 1, param[0]));
}

}  // namespace

void AddTextIndexParams(TRemoteRequest& request, const TLanguageStringList* stop_words,
                        const TCharSet& space_chars, const TCharSet& include_chars) {
  // A null list and an empty one stay distinct: the marker without words, or a count of 0.
  request.AddU32(stop_words == nullptr ? 0xFFFFFFFFu
                                       : static_cast<std::uint32_t>(stop_words->Count()));
  if (stop_words != nullptr) {
    for (int i = 0; i < stop_words->Count(); ++i) request.AddText(stop_words->Strings(i));
  }
  AddCharSet(request, space_chars);
  AddCharSet(request, include_chars);
}

void ReadTextIndexParamsReply(TRemoteReply& reply, TTextIndexParams& params) {
  const std::uint32_t count = reply.ReadU32();
  // Every word takes at least its parameter's length in the reply.
  if (count > reply.Unread() / 4) RaiseEngineError(KURA_UNCOMPRESS);
  std::vector<std::string> words;
  words.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::span<const std::uint8_t> param = reply.NextParam();
    words.emplace_back(reinterpret_cast<const char*>(param.data()), param.size());
  }
  const TCharSet space = ReadCharSet(reply);
  const TCharSet include = ReadCharSet(reply);
  params.StopWords.Clear();
  for (const std::string& word : words) params.StopWords.Add(word);
  params.SpaceChars = space;
  params.IncludeChars = include;
}

}  // namespace kura
