/*
 * Takes a finished zip file apart from its end: the end record leads to the directory, each
 * directory entry to a local header, and that header to the deflated bytes. Sizes, CRC and name
 * are compared between the two places and the inflated content is checked against the CRC, so a
 * mismatch throws and no partial result is returned. A separate function runs XML text through
 * expat and hands back the first error as text.
 */
#include "platform/xlsx/testing/zip_reader.h"

#include <expat.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace platform::testing {

namespace {

// Builds a little-endian number from its last byte down, so the bytes 50 4B 05 06 read as
// 0x06054b50. Reading past the end throws, which is how a wrong offset in the file shows up.
std::uint32_t Get(const std::string& bytes, std::size_t at, int size) {
  if (at + size > bytes.size()) throw std::runtime_error("zip: truncated at " + std::to_string(at));
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

std::string Inflate(const std::string& compressed, std::size_t size) {
  std::string out(size, '\0');
  z_stream stream{};
  // Negative window bits select raw deflate: zip members carry no zlib header or checksum.
  if (inflateInit2(&stream, -15) != Z_OK) throw std::runtime_error("zip: inflateInit2");
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&stream, Z_FINISH);
  // The output buffer has exactly the declared size, so leftover input and unfilled output both
  // mean that the declared sizes are wrong.
  const bool whole = result == Z_STREAM_END && stream.avail_in == 0 && stream.avail_out == 0;
  inflateEnd(&stream);
  if (!whole) throw std::runtime_error("zip: deflate stream does not end where its sizes say");
  return out;
}

}  // namespace

std::map<std::string, std::string> ReadZipMembers(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 22) throw std::runtime_error("zip: too short");
  const std::size_t end = bytes.size() - 22;  // the writer leaves no comment
  if (Get(bytes, end, 4) != 0x06054b50) throw std::runtime_error("zip: no end record");
  const std::uint32_t count = Get(bytes, end + 10, 2);
  const std::uint32_t directory_size = Get(bytes, end + 12, 4);
  std::size_t at = Get(bytes, end + 16, 4);
  // The directory must end where the end record begins; stray bytes between them are an error.
  if (at + directory_size != end) throw std::runtime_error("zip: directory does not reach the end record");
  std::map<std::string, std::string> members;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (Get(bytes, at, 4) != 0x02014b50) throw std::runtime_error("zip: bad directory entry");
    const std::uint32_t method = Get(bytes, at + 10, 2);
    const std::uint32_t crc = Get(bytes, at + 16, 4);
    const std::uint32_t compressed = Get(bytes, at + 20, 4);
    const std::uint32_t size = Get(bytes, at + 24, 4);
    const std::uint32_t name_length = Get(bytes, at + 28, 2);
    const std::uint32_t extra = Get(bytes, at + 30, 2) + Get(bytes, at + 32, 2);
    const std::uint32_t local = Get(bytes, at + 42, 4);
    const std::string name = bytes.substr(at + 46, name_length);
    // Steps over the fixed 46 bytes, the name, and the extra field and comment summed in `extra`.
    at += 46 + name_length + extra;
    if (method != 8) throw std::runtime_error("zip: " + name + " not deflated");
    if (Get(bytes, local, 4) != 0x04034b50 || Get(bytes, local + 14, 4) != crc ||
        Get(bytes, local + 18, 4) != compressed || Get(bytes, local + 22, 4) != size ||
        bytes.compare(local + 30, Get(bytes, local + 26, 2), name) != 0)
      throw std::runtime_error("zip: local header of " + name + " disagrees with the directory");
    // The local header has its own extra length, which may differ from the directory's, so the
    // data offset uses the local one.
    const std::size_t data = local + 30 + Get(bytes, local + 26, 2) + Get(bytes, local + 28, 2);
    if (data + compressed > bytes.size()) throw std::runtime_error("zip: " + name + " truncated");
    std::string content = Inflate(bytes.substr(data, compressed), size);
    if (crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())) != crc)
      throw std::runtime_error("zip: CRC of " + name);
    if (!members.emplace(name, std::move(content)).second) throw std::runtime_error("zip: twice " + name);
  }
  return members;
}

std::string XmlWellFormedError(const std::string& xml) {
  // The text goes in as one final chunk, so XML that stops early, or is empty, is an error too.
  XML_Parser parser = XML_ParserCreate("UTF-8");
  std::string error;
  if (XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE) == XML_STATUS_ERROR) {
    error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
            std::to_string(XML_GetCurrentLineNumber(parser)) + " column " +
            std::to_string(XML_GetCurrentColumnNumber(parser));
  }
  XML_ParserFree(parser);
  return error;
}

}  // namespace platform::testing
