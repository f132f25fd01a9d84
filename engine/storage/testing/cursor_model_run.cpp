/*
 * Reads a byte string as a list of cursor operations and runs each one both on a real table cursor
 * and on a small in-memory model, returning a text about the first disagreement. A step takes an
 * opcode byte and then its parameter bytes, calls the cursor, works out from the model's records,
 * index, range, filter and place what the cursor should have answered, and fails if the two
 * differ. After a change the model's records are updated first; then record IDs and slots are read
 * back from the table, because the expected orders depend on them. A disagreement travels as an
 * exception up to the run loop, which still closes the cursors and returns the text, empty when
 * all agreed. When the model cannot tell where the cursor stands, the place is unknown and the
 * next read is checked loosely and settles it.
 */
#include "engine/storage/testing/cursor_model_run.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/cursor/filter.h"
#include "engine/storage/files/index_header.h"
#include "engine/storage/files/record.h"
#include "engine/foundation/stored_values.h"

namespace kura::testing {
namespace {

constexpr const char* kModelTableName = "cursormodel";
// Index slots of the model table; record order is kRecordOrderIndex.
constexpr std::uint8_t kModelByCode = 0;
constexpr std::uint8_t kModelByGroup = 1;
constexpr std::uint8_t kModelByName = 2;
// Bounds a run by its number of steps, however long the input is.
constexpr int kModelStepLimit = 400;
// GetBookmark is handed a bare pointer, so the buffer has to be large enough beforehand.
constexpr std::size_t kModelBookmarkSize = kCursorKeyBufferSize + 8;
// The step bytes of a rolled-back append: taken from the second read step
// (7 modulo 20), and only bytes that no recorded finding uses at a step, so
// that each finding keeps the steps it was found with.
constexpr std::uint8_t kRolledBackAppendSteps[] = {47, 87, 107, 147, 187, 207};

// One stored record as the model knows it: the values, and where the table
// put it (learnt after every change, as the order of record IDs and slots
// is the table's to choose).
struct TModelRecord {
  std::int32_t Code = 0;
  std::int32_t Group = 0;
  // No value stands for NULL, which the model keeps apart from an empty string.
  std::optional<std::string> Name;
  // Breaks ties between equal groups or equal names in SortKey.
  std::uint32_t RecordId = 0;
  // The 1-based physical record number, which is the sort key in record order.
  std::uint32_t Slot = 0;
};
using TModelRecords = std::map<std::int32_t, TModelRecord>;  // by Code

// The place of a record in an order: compared as a tuple.
using TModelSortKey = std::tuple<std::int64_t, std::string, std::int64_t>;

// The filter conditions the run uses, with what they mean.
struct TModelCondition {
  // Text goes to the engine's filter and Holds is the model's answer for the same condition, so
  // the two have to be changed together.
  const char* Text;
  bool (*Holds)(const TModelRecord& record);
};
// A NULL name compares unequal to any text, so record 9 without a name fails the last condition,
// while record 9 named "b" passes it by its second half.
const TModelCondition kModelConditions[] = {
    {"Grp >= 2", [](const TModelRecord& r) { return r.Group >= 2; }},
    {"Grp < 1", [](const TModelRecord& r) { return r.Group < 1; }},
    {"Name = 'a'", [](const TModelRecord& r) { return r.Name == "a"; }},
    {"Code > 7", [](const TModelRecord& r) { return r.Code > 7; }},
    {"Code < 4 OR Name = 'b'", [](const TModelRecord& r) { return r.Code < 4 || r.Name == "b"; }},
};
// The null entry means a NULL name. The names share prefixes ("a", "ab"), so name order and the
// filter's equality are tried on near matches; all fit the field size of 5.
const char* const kModelNames[] = {nullptr, "a", "b", "ab", "ba", "c"};

// On goes together with current_. Unknown means that the model makes no claim about the position
// until a read or a positioning step settles it.
enum class TModelPlace : std::uint8_t { Unknown, Before, After, On };

// Key is the record's sort key at the time of the bookmark, so the landing place can still be
// worked out after that record was changed or deleted. It can be compared only under the same
// Index.
struct TModelBookmark {
  std::uint8_t Index = 0;
  TModelSortKey Key;
  std::vector<std::uint8_t> Bytes;
};

// A type apart from the engine's error, so that Guarded and Run can tell a disagreement with the
// model from an error raised by the engine.
class TModelFailure {
 public:
  explicit TModelFailure(std::string text) : text_(std::move(text)) {}
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

class TCursorModelRun {
 public:
  // Keeps the pointers without copying the bytes, so the directory and the data must outlive the
  // run.
  TCursorModelRun(TDataDirectory* directory, const std::uint8_t* data, std::size_t size)
      : directory_(directory), data_(data), size_(size) {}
  std::string Run();

 private:
  // ---- the bytes ----
  std::uint8_t Next() { return pos_ < size_ ? data_[pos_++] : 0; }

  // ---- the table and cursors ----
  void CreateTable();
  std::unique_ptr<TDataCursor> OpenCursor();
  std::vector<std::uint8_t> Buffer(TDataCursor& cursor) const;
  void PutValues(TDataCursor& cursor, std::vector<std::uint8_t>& buffer, std::int32_t code,
                 std::int32_t group, const char* name) const;
  TModelRecord ReadValues(TDataCursor& cursor, const std::uint8_t* buffer) const;

  // ---- the model ----
  bool Visible(const TModelRecord& record) const;
  TModelSortKey SortKey(const TModelRecord& record, std::uint8_t index) const;
  std::vector<const TModelRecord*> InOrder(bool visible_only) const;
  void Learn();
  [[noreturn]] void Fail(const std::string& what) const;
  std::string Describe() const;
  void ExpectRecord(const std::uint8_t* buffer, std::int32_t code, const char* step);
  void ExpectCount();
  // Sets both fields together, as current_ has a meaning only while place_ is On.
  void PlaceOn(std::int32_t code) {
    place_ = TModelPlace::On;
    current_ = code;
  }
  // After a change that the model does not follow exactly: on `code` when
  // it is visible, else unknown.
  void PlaceOnIfVisible(std::int32_t code);
  // Runs `step`; an engine error is a failure unless it is one of `allowed`
  // (then its code is returned).
  template <class TStep>
  std::uint16_t Guarded(const char* name, std::initializer_list<std::uint16_t> allowed,
                        TStep&& step);

  // ---- the steps ----
  void Step(std::uint8_t op);
  void Append();
  void Modify();
  void Delete();
  void Read(bool forward);
  void ReadCurrent();
  void GoToRecordNumber();
  void SwitchIndex();
  void ChangeRange();
  void SearchKey();
  void TakeBookmark();
  void GoToBookmark();
  void ChangeFilter();
  void Transaction();
  void RollBack();
  void RolledBackAppend();
  void Reopen();
  void GoToOtherCursor();

  TDataDirectory* directory_;
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  int step_ = 0;
  // Each step writes its name and decoded parameters here before it calls the cursor, so a failure
  // text includes the step that failed.
  std::ostringstream trail_;

  std::unique_ptr<TDataCursor> cursor_;
  // A second cursor on the same table, which GoToOtherCursor positions as the source for
  // SetToCursor. It gets no range or filter.
  std::unique_ptr<TDataCursor> other_;
  TModelRecords records_;
  // Holds a value exactly while a transaction is open, and so doubles as the flag for that.
  std::optional<TModelRecords> saved_records_;  // at the transaction's start
  std::uint8_t index_ = kModelByCode;
  // The range is on Group with both ends included. It is set only under kModelByGroup and cleared
  // by a switch of index.
  bool range_ = false;
  std::int32_t range_low_ = 0;
  std::int32_t range_high_ = 0;
  // The handle that AddFilter fills in; null while the cursor has no filter.
  TFilter* filter_ = nullptr;
  // Read only while filter_active_ is set, and by then AddFilter has been given a valid position
  // in kModelConditions.
  int condition_ = -1;
  bool filter_active_ = false;
  TModelPlace place_ = TModelPlace::Before;
  std::int32_t current_ = 0;
  // Holds at most four; TakeBookmark drops the oldest to make room.
  std::vector<TModelBookmark> bookmarks_;
  // Set between a rollback and the next operation that reads.
  bool count_unsettled_ = false;
};

// Describes the model as it stands at the moment of the throw. A check made before the model is
// updated therefore reports the state before the change.
[[noreturn]] void TCursorModelRun::Fail(const std::string& what) const {
  throw TModelFailure("step " + std::to_string(step_) + ": " + what + "\n" + Describe() +
                      "\nsteps:" + trail_.str());
}

// Lists the records by code, whatever the active index. A record looks like "[3 g2 ab id5 s4
// hidden]": code 3, group 2, name "ab", record ID 5, slot 4, outside the range or filter.
std::string TCursorModelRun::Describe() const {
  std::ostringstream out;
  out << "index " << int{index_};
  if (range_) out << " range " << range_low_ << ".." << range_high_;
  if (filter_active_) out << " filter \"" << kModelConditions[condition_].Text << "\"";
  out << " place ";
  switch (place_) {
    case TModelPlace::Unknown: out << "unknown"; break;
    case TModelPlace::Before: out << "before first"; break;
    case TModelPlace::After: out << "after last"; break;
    case TModelPlace::On: out << "on " << current_; break;
  }
  out << "\nrecords:";
  for (const auto& [code, r] : records_) {
    out << " [" << code << " g" << r.Group << " " << r.Name.value_or("NULL") << " id"
        << r.RecordId << " s" << r.Slot << (Visible(r) ? "" : " hidden") << "]";
  }
  return out.str();
}

// Returns 0 when `step` runs through, so a caller can compare the result with an expected error
// code. It catches only engine errors raised as exceptions; a result code that a cursor method
// returns has to be checked by the caller.
template <class TStep>
std::uint16_t TCursorModelRun::Guarded(const char* name, std::initializer_list<std::uint16_t> allowed,
                                       TStep&& step) {
  try {
    step();
    return 0;
  } catch (const EKuraEngineError& e) {
    if (std::find(allowed.begin(), allowed.end(), e.ErrorCode) != allowed.end()) return e.ErrorCode;
    Fail(std::string(name) + " raised " + std::to_string(e.ErrorCode) + " " + e.what());
  }
}

// ---------------------------------------------------------------------------
// Table and cursors

void TCursorModelRun::CreateTable() {
  TDataCursor::TTableDefinition d;
  const auto field = [](const char* name, std::uint8_t type, std::uint8_t size) {
    TFieldDescriptor desc;
    desc.Name = name;
    desc.FieldType = type;
    desc.Size = size;
    return desc;
  };
  d.Fields = {field("Code", kFieldTypeInteger, 0), field("Grp", kFieldTypeInteger, 0),
              field("Name", kFieldTypeString, 5)};
  // Field numbers count from 1; the index definitions below and the PutField and GetField calls
  // use these same numbers.
  for (std::size_t i = 0; i < d.Fields.size(); ++i) {
    d.Fields[i].FieldNumber = static_cast<std::uint16_t>(i + 1);
  }
  d.PrimaryMayBeEmpty = false;
  d.Indexes[kModelByCode].KeyFieldCount = 1;
  d.Indexes[kModelByCode].FieldNumbers[0] = 1;
  // The unique code index is why an append or modify to a code already in use must give
  // KURA_KEYVIOL, and why the model can key its records by code.
  d.Indexes[kModelByCode].Unique = 1;
  d.Indexes[kModelByGroup].Name = "ByGrp";
  d.Indexes[kModelByGroup].KeyFieldCount = 1;
  d.Indexes[kModelByGroup].FieldNumbers[0] = 2;
  d.Indexes[kModelByName].Name = "ByName";
  d.Indexes[kModelByName].KeyFieldCount = 1;
  d.Indexes[kModelByName].FieldNumbers[0] = 3;
  // Leaves out the code index in slot 0: two secondary indexes, three slots filled.
  d.SecondaryIndexCount = 2;
  d.Overwrite = true;
  // This cursor is local, so it is gone before Run opens the two working cursors, which do not ask
  // for exclusive use.
  TDataCursor creator(directory_);
  creator.SetTableName(kModelTableName);
  creator.SetInMemory(directory_->InMemory());
  creator.SetExclusive(true);
  creator.CreateTable(d);
}

// Table name and in-memory setting have to match those in CreateTable, or the cursor would look
// for a different table.
std::unique_ptr<TDataCursor> TCursorModelRun::OpenCursor() {
  auto cursor = std::make_unique<TDataCursor>(directory_);
  cursor->SetTableName(kModelTableName);
  cursor->SetInMemory(directory_->InMemory());
  cursor->Open();
  return cursor;
}

std::vector<std::uint8_t> TCursorModelRun::Buffer(TDataCursor& cursor) const {
  return std::vector<std::uint8_t>(cursor.GetRecordBufferSize());
}

// Writes all three fields, so nothing of an earlier record's values stays in a buffer that is used
// again. A null `name` is passed on as a null value pointer, which the model counts as NULL.
void TCursorModelRun::PutValues(TDataCursor& cursor, std::vector<std::uint8_t>& buffer,
                                std::int32_t code, std::int32_t group, const char* name) const {
  std::array<std::uint8_t, 4> bytes{};
  PutStoredInteger(bytes.data(), code);
  cursor.PutField(1, buffer.data(), bytes.data());
  PutStoredInteger(bytes.data(), group);
  cursor.PutField(2, buffer.data(), bytes.data());
  cursor.PutField(3, buffer.data(), name);
}

// The counterpart of PutValues. A NULL integer becomes -1, which no step ever writes (codes are 0
// to 15, groups 0 to 3), so it shows up as a mismatch instead of passing for a real 0.
TModelRecord TCursorModelRun::ReadValues(TDataCursor& cursor, const std::uint8_t* buffer) const {
  TModelRecord record;
  std::array<std::uint8_t, kValueBufferSize> value{};
  bool is_null = false;
  cursor.GetField(1, buffer, is_null, value.data());
  record.Code = is_null ? -1 : GetStoredInteger(value.data());
  cursor.GetField(2, buffer, is_null, value.data());
  record.Group = is_null ? -1 : GetStoredInteger(value.data());
  // Clears the integer bytes left by the reads above, since the name is taken as text up to the
  // first zero byte.
  value.fill(0);
  cursor.GetField(3, buffer, is_null, value.data());
  if (!is_null) record.Name = std::string(reinterpret_cast<const char*>(value.data()));
  record.RecordId = TDataCursor::GetRecordId(buffer);
  return record;
}

// ---------------------------------------------------------------------------
// The model

bool TCursorModelRun::Visible(const TModelRecord& record) const {
  // Both ends count: range 1..2 shows groups 1 and 2, and a range such as 3..1 shows nothing.
  if (range_ && (record.Group < range_low_ || record.Group > range_high_)) return false;
  return !filter_active_ || kModelConditions[condition_].Holds(record);
}

// Has to give the same order as the engine's index. By name, NULL sorts before any text, and equal
// names go by record ID: ("a", id 7), ("a", id 3) and (NULL, id 9) come out as id 9, id 3, id 7.
// Any other index value means record order, which goes by slot.
TModelSortKey TCursorModelRun::SortKey(const TModelRecord& r, std::uint8_t index) const {
  switch (index) {
    case kModelByCode: return {r.Code, {}, 0};
    case kModelByGroup: return {r.Group, {}, r.RecordId};
    case kModelByName: return {r.Name ? 1 : 0, r.Name.value_or(""), r.RecordId};
    default: return {r.Slot, {}, 0};
  }
}

// Sorts by the active index_. The pointers lead into records_, so a list must not be used after
// its records are erased.
std::vector<const TModelRecord*> TCursorModelRun::InOrder(bool visible_only) const {
  std::vector<const TModelRecord*> order;
  for (const auto& [code, r] : records_) {
    // With visible_only false the filter is ignored but the range still applies; GoToRecordNumber
    // needs that list to count index entries that the filter hides.
    if (visible_only ? Visible(r)
                     : !(range_ && (r.Group < range_low_ || r.Group > range_high_))) {
      order.push_back(&r);
    }
  }
  std::sort(order.begin(), order.end(), [&](const TModelRecord* a, const TModelRecord* b) {
    return SortKey(*a, index_) < SortKey(*b, index_);
  });
  return order;
}

// The table holds exactly the model's values; the record IDs and slots are
// taken from it.
void TCursorModelRun::Learn() {
  // Must be called after records_ has been brought up to date, because any live table record that
  // the model lacks, or holds with other values, is a failure. The loop finds such records; the
  // comparison of totals at the end notices when the number of live records differs.
  TDataTable& table = *cursor_->Table();
  std::size_t live = 0;
  for (std::uint32_t n = 1; n <= table.GetPhysicalRecordCount(); ++n) {
    TRecord* stored = nullptr;
    // The call is repeated until it reports that the record was delivered.
    while (!table.GetRecord(nullptr, n, stored, {.Forward = true})) {
    }
    // Made at least as large as the cursor's record buffer, because ReadValues treats the image as
    // one, even if the stored record is shorter.
    std::vector<std::uint8_t> image(std::max<std::size_t>(stored->RecordLength(),
                                                          cursor_->GetRecordBufferSize()));
    std::memcpy(image.data(), stored->GetBuffer(), stored->RecordLength());
    // Released as soon as the bytes are copied, so that a Fail further down cannot leave the
    // record held.
    table.ReleaseRecord(stored);
    // A deleted slot still counts in the physical record count but is not part of the model.
    if (image[kRecordDeletedOffset] != 0) continue;
    ++live;
    const TModelRecord found = ReadValues(*cursor_, image.data());
    const auto it = records_.find(found.Code);
    if (it == records_.end() || it->second.Group != found.Group || it->second.Name != found.Name) {
      Fail("the table holds record " + std::to_string(found.Code) + " g" +
           std::to_string(found.Group) + " " + found.Name.value_or("NULL") +
           " that the model does not");
    }
    // SortKey uses these two, so orders built before this point may be out of date for a new or
    // changed record.
    it->second.RecordId = found.RecordId;
    it->second.Slot = n;
  }
  if (live != records_.size()) Fail("the table holds " + std::to_string(live) + " records");
}

// `code` must be a key of records_. The record ID is not compared, as the model itself takes it
// from the table.
void TCursorModelRun::ExpectRecord(const std::uint8_t* buffer, std::int32_t code,
                                   const char* step) {
  const TModelRecord got = ReadValues(*cursor_, buffer);
  const TModelRecord& want = records_.at(code);
  if (got.Code != want.Code || got.Group != want.Group || got.Name != want.Name) {
    Fail(std::string(step) + " gave record " + std::to_string(got.Code) + " g" +
         std::to_string(got.Group) + " " + got.Name.value_or("NULL") + ", the model " +
         std::to_string(code));
  }
}

// Checks the count of visible records under the range and filter. After a rollback it holds back
// until an operation that reads has cleared count_unsettled_.
void TCursorModelRun::ExpectCount() {
  if (count_unsettled_) return;
  const std::size_t want = InOrder(true).size();
  const std::uint32_t got = cursor_->GetRecordCount();
  if (got != want) {
    Fail("record count " + std::to_string(got) + ", the model " + std::to_string(want));
  }
}

void TCursorModelRun::PlaceOnIfVisible(std::int32_t code) {
  const auto it = records_.find(code);
  if (it != records_.end() && Visible(it->second)) PlaceOn(code);
  else place_ = TModelPlace::Unknown;
}

// ---------------------------------------------------------------------------
// Steps

void TCursorModelRun::Append() {
  // The parameter bytes are taken one after another: 19, 6, 8, 1 decode to code 3, group 2, name
  // "b" (8 modulo 6 is entry 2) and reposition on. With just sixteen codes, a longer run soon
  // tries one that is taken.
  const std::int32_t code = Next() % 16;
  const std::int32_t group = Next() % 4;
  const char* name = kModelNames[Next() % std::size(kModelNames)];
  const bool reposition = (Next() & 1) != 0;
  trail_ << " append(" << code << "," << group << "," << (name ? name : "NULL") << ","
         << reposition << ")";
  std::vector<std::uint8_t> buffer = Buffer(*cursor_);
  cursor_->InitRecord(buffer.data());
  PutValues(*cursor_, buffer, code, group, name);
  // Looked up before the call and before the model changes, as it decides which result is right.
  const bool taken = records_.contains(code);
  const std::uint16_t result =
      Guarded("AppendRecord", {KURA_KEYVIOL}, [&] { cursor_->AppendRecord(buffer.data(), reposition); });
  count_unsettled_ = false;
  // Fails both ways: a taken code that was accepted, and a free code that was refused.
  if (taken != (result == KURA_KEYVIOL)) Fail("AppendRecord gave " + std::to_string(result));
  // A refused append changes neither the records nor the place.
  if (taken) return;
  // An empty cursor (before first and after last at once) shows a new
  // record from before the first.
  const TModelPlace before = InOrder(true).empty() && place_ != TModelPlace::Unknown
                                 ? TModelPlace::Before
                                 : place_;
  // `before` was worked out above while the model still lacked this record. The record has to be
  // in the map before Learn runs, or Learn would report it as unknown.
  TModelRecord& added = records_[code];
  added.Code = code;
  added.Group = group;
  if (name != nullptr) added.Name = name;
  Learn();
  if (!reposition) {
    place_ = TModelPlace::Unknown;
    return;
  }
  // The cursor shows the new record; before first (after last) stays so
  // while the new record is the first (last) visible one.
  const auto order = InOrder(true);
  // With codes 5 and 9 shown in code order and the cursor before the first, appending 3 leaves it
  // before the first, while appending 7 puts it on 7. A new record that the range or filter hides
  // leaves the place unknown.
  if (!Visible(added) || before == TModelPlace::Unknown) {
    place_ = TModelPlace::Unknown;
  } else if (before == TModelPlace::Before && order.front()->Code == code) {
    place_ = TModelPlace::Before;
  } else if (before == TModelPlace::After && order.back()->Code == code) {
    place_ = TModelPlace::After;
  } else {
    PlaceOn(code);
  }
}

void TCursorModelRun::Modify() {
  const std::int32_t code = Next() % 16;
  const std::int32_t group = Next() % 4;
  const char* name = kModelNames[Next() % std::size(kModelNames)];
  const bool reposition = (Next() & 1) != 0;
  trail_ << " modify(" << code << "," << group << "," << (name ? name : "NULL") << ","
         << reposition << ")";
  // The parameter bytes are already used up here, so the following steps decode the same way
  // whether or not this one could run.
  if (place_ != TModelPlace::On) return;
  std::vector<std::uint8_t> buffer = Buffer(*cursor_);
  // Inside this if, `code` is the engine's result and hides the record code of the same name.
  if (const std::uint16_t code = cursor_->GetCurRecord(buffer.data(), false); code != 0) {
    Fail("GetCurRecord before a modify gave " + std::to_string(code));
  }
  count_unsettled_ = false;
  // Reads the record again, this time with a lock, before the edit. PutValues then replaces its
  // three fields.
  Guarded("GetCurRecord (lock)", {}, [&] { cursor_->GetCurRecord(buffer.data(), true); });
  PutValues(*cursor_, buffer, code, group, name);
  // Keeping the record's own code is no conflict: on record 5, a modify to code 5 must succeed
  // although 5 is in the model.
  const bool taken = code != current_ && records_.contains(code);
  const std::uint16_t result = Guarded("ModifyRecord", {KURA_KEYVIOL}, [&] {
    cursor_->ModifyRecord(buffer.data(), {.ReleaseLock = true, .Reposition = reposition});
  });
  if (taken != (result == KURA_KEYVIOL)) Fail("ModifyRecord gave " + std::to_string(result));
  if (taken) {
    // The edit is given up, as a caller does after a failed post.
    Guarded("CancelRecord", {}, [&] { cursor_->CancelRecord(); });
    place_ = TModelPlace::Unknown;
    return;
  }
  // The map is keyed by code, so a changed code means taking the record out and putting it back
  // under the new key. The copy keeps the old record ID and slot until Learn refreshes them.
  TModelRecord changed = records_.at(current_);
  records_.erase(current_);
  changed.Code = code;
  changed.Group = group;
  changed.Name = name != nullptr ? std::optional<std::string>(name) : std::nullopt;
  records_[code] = changed;
  Learn();
  if (reposition) PlaceOnIfVisible(code);
  else place_ = TModelPlace::Unknown;
}

void TCursorModelRun::Delete() {
  const bool reposition = (Next() & 1) != 0;
  trail_ << " delete(" << reposition << ")";
  if (place_ != TModelPlace::On) return;
  std::vector<std::uint8_t> buffer = Buffer(*cursor_);
  // Besides checking the place, this fills the buffer that DeleteRecord is given.
  if (const std::uint16_t code = cursor_->GetCurRecord(buffer.data(), false); code != 0) {
    Fail("GetCurRecord before a delete gave " + std::to_string(code));
  }
  count_unsettled_ = false;
  // Taken while the record is still in the model; afterwards there is nothing left to compute its
  // key from.
  const TModelSortKey gone = SortKey(records_.at(current_), index_);
  Guarded("DeleteRecord", {}, [&] { cursor_->DeleteRecord(buffer.data(), reposition); });
  records_.erase(current_);
  Learn();
  if (!reposition) {
    place_ = TModelPlace::Unknown;
    return;
  }
  // On the next visible record, else on the last one.
  const auto order = InOrder(true);
  if (order.empty()) {
    place_ = TModelPlace::Before;
    return;
  }
  for (const TModelRecord* r : order) {
    // With codes 2, 5 and 9 in code order, deleting 5 lands on 9; deleting 9 finds no greater key
    // and falls through to the last record, 5.
    if (SortKey(*r, index_) > gone) return PlaceOn(r->Code);
  }
  PlaceOn(order.back()->Code);
}

// With codes 2, 5 and 9 and the cursor on 5, a read forward must give 9, the next one KURA_EOF
// with the place after the last, and a read back from there 9 again.
void TCursorModelRun::Read(bool forward) {
  trail_ << (forward ? " next" : " prior");
  std::vector<std::uint8_t> buffer = Buffer(*cursor_);
  const std::uint16_t result =
      forward ? cursor_->GetNextRecord(buffer.data()) : cursor_->GetPriorRecord(buffer.data());
  count_unsettled_ = false;
  const auto order = InOrder(true);
  const std::uint16_t end = forward ? KURA_EOF : KURA_BOF;
  // From an unknown place any visible record is accepted, provided its values match the model.
  // Either outcome, a record or the end, makes the place known again.
  if (place_ == TModelPlace::Unknown) {
    if (result == end) {
      place_ = forward ? TModelPlace::After : TModelPlace::Before;
      return;
    }
    if (result != 0) Fail("a read gave " + std::to_string(result));
    const TModelRecord got = ReadValues(*cursor_, buffer.data());
    if (!records_.contains(got.Code) || !Visible(records_.at(got.Code))) {
      Fail("a read gave record " + std::to_string(got.Code) + " the model does not show");
    }
    ExpectRecord(buffer.data(), got.Code, "a read");
    PlaceOn(got.Code);
    return;
  }
  // The record the model expects, if any.
  const TModelRecord* want = nullptr;
  if (place_ == TModelPlace::Before || place_ == TModelPlace::After) {
    const bool from_start = place_ == TModelPlace::Before;
    // From before the first only a forward read finds a record, and from after the last only a
    // backward one; the other direction must report the end.
    if (!order.empty() && forward == from_start) want = forward ? order.front() : order.back();
  } else {
    const auto at = std::find_if(order.begin(), order.end(),
                                 [&](const TModelRecord* r) { return r->Code == current_; });
    if (at == order.end()) Fail("the model stands on a record it does not show");
    if (forward && at + 1 != order.end()) want = *(at + 1);
    if (!forward && at != order.begin()) want = *(at - 1);
  }
  if (want == nullptr) {
    if (result != end) Fail("a read gave " + std::to_string(result) + ", the model the end");
    // With nothing visible, before the first and after the last are the same spot, so the place is
    // left as it was.
    if (!order.empty()) place_ = forward ? TModelPlace::After : TModelPlace::Before;
    return;
  }
  if (result != 0) Fail("a read gave " + std::to_string(result) + ", the model " +
                        std::to_string(want->Code));
  ExpectRecord(buffer.data(), want->Code, "a read");
  PlaceOn(want->Code);
}

// Also called at the end of most positioning steps, to confirm that the cursor really stands where
// the model has just put it.
void TCursorModelRun::ReadCurrent() {
  trail_ << " current";
  std::vector<std::uint8_t> buffer = Buffer(*cursor_);
  const std::uint16_t result = cursor_->GetCurRecord(buffer.data(), false);
  count_unsettled_ = false;
  const bool empty = InOrder(true).empty();
  switch (place_) {
    case TModelPlace::Unknown:
      // A non-zero result is accepted here, because the model has no claim to test it against.
      if (result == 0) {
        // Wherever the cursor was left, what it reads is a live record.
        const TModelRecord got = ReadValues(*cursor_, buffer.data());
        if (!records_.contains(got.Code)) {
          Fail("GetCurRecord gave record " + std::to_string(got.Code) + " g" +
               std::to_string(got.Group) + " " + got.Name.value_or("NULL") +
               " that the model does not hold");
        }
        ExpectRecord(buffer.data(), got.Code, "GetCurRecord");
        // A live record that the range or filter hides is tolerated, but the place stays unknown.
        if (Visible(records_.at(got.Code))) PlaceOn(got.Code);
      }
      return;
    case TModelPlace::Before:
    case TModelPlace::After: {
      // An empty view has its own result code; otherwise the code tells which end the cursor is
      // at.
      const std::uint16_t want =
          empty ? KURA_NOCURRREC : (place_ == TModelPlace::Before ? KURA_BOF : KURA_EOF);
      if (result != want) {
        Fail("GetCurRecord gave " + std::to_string(result) + ", the model " + std::to_string(want));
      }
      return;
    }
    case TModelPlace::On:
      if (result != 0) Fail("GetCurRecord gave " + std::to_string(result));
      ExpectRecord(buffer.data(), current_, "GetCurRecord");
      return;
  }
}

void TCursorModelRun::GoToRecordNumber() {
  const std::uint32_t n = Next() % 12;
  trail_ << " recno(" << n << ")";
  std::vector<std::uint8_t> buffer = Buffer(*cursor_);
  const bool result = cursor_->SetToRecNo(n);
  count_unsettled_ = false;
  const auto visible = InOrder(true);
  bool want = false;
  if (visible.empty()) {
    place_ = TModelPlace::Before;
  } else if (index_ == kRecordOrderIndex) {
    // Record order counts the visible records alone, so n picks the n-th of them, and 0 or a
    // number past the last gives the ends.
    if (n == 0) {
      place_ = TModelPlace::Before;
    } else if (n > visible.size()) {
      place_ = TModelPlace::After;
    } else {
      PlaceOn(visible[n - 1]->Code);
      want = true;
    }
  } else {
    // Index order counts every entry of the range, shown or not.
    const auto entries = InOrder(false);
    // The 1-based position of a record among the entries of the range, including those the filter
    // hides.
    const auto place_of = [&](const TModelRecord* r) {
      return static_cast<std::uint32_t>(std::find(entries.begin(), entries.end(), r) -
                                        entries.begin() + 1);
    };
    if (place_of(visible.front()) > n) {
      place_ = TModelPlace::Before;
    } else if (place_of(visible.back()) < n) {
      place_ = TModelPlace::After;
    } else {
      // Codes 1, 5 (named "a") and 9 (named "b") under the filter "Code < 4 OR Name = 'b'" have
      // places 1, 2 and 3, with 5 hidden. Asking for 2 lands on 9 and must return false; asking
      // for 3 lands on 9 and must return true.
      for (const TModelRecord* r : visible) {
        if (place_of(r) >= n) {
          PlaceOn(r->Code);
          want = place_of(r) == n;
          break;
        }
      }
    }
  }
  if (result != want) Fail("SetToRecNo gave " + std::to_string(result));
  ReadCurrent();
}

void TCursorModelRun::SwitchIndex() {
  static const std::uint8_t kIndexes[] = {kModelByCode, kModelByGroup, kModelByName,
                                          kRecordOrderIndex};
  const std::uint8_t index = kIndexes[Next() % 4];
  trail_ << " index(" << int{index} << ")";
  Guarded("SwitchToIndex", {}, [&] { cursor_->SwitchToIndex(index); });
  // Switching to the index already in use must succeed too, but leaves range, place and count as
  // they were.
  if (index == index_) return;
  count_unsettled_ = false;
  index_ = index;
  // The range was on the key of the old index. The filter stays in force.
  range_ = false;
  // The cursor stays on its record.
  if (place_ == TModelPlace::On) PlaceOnIfVisible(current_);
  else place_ = TModelPlace::Unknown;
  ExpectCount();
}

void TCursorModelRun::ChangeRange() {
  const std::uint8_t choice = Next();
  // Low may be above high; such a range is accepted and must show no records.
  std::int32_t low = Next() % 4;
  std::int32_t high = Next() % 4;
  trail_ << " range(" << int{choice % 3} << "," << low << "," << high << ")";
  if (choice % 3 == 0) {
    Guarded("ResetRange", {}, [&] { cursor_->ResetRange(); });
    if (index_ != kRecordOrderIndex) range_ = false;
  } else {
    // The model describes ranges on the group alone, so under another index the step does nothing.
    if (index_ != kModelByGroup) return;
    std::vector<std::uint8_t> start = Buffer(*cursor_);
    std::vector<std::uint8_t> end = Buffer(*cursor_);
    // Only the group matters for the range; code 0 and the NULL name are fillers.
    PutValues(*cursor_, start, 0, low, nullptr);
    PutValues(*cursor_, end, 0, high, nullptr);
    Guarded("SetRange", {}, [&] { cursor_->SetRange(false, start.data(), 1, end.data(), 1); });
    count_unsettled_ = false;
    range_ = true;
    range_low_ = low;
    range_high_ = high;
  }
  place_ = TModelPlace::Unknown;
  ExpectCount();
}

void TCursorModelRun::SearchKey() {
  // Reaches past the stored values (codes end at 15, groups at 3), so that searches beyond the
  // last key occur as well.
  const std::int32_t code = Next() % 18;
  const std::int32_t group = Next() % 5;
  const char* name = kModelNames[Next() % std::size(kModelNames)];
  const bool nearest = (Next() & 1) != 0;
  trail_ << " find(" << code << "," << group << "," << (name ? name : "NULL") << "," << nearest
         << ")";
  // Record order has no key to search by.
  if (index_ == kRecordOrderIndex) return;
  std::vector<std::uint8_t> source = Buffer(*cursor_);
  PutValues(*cursor_, source, code, group, name);
  std::vector<std::uint8_t> buffer = Buffer(*cursor_);
  const bool whole = index_ == kModelByCode;
  bool found = false;
  Guarded("FindKey", {}, [&] {
    found = cursor_->FindKey(false, source.data(), whole ? 0 : 1, nearest, 0, buffer.data());
  });
  count_unsettled_ = false;
  // What is searched for: the whole code, or the leading field of the
  // index.
  const TModelSortKey sought = index_ == kModelByCode    ? TModelSortKey{code, {}, 0}
                               : index_ == kModelByGroup ? TModelSortKey{group, {}, -1}
                                                         : TModelSortKey{name ? 1 : 0,
                                                                         name ? name : "", -1};
  const auto order = InOrder(true);
  const TModelRecord* landing = nullptr;
  // The -1 in `sought` sorts before any record ID, so the first key not below it is the first
  // match: for group 2 with record IDs 4 and 7, the search lands on ID 4.
  for (const TModelRecord* r : order) {
    if (SortKey(*r, index_) >= sought) {
      landing = r;
      break;
    }
  }
  // Leaves out the third part of the key, which is the -1 in `sought` and can never equal a record
  // ID.
  const auto matches = [&](const TModelRecord& r) {
    const TModelSortKey key = SortKey(r, index_);
    return std::get<0>(key) == std::get<0>(sought) && std::get<1>(key) == std::get<1>(sought);
  };
  const bool want = landing != nullptr && matches(*landing);
  if (found != want) Fail("FindKey gave " + std::to_string(found));
  // With codes 2, 5 and 9 in code order, a nearest search for 7 returns false and stands on 9, and
  // one for 12 also ends on 9, the last. An exact search for 7 returns false and leaves the place
  // unknown.
  if (!whole || nearest) {
    // A search that finds nothing beyond the key stands on the last record.
    if (landing == nullptr && !order.empty()) landing = order.back();
    if (landing == nullptr) place_ = TModelPlace::Before;
    else PlaceOn(landing->Code);
  } else if (want) {
    PlaceOn(landing->Code);
  } else {
    place_ = TModelPlace::Unknown;
  }
  ReadCurrent();
}

void TCursorModelRun::TakeBookmark() {
  trail_ << " bookmark";
  if (place_ != TModelPlace::On) return;
  TModelBookmark mark;
  mark.Index = index_;
  mark.Key = SortKey(records_.at(current_), index_);
  mark.Bytes.assign(kModelBookmarkSize, 0);
  cursor_->GetBookmark(mark.Bytes.data());
  if (bookmarks_.size() >= 4) bookmarks_.erase(bookmarks_.begin());
  bookmarks_.push_back(std::move(mark));
}

void TCursorModelRun::GoToBookmark() {
  const std::uint8_t choice = Next();
  trail_ << " to-bookmark(" << int{choice} << ")";
  std::vector<const TModelBookmark*> usable;
  for (const TModelBookmark& mark : bookmarks_) {
    // Sort keys of different indexes cannot be compared, so bookmarks of another index are passed
    // over.
    if (mark.Index == index_) usable.push_back(&mark);
  }
  if (usable.empty()) return;
  const TModelBookmark& mark = *usable[choice % usable.size()];
  bool result = false;
  Guarded("SetToBookmark", {}, [&] { result = cursor_->SetToBookmark(mark.Bytes.data()); });
  count_unsettled_ = false;
  // The first visible record at or after the bookmark; in index order none
  // leaves the cursor after the last, in record order on the last.
  const auto order = InOrder(true);
  const TModelRecord* landing = nullptr;
  for (const TModelRecord* r : order) {
    if (SortKey(*r, index_) >= mark.Key) {
      landing = r;
      break;
    }
  }
  // Found means the same key, not the same record. In record order the key is the slot, so another
  // record now in that slot counts as found; in group order a record moved to another group does
  // not.
  const bool want = landing != nullptr && SortKey(*landing, index_) == mark.Key;
  if (result != want) Fail("SetToBookmark gave " + std::to_string(result));
  if (landing != nullptr) PlaceOn(landing->Code);
  else if (order.empty()) place_ = TModelPlace::Before;
  else if (index_ == kRecordOrderIndex) PlaceOn(order.back()->Code);
  else place_ = TModelPlace::After;
  ReadCurrent();
}

void TCursorModelRun::ChangeFilter() {
  // One byte carries it all: 72 gives action 0 (72 modulo 4), condition 18 modulo 5 = 3, "Code >
  // 7", and has bit 0x40 set, which turns CostChecks on.
  const std::uint8_t choice = Next();
  trail_ << " filter(" << int{choice % 4} << "," << int{choice / 4} << ")";
  switch (choice % 4) {
    case 0:
      // The run keeps at most one filter, so a second add does nothing until the first is dropped.
      if (filter_ != nullptr) return;
      condition_ = (choice / 4) % std::size(kModelConditions);
      Guarded("AddFilter", {}, [&] {
        cursor_->AddFilter({.Text = kModelConditions[condition_].Text}, filter_,
                           {.PartialMatch = true,
                            .CostChecks = (choice & 0x40) != 0,
                            .EstimateCounts = true});
      });
      // A new filter is activated at once. Action 1 on its own turns a deactivated filter back on.
      [[fallthrough]];
    case 1:
      if (filter_ == nullptr || filter_active_) return;
      Guarded("ActivateFilter", {}, [&] { cursor_->ActivateFilter(filter_); });
      count_unsettled_ = false;
      filter_active_ = true;
      break;
    case 2:
      if (filter_ == nullptr || !filter_active_) return;
      Guarded("DeactivateFilter", {}, [&] { cursor_->DeactivateFilter(filter_); });
      count_unsettled_ = false;
      filter_active_ = false;
      break;
    case 3:
      // Dropping works on an active and an inactive filter alike.
      if (filter_ == nullptr) return;
      Guarded("DropFilter", {}, [&] { cursor_->DropFilter(filter_); });
      count_unsettled_ = false;
      filter_ = nullptr;
      filter_active_ = false;
      break;
  }
  // The cursor stays on its record while it is shown.
  if (place_ == TModelPlace::On) PlaceOnIfVisible(current_);
  else place_ = TModelPlace::Unknown;
  ExpectCount();
}

void TCursorModelRun::Transaction() {
  const std::uint8_t choice = Next() % 3;
  trail_ << " transaction(" << int{choice} << ")";
  if (choice == 0) {
    // Transactions are not nested: a start while one is open does nothing, as do a commit and a
    // rollback while none is.
    if (saved_records_) return;
    Guarded("StartTransaction", {}, [&] { directory_->StartTransaction(); });
    // Copied after the start has succeeded, so a failed start does not leave the model believing
    // that a transaction is open.
    saved_records_ = records_;
    return;
  }
  if (!saved_records_) return;
  if (choice == 1) {
    Guarded("Commit", {}, [&] { directory_->Commit(); });
    saved_records_.reset();
    ExpectCount();
  } else {
    RollBack();
  }
}

// Needs an open transaction, since it takes the records back from saved_records_.
void TCursorModelRun::RollBack() {
  Guarded("Rollback", {}, [&] { directory_->Rollback(); });
  records_ = *saved_records_;
  saved_records_.reset();
  place_ = TModelPlace::Unknown;
  // The cursor sees the rollback at its next operation that reads.
  count_unsettled_ = true;
  // The saved copies carry record IDs and slots from the start of the transaction; they are read
  // from the table again rather than relied on.
  Learn();
  ExpectCount();
}

// A transaction that appends a record, switches the index (record order
// among the choices) and is rolled back; then the cursor reads where the
// rollback left it and appends again. Once a read there took the given-up
// slot, and the append after it left a blank live record in no index.
void TCursorModelRun::RolledBackAppend() {
  trail_ << " rolled-back-append[";
  // Joins a transaction that is already open. The rollback then undoes that transaction's earlier
  // changes as well, and saved_records_ goes back to its start.
  if (!saved_records_) {
    Guarded("StartTransaction", {}, [&] { directory_->StartTransaction(); });
    saved_records_ = records_;
  }
  Append();
  SwitchIndex();
  RollBack();
  ReadCurrent();
  Append();
  trail_ << " ]";
}

void TCursorModelRun::Reopen() {
  trail_ << " reopen";
  // The cursor is not closed while a transaction is open.
  if (saved_records_) return;
  Guarded("Close", {}, [&] { cursor_->Close(); });
  // The model forgets the filter and range here, since they do not outlast the close; the handle
  // must not be used again.
  filter_ = nullptr;
  filter_active_ = false;
  range_ = false;
  Guarded("Open", {}, [&] { cursor_->Open(); });
  count_unsettled_ = false;
  index_ = cursor_->GetActiveIndexNumber();
  // The model's start state (index by code, before the first record) holds after each open, so any
  // other index is a failure.
  if (index_ != kModelByCode) Fail("Open chose index " + std::to_string(index_));
  place_ = TModelPlace::Before;
  ExpectCount();
  ReadCurrent();
}

void TCursorModelRun::GoToOtherCursor() {
  static const std::uint8_t kIndexes[] = {kModelByCode, kModelByGroup, kModelByName,
                                          kRecordOrderIndex};
  const std::uint8_t index = kIndexes[Next() % 4];
  const std::uint32_t n = Next() % 10 + 1;
  trail_ << " to-cursor(" << int{index} << "," << n << ")";
  Guarded("SwitchToIndex (other)", {}, [&] { other_->SwitchToIndex(index); });
  other_->SetToRecNo(n);
  std::vector<std::uint8_t> buffer = Buffer(*other_);
  // When the other cursor is on no record, the step ends before cursor_ is touched.
  if (other_->GetCurRecord(buffer.data(), false) != 0) return;
  const std::int32_t there = ReadValues(*other_, buffer.data()).Code;
  std::uint16_t result = 0;
  Guarded("SetToCursor", {}, [&] { result = cursor_->SetToCursor(*other_); });
  count_unsettled_ = false;
  const auto it = records_.find(there);
  if (it == records_.end()) Fail("the other cursor shows a record the model does not hold");
  // The other cursor has no range or filter, so it can stand on a record that is hidden from
  // cursor_; SetToCursor must then answer KURA_RECNOTFOUND.
  const bool shown = Visible(it->second);
  if (result != (shown ? 0 : KURA_RECNOTFOUND)) Fail("SetToCursor gave " + std::to_string(result));
  // When the record is hidden, the place is kept in index order, and the ReadCurrent below checks
  // that the cursor did not move. In record order it becomes unknown.
  if (shown) PlaceOn(there);
  else if (index_ == kRecordOrderIndex) place_ = TModelPlace::Unknown;
  ReadCurrent();
}

void TCursorModelRun::Step(std::uint8_t op) {
  // Tested before the modulo, because these values would otherwise be plain forward reads: 27
  // reads the next record, 47 runs the rolled-back append.
  if (std::find(std::begin(kRolledBackAppendSteps), std::end(kRolledBackAppendSteps), op) !=
      std::end(kRolledBackAppendSteps)) {
    return RolledBackAppend();
  }
  // Appends and forward reads have two opcodes each and so come up twice as often. Changing this
  // mapping changes what every recorded input does.
  switch (op % 20) {
    case 0:
    case 1: return Append();
    case 2: return Modify();
    case 3: return Delete();
    case 4:
      trail_ << " begin";
      cursor_->SetToBegin();
      count_unsettled_ = false;
      place_ = TModelPlace::Before;
      return ReadCurrent();
    case 5:
      trail_ << " end";
      cursor_->SetToEnd();
      count_unsettled_ = false;
      place_ = TModelPlace::After;
      return ReadCurrent();
    case 6:
    case 7: return Read(true);
    case 8: return Read(false);
    case 9: return ReadCurrent();
    case 10: return GoToRecordNumber();
    case 11: return SwitchIndex();
    case 12: return ChangeRange();
    case 13: return SearchKey();
    case 14: return TakeBookmark();
    case 15: return GoToBookmark();
    case 16: return ChangeFilter();
    case 17: return Transaction();
    case 18: return Reopen();
    default: return GoToOtherCursor();
  }
}

// The result is empty when cursor and model agreed throughout and closing raised nothing.
std::string TCursorModelRun::Run() {
  std::string failure;
  try {
    CreateTable();
    cursor_ = OpenCursor();
    other_ = OpenCursor();
    while (pos_ < size_ && step_ < kModelStepLimit) {
      ++step_;
      // When the bytes run out in the middle of a step, Next supplies zeros for the missing
      // parameters, so the last step still runs in full.
      Step(Next());
      if (cursor_->IsOpen()) ExpectCount();
    }
  } catch (const TModelFailure& e) {
    failure = e.Text();
  } catch (const EKuraEngineError& e) {
    // Reached by engine errors from calls made outside Guarded, such as SetToRecNo or the plain
    // reads.
    failure = "step " + std::to_string(step_) + ": raised " + std::to_string(e.ErrorCode) + " " +
              e.what() + "\nsteps:" + trail_.str();
  }
  // Runs after a failure as well. An open transaction is rolled back before the cursors are
  // closed.
  try {
    if (saved_records_) directory_->Rollback();
    cursor_.reset();
    other_.reset();
  } catch (const EKuraEngineError& e) {
    // An error while closing does not replace the failure found earlier, which is the one that
    // matters.
    if (failure.empty()) failure = std::string("closing raised ") + e.what();
  }
  return failure;
}

}  // namespace

// Creates the model table in the given directory, so the directory has to be ready for use before
// the call.
std::string RunCursorModel(TDataDirectory* directory, const std::uint8_t* data, std::size_t size) {
  TCursorModelRun run(directory, data, size);
  return run.Run();
}

}  // namespace kura::testing
