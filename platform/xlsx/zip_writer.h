#pragma once
// The zip container of an .xlsx file, written front to back: each member's
// local header with its sizes and CRC already known, its deflated bytes, and
// at the end the central directory. Plain zip only: a member or a file past
// 4 GB, or more than 65,535 members, is refused with an EXlsxError rather
// than written as a file no reader can open.
//
// A member may be given as several raw deflate pieces made apart (a small
// head, a large body deflated into a temporary file as it was made, a small
// tail): every piece but the last ends on a sync flush, so that the pieces
// laid one after the other are one deflate stream.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

namespace platform {

// The zlib level the parts are deflated at: a sheet of 400,000 rows takes a
// quarter of the time of the default level, for a file about a quarter larger.
inline constexpr int kXlsxDeflateLevel = 2;

// Raw deflate of bytes given in any number of calls, into a FILE* or into
// memory, keeping the CRC and length of what went in.
class TDeflatePiece {
 public:
  // `out` null: the deflated bytes stay in memory (Bytes()).
  TDeflatePiece(std::FILE* out, const std::string& path_for_errors);
  ~TDeflatePiece();
  TDeflatePiece(const TDeflatePiece&) = delete;
  TDeflatePiece& operator=(const TDeflatePiece&) = delete;

  void Add(std::string_view bytes);
  // Ends the piece: `last` ends the deflate stream, otherwise the piece
  // ends on a byte boundary, ready for the next piece to follow.
  void Finish(bool last);

  std::uint32_t Crc() const { return crc_; }
  std::uint64_t InSize() const { return in_size_; }
  std::uint64_t OutSize() const { return out_size_; }
  const std::string& Bytes() const { return memory_; }

 private:
  void Run(const char* data, std::size_t size, int flush);

  std::FILE* out_;
  std::string path_;
  z_stream stream_{};
  std::vector<unsigned char> buffer_;
  std::string memory_;
  std::uint32_t crc_ = 0;
  std::uint64_t in_size_ = 0;
  std::uint64_t out_size_ = 0;
};

class TZipWriter {
 public:
  // Writes into `file`, already open; `path` names it in errors.
  TZipWriter(std::FILE* file, std::string path);

  // A member held whole in memory, deflated here.
  void AddMember(const std::string& name, std::string_view content);
  // A member made of finished pieces; `bodies[i]`, when not null, is the
  // FILE* (at any position) that holds piece i's deflated bytes, otherwise
  // they are the piece's Bytes().
  void AddMember(const std::string& name, const std::vector<const TDeflatePiece*>& pieces,
                 const std::vector<std::FILE*>& bodies);
  // The central directory and its end record.
  void Finish();

 private:
  struct TEntry {
    std::string name;
    std::uint32_t crc;
    std::uint64_t compressed;
    std::uint64_t size;
    std::uint64_t offset;
  };
  void Write(const void* data, std::size_t size);
  void WriteHeader(const TEntry& entry, bool central);
  void CheckPlainZip(std::uint64_t value) const;

  std::FILE* file_;
  std::string path_;
  std::uint64_t offset_ = 0;
  std::vector<TEntry> entries_;
};

}  // namespace platform
