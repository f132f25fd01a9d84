/*
 * Keeps one table's header and field descriptors decoded in memory and moves them to and from the
 * data file. OpenFile loads them in a fixed order, since the header gives the descriptor count,
 * the encryption flag and the record length from which the cache limits follow. CreateDataFile
 * fills the same state from its arguments instead. The setters change only memory and mark it
 * modified; WriteHeader and WriteFieldDescriptors later carry it to the file. In an encrypted
 * table the description and password stay scrambled even in memory and are unscrambled on a copy
 * when asked for.
 */
#include "engine/storage/files/data_file.h"

#include <algorithm>

#include "engine/foundation/date_time.h"
#include "engine/foundation/record_id.h"
#include "engine/foundation/scrambler.h"
#include "engine/storage/files/table_file_owner.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/name_text.h"
#include "platform/os/cp932.h"

namespace kura {
namespace {

// Seed pairs of the table scrambler. They are part of the file format: every
// encrypted table is read back with these, so they never change.
constexpr std::uint8_t kRecordSeedLow = 0x5B;   // records and descriptors
constexpr std::uint8_t kRecordSeedHigh = 0xC6;
constexpr std::uint8_t kTextSeedLow = 0x37;     // description and password
constexpr std::uint8_t kTextSeedHigh = 0xA9;

constexpr std::uint32_t kDataReadAheadBytes = 8192;

// `text` cut to `max_bytes` without splitting a double-byte character.
std::string CutText(std::string_view text, std::size_t max_bytes) {
  return platform::Cp932Cut(text, max_bytes);
}

}  // namespace

TDataFile::TDataFile(TTableFileOwner* owner) : owner_(owner) {}

// Closes here because a virtual call made from the base destructor would no longer reach this
// class's CloseFile, which releases the cached records. Header or descriptor changes still pending
// are not written.
TDataFile::~TDataFile() {
  if (IsOpen()) CloseFile();
}

const TTableSettings& TDataFile::Settings() const { return owner_->Settings(); }

std::string TDataFile::DatabaseName() const { return owner_->DatabaseName(); }

void TDataFile::RaiseTableError(std::uint16_t code) const {
  RaiseEngineError(code, {.database = DatabaseName(), .table = owner_->Name()});
}

void TDataFile::OpenFile() {
  if (IsOpen()) return;
  read_ahead_count_ = 0;
  descriptors_.clear();
  TFileHandler::OpenFile();
  try {
    ReadHeader();
    CheckVersion();
    // Checked before the descriptors are read, because the count decides how large an area
    // ReadFieldDescriptors allocates and reads.
    if (header_.FieldCount > kMaxFieldCount) RaiseTableError(KURA_HEADERCORRUPT);
    ReadFieldDescriptors();
    SizeCacheLimits();
    ResetRecordCache();
  } catch (...) {
    CloseFile();
    throw;
  }
}

// The header keeps its last values after closing; only descriptors and cached records go. The base
// close runs even when the file was not open.
void TDataFile::CloseFile() {
  if (IsOpen()) {
    descriptors_.clear();
    ReleaseAllRecords();
  }
  TFileHandler::CloseFile();
}

void TDataFile::SizeCacheLimits() {
  const TTableSettings& settings = Settings();
  // With records of 100 bytes one read takes 8192 / 100 = 81 records; with records of 20000 bytes
  // the division gives 0 and is raised to 1. A record length of 0, which a damaged header may
  // hold, must not reach the division.
  read_ahead_count_ =
      header_.RecordLength == 0 ? 1 : std::max<std::uint32_t>(kDataReadAheadBytes / header_.RecordLength, 1);
  record_cache_capacity_ =
      header_.RecordLength == 0
          ? settings.DataBufferCount
          : std::min(settings.DataBufferSize / header_.RecordLength, settings.DataBufferCount);
}

void TDataFile::CreateDataFile(std::uint16_t language_id, std::uint16_t sort_id,
                               std::uint16_t user_major_version,
                               std::uint16_t user_minor_version, bool encrypted,
                               std::string_view password, std::string_view description,
                               std::uint16_t blob_block_size,
                               std::span<const TFieldDescriptor> descriptors) {
  // A table of more fields could be written but never opened again.
  if (descriptors.size() > kMaxFieldCount) RaiseTableError(KURA_FLDLIMIT);

  // Built in locals until every limit has been checked, so that a refused table leaves the header
  // and descriptors of this object as they were.
  TDataFileHeader header;
  header.LanguageId = language_id;
  header.SortId = sort_id;
  header.UserMajorVersion = user_major_version;
  header.UserMinorVersion = user_minor_version;
  header.Encrypted = encrypted ? 1 : 0;
  header.FieldCount = static_cast<std::uint16_t>(descriptors.size());
  header.BlobBlockSize = blob_block_size;

  std::vector<TFieldDescriptor> fields;
  fields.reserve(descriptors.size());
  // Summed in 32 bits so that a total past 65535 is still seen by the check below, before the cast
  // to 16 bits.
  std::uint32_t record_length = kRecordHeaderSize;
  for (const TFieldDescriptor& desc : descriptors) {
    if (desc.FieldType == kFieldTypeBlob) {
      // Tested before counting: 128 BLOB fields pass and the 129th raises.
      if (header.BlobFieldCount == kMaxBlobFieldCount) RaiseTableError(KURA_BLOBLIMIT);
      ++header.BlobFieldCount;
    }
    fields.push_back(desc);
    // A stored field takes its physical size and one byte more, so a field of 4 bytes adds 5.
    // Auto-increment and calculated fields take no room in the record.
    if (!IsAutoIncField(desc) && desc.Calculated == 0) record_length += desc.PhysicalSize + 1u;
  }
  // The header has 16 bits for the record length: a longer record would be
  // stored cut and every record offset would be wrong.
  if (record_length > kMaxRecordLength) RaiseTableError(KURA_RECTOOBIG);

  header.Version = kDataFileVersion;
  // Record numbers start at 1, and the physical record count is this value less 1, so a new table
  // counts 0 records.
  header.NextRecordNumber = 1;
  header.RecordLength = static_cast<std::uint16_t>(record_length);
  header.HeaderModified = 1;
  header_ = std::move(header);
  // Must follow the assignment of header_, because SetTableInfo looks at its encryption flag to
  // decide whether to scramble the texts and keep the password.
  SetTableInfo(password, description, 0, user_major_version, user_minor_version);
  descriptors_ = std::move(fields);
  descriptors_modified_ = true;
  SizeCacheLimits();
  CreateFile();
  ResetRecordCache();
}

// Replaces the header in memory, so header changes not yet written are lost.
void TDataFile::ReadHeader() {
  TDataHeaderImage image;
  ReadAt(0, image.data(), static_cast<std::int32_t>(image.size()), false);
  header_ = DecodeDataFileHeader(image);
  header_.HeaderModified = 0;
}

bool TDataFile::WriteHeader(bool force) {
  if (!force && !HeaderModified()) return false;
  ++header_.UpdateCounter;
  header_.WriterVersion = kDataWriterVersion;
  header_.Reserved120 = 0;
  header_.TimeStamp = LocalNow() - kTimeStampShift;
  // Written from the image itself: the record flush empties the write
  // buffer, which would otherwise be grown and cleared for every commit.
  const TDataHeaderImage image = EncodeDataFileHeader(header_);
  WriteAt(0, image.data(), static_cast<std::int32_t>(image.size()));
  owner_->SetWritten(true);
  // Cleared only after the write: if that throws, the header still counts as modified and a later
  // unforced call tries again.
  header_.HeaderModified = 0;
  return true;
}

// WriteHeader raises the counter once more, so a change marked here and then written moves it by
// two. That does no harm, as HeaderChanged looks for a difference and not for a step of one.
void TDataFile::MarkHeaderModified() {
  ++header_.UpdateCounter;
  header_.HeaderModified = 1;
  owner_->SetWritten(true);
}

void TDataFile::ReadFieldDescriptors() {
  const std::size_t size = kFieldDescriptorSize * header_.FieldCount;
  std::vector<std::uint8_t> area(size);
  if (size > 0) {
    ReadAt(kDataHeaderSize, area.data(), static_cast<std::int32_t>(size), false);
  }
  // The descriptors are scrambled as one block, not one by one, so the whole area is unscrambled
  // before it is split. The same call with the same seeds works in both directions.
  if (IsEncrypted()) ScrambleBuffer(area.data(), size, kRecordSeedLow, kRecordSeedHigh);
  std::vector<TFieldDescriptor> fields;
  fields.reserve(header_.FieldCount);
  for (std::size_t i = 0; i < header_.FieldCount; ++i) {
    fields.push_back(DecodeFieldDescriptor(area.data() + i * kFieldDescriptorSize));
  }
  // Replaced only once all are decoded, so an error on the way leaves the previous descriptors in
  // place.
  descriptors_ = std::move(fields);
  descriptors_modified_ = false;
}

bool TDataFile::WriteFieldDescriptors() {
  if (!descriptors_modified_) return false;
  // The size comes from the descriptors in memory, while reading relies on the header's
  // FieldCount; the two must agree for the table to be read back whole.
  const std::size_t size = kFieldDescriptorSize * descriptors_.size();
  GrowBuffer(write_buffer_, size);
  for (std::size_t i = 0; i < descriptors_.size(); ++i) {
    // Encoded into the buffer first, so that scrambling touches only the bytes to be written and
    // the descriptors in memory stay readable.
    EncodeFieldDescriptor(descriptors_[i], write_buffer_.data() + i * kFieldDescriptorSize);
  }
  if (IsEncrypted()) ScrambleBuffer(write_buffer_.data(), size, kRecordSeedLow, kRecordSeedHigh);
  if (size > 0) {
    WriteAt(kDataHeaderSize, write_buffer_.data(), static_cast<std::int32_t>(size));
  }
  FlushWhenForced();
  descriptors_modified_ = false;
  return true;
}

void TDataFile::FlushWhenForced() {
  if (owner_->ForcesBufferFlush()) Flush();
}

void TDataFile::Truncate(std::int64_t size) {
  SetFileSize(size);
  FlushWhenForced();
}

// The header changes only in memory until WriteHeader runs. The BLOB ID counter is not reset, so
// BLOB IDs go on from where they were, while record IDs start again.
void TDataFile::EmptyFile(bool keep_space) {
  if (!keep_space) Truncate(DataHeaderEnd(header_.FieldCount));
  header_.UpdateCounter = 0;
  header_.DeletedChainHead = 0;
  header_.NextRecordNumber = 1;
  header_.LastRecordID = 0;
  header_.HeaderModified = 1;
}

TDataHeaderImage TDataFile::GetHeaderImage() const { return EncodeDataFileHeader(header_); }

void TDataFile::CheckVersion() const {
  if (header_.Version != kDataFileVersion) RaiseTableError(KURA_OLDVERSION);
}

// A stored 0 stands for the default size; the header itself keeps the 0.
std::uint16_t TDataFile::GetBlobBlockSize() const {
  const auto size = static_cast<std::uint16_t>(header_.BlobBlockSize);
  return header_.BlobBlockSize == 0 ? kDefaultBlobBlockSize : size;
}

void TDataFile::SetBlobBlockSize(std::uint16_t size) {
  header_.BlobBlockSize = size;
  header_.HeaderModified = 1;
}

void TDataFile::SetLastRecordID(std::uint32_t value) {
  // An unchanged value does not mark the header, which spares an unforced WriteHeader a needless
  // write.
  if (value == header_.LastRecordID) return;
  header_.LastRecordID = value;
  header_.HeaderModified = 1;
}

// The ID is used up in memory at once, and the file learns of it only with the next header write.
std::uint32_t TDataFile::GetNextRecordID() {
  header_.LastRecordID = NextRecordID(header_.LastRecordID);
  header_.HeaderModified = 1;
  return header_.LastRecordID;
}

std::uint32_t TDataFile::GetNextBlobID() {
  header_.BlobIDCounter = NextRecordID(header_.BlobIDCounter);
  header_.HeaderModified = 1;
  return header_.BlobIDCounter;
}

std::string TDataFile::GetDescription() const { return HeaderDescription(header_); }

std::string TDataFile::GetPassword() const { return HeaderPassword(header_); }

// Works on a copy and needs no open file, as the header passed in carries its own encryption flag.
std::string TDataFile::HeaderDescription(const TDataFileHeader& header) {
  std::string text = header.Description;
  if (header.Encrypted != 0) ScrambleBuffer(text.data(), text.size(), kTextSeedLow, kTextSeedHigh);
  return text;
}

std::string TDataFile::HeaderPassword(const TDataFileHeader& header) {
  if (header.Encrypted == 0) return {};
  std::string text = header.Password;
  ScrambleBuffer(text.data(), text.size(), kTextSeedLow, kTextSeedHigh);
  return text;
}

void TDataFile::SetTableInfo(std::string_view password, std::string_view description,
                             std::uint32_t last_record_id, std::uint16_t user_major_version,
                             std::uint16_t user_minor_version) {
  // Cut before scrambling, since double-byte characters can be told apart only in the plain text.
  // The encryption flag must already be set in header_. A password given for an unencrypted table
  // is dropped.
  header_.Description = CutText(description, kDescriptionLength);
  if (IsEncrypted()) {
    header_.Password = CutText(password, kPasswordLength);
    ScrambleText(header_.Password);
    ScrambleText(header_.Description);
  } else {
    header_.Password.clear();
  }
  header_.LastRecordID = last_record_id;
  header_.UserMajorVersion = user_major_version;
  header_.UserMinorVersion = user_minor_version;
  header_.HeaderModified = 1;
}

const TFieldDescriptor& TDataFile::GetFieldDesc(std::uint16_t n) const {
  // Rejecting 0 here also keeps n - 1 from indexing before the first descriptor. The reference
  // returned lasts only until the descriptors are read again, replaced or cleared.
  if (n == 0 || n > descriptors_.size()) {
    RaiseEngineError(KURA_OUTOFRANGE, {.database = DatabaseName(), .table = owner_->Name(),
                                       .field = std::to_string(n)});
  }
  return descriptors_[n - 1];
}

bool TDataFile::GetFieldDescByNumber(std::uint16_t number, TFieldDescriptor& desc) const {
  for (std::size_t i = 0; i < descriptors_.size(); ++i) {
    if (descriptors_[i].FieldNumber == number) {
      desc = descriptors_[i];
      // Field number and position are separate things: a match at index 2 gets position 3,
      // whatever its field number.
      desc.Position = static_cast<std::uint16_t>(i + 1);
      return true;
    }
  }
  return false;
}

bool TDataFile::GetFieldDescByName(std::string_view name, TFieldDescriptor& desc) const {
  const std::uint16_t position = GetFieldNumber(name);
  if (position == 0) return false;
  desc = descriptors_[position - 1];
  desc.Position = position;
  return true;
}

std::uint16_t TDataFile::GetFieldNumber(std::string_view name) const {
  for (std::size_t i = 0; i < descriptors_.size(); ++i) {
    if (SameName(descriptors_[i].Name, name)) return static_cast<std::uint16_t>(i + 1);
  }
  return 0;
}

// Type, sizes, offset and the calculated flag are left alone, because the record layout depends on
// them and existing records would no longer fit. The change reaches the file with
// WriteFieldDescriptors.
void TDataFile::SetFieldDescInfo(std::uint16_t n, const TFieldDescriptor& source) {
  GetFieldDesc(n);  // checks the number
  TFieldDescriptor& desc = descriptors_[n - 1];
  desc.FieldNumber = source.FieldNumber;
  desc.Name = CutText(source.Name, kFieldNameLength);
  desc.SubType = source.SubType;
  desc.Description = CutText(source.Description, kFieldTextLength);
  desc.Required = source.Required;
  desc.MinValue = CutText(source.MinValue, kFieldTextLength);
  desc.MaxValue = CutText(source.MaxValue, kFieldTextLength);
  desc.DefaultValue = CutText(source.DefaultValue, kFieldTextLength);
  descriptors_modified_ = true;
}

void TDataFile::ScrambleText(std::string& text) const {
  ScrambleBuffer(text.data(), text.size(), kTextSeedLow, kTextSeedHigh);
}

// Works in place on the full record length, so the buffer must hold a whole record even if the
// caller needs only part of it.
void TDataFile::ScrambleRecord(std::uint8_t* record) const {
  if (IsEncrypted()) ScrambleBuffer(record, header_.RecordLength, kRecordSeedLow, kRecordSeedHigh);
}

// Records have their own inverse call, unlike the texts and descriptors, which go through
// ScrambleBuffer both ways.
void TDataFile::UnscrambleRecord(std::uint8_t* record) const {
  if (IsEncrypted()) UnscrambleBuffer(record, header_.RecordLength, kRecordSeedLow, kRecordSeedHigh);
}

}  // namespace kura
