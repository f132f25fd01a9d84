// Filter optimisation: which conditions of a filter an index range can
// answer and at what cost, the order of AND chains, and applying a filter's
// tree to a record bitmap node by node, collecting index ranges where they
// serve and testing records only where they do not.

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/foundation/exp_token.h"
#include "engine/foundation/expression_evaluator.h"
#include "engine/foundation/expression_rewrites.h"
#include "engine/foundation/expression_values.h"
#include "engine/storage/cursor/cursor_walk.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/cursor/filter.h"
#include "engine/storage/cursor/filter_range_keys.h"

namespace kura {

namespace {

// Relies on the six comparison codes lying together, with kOpEqual the lowest and kOpLessOrEqual
// the highest.
bool IsComparisonCode(std::uint8_t code) { return code >= kOpEqual && code <= kOpLessOrEqual; }

bool IsBinary(const TExpToken* node, std::uint8_t code) {
  return node != nullptr && node->Kind == kKindBinary && node->Code == code;
}

// A condition on one column that an index on the column may answer.
struct TLeaf {
  // NullTest has no constants, Compare has one, Between exactly two and InList one or more. Both
  // the estimates and the collection switch on the shape.
  enum class TShape : std::uint8_t { NullTest, Compare, Between, InList };
  TShape Shape = TShape::Compare;
  std::uint16_t Field = 0;
  bool CaseInsensitive = false;
  // Set for null tests only: whether a field is NULL does not depend on case, so a text index of
  // either case setting will do.
  bool AnyCase = false;
  std::uint8_t Op = 0;
  // Above 0 the comparison covers only the beginning of the text; predicates leave it at 0.
  std::uint32_t MatchLength = 0;
  // The constant, or the low bound; the high bound; the list of IN.
  std::vector<const TExpToken*> Constants;
  // <> with a value, NOT BETWEEN, NOT IN: the collected records inverted.
  bool Inverted = false;
};

bool IsConstantToken(const TExpToken* node) { return node != nullptr && node->Kind == kKindConstant; }

// The column a condition's operand stands for: a column reference, or under
// a case-insensitive comparison UPPER or LOWER of one (which then asks for a
// case-insensitive index).
bool ColumnOperand(const TExpToken* operand, bool node_case_insensitive, TLeaf& leaf) {
  if (operand == nullptr) return false;
  if (operand->Kind == kKindColumn && operand->FieldNumber != 0) {
    leaf.Field = operand->FieldNumber;
    leaf.CaseInsensitive = false;
    return true;
  }
  if (node_case_insensitive && IsCaseFunctionOfColumn(operand)) {
    const TExpToken* column = operand->GetArgument(0);
    // Field number 0 is refused here as it is for a plain column, so a leaf that is accepted names
    // a field from 1 up.
    if (column->FieldNumber == 0) return false;
    leaf.Field = column->FieldNumber;
    leaf.CaseInsensitive = true;
    return true;
  }
  return false;
}

// Fills the leaf from a condition with its column on the left and nothing but constants on the
// right. On false the leaf may already be partly filled, so callers must drop it.
// OptimizeFilterNode and CollectNodeRecords both use this description, which keeps what is
// estimated and what is collected the same condition.
bool DescribeLeaf(const TExpToken* node, TLeaf& leaf) {
  if (node == nullptr) return false;
  switch (node->Kind) {
    case kKindUnary:
      if (node->Code != kNullTest && node->Code != kNotNullTest) return false;
      if (node->Left == nullptr || node->Left->Kind != kKindColumn || node->Left->FieldNumber == 0) {
        return false;
      }
      leaf.Shape = TLeaf::TShape::NullTest;
      leaf.Field = node->Left->FieldNumber;
      leaf.AnyCase = true;
      leaf.Op = node->Code;
      return true;
    case kKindBinary:
    case kKindStringCompare: {
      if (!IsComparisonCode(node->Code) || !IsConstantToken(node->Right)) return false;
      const bool string_compare = node->Kind == kKindStringCompare;
      if (!ColumnOperand(node->Left, node->CaseInsensitive != 0, leaf)) return false;
      // A text comparison asks for the index of its own case setting.
      if (string_compare) leaf.CaseInsensitive = node->CaseInsensitive != 0;
      leaf.Shape = TLeaf::TShape::Compare;
      leaf.Op = node->Code;
      leaf.MatchLength = string_compare ? node->MatchLength : 0;
      leaf.Constants = {node->Right};
      // A comparison <> NULL is not inverted: with a NULL constant the operator itself is the null
      // test, and its own range is collected.
      leaf.Inverted = node->Code == kOpNotEqual && !node->Right->IsNull;
      return true;
    }
    case kKindPredicate: {
      const bool between = node->Code == kPredBetween || node->Code == kPredNotBetween;
      const bool in_list = node->Code == kPredIn || node->Code == kPredNotIn;
      // Argument 0 is the column, so fewer than two arguments leave nothing to compare it with.
      if ((!between && !in_list) || node->ArgumentCount() < 2) return false;
      if (!ColumnOperand(node->GetArgument(0), node->CaseInsensitive != 0, leaf)) return false;
      for (std::size_t i = 1; i < node->ArgumentCount(); ++i) {
        if (!IsConstantToken(node->GetArgument(i))) return false;
        leaf.Constants.push_back(node->GetArgument(i));
      }
      if (between) {
        // A NULL bound makes no range.
        if (leaf.Constants.size() != 2 || leaf.Constants[0]->IsNull || leaf.Constants[1]->IsNull) {
          return false;
        }
        leaf.Shape = TLeaf::TShape::Between;
        leaf.Op = node->Code;
        leaf.Inverted = node->Code == kPredNotBetween;
      } else {
        leaf.Shape = TLeaf::TShape::InList;
        // Each constant of the list becomes an equality range of its own, so the operator is = for
        // NOT IN as well; the inversion comes after the ranges are united.
        leaf.Op = kOpEqual;
        leaf.Inverted = node->Code == kPredNotIn;
      }
      return true;
    }
    default:
      return false;
  }
}

// Keeps the cursor's active index across the selections of an operation.
struct TIndexKeeper {
  // A reference to the cursor's own field, with its earlier value beside it. The destructor writes
  // the value back on every way out, early returns and exceptions included.
  std::uint8_t& slot;
  std::uint8_t saved;
  ~TIndexKeeper() { slot = saved; }
};

// Whether every constant of the leaf turns into keys that mean what the
// comparison means. A NULL constant only works as = or <> (the null tests).
bool LeafConstantsFit(const TDataCursor& cursor, const TLeaf& leaf,
                      bool (TDataCursor::*fits)(const TExpToken&, std::uint16_t) const,
                      bool collated_text) {
  // A locale compares whole texts on several levels (letters first, case
  // last): the texts that begin with a prefix are no single run of keys,
  // and no key is the next one after a text; equal keys are exact.
  if (collated_text &&
      (leaf.MatchLength > 0 || leaf.Op == kOpLess || leaf.Op == kOpGreater)) {
    // The condition is then tested record by record. Under a collation Name < 'abc' ends here,
    // while Name = 'abc' over the whole text goes on to the constants.
    return false;
  }
  for (const TExpToken* constant : leaf.Constants) {
    if (constant->IsNull && leaf.Op != kOpEqual && leaf.Op != kOpNotEqual) return false;
    // One constant that does not fit rules out the whole condition: an IN list is served by the
    // index completely or not at all.
    if (!(cursor.*fits)(*constant, leaf.Field)) return false;
  }
  return true;
}

// The cheaper of two conditions: the lower known cost, else the better
// level; the first on a tie.
TExpToken* Cheaper(TExpToken* a, TExpToken* b) {
  // Costs of 400 and 90 choose b. With -1 on either side the costs cannot be compared, so the
  // levels decide, even if the other cost is known.
  if (a->IndexCost >= 0 && b->IndexCost >= 0) return b->IndexCost < a->IndexCost ? b : a;
  return b->IndexLevel > a->IndexLevel ? b : a;
}

// The cheapest condition under an AND chain; every node on the way gets its
// parent and depth.
TExpToken* CheapestCondition(TExpToken* node, TExpToken* parent, std::uint32_t depth) {
  node->Parent = parent;
  node->AndDepth = depth;
  // Anything but an AND counts as one condition: an OR or a NOT is weighed as a whole and its
  // inside is left alone.
  if (!IsBinary(node, kOpAnd)) return node;
  TExpToken* left = CheapestCondition(node->Left, node, depth + 1);
  TExpToken* right = CheapestCondition(node->Right, node, depth + 1);
  return Cheaper(left, right);
}

// Brings the cheapest condition of the chain to the front, where it narrows the candidates for the
// rest. In (A AND B) AND C with B cheapest, B is deeper than C: the two change places, giving (A
// AND C) AND B, and swapping the operands gives B AND (A AND C). The recursion then orders A and C
// the same way.
void OrderAndNode(TExpToken* node, std::uint32_t depth) {
  node->AndDepth = depth;
  if (node->Left == nullptr || node->Right == nullptr) return;
  TExpToken* left = CheapestCondition(node->Left, node, depth + 1);
  TExpToken* right = CheapestCondition(node->Right, node, depth + 1);
  if (Cheaper(left, right) == left) {
    if (left->AndDepth > right->AndDepth) {
      SwapTokens(left, right);
      SwapOperands(node);
    }
  } else if (right->AndDepth > left->AndDepth) {
    // The cheapest is on the right and deeper, so it trades places with the left side's best: A
    // AND (B AND C) with C cheapest becomes C AND (B AND A).
    SwapTokens(right, left);
  } else {
    SwapOperands(node);
  }
  // The operands are read again from the node because the swaps above may have changed them. The
  // calls below also set parents and depths afresh.
  if (IsBinary(node->Left, kOpAnd)) OrderAndNode(node->Left, depth + 1);
  if (IsBinary(node->Right, kOpAnd)) OrderAndNode(node->Right, depth + 1);
}

}  // namespace

// ---------------------------------------------------------------------------
// Levels and estimates

bool TDataCursor::SelectIndexForField(std::uint16_t field, bool case_insensitive, bool any_case) {
  // The count is itself the last slot to try: with two secondary indexes, slots 0, 1 and 2 are
  // visited.
  const int last =
      std::min<int>(table_->IndexFile().GetSecondaryIndexCount(), kMaxSecondaryIndexes);
  const bool text = table_->GetFieldDesc(field).FieldType == kFieldTypeString;
  for (int slot = 0; slot <= last; ++slot) {
    if (slot == kPrimaryIndexSlot && table_->GetNoPrimaryIndex()) continue;
    const TIndexDescriptor index = table_->GetIndexDescriptor(static_cast<std::uint8_t>(slot));
    // Only the first key field has to match, so an index over several fields serves conditions on
    // its leading one.
    if (index.KeyFieldCount == 0 || index.KeySize == 0 || index.FieldNumbers[0] != field) continue;
    // A first field descending on its own has its key bytes inverted: the
    // ranges below are not built for that order.
    if (index.Descending == 0 && index.FieldDescending[0] != 0) continue;
    if (text && !any_case && (index.CaseInsensitive != 0) != case_insensitive) continue;
    // The choice is left in the cursor's position, where the key building and counting that follow
    // need it. The first suitable slot wins, and on failure the active index is unchanged. Callers
    // hold a TIndexKeeper to put the former index back.
    index_position_.ActiveIndexNumber = static_cast<std::uint8_t>(slot);
    return true;
  }
  return false;
}

std::int32_t TDataCursor::EstimateKeyCount(std::uint8_t op, std::uint16_t field,
                                           std::uint32_t match_length,
                                           const TExpToken* constant) {
  TRangeKeys keys;
  // A condition that makes no range counts as 0 keys, matching CollectNodeRecords, which collects
  // nothing for it.
  if (!BuildRangeKeys(op, field, constant, nullptr, match_length, keys)) return 0;
  return RunRestarting([&] { return CountKeysInRange(keys.Low.data(), keys.High.data()); });
}

// Works bottom up, setting each node's level, key estimate and cost; ApplyNode later reads the
// levels and costs through UseIndex. It may also swap the operands of an AND.
std::uint8_t TDataCursor::OptimizeFilterNode(TExpToken* node, TFilterCosting costing) {
  const bool estimate_counts = costing.EstimateCounts;
  const bool cost_checks = costing.CostChecks;
  if (node == nullptr) return kIndexLevelNone;
  TIndexKeeper keep{index_position_.ActiveIndexNumber, index_position_.ActiveIndexNumber};
  node->IndexLevel = kIndexLevelNone;
  node->RangeTooLarge = 0;
  // -1 means unknown, as distinct from an estimate of 0 keys.
  node->KeyEstimate = -1;
  node->IndexCost = -1;
  if (node->Kind == kKindUnary &&
      (node->Code == kOpNot || node->Code == kOpNegate || node->Code == kOpUnaryPlus)) {
    // A NOT needs the same ranges as its operand and only inverts the bitmap afterwards, so level,
    // estimate and cost carry over.
    node->IndexLevel = OptimizeFilterNode(node->Left, costing);
    if (node->Left != nullptr) {
      node->KeyEstimate = node->Left->KeyEstimate;
      node->IndexCost = node->Left->IndexCost;
    }
    return node->IndexLevel;
  }
  if (IsBinary(node, kOpAnd) || IsBinary(node, kOpOr)) {
    const bool is_and = node->Code == kOpAnd;
    TExpToken* left = node->Left;
    TExpToken* right = node->Right;
    OptimizeFilterNode(left, costing);
    OptimizeFilterNode(right, costing);
    if (left == nullptr || right == nullptr) return kIndexLevelNone;
    // Both sides must hold under an AND, so the smaller estimate bounds it: 40 and 900 keys give
    // 40.
    node->KeyEstimate = is_and ? std::min(left->KeyEstimate, right->KeyEstimate)
                               : std::max(left->KeyEstimate, right->KeyEstimate);
    // Both sides may have to be collected, so the costs add up; one unknown cost makes the sum
    // unknown.
    node->IndexCost =
        left->IndexCost < 0 || right->IndexCost < 0 ? -1 : left->IndexCost + right->IndexCost;
    if (cost_checks) {
      // Beside a condition an index answers, a large range still beats
      // testing every record.
      for (auto [a, b] : {std::pair{left, right}, std::pair{right, left}}) {
        // With 1000 records, a range of 950 keys was turned down on its own. Beside a wholly
        // served condition it is taken back, which makes the pair wholly served, under an OR as
        // well as an AND.
        if (a->IndexLevel == kIndexLevelWholly && b->IndexLevel == kIndexLevelNone &&
            b->RangeTooLarge != 0) {
          b->IndexLevel = kIndexLevelWholly;
          b->RangeTooLarge = 0;
        }
      }
    }
    const std::uint8_t l = left->IndexLevel;
    const std::uint8_t r = right->IndexLevel;
    if (!is_and) {
      // An OR gains nothing from one indexed side, since the other would still need every record
      // tested.
      node->IndexLevel = l == kIndexLevelWholly && r == kIndexLevelWholly ? kIndexLevelWholly
                                                                         : kIndexLevelNone;
    } else if (l == kIndexLevelWholly && r == kIndexLevelWholly) {
      node->IndexLevel = kIndexLevelWholly;
    } else if (l != kIndexLevelNone && r != kIndexLevelWholly) {
      node->IndexLevel = kIndexLevelPartly;
    } else if (r != kIndexLevelNone && l != kIndexLevelWholly) {
      node->IndexLevel = kIndexLevelPartly;
      // The better served side goes to the left, because ApplyNode evaluates the left first and
      // the right only on what is left over.
      SwapOperands(node);
    }
    return node->IndexLevel;
  }
  TLeaf leaf;
  if (!DescribeLeaf(node, leaf)) return kIndexLevelNone;
  if (!SelectIndexForField(leaf.Field, leaf.CaseInsensitive, leaf.AnyCase)) return kIndexLevelNone;
  if (!LeafConstantsFit(*this, leaf, &TDataCursor::ConstantFitsKey,
                        KeyUsesCollation() && IsTextField(leaf.Field))) {
    return kIndexLevelNone;
  }
  node->IndexLevel = kIndexLevelWholly;
  // Without estimates the cost stays -1, which UseIndex reads as permission to use the index, and
  // the size limit below is not applied.
  if (!estimate_counts) return node->IndexLevel;
  std::int32_t estimate = 0;
  switch (leaf.Shape) {
    case TLeaf::TShape::NullTest:
      estimate = EstimateKeyCount(leaf.Op, leaf.Field, 0, nullptr);
      break;
    case TLeaf::TShape::Compare:
      estimate = EstimateKeyCount(leaf.Op, leaf.Field, leaf.MatchLength, leaf.Constants[0]);
      break;
    case TLeaf::TShape::Between:
      // Each bound is counted as an open range and the smaller count is kept. For keys 1 to 1000
      // and BETWEEN 100 AND 200 these are 200 and 901, so the estimate is 200 where 101 keys
      // match.
      estimate = std::min(EstimateKeyCount(kOpLessOrEqual, leaf.Field, 0, leaf.Constants[1]),
                          EstimateKeyCount(kOpGreaterOrEqual, leaf.Field, 0, leaf.Constants[0]));
      break;
    case TLeaf::TShape::InList:
      estimate = EstimateKeyCount(kOpEqual, leaf.Field, 0, leaf.Constants[0]);
      for (std::size_t i = 1; i < leaf.Constants.size(); ++i) {
        estimate = std::min(estimate, EstimateKeyCount(kOpEqual, leaf.Field, 0, leaf.Constants[i]));
      }
      break;
  }
  node->KeyEstimate = estimate;
  // The cost is in bytes of keys, so that UseIndex can set it against the bytes of the records to
  // be read.
  node->IndexCost = estimate * GetKeyLength();
  if (!cost_checks) return node->IndexLevel;
  const auto limit = static_cast<std::int64_t>(std::llround(GetActiveRecordCount() * 0.9));
  // With 1000 active records the limit is 900: an estimate of 900 keeps the index and 901 loses
  // it. The mark lets a parent node restore the range.
  if (estimate > limit) {
    node->IndexLevel = kIndexLevelNone;
    node->RangeTooLarge = 1;
  }
  return node->IndexLevel;
}

void TDataCursor::OrderAndConditions(TExpToken* root) {
  // Only a chain that starts at the root is ordered; an AND below an OR or a NOT keeps its order.
  if (IsBinary(root, kOpAnd)) OrderAndNode(root, 1);
}

// ---------------------------------------------------------------------------
// Applying a filter's tree to a bitmap

bool TFilter::UseIndex(const TExpToken* node, const TRecordsBitmap& candidates) const {
  if (node->IndexLevel == kIndexLevelNone) return false;
  if (node->IndexCost < 0) return true;
  // 1000 keys of 8 bytes cost 8000; with records of 100 bytes the index is used from 80 candidates
  // up. The answer can change during one pass as earlier conditions clear bits. The product is
  // taken in 64 bits so that large tables do not overflow it.
  return std::int64_t{node->IndexCost} <=
         std::int64_t{Cursor->table_->GetRecordLength()} * candidates.CountBits();
}

void TFilter::CollectKeyRange(TRecordsBitmap& bitmap, const std::uint8_t* low,
                              const std::uint8_t* high) {
  TDataCursor& cursor = *Cursor;
  const TIndexDescriptor index =
      cursor.table_->GetIndexDescriptor(cursor.index_position_.ActiveIndexNumber);
  if (CostChecks != 0 && cursor.language_id_ == 0 && index.NoCounts == 0) {
    const std::int64_t inside = cursor.CountKeysInRange(low, high);
    const std::int64_t outside = std::int64_t{cursor.GetActiveRecordCount()} - inside;
    // With 1000 active records and 700 in the range, the 300 outside are collected and the bitmap
    // is inverted. The inversion covers the whole bitmap, so the caller must mask out records that
    // were no candidates.
    if (inside > outside) {
      cursor.CollectOutsideRange(low, high, bitmap);
      bitmap.Invert();
      return;
    }
  }
  cursor.CollectRangeRecords(low, high, bitmap);
}

// Each return of false comes before the bitmap is written, so ApplyNode can still test the
// candidates it holds.
bool TFilter::CollectNodeRecords(TRecordsBitmap& bitmap, const TExpToken* node) {
  TDataCursor& cursor = *Cursor;
  TLeaf leaf;
  if (!DescribeLeaf(node, leaf)) return false;
  TIndexKeeper keep{cursor.index_position_.ActiveIndexNumber,
                    cursor.index_position_.ActiveIndexNumber};
  // The index is chosen anew, since the optimisation stored only a level in the node and not the
  // slot.
  if (!cursor.SelectIndexForField(leaf.Field, leaf.CaseInsensitive, leaf.AnyCase)) return false;
  if (!LeafConstantsFit(cursor, leaf, &TDataCursor::ConstantFitsKey,
                        cursor.KeyUsesCollation() && cursor.IsTextField(leaf.Field))) {
    return false;
  }
  TDataCursor::TRangeKeys keys;
  const auto collect = [&](std::uint8_t op, const TExpToken* constant, const TExpToken* high,
                           TRecordsBitmap& into) {
    if (cursor.BuildRangeKeys(op, leaf.Field, constant, high, leaf.MatchLength, keys)) {
      CollectKeyRange(into, keys.Low.data(), keys.High.data());
    } else {
      // No range means no record matches. For an inverted condition the final inversion turns this
      // into every record.
      into.ClearAll();
    }
  };
  switch (leaf.Shape) {
    case TLeaf::TShape::NullTest:
      collect(leaf.Op, nullptr, nullptr, bitmap);
      break;
    case TLeaf::TShape::Compare:
      collect(leaf.Op, leaf.Constants[0], nullptr, bitmap);
      break;
    case TLeaf::TShape::Between:
      collect(leaf.Op, leaf.Constants[0], leaf.Constants[1], bitmap);
      break;
    case TLeaf::TShape::InList: {
      // Each constant is collected apart from the result, because CollectKeyRange may invert the
      // bitmap it is given and would spoil what earlier constants had gathered.
      TPooledBitmap work(bitmap);
      for (std::size_t i = 0; i < leaf.Constants.size(); ++i) {
        collect(kOpEqual, leaf.Constants[i], nullptr, *work);
        if (i == 0) bitmap.Assign(*work);
        else bitmap.OrWith(*work);
      }
      break;
    }
  }
  // Records whose field is NULL lie outside the range of an equal value, so <> takes them in, as
  // StoredComparisonHolds does.
  if (leaf.Inverted) bitmap.Invert();
  return true;
}

void TFilter::ApplyNode(TRecordsBitmap& bitmap, TExpToken* node, std::uint8_t context) {
  if (bitmap.RecordCount() == 0 || node == nullptr) return;
  TDataCursor& cursor = *Cursor;
  if (!HasColumnReference(node)) {
    // Without a column the value is the same for every record, so it is evaluated once, with no
    // record. NULL counts as false. A true value sets bits beyond the candidates, which the caller
    // masks.
    TExpTreeHolder value(
        EvaluateExpression(node, nullptr, &cursor, cursor.language_id_, cursor.sort_id_));
    if (value->IsNull == 0 && NodeHeldTrue(*value)) bitmap.SetAll();
    else bitmap.ClearAll();
    return;
  }
  // The fallback for a node the index does not serve: under an AND it reads only the records still
  // set, elsewhere it starts from all of them.
  const auto test = [&] { TestRecordsInBitmap(bitmap, context, node); };
  if (node->Kind == kKindUnary &&
      (node->Code == kOpNot || node->Code == kOpNegate || node->Code == kOpUnaryPlus)) {
    if (!UseIndex(node, bitmap)) return test();
    TPooledBitmap operand(bitmap);
    ApplyNode(*operand, node->Left, node->Code == kOpNot ? kApplyUnderNot : node->Code);
    bitmap.Assign(*operand);
    // Records that were no candidates may come out set here; an enclosing AND or
    // ComputeFilterRecordsPass removes them.
    if (node->Code == kOpNot) bitmap.Invert();
    return;
  }
  if (IsBinary(node, kOpAnd)) {
    if (!UseIndex(node, bitmap)) return test();
    TPooledBitmap a(bitmap);
    ApplyNode(*a, node->Left, kApplyUnderAnd);
    // An index range or an inversion may set bits that were not in the bitmap, so the result is
    // cut back to the candidates before the right side sees it.
    a->AndWith(bitmap);
    TPooledBitmap b(*a);
    // The right side starts from what the left let through: if 50 of 10000 candidates remain, at
    // most 50 records are read here, and UseIndex weighs an index against those 50.
    ApplyNode(*b, node->Right, kApplyUnderAnd);
    b->AndWith(*a);
    bitmap.Assign(*b);
    return;
  }
  if (IsBinary(node, kOpOr)) {
    if (node->IndexLevel != kIndexLevelWholly) return test();
    TPooledBitmap a(bitmap);
    ApplyNode(*a, node->Left, kApplyUnderOr);
    TPooledBitmap b(bitmap);
    // The right side must not be limited to the records the bitmap holds on entry, since an AND
    // below it only narrows what it is given.
    b->SetAll();
    ApplyNode(*b, node->Right, kApplyUnderOr);
    a->OrWith(*b);
    bitmap.Assign(*a);
    return;
  }
  const bool null_test =
      node->Kind == kKindUnary && (node->Code == kNullTest || node->Code == kNotNullTest);
  const bool comparison = (node->Kind == kKindBinary || node->Kind == kKindStringCompare) &&
                          IsComparisonCode(node->Code);
  const bool predicate = node->Kind == kKindPredicate;
  if (!null_test && !comparison && !predicate) return;
  // When the index turns out not to serve the condition after all, the records are tested instead,
  // so an outdated level costs time but not correctness.
  if (UseIndex(node, bitmap) && CollectNodeRecords(bitmap, node)) return;
  test();
}

}  // namespace kura
