#include "engine/foundation/compression.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>

#include "engine/foundation/engine_error.h"

namespace kura {
namespace {

// Output grows by this much at a time, so that a stream that claims more
// than it holds costs no memory in advance.
constexpr std::size_t kInflateChunk = 65536;

}  // namespace

std::vector<std::uint8_t> CompressData(const void* input, std::size_t input_size) {
  if (input_size > std::numeric_limits<uLong>::max()) RaiseEngineError(KURA_COMPRESS);
  std::vector<std::uint8_t> output;
  try {
    uLongf size = compressBound(static_cast<uLong>(input_size));
    output.resize(size);
    if (compress2(output.data(), &size, static_cast<const Bytef*>(input),
                  static_cast<uLong>(input_size), Z_BEST_COMPRESSION) != Z_OK) {
      RaiseEngineError(KURA_COMPRESS);
    }
    output.resize(size);
  } catch (const std::bad_alloc&) {
    RaiseEngineError(KURA_COMPRESS);
  }
  return output;
}

std::vector<std::uint8_t> DecompressData(const void* input, std::size_t input_size,
                                         std::size_t max_output_size) {
  if (input_size > std::numeric_limits<uInt>::max()) RaiseEngineError(KURA_UNCOMPRESS);
  z_stream stream = {};
  if (inflateInit(&stream) != Z_OK) RaiseEngineError(KURA_UNCOMPRESS);
  struct EndOnExit {
    z_stream& stream;
    ~EndOnExit() { inflateEnd(&stream); }
  } end_on_exit{stream};
  stream.next_in = static_cast<Bytef*>(const_cast<void*>(input));
  stream.avail_in = static_cast<uInt>(input_size);

  std::vector<std::uint8_t> output;
  int status = Z_OK;
  try {
    while (status != Z_STREAM_END) {
      if (output.size() == max_output_size) {
        // Full: only the end of the stream may still come, with no data.
        std::uint8_t probe = 0;
        stream.next_out = &probe;
        stream.avail_out = 1;
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_STREAM_END || stream.avail_out == 0) RaiseEngineError(KURA_UNCOMPRESS);
        break;
      }
      const std::size_t used = output.size();
      const std::size_t grow = std::min(kInflateChunk, max_output_size - used);
      output.resize(used + grow);
      stream.next_out = output.data() + used;
      stream.avail_out = static_cast<uInt>(grow);
      status = inflate(&stream, Z_NO_FLUSH);
      output.resize(used + grow - stream.avail_out);
      // Z_BUF_ERROR with room left means the input ended before the stream.
      if (status != Z_OK && status != Z_STREAM_END) RaiseEngineError(KURA_UNCOMPRESS);
    }
  } catch (const std::bad_alloc&) {
    RaiseEngineError(KURA_UNCOMPRESS);
  }
  // One stream per buffer: anything after its end is damage.
  if (stream.avail_in != 0) RaiseEngineError(KURA_UNCOMPRESS);
  return output;
}

}  // namespace kura
