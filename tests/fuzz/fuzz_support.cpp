/*
 * Gives the fuzz targets a shared session, files filled from the input and a reader for its
 * leading values. A target usually takes its choices through TInputReader, puts the remaining
 * bytes in a memory or disk file, and runs each engine call inside Expect, which turns engine
 * errors into false. The session, its directory and the disk folder are function statics, made on
 * first use and shared by all later inputs of the process.
 */
#include "tests/fuzz/fuzz_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/foundation/file_handler.h"
#include "engine/foundation/engine_error.h"

namespace kura::fuzz {

TDataSession& Session() {
  static TDataSession session(false);
  return session;
}

TDataDirectory* MemoryDirectory() {
  static TDataDirectory* directory = Session().OpenDataDirectory("Memory", "");
  return directory;
}

void PutMemoryFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
  TFileHandler file;
  file.InMemory = true;
  file.FileName = name;
  file.CreateFile();
  // Empty input skips the write and leaves a file of length zero.
  if (size > 0) file.Write(data, static_cast<std::int32_t>(size));
  file.CloseFile();
}

TBytes GetMemoryFile(const std::string& name) {
  TFileHandler file;
  file.InMemory = true;
  file.FileName = name;
  file.OpenFile();
  TBytes bytes(static_cast<std::size_t>(file.GetFileSize()));
  file.Seek(0, 0);
  if (!bytes.empty()) file.Read(bytes.data(), static_cast<std::int32_t>(bytes.size()), false);
  file.CloseFile();
  return bytes;
}

namespace {

// A folder of this process's own, removed with everything in it at exit.
class TFuzzFolder {
 public:
  TFuzzFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kura-fuzz-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real folder name
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~TFuzzFolder() {
    std::error_code ignored;
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

std::string PutDiskFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
  static TFuzzFolder folder;
  const std::string path = (folder.Path() / name).string();
  // Every input with the same name overwrites the same file. The stream is destroyed on return, so
  // the bytes are flushed before the caller opens the path.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

bool Expect(const std::function<void()>& step) {
  try {
    step();
    return true;
  } catch (const EKuraEngineError&) {
    return false;
  }
}

void WriteSeedsIfAsked(const std::function<std::vector<TBytes>()>& make) {
  const char* folder = std::getenv("KURA_FUZZ_SEED_DIR");
  if (folder == nullptr || *folder == '\0') return;
  const std::vector<TBytes> seeds = make();
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    std::ofstream out(std::string(folder) + "/seed-" + std::to_string(i + 1), std::ios::binary);
    out.write(reinterpret_cast<const char*>(seeds[i].data()),
              static_cast<std::streamsize>(seeds[i].size()));
  }
}

// Past the end this yields 0 and pos_ stays at size_, so short input reads as zero-padded and
// RestSize cannot wrap.
std::uint8_t TInputReader::U8() { return pos_ < size_ ? data_[pos_++] : 0; }

std::uint16_t TInputReader::U16() {
  // The low byte is read in its own statement because the operands of | have no fixed order of
  // evaluation. Bytes 34 12 give 0x1234.
  const std::uint16_t low = U8();
  return static_cast<std::uint16_t>(low | (U8() << 8));
}

std::uint32_t TInputReader::U32() {
  const std::uint32_t low = U16();
  return low | (static_cast<std::uint32_t>(U16()) << 16);
}

}  // namespace kura::fuzz
