/*
 * Writes a zip archive strictly forward, without ever seeking in the output. TDeflatePiece
 * compresses bytes and keeps the CRC and both lengths, so TZipWriter::AddMember can write a
 * complete local header before the data. Each member's offset is remembered in entries_, from
 * which Finish writes the central directory, so Finish must come last and once. Failures surface
 * as exceptions that name the path, and the FILE* handles remain the caller's to close.
 */
#include "platform/xlsx/zip_writer.h"

#include <cerrno>
#include <limits>

#include "platform/xlsx/xlsx_error.h"

namespace platform {

namespace {

// Serves both as the deflate output buffer and as the block size for copying bodies.
constexpr std::size_t kDeflateBuffer = 256 * 1024;
// Sizes and offsets have 32-bit fields in a plain zip header.
constexpr std::uint64_t kPlainZipLimit = std::numeric_limits<std::uint32_t>::max();
// 1980-01-01 00:00 in the MS-DOS date and time of the headers: a workbook
// carries its own dates in docProps/core.xml.
constexpr std::uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;
constexpr std::uint16_t kDosTime = 0;

// Zip fields are little-endian; writing byte by byte gives the same file on any host. With Put32,
// 0x04034b50 becomes 50 4B 03 04, the "PK" mark.
void Put16(std::string& out, std::uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

void Put32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

}  // namespace

TDeflatePiece::TDeflatePiece(std::FILE* out, const std::string& path_for_errors)
    : out_(out), path_(path_for_errors), buffer_(kDeflateBuffer) {
  // Raw deflate (negative window bits): the zip headers carry the CRC.
  if (deflateInit2(&stream_, kXlsxDeflateLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw XlsxWriteError(path_, ENOMEM);
  crc_ = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
}

TDeflatePiece::~TDeflatePiece() { deflateEnd(&stream_); }

// CRC and length are taken over the bytes before compression, as the zip headers require.
void TDeflatePiece::Add(std::string_view bytes) {
  crc_ = static_cast<std::uint32_t>(
      crc32_z(crc_, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
  in_size_ += bytes.size();
  Run(bytes.data(), bytes.size(), Z_NO_FLUSH);
}

// A sync flush pushes out all pending output and pads to a whole byte without marking the end of
// the stream. Only the last piece of a member may use Z_FINISH, since a reader stops there.
void TDeflatePiece::Finish(bool last) { Run(nullptr, 0, last ? Z_FINISH : Z_SYNC_FLUSH); }

void TDeflatePiece::Run(const char* data, std::size_t size, int flush) {
  stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  stream_.avail_in = static_cast<uInt>(size);
  do {
    stream_.next_out = buffer_.data();
    stream_.avail_out = static_cast<uInt>(buffer_.size());
    const int result = deflate(&stream_, flush);
    // Z_BUF_ERROR is not a failure here: it only says that this call had nothing left to do, which
    // happens when the previous one filled the buffer exactly.
    if (result == Z_STREAM_ERROR) throw XlsxWriteError(path_, 0);
    const std::size_t made = buffer_.size() - stream_.avail_out;
    if (made > 0) {
      if (out_ == nullptr) {
        memory_.append(reinterpret_cast<const char*>(buffer_.data()), made);
      } else if (std::fwrite(buffer_.data(), 1, made, out_) != made) {
        throw XlsxWriteError(path_, errno);
      }
      out_size_ += made;
    }
    // A full output buffer may hide more output still to come.
  } while (stream_.avail_out == 0 || stream_.avail_in > 0);
}

// Offsets are counted from 0 by Write, not asked of the file, so `file` must stand at its start
// and take no writes from elsewhere until Finish is done.
TZipWriter::TZipWriter(std::FILE* file, std::string path) : file_(file), path_(std::move(path)) {}

void TZipWriter::AddMember(const std::string& name, std::string_view content) {
  TDeflatePiece piece(nullptr, path_);
  piece.Add(content);
  piece.Finish(true);
  AddMember(name, {&piece}, {nullptr});
}

// The pieces must be finished, in stream order, with only the last one ended by Finish(true).
// `bodies` may be shorter than `pieces`; a missing entry counts as null.
void TZipWriter::AddMember(const std::string& name, const std::vector<const TDeflatePiece*>& pieces,
                           const std::vector<std::FILE*>& bodies) {
  TEntry entry{name, static_cast<std::uint32_t>(crc32(0, nullptr, 0)), 0, 0, offset_};
  for (const TDeflatePiece* piece : pieces) {
    // Derives the CRC of the joined data from the CRCs of the parts and their uncompressed
    // lengths, so nothing has to be read again. Starting from the CRC of no bytes, the first round
    // yields the first piece's own CRC.
    entry.crc = static_cast<std::uint32_t>(
        crc32_combine64(entry.crc, piece->Crc(), static_cast<z_off64_t>(piece->InSize())));
    entry.compressed += piece->OutSize();
    entry.size += piece->InSize();
  }
  // Checked before the header is written, so the casts to 32 bits in WriteHeader cannot cut off a
  // size.
  CheckPlainZip(entry.size);
  CheckPlainZip(offset_ + entry.compressed);
  // The end record counts members in 16 bits, so 65,535 is the most it can state.
  if (entries_.size() >= 0xFFFF) throw EXlsxError("Excelファイル「" + path_ + "」の部品が多すぎて書き込めません。");
  WriteHeader(entry, false);
  std::vector<char> copy;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    std::FILE* body = i < bodies.size() ? bodies[i] : nullptr;
    if (body == nullptr) {
      Write(pieces[i]->Bytes().data(), pieces[i]->Bytes().size());
      continue;
    }
    // The flush brings out bytes still buffered from writing the body, and may be where a full
    // disk first shows. The seek goes back to the start and also allows the stream to change from
    // writing to reading.
    if (std::fflush(body) != 0 || std::fseek(body, 0, SEEK_SET) != 0) throw XlsxWriteError(path_, errno);
    copy.resize(kDeflateBuffer);
    std::uint64_t left = pieces[i]->OutSize();
    while (left > 0) {
      const std::size_t want = left < copy.size() ? static_cast<std::size_t>(left) : copy.size();
      // A body shorter than the piece's OutSize() sets no stream error, so errno would mean
      // nothing; EIO is reported instead.
      if (std::fread(copy.data(), 1, want, body) != want) throw XlsxWriteError(path_, ferror(body) ? errno : EIO);
      Write(copy.data(), want);
      left -= want;
    }
  }
  entries_.push_back(entry);
}

void TZipWriter::Finish() {
  const std::uint64_t directory = offset_;
  for (const TEntry& entry : entries_) WriteHeader(entry, true);
  const std::uint64_t directory_size = offset_ - directory;
  // The directory's start and size are both at most offset_, so this one check covers both casts
  // below.
  CheckPlainZip(offset_);
  std::string end;
  Put32(end, 0x06054b50);
  Put16(end, 0);  // this disk
  Put16(end, 0);  // the disk where the directory starts
  Put16(end, static_cast<std::uint16_t>(entries_.size()));
  Put16(end, static_cast<std::uint16_t>(entries_.size()));
  Put32(end, static_cast<std::uint32_t>(directory_size));
  Put32(end, static_cast<std::uint32_t>(directory));
  Put16(end, 0);  // no comment
  // The file is neither flushed nor closed here, so an error in bytes still buffered shows only
  // when the caller does that.
  Write(end.data(), end.size());
}

// Writes either form of a member's header, as the two share their middle fields: 30 bytes plus the
// name for the local one, 46 plus the name for the central one. Field order and widths are fixed
// by the zip format.
void TZipWriter::WriteHeader(const TEntry& entry, bool central) {
  std::string header;
  Put32(header, central ? 0x02014b50 : 0x04034b50);
  if (central) Put16(header, 20);  // made by: MS-DOS attributes, zip 2.0
  Put16(header, 20);                // needed: deflate
  Put16(header, 0);                 // flags: sizes in the local header
  Put16(header, 8);                 // deflated
  Put16(header, kDosTime);
  Put16(header, kDosDate);
  Put32(header, entry.crc);
  Put32(header, static_cast<std::uint32_t>(entry.compressed));
  Put32(header, static_cast<std::uint32_t>(entry.size));
  Put16(header, static_cast<std::uint16_t>(entry.name.size()));
  Put16(header, 0);  // no extra field
  if (central) {
    Put16(header, 0);  // no comment
    Put16(header, 0);  // disk
    Put16(header, 0);  // internal attributes
    Put32(header, 0);  // external attributes
    Put32(header, static_cast<std::uint32_t>(entry.offset));
  }
  header += entry.name;
  Write(header.data(), header.size());
}

// All output passes through here, which keeps offset_ equal to the bytes written and so makes the
// recorded member offsets right.
void TZipWriter::Write(const void* data, std::size_t size) {
  if (size > 0 && std::fwrite(data, 1, size, file_) != size) throw XlsxWriteError(path_, errno);
  offset_ += size;
}

void TZipWriter::CheckPlainZip(std::uint64_t value) const {
  if (value > kPlainZipLimit)
    throw EXlsxError("Excelファイル「" + path_ + "」が大きすぎて書き込めません（4GB を超えます）。");
}

}  // namespace platform
