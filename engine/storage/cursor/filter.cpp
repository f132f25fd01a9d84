// A cursor's filters: adding, switching, replacing and dropping them,
// compiling filter texts, and the record bitmaps that say which records pass
// each filter and which the cursor shows, kept current record by record as
// records change and rebuilt when another program changed the table.

#include "engine/storage/cursor/filter.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "engine/foundation/exp_token.h"
#include "engine/foundation/expression_checker.h"
#include "engine/foundation/expression_evaluator.h"
#include "engine/foundation/expression_prepare.h"
#include "engine/foundation/expression_rewrites.h"
#include "engine/foundation/expression_types.h"
#include "engine/foundation/expression_values.h"
#include "engine/storage/cursor/cursor_walk.h"
#include "engine/storage/cursor/cursor_access.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/first_error.h"
#include "engine/foundation/record_layout.h"
#include "engine/foundation/stored_values.h"
#include "engine/storage/files/record.h"

namespace kura {

namespace {

std::int32_t SignedFilterValue(std::uint32_t n) { return static_cast<std::int32_t>(n); }

// The bytes an integer, date or time of the type takes.
std::size_t StoredIntegerWidth(std::uint8_t type) {
  if (type == kFieldTypeSmallInt || type == kFieldTypeWord) return 2;
  return type == kFieldTypeLargeInt ? 8 : 4;
}

// A comparison standing at the root, or under unary nodes only, gets its
// column on the left, so that the optimisation finds it there.
void PutColumnsLeft(TExpToken* root) {
  TExpToken* node = root;
  while (node != nullptr && node->Kind == kKindUnary) node = node->Left;
  if (node == nullptr || (node->Kind != kKindBinary && node->Kind != kKindStringCompare)) return;
  if (node->Code < kOpEqual || node->Code > kOpLessOrEqual) return;
  if (!HasColumnReference(node->Left) && HasColumnReference(node->Right)) {
    ReverseComparison(node);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// The filter object

TFilter::~TFilter() {
  FreeExpression();
  FreeRecordsBitmap(Records);
}

void TFilter::FreeExpression() {
  if (OwnsExpression != 0) FreeExpressionTree(Expression);
  Expression = nullptr;
}

bool TFilter::AsStoredComparison(const TExpToken& node, TStoredComparison& comparison) const {
  if (node.Kind != kKindBinary && node.Kind != kKindStringCompare) return false;
  const std::uint8_t op = node.Code & 0x7F;
  if (op < kOpEqual || op > kOpLessOrEqual) return false;
  const TExpToken* column = node.Left;
  // A statement's parameter counts as a constant: its value is read here for
  // each record, as the evaluator would read it.
  const TExpToken* constant = node.Right;
  if (column == nullptr || constant == nullptr || column->Kind != kKindColumn ||
      constant->Kind != kKindConstant || constant->IsNull != 0 ||
      column->FieldNumber == 0 || column->FieldNumber > Cursor->GetCursorFieldCount()) {
    return false;
  }
  const TCursorField& field = Cursor->GetField(column->FieldNumber);
  const TFieldDescriptor& desc = field.Desc;
  const std::uint8_t type = desc.FieldType;
  // A calculated field is not stored; an automatic number lives in the
  // record's ID.
  if (field.Expression != nullptr || IsAutoIncField(desc) || column->DataType != type) return false;
  // Integers of any width compare as integers; a date or a time only with
  // its own kind.
  const bool integers = IsIntegerType(type) && IsIntegerType(constant->DataType);
  const bool same_temporal =
      (type == kFieldTypeDate || type == kFieldTypeTime) && constant->DataType == type;
  if (!integers && !same_temporal) return false;
  if (desc.PhysicalSize < StoredIntegerWidth(type) ||
      constant->Value.size() < StoredIntegerWidth(constant->DataType)) {
    return false;
  }
  comparison.Op = op;
  comparison.FieldType = type;
  comparison.Offset = desc.Offset;
  comparison.Constant = NodeInteger(*constant);
  return true;
}

bool TFilter::StoredComparisonHolds(const TStoredComparison& comparison,
                                    const std::uint8_t* record) {
  const std::uint8_t* stored = record + comparison.Offset;
  // A NULL field equals nothing but NULL, and orders against nothing.
  if (stored[0] == 0) return comparison.Op == kOpNotEqual;
  const std::uint8_t* value = stored + 1;
  std::int64_t held = 0;
  switch (comparison.FieldType) {
    case kFieldTypeSmallInt: held = GetStoredSmallInt(value); break;
    case kFieldTypeWord: held = GetStoredWord(value); break;
    case kFieldTypeLargeInt: held = GetStoredLargeInt(value); break;
    default: held = GetStoredInteger(value); break;
  }
  const std::int64_t constant = comparison.Constant;
  switch (comparison.Op) {
    case kOpEqual: return held == constant;
    case kOpNotEqual: return held != constant;
    case kOpGreater: return held > constant;
    case kOpLess: return held < constant;
    case kOpGreaterOrEqual: return held >= constant;
    default: return held <= constant;
  }
}

bool TFilter::TestRecord(const std::uint8_t* record, std::uint32_t r, const TExpToken* node) {
  if (IsCallback != 0) return Callback != nullptr && Callback(CallbackData, *Cursor, record, r);
  const TExpToken* tested = node != nullptr ? node : Expression;
  if (record != nullptr && tested != nullptr && tested == prepared_node_) {
    return StoredComparisonHolds(prepared_, record);
  }
  TStoredComparison comparison;
  if (record != nullptr && tested != nullptr && AsStoredComparison(*tested, comparison)) {
    return StoredComparisonHolds(comparison, record);
  }
  // Held in the evaluator's own nodes: a record's test makes no node.
  const TExpressionValue result(node != nullptr ? node : Expression, record, Cursor,
                                Cursor->language_id_, Cursor->sort_id_);
  return result->IsNull == 0 && result->Value.size() >= 2 &&
         (result->Value[0] != 0 || result->Value[1] != 0);
}

void TFilter::TestRecordsInBitmap(TRecordsBitmap& bitmap, std::uint8_t context,
                                  const TExpToken* node) {
  // A comparison on the stored bytes is worked out once, not per record;
  // nothing in the test changes the node or the fields it names.
  const TExpToken* tested = node != nullptr ? node : Expression;
  struct TPreparedFor {
    TFilter& filter;
    ~TPreparedFor() { filter.prepared_node_ = nullptr; }
  } prepared_for{*this};
  prepared_node_ = nullptr;
  if (IsCallback == 0 && tested != nullptr && AsStoredComparison(*tested, prepared_)) {
    prepared_node_ = tested;
  }
  if (context == kApplyUnderAnd) {
    // The candidates a byte of the bitmap at a time: the test clears only
    // the bit of the record it has just tested.
    for (std::int32_t byte = 0; byte * 8 < bitmap.RecordCount(); ++byte) {
      unsigned bits = bitmap.Bits()[static_cast<std::size_t>(byte)];
      while (bits != 0) {
        const std::int32_t r = byte * 8 + std::countr_zero(bits) + 1;
        bits &= bits - 1;
        if (r > bitmap.RecordCount()) break;
        if (!Cursor->TestStoredRecord(*this, node, static_cast<std::uint32_t>(r), false)) {
          bitmap.ClearBit(r);
        }
      }
    }
    return;
  }
  bitmap.SetAll();
  const std::int32_t n = bitmap.RecordCount();
  for (std::int32_t r = 1; r <= n; ++r) {
    if (!Cursor->TestStoredRecord(*this, node, static_cast<std::uint32_t>(r), true)) bitmap.ClearBit(r);
  }
}

bool TDataCursor::TestStoredRecord(TFilter& filter, const TExpToken* node, std::uint32_t r,
                                   bool keep_deleted) {
  if (filter.IsCallback == 0 && !filter.TestedImageInUse) {
    // A copy of the image needs no record object taken into the table's
    // cache and evicted again for each record tested.
    const std::size_t length = table_->GetRecordLength();
    if (filter.TestedImage.size() < length) filter.TestedImage.resize(length);
    std::uint8_t* image = filter.TestedImage.data();
    if (!table_->CopyRecord(this, r, image, length, {.Forward = true, .ReadAhead = true}))
      throw TRestartWalk{};
    struct TImageInUse {
      bool& in_use;
      ~TImageInUse() { in_use = false; }
    } image_in_use{filter.TestedImageInUse};
    filter.TestedImageInUse = true;
    return (keep_deleted && image[kRecordDeletedOffset] != 0) || filter.TestRecord(image, r, node);
  }
  TRecord* record = nullptr;
  if (!table_->GetRecord(this, r, record, {.Forward = true, .ReadAhead = true}))
    throw TRestartWalk{};
  bool passes = false;
  TFirstError first;
  first.Run([&] {
    passes = (keep_deleted && record->IsDeleted()) || filter.TestRecord(record->GetBuffer(), r, node);
  });
  table_->ReleaseRecord(record);
  first.Rethrow();
  return passes;
}

// ---------------------------------------------------------------------------
// Adding, switching, replacing and dropping

void TDataCursor::RaiseFilterError(std::uint16_t code, std::string_view message) const {
  RaiseEngineError(code, {.database = DatabaseName(), .table = table_name_, .message = message});
}

std::size_t TDataCursor::FilterSlot(const TFilter* handle) const {
  const std::size_t slot = filters_.FindSlot(handle);
  if (slot == filters_.Filters().size()) RaiseFilterError(KURA_NOSUCHFILTER);
  return slot;
}

TExpToken* TDataCursor::CompileFilterText(const char* text, bool partial_match,
                                          bool case_insensitive) {
  TExpressionParser& parser = filters_.ParserFor(this);
  parser.ErrorCode = KURA_INVALIDFILTER;
  parser.TableName = table_name_;
  parser.ClauseName = "filter expression";
  parser.SetText(text);
  parser.NextToken();
  TExpTreeHolder parsed(parser.ParseExpression(kAllowExtendedPredicates));
  if (parsed == nullptr) RaiseFilterError(KURA_INVALIDFILTER, "filter expression is empty");
  CheckExpressionTypes(KURA_INVALIDFILTER, DatabaseName(), table_name_, "filter expression",
                       parsed.get(), nullptr, this, {.Rewrite = true, .QuotedNames = true});
  if (parsed->DataType != kFieldTypeBoolean) {
    RaiseFilterError(KURA_INVALIDFILTER, "filter expression must be a boolean expression");
  }
  PutColumnsLeft(parsed.get());
  return PrepareExpression(
      parsed.get(), this, language_id_, sort_id_,
      {.CaseInsensitive = case_insensitive, .NoPartialCompare = !partial_match});
}

void TDataCursor::AddFilter(const TFilterSource& source, TFilter*& handle,
                            const TFilterOptions& options) {
  RequireOpen();
  if (filters_.Filters().size() >= kMaxCursorFilters) RaiseFilterError(KURA_INTERNALLIMIT);
  // A compiled text belongs to the filter; a caller's tree only as the
  // caller says, and only once the filter is in the list.
  TExpToken* tree = source.Tree;
  TExpTreeHolder compiled;
  if (source.Text != nullptr) {
    compiled.reset(CompileFilterText(source.Text, options.PartialMatch, options.CaseInsensitive));
    tree = compiled.get();
  } else if (tree == nullptr && source.Callback == nullptr) {
    RaiseFilterError(KURA_INVALIDFILTER, "filter expression is invalid");
  }
  auto filter = std::make_unique<TFilter>(this);
  if (tree != nullptr) {
    filter->Expression = tree;
  } else {
    filter->IsCallback = 1;
    filter->Callback = source.Callback;
    filter->CallbackData = source.CallbackData;
  }
  filter->AfterOtherFilters = options.AfterOtherFilters ? 1 : 0;
  filter->EstimateCounts = options.EstimateCounts ? 1 : 0;
  filter->CostChecks = options.CostChecks ? 1 : 0;
  const std::uint8_t owns = (compiled != nullptr || source.OwnsTree) && tree != nullptr ? 1 : 0;
  access_->FilterAdded(*filter, tree, owns, options.EstimateCounts, options.CostChecks);
  filter->OwnsExpression = owns;
  static_cast<void>(compiled.release());
  handle = filter.get();
  filters_.Insert(std::move(filter), options.AfterOtherFilters);
}

void TDataCursor::ChangeFilters(const std::function<void()>& step) {
  access_->ChangeFilters(step);
}

void TDataCursor::SetFiltersActive(TFilter* handle, bool active) {
  filters_.SetActive(handle, active);
  access_->DropUnusedBitmaps();
}

void TDataCursor::ActivateFilter(TFilter* handle) {
  RequireOpen();
  if (handle != nullptr) FilterSlot(handle);
  // A filter that cannot be activated stays inactive: the cursor shows what
  // it showed before.
  const std::vector<std::uint8_t> was_active = filters_.ActiveFlags();
  try {
    ChangeFilters([&] {
      SetFiltersActive(handle, true);
      access_->FilterActivated(handle);
    });
  } catch (...) {
    filters_.RestoreActiveFlags(was_active);
    access_->DropUnusedBitmaps();
    access_->AfterFailedActivation();
    throw;
  }
}

void TDataCursor::DeactivateFilter(TFilter* handle) {
  RequireOpen();
  if (handle != nullptr) FilterSlot(handle);
  ChangeFilters([&] {
    SetFiltersActive(handle, false);
    access_->FilterDeactivated(handle);
  });
}

void TDataCursor::DropFilter(TFilter* handle) {
  RequireOpen();
  const std::size_t slot = handle != nullptr ? FilterSlot(handle) : 0;
  ChangeFilters([&] {
    access_->FilterDropping(handle);
    filters_.Remove(handle, slot);
    UpdateFilteringState();
  });
}

void TDataCursor::ReplaceFilterExpression(TFilter* handle, TExpToken* tree) {
  RequireOpen();
  FilterSlot(handle);
  if (tree == nullptr) RaiseFilterError(KURA_INVALIDFILTER, "filter expression is invalid");
  ChangeFilters([&] {
    handle->FreeExpression();
    handle->Expression = tree;
    handle->OwnsExpression = 1;
    handle->IsCallback = 0;
    access_->FilterExpressionReplaced(*handle, tree);
  });
}

void TDataCursor::ActivateAllFilters() {
  SetFiltersActive(nullptr, true);
  RebuildFilters();
}

void TDataCursor::DeactivateAllFilters() { SetFiltersActive(nullptr, false); }

void TDataCursor::FreeAllFilters() { filters_.Clear(); }

void TDataCursor::UpdateFilteringState() {
  filters_.UpdateFiltering();
  access_->DropUnusedBitmaps();
}

// ---------------------------------------------------------------------------
// Building the bitmaps

bool TDataCursor::BuildCursorRecordsPass() {
  const std::int32_t count = SignedFilterValue(table_->GetPhysicalRecordCount());
  filters_.Visible().SetSize(count);
  if (count == 0) {
    filters_.Range().SetSize(0);
    filters_.Active().SetSize(0);
    return false;
  }
  BuildRangeRecords();
  BuildActiveRecords();
  return true;
}

void TDataCursor::ComputeFilterRecordsPass(TFilter& filter) {
  filters_.StartFilterRecords(filter);
  TRecordsBitmap& records = *filter.Records;
  if (filter.IsCallback != 0) return filter.TestRecordsInBitmap(records, kApplyUnderAnd);
  // Conditions answered from the index may take in records that were no
  // candidates (a NOT, a constant true): the candidates bound the result.
  TPooledBitmap candidates(records);
  filter.ApplyNode(records, filter.Expression, kApplyUnderAnd);
  records.AndWith(*candidates);
}

void TDataCursor::ComputeFilterRecords(TFilter& filter) { access_->ComputeFilterRecords(filter); }

void TDataCursor::RebuildFilters() { access_->RebuildFilters(); }

void TDataCursor::ComputeVisibleRecords() { access_->ComputeVisibleRecords(); }

// ---------------------------------------------------------------------------
// Keeping the bitmaps current

void TDataCursor::FilterRecordChanged(std::uint32_t r, const std::uint8_t* record) {
  access_->FilterRecordChanged(r, record);
}

void TDataCursor::FilterRecordDeleted(std::uint32_t r) { access_->FilterRecordDeleted(r); }

}  // namespace kura
