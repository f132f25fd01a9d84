// The table properties a cursor reports (from the shared table while open,
// from the data header on disk while closed) and the cursor's copy of the
// table's text-index parameters, which it loads on first use and saves at
// close.

#include "engine/foundation/text_index_words.h"
#include "engine/storage/cursor/cursor_access.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/files/blob_layout.h"
#include "engine/storage/files/data_file.h"
#include "engine/storage/table/data_table.h"

namespace kura {

// ---------------------------------------------------------------------------
// Properties

TDataFileHeader TDataCursor::ReadClosedHeader() {
  TDataHeaderImage image{};
  CheckTablePassword(image);
  return DecodeDataFileHeader(image);
}

std::uint32_t TDataCursor::GetAutoIncCounter() {
  return open_ ? table_->DataFile().GetLastRecordID() : ReadClosedHeader().LastRecordID;
}

std::uint16_t TDataCursor::GetBlobBlockSize() {
  if (open_) return table_->GetBlobBlockSize();
  return static_cast<std::uint16_t>(ReadClosedHeader().BlobBlockSize & 0xFFFF);
}

std::uint16_t TDataCursor::GetBlobDataSize() {
  return static_cast<std::uint16_t>(GetBlobBlockSize() - blob_layout::kBlockHeaderSize);
}

std::uint16_t TDataCursor::GetLanguageId() {
  return open_ ? table_->GetLanguageId() : ReadClosedHeader().LanguageId;
}

std::uint16_t TDataCursor::GetSortId() {
  return open_ ? table_->GetSortId() : ReadClosedHeader().SortId;
}

std::uint16_t TDataCursor::GetUserMajorVersion() {
  return open_ ? table_->DataFile().GetUserMajorVersion() : ReadClosedHeader().UserMajorVersion;
}

std::uint16_t TDataCursor::GetUserMinorVersion() {
  return open_ ? table_->DataFile().GetUserMinorVersion() : ReadClosedHeader().UserMinorVersion;
}

std::string TDataCursor::GetTableDescription() {
  if (open_) return table_->DataFile().GetDescription();
  return TDataFile::HeaderDescription(ReadClosedHeader());
}

bool TDataCursor::GetTableEncrypted() {
  return open_ ? table_->DataFile().IsEncrypted() : ReadClosedHeader().Encrypted != 0;
}

std::string TDataCursor::GetTablePassword() {
  if (open_) return table_->DataFile().GetPassword();
  return TDataFile::HeaderPassword(ReadClosedHeader());
}

// ---------------------------------------------------------------------------
// Text-index parameters

void TDataCursor::ResetTextIndexParams() {
  text_params_.StopWords.Clear();
  text_params_.SpaceChars = TCharSet{};
  text_params_.IncludeChars = TCharSet{};
  text_params_loaded_ = false;
  text_params_modified_ = false;
}

void TDataCursor::LoadTextIndexParams() {
  // A closed local cursor, or one whose server is too old to tell, keeps the
  // defaults.
  text_params_.StopWords.LanguageId = language_id_;
  text_params_.StopWords.SortId = sort_id_;
  const bool stored = access_->LoadTextIndexParams();
  if (!stored) {
    text_params_.StopWords.Clear();
    GetDefaultTextIndexParams(text_params_.StopWords, text_params_.SpaceChars,
                              text_params_.IncludeChars);
  }
  text_params_loaded_ = true;
  text_params_modified_ = false;
}

void TDataCursor::SaveTextIndexParams() { access_->SaveTextIndexParams(); }

void TDataCursor::SetTextIndexParams(const TLanguageStringList* stop_words,
                                     const TCharSet& space_chars, const TCharSet& include_chars) {
  TLanguageStringList& words = text_params_.StopWords;
  words.LanguageId = language_id_;
  words.SortId = sort_id_;
  if (stop_words != nullptr && stop_words != &words && stop_words->LanguageId == language_id_ &&
      stop_words->SortId == sort_id_ && stop_words->Sorted() == words.Sorted() &&
      stop_words->Duplicates() == words.Duplicates()) {
    // A list of the same kind is in the very order, and without the
    // duplicates, that adding its words one by one would give: a sorted one
    // spares a hundred locale comparisons that way.
    words = *stop_words;
    for (int i = 0; i < words.Count(); ++i) words.SetObject(i, 0);
  } else {
    words.Clear();
    if (stop_words != nullptr) {
      for (int i = 0; i < stop_words->Count(); ++i) words.Add(stop_words->Strings(i));
    }
  }
  text_params_.SpaceChars = space_chars;
  text_params_.IncludeChars = include_chars;
  text_params_loaded_ = true;
  text_params_modified_ = true;
}

const TTextIndexParams& TDataCursor::GetTextIndexParams() {
  if (!text_params_loaded_) LoadTextIndexParams();
  return text_params_;
}

const TLanguageStringList& TDataCursor::GetStopWords() { return GetTextIndexParams().StopWords; }

const TCharSet& TDataCursor::GetSpaceChars() { return GetTextIndexParams().SpaceChars; }

const TCharSet& TDataCursor::GetIncludeChars() { return GetTextIndexParams().IncludeChars; }

}  // namespace kura
