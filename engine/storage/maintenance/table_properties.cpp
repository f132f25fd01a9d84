// The table properties a cursor reports (from the shared table while open,
// from the data header on disk while closed) and the table's text-index
// parameters, which the cursor loads on first use and saves at close.

#include "engine/storage/maintenance/table_properties.h"

#include <array>

#include "engine/foundation/engine_error.h"
#include "engine/foundation/file_handler.h"
#include "engine/foundation/first_error.h"
#include "engine/storage/cursor/cursor_access.h"
#include "engine/storage/files/blob_layout.h"
#include "engine/storage/files/data_file.h"
#include "engine/storage/files/index_header.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/table/data_table.h"
#include "engine/storage/table/text_index_params_store.h"

namespace kura {

// ---------------------------------------------------------------------------
// The cursor's operations

TDataFileHeader TDataCursor::ReadClosedHeader() {
  // The TTableProperties made here lasts for this one call. It holds nothing but a reference to
  // the cursor, so all state stays in the cursor.
  return TTableProperties(*this).ReadClosedHeader();
}

std::uint32_t TDataCursor::GetAutoIncCounter() { return TTableProperties(*this).AutoIncCounter(); }

std::uint16_t TDataCursor::GetBlobBlockSize() { return TTableProperties(*this).BlobBlockSize(); }

std::uint16_t TDataCursor::GetBlobDataSize() {
  // What a block can hold of a BLOB is its size less the block's own header.
  return static_cast<std::uint16_t>(GetBlobBlockSize() - blob_layout::kBlockHeaderSize);
}

std::uint16_t TDataCursor::GetLanguageId() { return TTableProperties(*this).LanguageId(); }

std::uint16_t TDataCursor::GetSortId() { return TTableProperties(*this).SortId(); }

std::uint16_t TDataCursor::GetUserMajorVersion() {
  return TTableProperties(*this).UserMajorVersion();
}

std::uint16_t TDataCursor::GetUserMinorVersion() {
  return TTableProperties(*this).UserMinorVersion();
}

std::string TDataCursor::GetTableDescription() { return TTableProperties(*this).Description(); }

bool TDataCursor::GetTableEncrypted() { return TTableProperties(*this).Encrypted(); }

std::string TDataCursor::GetTablePassword() { return TTableProperties(*this).Password(); }

void TDataCursor::ResetTextIndexParams() { TTableProperties(*this).ResetTextIndexParams(); }

void TDataCursor::LoadTextIndexParams() { TTableProperties(*this).LoadTextIndexParams(); }

// Goes straight to `access_`, which decides where the parameters are written;
// LocalSaveTextIndexParams is the part that writes them to the index file.
void TDataCursor::SaveTextIndexParams() { access_->SaveTextIndexParams(); }

const TTextIndexParams& TDataCursor::GetTextIndexParams() {
  // The first call for any of the parameters loads them all. The reference returned is to the
  // cursor's own copy, so a later load, reset or set changes what the caller sees.
  if (!text_params_loaded_) LoadTextIndexParams();
  return text_params_;
}

const TLanguageStringList& TDataCursor::GetStopWords() { return GetTextIndexParams().StopWords; }

const TCharSet& TDataCursor::GetSpaceChars() { return GetTextIndexParams().SpaceChars; }

const TCharSet& TDataCursor::GetIncludeChars() { return GetTextIndexParams().IncludeChars; }

void TDataCursor::SetTextIndexParams(const TLanguageStringList* stop_words,
                                     const TCharSet& space_chars, const TCharSet& include_chars) {
  TTableProperties(*this).SetTextIndexParams(stop_words, space_chars, include_chars);
}

// ---------------------------------------------------------------------------
// Properties

TDataFileHeader TTableProperties::ReadClosedHeader() {
  // CheckTablePassword fills the raw image, which is then decoded. The result is not kept, so each
  // property asked of a closed cursor reads the header again.
  TDataHeaderImage image{};
  cursor_.CheckTablePassword(image);
  return DecodeDataFileHeader(image);
}

std::uint32_t TTableProperties::AutoIncCounter() {
  TDataCursor& c = cursor_;
  // This is the last ID given out, not the next one: after 1000 appended records it is 1000, and
  // the next record gets 1001.
  return c.open_ ? c.table_->DataFile().GetLastRecordID() : ReadClosedHeader().LastRecordID;
}

std::uint16_t TTableProperties::BlobBlockSize() {
  TDataCursor& c = cursor_;
  if (c.open_) return c.table_->GetBlobBlockSize();
  // Only the low 16 bits of the header's value are returned, so 512 stays 512, while 0x10200 would
  // also come out as 512.
  return static_cast<std::uint16_t>(ReadClosedHeader().BlobBlockSize & 0xFFFF);
}

std::uint16_t TTableProperties::LanguageId() {
  TDataCursor& c = cursor_;
  return c.open_ ? c.table_->GetLanguageId() : ReadClosedHeader().LanguageId;
}

std::uint16_t TTableProperties::SortId() {
  TDataCursor& c = cursor_;
  return c.open_ ? c.table_->GetSortId() : ReadClosedHeader().SortId;
}

std::uint16_t TTableProperties::UserMajorVersion() {
  TDataCursor& c = cursor_;
  return c.open_ ? c.table_->DataFile().GetUserMajorVersion() : ReadClosedHeader().UserMajorVersion;
}

std::uint16_t TTableProperties::UserMinorVersion() {
  TDataCursor& c = cursor_;
  return c.open_ ? c.table_->DataFile().GetUserMinorVersion() : ReadClosedHeader().UserMinorVersion;
}

std::string TTableProperties::Description() {
  TDataCursor& c = cursor_;
  if (c.open_) return c.table_->DataFile().GetDescription();
  return TDataFile::HeaderDescription(ReadClosedHeader());
}

bool TTableProperties::Encrypted() {
  TDataCursor& c = cursor_;
  // Any value but zero in the header counts as encrypted.
  return c.open_ ? c.table_->DataFile().IsEncrypted() : ReadClosedHeader().Encrypted != 0;
}

std::string TTableProperties::Password() {
  TDataCursor& c = cursor_;
  if (c.open_) return c.table_->DataFile().GetPassword();
  return TDataFile::HeaderPassword(ReadClosedHeader());
}

// ---------------------------------------------------------------------------
// Text-index parameters

void TTableProperties::ResetTextIndexParams() {
  TDataCursor& c = cursor_;
  c.text_params_.StopWords.Clear();
  c.text_params_.SpaceChars = TCharSet{};
  c.text_params_.IncludeChars = TCharSet{};
  // With this flag off, the next GetTextIndexParams loads the parameters again. Changes not yet
  // saved are dropped, since the modified flag goes too.
  c.text_params_loaded_ = false;
  c.text_params_modified_ = false;
}

void TTableProperties::LoadTextIndexParams() {
  TDataCursor& c = cursor_;
  // A closed local cursor, or one whose server is too old to tell, keeps the
  // defaults.
  c.text_params_.StopWords.LanguageId = c.language_id_;
  c.text_params_.StopWords.SortId = c.sort_id_;
  const bool stored = c.access_->LoadTextIndexParams();
  if (!stored) {
    // Words left from an earlier load or set go first, so that the list holds the defaults alone.
    c.text_params_.StopWords.Clear();
    GetDefaultTextIndexParams(c.text_params_.StopWords, c.text_params_.SpaceChars,
                              c.text_params_.IncludeChars);
  }
  // Reached only when nothing above has thrown; after a failed first load the flag stays off and
  // the next use tries again. Loading also discards changes that were not saved.
  c.text_params_loaded_ = true;
  c.text_params_modified_ = false;
}

bool TTableProperties::LocalLoadTextIndexParams() {
  TDataCursor& c = cursor_;
  // False means that nothing stored was read, and LoadTextIndexParams then fills in the defaults.
  if (!c.open_) return false;
  bool stored = false;
  // The parameters are read at the cursor's own index position, which has to point at the
  // text-index slot meanwhile. The index the cursor was using is remembered and put back below.
  const std::uint8_t remembered = c.index_position_.ActiveIndexNumber;
  c.SetActiveIndexNumber(kTextIndexSlot);
  TFirstError first;
  // An error is held in `first` until Rethrow, so a failed read still gets the active index
  // restored and the read ended.
  first.Run([&] {
    stored = ReadTextIndexParams(c.table_->IndexFile(), c.index_position_, c.text_params_);
  });
  c.SetActiveIndexNumber(remembered);
  // A page read from disk took the read lock.
  first.Run([&] { c.EndRead(); });
  first.Rethrow();
  return stored;
}

void TTableProperties::LocalSaveTextIndexParams() {
  TDataCursor& c = cursor_;
  // Written as any change of the table is: under the write lock, flushed
  // before the lock is given back.
  c.WriteLockForCursor();
  // The lock is taken before the guarded steps: if taking it throws, nothing has been changed and
  // there is no lock to give back.
  const std::uint8_t remembered = c.index_position_.ActiveIndexNumber;
  TFirstError first;
  first.Run([&] {
    c.SetActiveIndexNumber(kTextIndexSlot);
    WriteTextIndexParams(c.table_->IndexFile(), c.index_position_, c.text_params_);
    c.table_->Flush();
  });
  // Restored while the lock is still held, and after a failed write as well, so the cursor does
  // not stay on the text-index slot.
  c.SetActiveIndexNumber(remembered);
  first.Run([&] { c.table_->WriteUnlock(); });
  first.Rethrow();
  // A failed save leaves through Rethrow above, so the parameters stay marked as modified.
  c.text_params_modified_ = false;
}

void TTableProperties::SetTextIndexParams(const TLanguageStringList* stop_words,
                                          const TCharSet& space_chars,
                                          const TCharSet& include_chars) {
  TDataCursor& c = cursor_;
  c.text_params_.StopWords.LanguageId = c.language_id_;
  c.text_params_.StopWords.SortId = c.sort_id_;
  c.text_params_.StopWords.Clear();
  // A null list means no stop words at all, not the default ones.
  if (stop_words != nullptr) {
    for (int i = 0; i < stop_words->Count(); ++i) {
      c.text_params_.StopWords.Add(stop_words->Strings(i));
    }
  }
  c.text_params_.SpaceChars = space_chars;
  c.text_params_.IncludeChars = include_chars;
  // Marked as loaded so that the next GetTextIndexParams does not read the stored values over
  // these. Nothing is written here; the modified flag records that a save is due.
  c.text_params_loaded_ = true;
  c.text_params_modified_ = true;
}

}  // namespace kura
