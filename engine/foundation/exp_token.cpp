/*
 * Supplies the nodes of expression trees and the operations that walk whole trees. Nodes come from
 * NewExpToken, which uses the running library's pool or the heap, and FreeExpressionTree hands
 * them back one by one through FreeExpToken. The pool is shared between threads under its lock,
 * while trees themselves have no locking. A parsed function or predicate owns its operands through
 * Arguments until ConvertArgumentLists moves them to Left, Right and Third. Copying and comparing
 * do not follow Third, and FindColumnToken reads Arguments, so these belong before that
 * conversion.
 */
#include "engine/foundation/exp_token.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/foundation/collation.h"
#include "engine/foundation/engine_library.h"
#include "engine/foundation/field_conversion.h"
#include "engine/foundation/field_types.h"
#include "platform/os/cp932.h"

namespace kura {

TExpToken::TExpToken() : Value(kMinValueCapacity, 0) {}

// Only drops the child and argument pointers; it frees none of them. Whoever clears a node must
// already have freed its children or passed them on.
void TExpToken::Clear() {
  Text.clear();
  Kind = 0;
  Code = 0;
  IndexLevel = 0;
  RangeTooLarge = 0;
  KeyEstimate = -1;
  IndexCost = -1;
  AndDepth = 0;
  SqlFlag1 = 0;
  SqlFlag2 = 0;
  ColumnName.clear();
  FieldNumber = 0;
  TableName.clear();
  SourceTable = nullptr;
  SubQuery = nullptr;
  Parent = nullptr;
  Left = nullptr;
  Right = nullptr;
  Third = nullptr;
  // A buffer of the minimum size is zeroed in place. A grown one is swapped for a small new
  // vector, because shrinking it with resize would keep the large allocation.
  if (Value.size() == kMinValueCapacity) {
    std::fill(Value.begin(), Value.end(), 0);
  } else {
    std::vector<std::uint8_t>(kMinValueCapacity, 0).swap(Value);
  }
  IsNull = 0;
  IsParameter = 0;
  MatchLength = 0;
  CaseInsensitive = 0;
  DataType = 0;
  SubType = 0;
  ValueSize = 0;
  Scale = 0;
  WasStringConstant = 0;
  QuotedName = 0;
  SavedType = 0;
  SavedSubType = 0;
  SavedSize = 0;
  SavedScale = 0;
  Arguments.clear();
  LeftOffset = 0;
  RightOffset = 0;
  ThirdOffset = 0;
  ArgumentsOffset = 0;
  WritePosition = 0;
  ReadPosition = 0;
}

// Afterwards both nodes point at the same Left, Right and arguments, so only one of them may free
// these. CopyExpressionTree therefore replaces the links at once.
void TExpToken::Assign(const TExpToken& source) {
  if (&source == this) return;
  Text = source.Text;
  Kind = source.Kind;
  Code = source.Code;
  IndexLevel = source.IndexLevel;
  RangeTooLarge = source.RangeTooLarge;
  KeyEstimate = source.KeyEstimate;
  IndexCost = source.IndexCost;
  AndDepth = source.AndDepth;
  SqlFlag1 = source.SqlFlag1;
  SqlFlag2 = source.SqlFlag2;
  ColumnName = source.ColumnName;
  TableName = source.TableName;
  FieldNumber = source.FieldNumber;
  SourceTable = source.SourceTable;
  SubQuery = source.SubQuery;
  Value = source.Value;
  IsNull = source.IsNull;
  IsParameter = source.IsParameter;
  MatchLength = source.MatchLength;
  CaseInsensitive = source.CaseInsensitive;
  DataType = source.DataType;
  SubType = source.SubType;
  ValueSize = source.ValueSize;
  Scale = source.Scale;
  WasStringConstant = source.WasStringConstant;
  QuotedName = source.QuotedName;
  SavedType = source.SavedType;
  SavedSubType = source.SavedSubType;
  SavedSize = source.SavedSize;
  SavedScale = source.SavedScale;
  Parent = source.Parent;
  Left = source.Left;
  Right = source.Right;
  Arguments = source.Arguments;
}

// ValueSize counts the bytes in use and Value.size() the bytes allocated. Setting a smaller size
// lowers only ValueSize, and a size that still fits the buffer leaves the bytes there as they
// were.
void TExpToken::SetValueSize(std::uint32_t n) {
  if (n == ValueSize) return;
  if (n > Value.size()) {
    // Rounds up to whole blocks: n = 300 gives (300 + 255) / 256 = 2 blocks, or 512 bytes. Sizes
    // up to 251 fit the initial buffer and never get here.
    const std::size_t blocks = (static_cast<std::size_t>(n) + kValueBlockSize - 1) / kValueBlockSize;
    Value.resize(blocks * kValueBlockSize, 0);
  }
  ValueSize = n;
}

// nullptr can mean an empty entry as well as one past the end; ConvertArgumentLists relies on this
// for optional arguments.
TExpToken* TExpToken::GetArgument(std::size_t i) const {
  return i < Arguments.size() ? Arguments[i] : nullptr;
}

// A node already stored at i is overwritten, not freed.
void TExpToken::SetArgument(std::size_t i, TExpToken* node) {
  if (i >= Arguments.size()) Arguments.resize(i + 1, nullptr);
  Arguments[i] = node;
}

// The search covers the whole buffer, not just ValueSize bytes, and without a zero byte the view
// spans all of it. The view points into Value, so it is invalid once the buffer is resized or
// replaced.
std::string_view TExpToken::ValueText() const {
  const auto* bytes = reinterpret_cast<const char*>(Value.data());
  return std::string_view(bytes, static_cast<std::size_t>(
                                     std::find(Value.begin(), Value.end(), 0) - Value.begin()));
}

// ---------------------------------------------------------------------------

TExpTokenStack::TExpTokenStack() { free_.reserve(kCapacity); }

// Destroys the pooled nodes alone. Pointers a pooled node still holds are not followed, as its
// children were returned separately.
TExpTokenStack::~TExpTokenStack() {
  for (TExpToken* node : free_) delete node;
}

TExpToken* TExpTokenStack::Pop() {
  TExpToken* node = nullptr;
  {
    // The lock covers only the list. Once off the list the node belongs to this caller, so
    // allocating and clearing can happen outside the lock.
    TCriticalGuard guard(lock_);
    if (!free_.empty()) {
      node = free_.back();
      free_.pop_back();
    }
  }
  if (node == nullptr) return new TExpToken();
  node->Clear();
  return node;
}

// Takes over the node itself but not its children, and the caller must not use it afterwards:
// another thread may take it at once.
void TExpTokenStack::Push(TExpToken* node) {
  if (node == nullptr) return;
  {
    TCriticalGuard guard(lock_);
    if (free_.size() < kCapacity) {
      // The constructor reserved kCapacity entries, so this never reallocates while the lock is
      // held.
      free_.push_back(node);
      return;
    }
  }
  delete node;
}

std::size_t TExpTokenStack::Count() {
  TCriticalGuard guard(lock_);
  return free_.size();
}

// Pooled nodes are also made with new, so a node created without a library can later go to the
// pool, and a pooled one can be deleted directly.
TExpToken* NewExpToken() {
  TEngineLibrary* library = RunningEngineLibrary();
  return library ? library->ExpTokens().Pop() : new TExpToken();
}

void FreeExpToken(TExpToken*& node) {
  if (node != nullptr) {
    TEngineLibrary* library = RunningEngineLibrary();
    if (library) {
      library->ExpTokens().Push(node);
    } else {
      delete node;
    }
  }
  node = nullptr;
}

// ---------------------------------------------------------------------------

void FreeExpressionTree(TExpToken*& root) {
  // Children go first and the node last: once FreeExpToken has pooled the node, another thread may
  // clear it and its links would be lost. Lists chained by ConvertArgumentLists are freed by
  // following Right.
  if (root == nullptr) return;
  FreeExpressionTree(root->Left);
  FreeExpressionTree(root->Right);
  // Third is set only by ConvertArgumentLists, which moves the node's last
  // argument there: it is then that argument's only owner.
  FreeExpressionTree(root->Third);
  for (TExpToken*& argument : root->Arguments) FreeExpressionTree(argument);
  FreeExpToken(root);
}

TExpToken* CopyExpressionTree(const TExpToken* root) {
  if (root == nullptr) return nullptr;
  // Held by a TExpTreeHolder because the recursive copies below can fail on allocation; the
  // finished part is then freed.
  TExpTreeHolder copy(NewExpToken());
  copy->Assign(*root);
  // The shared links are dropped first so that a failure part-way frees only
  // what this copy owns.
  copy->Left = nullptr;
  copy->Right = nullptr;
  // Entries are emptied but their number stays, so each copied argument lands at the index it had
  // in the source.
  std::fill(copy->Arguments.begin(), copy->Arguments.end(), nullptr);
  copy->Left = CopyExpressionTree(root->Left);
  copy->Right = CopyExpressionTree(root->Right);
  for (std::size_t i = 0; i < root->Arguments.size(); ++i) {
    copy->Arguments[i] = CopyExpressionTree(root->Arguments[i]);
  }
  return copy.release();
}

namespace {

bool SameNodeFields(const TExpToken& a, const TExpToken& b) {
  if (a.Kind != b.Kind || a.Code != b.Code) return false;
  if (!SameTextIgnoringCase(a.ColumnName, b.ColumnName)) return false;
  if (!SameTextIgnoringCase(a.TableName, b.TableName)) return false;
  if (a.IsParameter != b.IsParameter || a.MatchLength != b.MatchLength ||
      a.CaseInsensitive != b.CaseInsensitive || a.DataType != b.DataType ||
      a.SubType != b.SubType || a.ValueSize != b.ValueSize || a.Scale != b.Scale) {
    return false;
  }
  // Values matter only for constants; for other kinds the value bytes are ignored even when they
  // differ.
  if (a.Kind != kKindConstant) return true;
  if (a.IsNull != b.IsNull) return false;
  // The sizes were found equal above, so one n serves both nodes. It is still checked against each
  // buffer, since ValueSize is a public field and can exceed the bytes allocated.
  const std::size_t n = a.ValueSize;
  if (n > a.Value.size() || n > b.Value.size()) return false;
  return std::memcmp(a.Value.data(), b.Value.data(), n) == 0;
}

}  // namespace

bool SameExpressionTree(const TExpToken* a, const TExpToken* b) {
  // True only when both are nullptr, so an empty argument entry matches nothing but another empty
  // entry.
  if (a == nullptr || b == nullptr) return a == b;
  if (!SameExpressionTree(a->Left, b->Left)) return false;
  if (!SameExpressionTree(a->Right, b->Right)) return false;
  if (a->Arguments.size() != b->Arguments.size()) return false;
  for (std::size_t i = 0; i < a->Arguments.size(); ++i) {
    if (!SameExpressionTree(a->Arguments[i], b->Arguments[i])) return false;
  }
  return SameNodeFields(*a, *b);
}

TExpToken* FindColumnToken(TExpToken* root) {
  if (root == nullptr) return nullptr;
  switch (root->Kind) {
    case kKindUnary:
      return FindColumnToken(root->Left);
    case kKindBinary:
    case kKindStringCompare: {
      TExpToken* found = FindColumnToken(root->Left);
      return found ? found : FindColumnToken(root->Right);
    }
    case kKindColumn:
      return root;
    case kKindFunction:
    case kKindPredicate:
      // Arguments are tried in order and empty entries yield nullptr. ConvertArgumentLists empties
      // this list, after which no column is found below a function or predicate.
      for (TExpToken* argument : root->Arguments) {
        if (TExpToken* found = FindColumnToken(argument)) return found;
      }
      return nullptr;
    default:
      return nullptr;
  }
}

namespace {

// Ends a text copied into `size` bytes: the last byte is its terminator, and
// a double-byte character that lost its second byte in the cut is dropped.
void EndTextAtCharacter(std::vector<std::uint8_t>& value, std::size_t size) {
  value[size - 1] = 0;
  const auto end = std::find(value.begin(), value.begin() + static_cast<std::ptrdiff_t>(size), 0);
  const std::size_t length = static_cast<std::size_t>(end - value.begin());
  // Walks from the start because a second byte can have a value that is also a lead byte, so the
  // last byte alone does not tell. With size 5 and bytes 61 62 63 82 A0 (hex), the terminator
  // replaces A0, the lead byte 82 at index 3 would need index 4, and the text becomes "abc".
  std::size_t whole = 0;
  while (whole < length) {
    const std::size_t step = platform::IsCp932LeadByte(value[whole]) ? 2 : 1;
    if (whole + step > length) break;
    whole += step;
  }
  std::fill(value.begin() + static_cast<std::ptrdiff_t>(whole), end, 0);
}

}  // namespace

void AssignNodeValue(TExpToken* destination, const TExpToken* source) {
  if (source->IsNull) {
    destination->IsNull = 1;
    return;
  }
  std::vector<std::uint8_t>& dest = destination->Value;
  const std::size_t dest_size = std::min<std::size_t>(destination->ValueSize, dest.size());
  if (source->DataType != kFieldTypeBlob && destination->DataType != kFieldTypeBlob) {
    // The conversion works in place, so it gets a zeroed copy: the source stays unchanged, and the
    // destination is not touched until the result is known.
    std::array<std::uint8_t, kValueBufferSize> work{};
    std::memcpy(work.data(), source->Value.data(),
                std::min({work.size(), source->Value.size(),
                          static_cast<std::size_t>(source->ValueSize)}));
    // Sizes past a value buffer mean nothing to the conversion: it works on
    // one value buffer.
    const auto small = [](std::uint32_t size) {
      // The size parameter is one byte. A size of 300 becomes 255, where a plain cast would turn
      // it into 44.
      return static_cast<std::uint8_t>(std::min<std::uint32_t>(size, 255));
    };
    if (!ConvertFieldValue(source->DataType, small(source->ValueSize), source->Scale,
                           destination->DataType, small(destination->ValueSize),
                           destination->Scale, work.data())) {
      std::fill_n(dest.begin(), dest_size, 0);
      destination->IsNull = 1;
      return;
    }
    std::memcpy(dest.data(), work.data(), std::min(dest_size, work.size()));
    if (destination->DataType == kFieldTypeString && dest_size > 0) EndTextAtCharacter(dest, dest_size);
    return;
  }
  const std::size_t source_size = std::min<std::size_t>(source->ValueSize, source->Value.size());
  // One side is a blob here, so bytes are copied without conversion. A destination that is not a
  // string takes the source's size; dest refers to the vector itself and stays valid when
  // SetValueSize grows it.
  if (destination->DataType != kFieldTypeString) {
    destination->SetValueSize(source->ValueSize);
    std::memcpy(dest.data(), source->Value.data(), source_size);
    return;
  }
  // A string destination keeps its own size, so a longer blob is cut to fit and ended at a whole
  // character.
  std::memcpy(dest.data(), source->Value.data(), std::min(source_size, dest_size));
  if (dest_size > 0) EndTextAtCharacter(dest, dest_size);
}

std::uint8_t AggregateFunctionCode(std::string_view name) {
  static constexpr struct {
    std::string_view name;
    std::uint8_t code;
  } kAggregates[] = {{"SUM", kFuncSum}, {"RUNSUM", kFuncRunSum}, {"COUNT", kFuncCount},
                     {"MIN", kFuncMin}, {"MAX", kFuncMax},       {"AVG", kFuncAvg}};
  for (const auto& aggregate : kAggregates) {
    if (SameTextIgnoringCase(name, aggregate.name)) return aggregate.code;
  }
  return 0;
}

namespace {

// Links x1, x2, ... through their Right fields, the node's Right being x1.
void ChainArguments(TExpToken* node, std::size_t first) {
  // For arguments v, 1, 2, 3 and first = 1, the node's Right is 1, whose Right is 2, whose Right
  // is 3. Empty entries are skipped, so the chain has no gaps.
  TExpToken* previous = node;
  for (std::size_t i = first; i < node->Arguments.size(); ++i) {
    TExpToken* argument = node->Arguments[i];
    if (argument == nullptr) continue;
    previous->Right = argument;
    previous = argument;
  }
}

}  // namespace

// Must run only once on a tree: a converted function has no arguments left, so a second run would
// read x0 as nullptr and overwrite Left with it.
void ConvertArgumentLists(TExpToken* root) {
  if (root == nullptr) return;
  TExpToken* x0 = root->GetArgument(0);
  TExpToken* x1 = root->GetArgument(1);
  TExpToken* x2 = root->GetArgument(2);
  TExpToken* recurse[3] = {nullptr, nullptr, nullptr};
  bool rewritten = true;
  switch (root->Kind) {
    case kKindUnary:
      ConvertArgumentLists(root->Left);
      return;
    case kKindBinary:
      ConvertArgumentLists(root->Left);
      ConvertArgumentLists(root->Right);
      return;
    case kKindFunction:
      switch (root->Code) {
        case kFuncSum: case kFuncRunSum: case kFuncCount: case kFuncMin: case kFuncMax:
        case kFuncAvg: case kFuncUpper: case kFuncLower: case kFuncLength:
        case kFuncExtractYear: case kFuncExtractMonth: case kFuncExtractWeek:
        case kFuncExtractDay: case kFuncExtractDayOfWeek: case kFuncExtractDayOfYear:
        case kFuncExtractHour: case kFuncExtractMinute: case kFuncExtractSecond:
        case kFuncAbs:
          root->Left = x0;
          recurse[0] = x0;
          break;
        case kFuncSubstring:
          root->Left = x0;
          root->Right = x1;
          if (x1 != nullptr) x1->Right = x2;
          recurse[0] = x0;
          break;
        case kFuncReplace:
          // The string worked on goes to Left, whatever its place in the list. REPLACE('a', 'b',
          // Name) gives Left = Name, Right = 'a', and 'b' as the Right of 'a'.
          root->Left = x2;
          root->Right = x0;
          if (x0 != nullptr) x0->Right = x1;
          recurse[0] = x2;
          break;
        case kFuncPos: case kFuncOccurs: case kFuncTrimLeading: case kFuncTrimTrailing:
        case kFuncTrimBoth:
          root->Left = x1;
          root->Right = x0;
          recurse[0] = x1;
          break;
        case kFuncCast:
          root->Left = x0;
          root->Right = x1;
          if (x1 != nullptr) x1->Right = x2;
          recurse[0] = x0;
          break;
        case kFuncIf:
          root->Left = x0;
          root->Right = x1;
          // Each branch may be an expression with a Right child of its own, so the third operand
          // gets its own link instead of being chained behind x1, and all three are converted
          // further.
          root->Third = x2;
          recurse[0] = x0;
          recurse[1] = x1;
          recurse[2] = x2;
          break;
        case kFuncRound:
          root->Left = x0;
          root->Right = x1;
          recurse[0] = x0;
          break;
        default:
          // Codes without a case, such as kFuncCoalesce and kFuncIfNull, keep their argument list,
          // and nothing below them is converted.
          rewritten = false;
          break;
      }
      break;
    case kKindPredicate:
      switch (root->Code) {
        case kPredLike: case kPredInSelect: case kPredNotLike: case kPredNotInSelect:
          root->Left = x0;
          root->Right = x1;
          break;
        case kPredIn: case kPredNotIn:
          root->Left = x0;
          ChainArguments(root, 1);
          break;
        case kPredBetween: case kPredNotBetween:
          root->Left = x0;
          root->Right = x1;
          if (x1 != nullptr) x1->Right = x2;
          break;
        default:
          rewritten = false;
          break;
      }
      // Only the tested value is converted further, not the pattern, list values or bounds.
      recurse[0] = rewritten ? x0 : nullptr;
      break;
    default:
      return;
  }
  if (!rewritten) return;
  // The links own the operands from here on. Keeping the list as well would make
  // FreeExpressionTree free each of them twice.
  root->Arguments.clear();
  for (TExpToken* child : recurse) ConvertArgumentLists(child);
}

}  // namespace kura
