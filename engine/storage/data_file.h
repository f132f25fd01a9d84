#pragma once
// The data file (".DAT") of one table: its header, its field descriptors and
// the fixed-length records that follow them (layout in data_file_header.h and
// field_descriptor.h). TDataFile reads and writes the header, holds the
// descriptors in memory, creates and empties the file, scrambles what an
// encrypted table keeps scrambled, and checks the header (data_file_verify).
//
// Records themselves are read and written through the record cache, which
// builds on this class (its pool, cached records, read region and statistics
// join the data file there); this class provides the record offsets, the
// read-ahead count, the cache limits and the scrambling of record images.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/file_handler.h"
#include "engine/storage/data_file_header.h"
#include "engine/storage/field_descriptor.h"

namespace kura {

class TDataTable;
class TDataSession;

inline constexpr std::uint16_t kMaxFieldCount = 1024;
inline constexpr std::uint16_t kMaxBlobFieldCount = 128;
// The header keeps the record length in 16 bits.
inline constexpr std::uint32_t kMaxRecordLength = 65535;

// Receives one line of a verification or repair log (the cursor's log hook).
using TLogHook = std::function<void(std::string_view)>;

class TDataFile : public TFileHandler {
 public:
  // The owning table must outlive the data file.
  explicit TDataFile(TDataTable* owner);
  ~TDataFile() override;

  TDataTable* Owner() const { return owner_; }

  // Opens the file and reads and checks the header's version and field count
  // and the descriptors; a failure leaves the file closed.
  void OpenFile() override;
  // Frees the descriptors and closes the file. Callers write what they want
  // kept first.
  void CloseFile() override;

  // Builds the header and descriptors of a new table in memory and creates
  // (truncates) the file. The descriptors carry their offsets, physical sizes
  // and field numbers. The caller then writes both with WriteHeader(true) and
  // WriteFieldDescriptors().
  void CreateDataFile(std::uint16_t language_id, std::uint16_t sort_id,
                      std::uint16_t user_major_version, std::uint16_t user_minor_version,
                      bool encrypted, std::string_view password, std::string_view description,
                      std::uint16_t blob_block_size,
                      std::span<const TFieldDescriptor> descriptors);

  // Header and descriptor I/O.
  void ReadHeader();
  // Writes the header when forced or modified; returns whether it wrote.
  bool WriteHeader(bool force);
  // Raises the update counter so other sessions notice a change that is still
  // buffered (transactions).
  void MarkHeaderModified();
  void ReadFieldDescriptors();
  // Writes the descriptors when modified; returns whether it wrote.
  bool WriteFieldDescriptors();
  // Cuts the file back to header and descriptors and resets the counters.
  void EmptyFile();
  TDataHeaderImage GetHeaderImage() const;
  // Refuses any version but 5 with KURA_OLDVERSION.
  void CheckVersion() const;

  const TDataFileHeader& Header() const { return header_; }
  bool HeaderModified() const { return header_.HeaderModified != 0; }
  bool DescriptorsModified() const { return descriptors_modified_; }

  std::uint32_t GetUpdateCounter() const { return header_.UpdateCounter; }
  std::uint16_t GetBlobBlockSize() const;
  std::uint32_t GetPhysicalRecordCount() const { return header_.NextRecordNumber - 1; }
  std::uint32_t GetLastRecordID() const { return header_.LastRecordID; }
  void SetLastRecordID(std::uint32_t value);
  // Hands out the next record ID (2147483647 is followed by 1).
  std::uint32_t GetNextRecordID();
  // Hands out the next BLOB ID by the same rule.
  std::uint32_t GetNextBlobID();
  std::uint16_t GetRecordLength() const { return header_.RecordLength; }
  std::uint16_t GetFieldCount() const { return header_.FieldCount; }
  std::uint16_t GetBlobFieldCount() const { return header_.BlobFieldCount; }
  std::uint16_t GetLanguageId() const { return header_.LanguageId; }
  std::uint16_t GetSortId() const { return header_.SortId; }
  std::uint16_t GetUserMajorVersion() const { return header_.UserMajorVersion; }
  std::uint16_t GetUserMinorVersion() const { return header_.UserMinorVersion; }
  bool IsEncrypted() const { return header_.Encrypted != 0; }
  // The description as the user gave it (descrambled when encrypted).
  std::string GetDescription() const;
  // The table password, descrambled; empty when the table is not encrypted.
  std::string GetPassword() const;
  void SetTableInfo(std::string_view password, std::string_view description,
                    std::uint32_t last_record_id, std::uint16_t user_major_version,
                    std::uint16_t user_minor_version);

  // Descriptor n (from 1); KURA_OUTOFRANGE for a number beyond the fields.
  const TFieldDescriptor& GetFieldDesc(std::uint16_t n) const;
  // The first descriptor with that field number or (without regard to case)
  // name, copied with its position set; false and `desc` untouched when none.
  bool GetFieldDescByNumber(std::uint16_t number, TFieldDescriptor& desc) const;
  bool GetFieldDescByName(std::string_view name, TFieldDescriptor& desc) const;
  // The position of the named field, 0 when none.
  std::uint16_t GetFieldNumber(std::string_view name) const;
  // Copies the editable attributes (number, name, subtype, description,
  // required, minimum, maximum, default) into descriptor n.
  void SetFieldDescInfo(std::uint16_t n, const TFieldDescriptor& source);

  // Record images of an encrypted table are kept scrambled in the file; the
  // record cache scrambles each image before writing it and unscrambles it
  // after reading. Both do nothing for a table that is not encrypted.
  void ScrambleRecord(std::uint8_t* record) const;
  void UnscrambleRecord(std::uint8_t* record) const;

  // Records fetched per physical read: 8192 div record length, at least 1.
  std::uint32_t ReadAheadCount() const { return read_ahead_count_; }
  // Records the cache may hold: min(data buffer size div record length, data
  // buffer count) of the session.
  std::uint32_t RecordCacheCapacity() const { return record_cache_capacity_; }

  // Strict check made when a table is first opened: raises KURA_OLDVERSION,
  // KURA_CANNOTLOADLDDRV or KURA_HEADERCORRUPT at the first fault. Changes
  // nothing but the recomputed physical sizes.
  void ValidateHeader();
  // Walks every rule, logs one line per fault and, unless `verify_only`,
  // repairs header and descriptors in memory (the caller writes them).
  // Returns true when no rule failed.
  bool VerifyHeader(const TLogHook& log, bool verify_only);

 private:
  TDataSession& Session() const;
  std::string DatabaseName() const;
  [[noreturn]] void RaiseTableError(std::uint16_t code) const;
  void ScrambleText(std::string& text) const;
  void SizeCacheLimits();
  void Truncate(std::int64_t size);
  void FlushWhenForced();

  TDataTable* owner_;
  TDataFileHeader header_;
  std::vector<TFieldDescriptor> descriptors_;
  bool descriptors_modified_ = false;
  std::uint32_t read_ahead_count_ = 0;
  std::uint32_t record_cache_capacity_ = 0;
  std::vector<std::uint8_t> write_buffer_;
};

}  // namespace kura
