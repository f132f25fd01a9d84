// Giving a closed table a new definition. The cheapest of three ways is
// taken: rewrite the headers in place, rebuild the changed indexes in place
// from the stored records, or copy every record, converted field by field,
// into a new table that then takes the old one's place.
//
// Values that cannot be carried over are reported to the cursor's data-lost
// event, which decides whether the work goes on. Without that event a loss is
// refused rather than accepted: the call fails and the table stays as it was,
// since nobody agreed to lose the data.

#include "engine/storage/cursor/cursor_restructure_work.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/field_conversion.h"
#include "engine/foundation/record_id.h"
#include "engine/foundation/text_routines.h"
#include "engine/foundation/text_index_words.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/programming_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/first_error.h"
#include "engine/storage/files/record.h"
#include "engine/storage/session/table_swap.h"

namespace kura {

namespace {

bool IsEmptyCharSet(const TCharSet& set) { return set == TCharSet{}; }

}  // namespace

// ---------------------------------------------------------------------------
// The work of one call

bool TRestructureWork::LoseValue(TLossCause cause, const std::string& field_name) {
  if (HasLossHandler()) return Lose(cause, field_name);
  try {
    RaiseEngineError(KURA_INVALIDFLDTYPE,
                     {.database = c_.DatabaseName(), .table = c_.table_name_, .field = field_name});
  } catch (const EKuraEngineError&) {
    return Lose(cause, field_name);
  }
}

bool TRestructureWork::Lose(TLossCause cause, std::string_view context) {
  if (!HasLossHandler()) {
    refusal_ = std::current_exception();
    continue_ = false;
    return false;
  }
  if (!stop_asking_) c_.DoDataLost(cause, context, continue_, stop_asking_);
  return continue_;
}

// Requires an exclusive cursor: the table's files are rewritten under it.
void TRestructureWork::Run() {
  c_.Open();
  KURA_ASSERT(c_.table_->MayChangeFiles());
  TFirstError first;
  first.Run([&] {
    TDataTable& table = *c_.table_;
    for (std::uint16_t n = 1; n <= table.GetFieldCount(); ++n) {
      old_fields_.push_back(table.GetFieldDesc(n));
    }
    old_index_count_ = table.GetIndexCount();
    for (int slot = kPrimaryIndexSlot; slot <= old_index_count_; ++slot) {
      old_indexes_[slot] = table.GetIndexDescriptor(slot);
    }
    old_indexes_[kTextIndexSlot] = table.GetIndexDescriptor(kTextIndexSlot);
    old_has_primary_ = !table.GetNoPrimaryIndex();

    ResolveKeptValues();
    switch (Decide()) {
      case TRestructureWay::FullCopy:
        CopyRecords();
        break;
      case TRestructureWay::IndexRebuild:
        RebuildIndexes();
        break;
      case TRestructureWay::HeadersOnly:
        UpdateHeaders();
        break;
    }
  });
  if (copy_ != nullptr) {
    first.Run([&] {
      copy_->SetRestructuring(false);
      copy_->SetSuppressAutoInc(false);
      copy_.reset();
    });
  }
  first.Run([&] { c_.Close(); });
  first.Rethrow();
  if (refusal_ != nullptr) std::rethrow_exception(refusal_);
}

void TRestructureWork::ResolveKeptValues() {
  const std::uint32_t counter = c_.GetAutoIncCounter();
  if (r_.AutoIncStart == -1) {
    start_value_ = counter;
  } else {
    // A lower start would hand out record IDs that records already carry.
    if (static_cast<std::uint32_t>(r_.AutoIncStart) < counter) {
      RaiseEngineError(KURA_FLDLIMIT, {.database = c_.DatabaseName(), .table = c_.table_name_});
    }
    start_value_ = static_cast<std::uint32_t>(r_.AutoIncStart);
  }

  const TTextIndexParams& current = c_.GetTextIndexParams();
  stop_words_ = TLanguageStringList(d_.LanguageId, d_.SortId);
  stop_words_.SetSorted(true);
  const TLanguageStringList& words = d_.StopWords != nullptr ? *d_.StopWords : current.StopWords;
  for (int i = 0; i < words.Count(); ++i) stop_words_.Add(words.Strings(i));
  space_chars_ = IsEmptyCharSet(d_.SpaceChars) ? current.SpaceChars : d_.SpaceChars;
  include_chars_ = IsEmptyCharSet(d_.IncludeChars) ? current.IncludeChars : d_.IncludeChars;
  text_params_changed_ =
      !SameStringLists(d_.LanguageId, d_.SortId, &stop_words_, &current.StopWords) ||
      space_chars_ != current.SpaceChars || include_chars_ != current.IncludeChars;
  new_text_index_ = TextIndexFrom(old_indexes_[kTextIndexSlot], d_.Indexes[kTextIndexSlot]);
}

TRestructureWay TRestructureWork::Decide() {
  // The context views the name: it must outlive the checks.
  const std::string database = c_.DatabaseName();
  return DecideRestructureWay(*c_.table_, d_,
                              {old_fields_, old_indexes_, old_index_count_, old_has_primary_},
                              new_text_index_, text_params_changed_, {database, c_.table_name_});
}

// ---------------------------------------------------------------------------
// Header-only change

void TRestructureWork::UpdateHeaders() {
  for (std::uint16_t n = 1; n <= old_fields_.size(); ++n) {
    c_.PutTableFieldDesc(n, d_.Fields[n - 1]);
  }
  for (int slot = kPrimaryIndexSlot; slot <= d_.SecondaryIndexCount; ++slot) {
    c_.SetIndexNameAndFields(static_cast<std::uint8_t>(slot), d_.Indexes[slot]);
  }
  c_.SetTableInfo(d_.Password, d_.Description, d_.UserMinorVersion, d_.UserMajorVersion,
                  start_value_);
}

// ---------------------------------------------------------------------------
// Full copy

void TRestructureWork::CopyRecords() {
  TDataSession& session = c_.Session();
  const bool in_memory = c_.open_mode_.InMemory;
  // The copy is made beside the table, so that it can take the table's
  // place by renames alone.
  copy_ = std::make_unique<TDataCursor>(c_.directory_);
  copy_->SetRestructuring(true);
  copy_->SetTableName(FreeTableNameBeside(*c_.directory_, c_.table_name_, in_memory));
  copy_->SetExclusive(true);
  copy_->SetInMemory(in_memory);

  // The new table is made with its fields already numbered by position, so
  // that its keys are built from the right fields while records arrive;
  // each old field is found again through the id it carried.
  TDataCursor::TTableDefinition created = d_;
  created.StopWords = &stop_words_;
  created.SpaceChars = space_chars_;
  created.IncludeChars = include_chars_;
  created.Overwrite = false;
  RenumberFields(created.Fields, created.Indexes, created.SecondaryIndexCount);
  new_position_.assign(old_fields_.size(), 0);
  for (std::size_t n = 0; n < old_fields_.size(); ++n) {
    for (std::size_t p = 0; p < d_.Fields.size(); ++p) {
      if (d_.Fields[p].FieldNumber == old_fields_[n].FieldNumber) {
        new_position_[n] = static_cast<std::uint16_t>(p + 1);
      }
    }
  }
  copy_->CreateTable(created);

  // The session holds the new table's password for as long as the work
  // needs it, and only then.
  struct TPasswordHeld {
    TDataSession& session;
    std::string password;
    bool added;
    ~TPasswordHeld() {
      if (added) session.RemovePassword(password);
    }
  } held{session, d_.Password, d_.Encrypted && !session.PasswordExists(d_.Password)};
  if (held.added) session.AddPassword(d_.Password);
  TFirstError first;
  first.Run([&] {
    copy_->Open();
    copy_->SetSuppressAutoInc(true);
    copy_->SetActiveIndexNumber(kRecordOrderIndex);

    std::vector<std::uint8_t> new_record(copy_->GetRecordBufferSize());
    WalkActiveRecords([&](std::uint32_t, TRecord* record) {
      CopyOneRecord(record->GetBuffer(), new_record.data());
    });
    // Records whose IDs came from a field may carry IDs above the old
    // counter; the counter must not hand those out again.
    TDataFile& data = copy_->table_->DataFile();
    const std::uint32_t counter = std::max(start_value_, highest_id_);
    if (data.GetLastRecordID() < counter) data.SetLastRecordID(counter);
  });
  first.Run([&] { copy_->Close(); });
  first.Run([&] { c_.Close(); });
  if (first.Failed() || !continue_) {
    // The unfinished copy does not stay in the table's folder.
    try {
      copy_->DeleteTable();
    } catch (const EKuraEngineError&) {
      if (!first.Failed()) throw;
    }
    first.Rethrow();
  } else {
    SwapTableFiles(*c_.directory_, c_.table_name_, copy_->table_name_,
                   {.InMemory = in_memory, .KeepBackups = !in_memory && !r_.NoBackup});
  }
  progress_.Finish();
}

void TRestructureWork::CopyOneRecord(const std::uint8_t* old_record,
                                     std::uint8_t* new_record) {
  // The old cursor's BLOB calls take a record buffer they may update.
  std::vector<std::uint8_t> old_buffer(old_record, old_record + c_.GetRecordBufferSize());
  copy_->InitRecord(new_record);
  bool id_from_field = false;
  std::string id_field_name;
  TValueBuffer value{};
  TFirstError blobs;
  blobs.Run([&] {
    for (std::uint16_t n = 1; n <= old_fields_.size() && continue_; ++n) {
      const TFieldDescriptor& old_field = old_fields_[n - 1];
      const std::uint16_t p = new_position_[n - 1];
      bool is_null = false;
      if (p == 0) {
        // Without a handler only a value that would vanish is refused.
        if (!HasLossHandler()) {
          c_.GetField(n, old_buffer.data(), is_null, nullptr);
          if (is_null) continue;
        }
        LoseValue(lcFieldDropped, old_field.Name);
        continue;
      }
      const TFieldDescriptor& new_field = copy_->GetField(p).Desc;
      if (IsAutoIncField(new_field)) {
        id_from_field = true;
        id_field_name = old_field.Name;
      }
      value.fill(0);
      c_.GetField(n, old_buffer.data(), is_null, value.data());
      if (is_null) continue;
      if (old_field.FieldType == kFieldTypeBlob) {
        if (new_field.FieldType == kFieldTypeBlob) {
          CopyBlob(n, p, old_buffer.data(), new_record);
        } else {
          LoseValue(lcConversion, old_field.Name);
        }
        continue;
      }
      const TValueBuffer original = value;
      const bool converted =
          ConvertFieldValue(old_field.FieldType, old_field.PhysicalSize,
                            old_field.PhysicalDecimals, new_field.FieldType,
                            new_field.PhysicalSize, new_field.PhysicalDecimals, value.data());
      // A value cut to fit (a shorter text, a fraction dropped) is as lost
      // as one that could not be converted at all.
      if ((!converted || !SurvivesWhole(old_field, new_field, original, value)) &&
          !LoseValue(lcConversion, old_field.Name)) {
        break;
      }
      // A failed conversion left the new type's zero value, and a cut one
      // what was left of it; either is kept.
      copy_->PutField(p, new_record, value.data());
    }
    if (!continue_) return;
    if (!id_from_field) {
      TDataCursor::SetRecordId(new_record, TDataCursor::GetRecordId(old_record));
    } else if (!IsStorableRecordID(TDataCursor::GetRecordId(new_record))) {
      // NULL, 0 or a negative value cannot become a record ID: the record
      // would be taken for no record, or wrap the counter so that it hands
      // the ID out again. It is not copied.
      LoseValue(lcConversion, id_field_name);
      return;
    }
    try {
      copy_->AppendRecord(new_record, false);
      highest_id_ = std::max(highest_id_, TDataCursor::GetRecordId(new_record));
    } catch (const EKuraEngineError& e) {
      switch (e.ErrorCode) {
        case KURA_KEYVIOL:
          Lose(lcKeyViolation, e.Index);
          break;
        case KURA_MINVALERR:
        case KURA_MAXVALERR:
        case KURA_REQDERR:
          Lose(lcValueCheck, e.Field);
          break;
        default:
          Lose(lcOtherError, {});
          break;
      }
    }
  });
  blobs.Run([&] { c_.FreeAllBlobs({.All = true}); });
  // A record that was not appended leaves its new BLOB values open.
  blobs.Run([&] { copy_->FreeAllBlobs({.All = true}); });
  blobs.Rethrow();
}

void TRestructureWork::CopyBlob(std::uint16_t old_n, std::uint16_t new_n,
                                std::uint8_t* old_record, std::uint8_t* new_record) {
  c_.CopyBlobTo(*copy_, old_n, old_record, new_n, new_record, false);
}

// ---------------------------------------------------------------------------
// Index rebuild in place

void TRestructureWork::RebuildIndexes() {
  c_.BackupIndexFile();
  TFirstError first;
  std::vector<std::uint8_t> marked;
  bool text_marked = false;
  first.Run([&] {
    const int new_count = d_.SecondaryIndexCount;
    if (old_index_count_ > new_count) {
      for (int slot = old_index_count_; slot > new_count; --slot) {
        c_.DeleteIndexSlot(static_cast<std::uint8_t>(slot), true);
      }
    } else {
      for (int slot = new_count; slot > old_index_count_; --slot) {
        c_.SetIndexDescriptor(static_cast<std::uint8_t>(slot), d_.Indexes[slot]);
        marked.push_back(static_cast<std::uint8_t>(slot));
      }
    }
    const std::string database = c_.DatabaseName();
    const TDefinitionContext context{database, c_.table_name_};
    const int kept = std::min(old_index_count_, new_count);
    for (int slot = kPrimaryIndexSlot; slot <= kept; ++slot) {
      if (!IndexNeedsRebuild(context, old_indexes_[slot], d_.Indexes[slot], old_fields_,
                             d_.Fields)) {
        continue;
      }
      const auto s = static_cast<std::uint8_t>(slot);
      c_.DeleteIndexSlot(s, false);
      c_.SetIndexDescriptor(s, d_.Indexes[slot]);
      if (slot == kPrimaryIndexSlot) {
        c_.SetNoPrimaryIndex(d_.Indexes[slot].KeyFieldCount == 0);
      }
      marked.push_back(s);
    }
    text_marked = text_params_changed_ ||
                  IndexNeedsRebuild(context, old_indexes_[kTextIndexSlot], new_text_index_,
                                    old_fields_, d_.Fields);
    if (text_marked) {
      // The built-in text index is no slot a caller may delete: its pages
      // go, and it takes its new descriptor.
      c_.DropIndexPages(kTextIndexSlot);
      c_.SetIndexDescriptor(kTextIndexSlot, new_text_index_);
    }
    c_.SetIndexCount(static_cast<std::uint8_t>(new_count));
    if (text_marked) c_.SetTextIndexParams(&stop_words_, space_chars_, include_chars_);
    std::sort(marked.begin(), marked.end());
    if ((!marked.empty() || text_marked) && c_.table_->GetActiveRecordCount() > 0) {
      RebuildKeys(marked, text_marked);
    }
    progress_.Finish();
  });
  if (continue_ && !first.Failed()) {
    c_.RestoreIndexFile({.SkipCopy = true, .DeleteBackup = r_.NoBackup});
    UpdateHeaders();
    return;
  }
  // Abandoned or failed: a half-built index file would not match the
  // records, so the one from before comes back.
  first.Run([&] {
    c_.RestoreIndexFile({.SkipCopy = false, .DeleteBackup = true});
    c_.DiscardBuffers({.ClearCaches = true, .RereadHeaders = true});
  });
  // Parameters of the abandoned text index must not reach the restored file.
  c_.ResetTextIndexParams();
  first.Rethrow();
}

void TRestructureWork::RebuildKeys(const std::vector<std::uint8_t>& slots, bool text_marked) {
  TDataTable& table = *c_.table_;
  const std::uint8_t remembered = c_.index_position_.ActiveIndexNumber;
  std::array<std::uint8_t, kCursorKeyBufferSize> key{};
  const bool has_primary = !table.GetNoPrimaryIndex();
  const auto builds = [&](std::uint8_t slot) { return slot != kPrimaryIndexSlot || has_primary; };
  TFirstError first;
  first.Run([&] {
    WalkActiveRecords([&](std::uint32_t r, TRecord* record) {
      std::uint8_t* buffer = record->GetBuffer();
      try {
        for (const std::uint8_t slot : slots) {
          if (!builds(slot)) continue;
          c_.SetActiveIndexNumber(slot);
          c_.BuildKeyFromRecord(buffer, key.data());
          if (c_.KeyViolates(key.data())) c_.RaiseKeyViolation();
        }
        for (const std::uint8_t slot : slots) {
          if (!builds(slot)) continue;
          c_.SetActiveIndexNumber(slot);
          c_.BuildKeyFromRecord(buffer, key.data());
          c_.InsertKey(key.data(), r);
        }
        if (text_marked) {
          c_.SetActiveIndexNumber(kTextIndexSlot);
          c_.IndexRecordTextWords(buffer);
        }
      } catch (const EKuraEngineError& e) {
        c_.SetActiveIndexNumber(remembered);
        if (e.ErrorCode != KURA_KEYVIOL) {
          Lose(lcOtherError, {});
          return;
        }
        if (Lose(lcKeyViolation, e.Index)) RemoveRecord(r, record, slots, text_marked);
      }
    });
  });
  c_.SetActiveIndexNumber(remembered);
  first.Rethrow();
}

void TRestructureWork::WalkActiveRecords(
    const std::function<void(std::uint32_t r, TRecord* record)>& visit) {
  TDataTable& table = *c_.table_;
  const std::uint32_t count = table.GetPhysicalRecordCount();
  for (std::uint32_t r = 1; r <= count && continue_; ++r) {
    // A change reported by the read has moved the cursor, not the record
    // number: the same record is read again.
    TRecord* record = nullptr;
    while (!table.GetRecord(&c_, r, record, {.Forward = true, .ReadAhead = true})) {
    }
    TFirstError step;
    step.Run([&] {
      if (!record->IsDeleted()) visit(r, record);
    });
    table.ReleaseRecord(record);
    step.Rethrow();
    progress_.Step(r, count);
  }
}

// A record whose key the rebuilt unique index already holds goes, as it
// does when an index is added: the first stored record of a key wins.
void TRestructureWork::RemoveRecord(std::uint32_t r, TRecord* record,
                                    const std::vector<std::uint8_t>& slots, bool text_marked) {
  TDataTable& table = *c_.table_;
  std::uint8_t* buffer = record->GetBuffer();
  const std::uint8_t remembered = c_.index_position_.ActiveIndexNumber;
  std::array<std::uint8_t, kCursorKeyBufferSize> key{};
  TFirstError first;
  first.Run([&] {
    const bool has_primary = !table.GetNoPrimaryIndex();
    for (int slot = has_primary ? kPrimaryIndexSlot : 1; slot <= table.GetIndexCount(); ++slot) {
      // The rebuilt indexes never received this record's keys.
      if (std::find(slots.begin(), slots.end(), slot) != slots.end()) continue;
      c_.SetActiveIndexNumber(static_cast<std::uint8_t>(slot));
      c_.BuildKeyFromRecord(buffer, key.data());
      c_.RemoveKey(key.data());
    }
    c_.SetActiveIndexNumber(kRecordIdIndexSlot);
    std::array<std::uint8_t, kRecordIdIndexKeySize> old_key{};
    std::array<std::uint8_t, kRecordIdIndexKeySize> new_key{};
    c_.BuildRecordIdKey(buffer, buffer, old_key.data());
    table.DecActiveRecordCount();
    if (!text_marked) {
      c_.SetActiveIndexNumber(kTextIndexSlot);
      c_.RemoveRecordTextWords(buffer);
    }
    c_.EmptyRecordBlobs(buffer);
    table.DeleteRecord(record);
    c_.SetActiveIndexNumber(kRecordIdIndexSlot);
    c_.BuildRecordIdKey(buffer, buffer, new_key.data());
    c_.ReplaceKey(old_key.data(), new_key.data(), r);
  });
  c_.SetActiveIndexNumber(remembered);
  first.Rethrow();
}

}  // namespace kura
