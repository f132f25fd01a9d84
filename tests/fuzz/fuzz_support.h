#pragma once
// What the fuzz targets share: one engine session with an in-memory database,
// memory files filled from the fuzz input, the expected-outcome catch, and the
// seeds each target writes from the engine's own writers.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"

namespace kura::fuzz {

using TBytes = std::vector<std::uint8_t>;

// The session and in-memory database every target works in.
TDataSession& Session();
TDataDirectory* MemoryDirectory();

// Creates (or empties) the memory file `name` and fills it with the bytes.
void PutMemoryFile(const std::string& name, const std::uint8_t* data, std::size_t size);
// The whole memory file `name`.
TBytes GetMemoryFile(const std::string& name);
// The path of `name` in a folder of this process under the system's temporary
// folder (removed at exit), the file written with the bytes. For files whose
// damaged headers make the engine write far past their end: a disk file then
// stays sparse where a memory file would take all that memory.
std::string PutDiskFile(const std::string& name, const std::uint8_t* data, std::size_t size);

// Runs `step`; an engine error is an expected outcome for damaged input and
// is swallowed (false). Anything else goes on to the fuzzer as a fault.
bool Expect(const std::function<void()>& step);

// When KURA_FUZZ_SEED_DIR names a folder, writes the seeds `make` builds
// there (as seed-1, seed-2, ...). Called from LLVMFuzzerInitialize.
void WriteSeedsIfAsked(const std::function<std::vector<TBytes>()>& make);

// Reads fixed-size values off the front of the fuzz input.
class TInputReader {
 public:
  TInputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t U8();
  std::uint16_t U16();
  std::uint32_t U32();
  const std::uint8_t* Rest() const { return data_ + pos_; }
  std::size_t RestSize() const { return size_ - pos_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace kura::fuzz
