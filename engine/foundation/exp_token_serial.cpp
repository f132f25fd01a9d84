/*
 * Writes an expression tree as one flat run of bytes and reads it back. A record is a fixed
 * sequence of items, each preceded by a four-byte length, and a node's subtrees follow its record
 * directly. The full form carries Arguments and is the one the reader accepts; the compact form
 * carries Third instead, so its trees go through ConvertArgumentLists first. The reader goes
 * strictly forward and uses the stored offsets only to tell whether a child exists, so both sides
 * must keep the same order of items and subtrees. Fields outside the record, such as TableName and
 * IsParameter, are not carried.
 */
#include "engine/foundation/exp_token_serial.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

#include "engine/foundation/engine_error.h"
#include "engine/foundation/little_endian.h"

namespace kura {
namespace {

constexpr std::size_t kLengthWord = 4;
// Items of every record, and the bytes of their fixed-size items.
constexpr std::size_t kCompactItems = 17;
constexpr std::size_t kFullItems = 18;
// Both forms share 26 bytes: 3 for Kind, Code and IndexLevel, 2 for FieldNumber, 4 for ValueSize,
// 1 for IsNull, 4 for MatchLength, 4 for the next four flags and types, and 8 for the left and
// right offsets. Compact adds 4 for Third, full adds 8 for the argument count and offset. A new
// item must be added here, in Write and, for the full form, in Read.
constexpr std::size_t kCompactFixedBytes = 30;
constexpr std::size_t kFullFixedBytes = 34;
// The smallest full record: every variable item empty.
constexpr std::size_t kMinFullRecord = kFullItems * kLengthWord + kFullFixedBytes;
// Names are short strings.
constexpr std::size_t kMaxNameLength = 255;

// Has to equal exactly what Write puts out, because children are placed behind the record before
// it is written. A full record with a 3-byte Text, no column name and a 4-byte value takes 18 * 4
// + 34 + 7 = 113 bytes.
std::size_t RecordSize(const TExpToken* node, bool full) {
  const std::size_t fixed = full ? kFullItems * kLengthWord + kFullFixedBytes
                                 : kCompactItems * kLengthWord + kCompactFixedBytes;
  if (node == nullptr) return fixed;
  return fixed + node->Text.size() + node->ColumnName.size() + node->ValueSize;
}

class TTreeWriter {
 public:
  TTreeWriter(std::vector<std::uint8_t>& buffer, bool full) : buffer_(buffer), full_(full) {}

  // Lays out the subtree from `offset` on and returns where it ends. An
  // empty argument entry is written as a record of an empty node (kind 0),
  // so that the entries after it keep their places.
  std::size_t Write(TExpToken* node, std::size_t offset) {
    static const TExpToken empty_node;
    const TExpToken& record = node ? *node : empty_node;
    std::size_t end = offset + RecordSize(node, full_);
    // 0 can stand for "no child" because the root's record lies at offset 0, so no child starts
    // there.
    std::uint32_t left = 0, right = 0, third = 0, arguments = 0;
    if (node != nullptr) {
      if (node->Left) {
        left = Offset(end);
        end = Write(node->Left, end);
      }
      if (node->Right) {
        right = Offset(end);
        end = Write(node->Right, end);
      }
      if (full_ && !node->Arguments.empty()) {
        arguments = Offset(end);
        // The arguments lie back to back, so the offset of the first and their count are enough to
        // find them all.
        for (TExpToken* argument : node->Arguments) end = Write(argument, end);
      }
      if (!full_ && node->Third) {
        third = Offset(end);
        end = Write(node->Third, end);
      }
      // Writing stores the layout in the nodes, so one tree must not be written by two threads at
      // once.
      node->LeftOffset = left;
      node->RightOffset = right;
      node->ThirdOffset = third;
      node->ArgumentsOffset = arguments;
      node->WritePosition = Offset(offset);
    }
    if (buffer_.size() < end) buffer_.resize(end);
    // Set only now, because writing the children moved pos_ to the end of their records.
    pos_ = offset;
    PutBytes(record.Text.data(), record.Text.size());
    PutNumber(record.Kind, 1);
    PutNumber(record.Code, 1);
    PutNumber(record.IndexLevel, 1);
    PutBytes(record.ColumnName.data(), record.ColumnName.size());
    PutNumber(record.FieldNumber, 2);
    PutNumber(record.ValueSize, 4);
    PutValue(record);
    PutNumber(record.IsNull, 1);
    PutNumber(record.MatchLength, 4);
    PutNumber(record.CaseInsensitive, 1);
    PutNumber(record.DataType, 1);
    PutNumber(record.SubType, 1);
    PutNumber(record.Scale, 1);
    PutNumber(left, 4);
    PutNumber(right, 4);
    if (full_) {
      PutNumber(static_cast<std::uint32_t>(node ? node->Arguments.size() : 0), 4);
      PutNumber(arguments, 4);
    } else {
      PutNumber(third, 4);
    }
    return end;
  }

 private:
  static std::uint32_t Offset(std::size_t offset) {
    // Offsets are four bytes in the stream, so a larger one is refused rather than cut.
    if (offset > std::numeric_limits<std::uint32_t>::max()) RaiseEngineError(KURA_INTERNALLIMIT);
    return static_cast<std::uint32_t>(offset);
  }

  void PutLength(std::size_t length) {
    PutU32(buffer_.data() + pos_, static_cast<std::uint32_t>(length));
    pos_ += kLengthWord;
  }
  void PutBytes(const void* bytes, std::size_t length) {
    PutLength(length);
    if (length > 0) std::memcpy(buffer_.data() + pos_, bytes, length);
    pos_ += length;
  }
  void PutNumber(std::uint32_t value, std::size_t length) {
    PutLength(length);
    for (std::size_t i = 0; i < length; ++i) {
      // Lowest byte first, whatever the machine's own order: FieldNumber 258 is written as 2, 1
      // after its length word.
      buffer_[pos_ + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    pos_ += length;
  }
  // ValueSize bytes; past the buffer (a size set without SetValueSize) zeros.
  void PutValue(const TExpToken& node) {
    const std::size_t length = node.ValueSize;
    PutLength(length);
    // With ValueSize 300 and a buffer of 251 bytes, 251 are copied and 49 zeros follow, which
    // keeps the record as long as RecordSize said.
    const std::size_t held = std::min(length, node.Value.size());
    if (held > 0) std::memcpy(buffer_.data() + pos_, node.Value.data(), held);
    std::fill_n(buffer_.data() + pos_ + held, length - held, 0);
    pos_ += length;
  }

  std::vector<std::uint8_t>& buffer_;
  const bool full_;
  std::size_t pos_ = 0;
};

std::uint32_t WriteTree(TExpToken* root, std::vector<std::uint8_t>& buffer, bool full) {
  // Without a tree the buffer keeps its old content, so callers must go by the returned 0.
  if (root == nullptr) return 0;
  buffer.clear();
  TTreeWriter writer(buffer, full);
  const std::size_t end = writer.Write(root, 0);
  buffer.resize(end);
  return static_cast<std::uint32_t>(end);
}

[[noreturn]] void RaiseDamaged() {
  RaiseEngineError(KURA_REMOTEINVREQUEST, {.message = "Damaged expression tree"});
}

// Reads from a buffer it does not own. Every length is checked against the bytes left before it is
// used, and a mismatch raises the damaged-tree error.
class TTreeReader {
 public:
  TTreeReader(const std::uint8_t* buffer, std::size_t size) : buffer_(buffer), size_(size) {}

  TExpToken* Read(int depth) {
    // The root has depth 0, so depth 1000 is still read and 1001 is refused.
    if (depth > kMaxExpressionDepth) RaiseDamaged();
    TExpTreeHolder node(NewExpToken());
    node->ReadPosition = static_cast<std::uint32_t>(pos_);
    node->Text = std::string(Item());
    node->Kind = static_cast<std::uint8_t>(Number(1));
    node->Code = static_cast<std::uint8_t>(Number(1));
    node->IndexLevel = static_cast<std::uint8_t>(Number(1));
    const std::string_view column_name = Item();
    if (column_name.size() > kMaxNameLength) RaiseDamaged();
    node->ColumnName = std::string(column_name);
    node->FieldNumber = static_cast<std::uint16_t>(Number(2));
    const std::uint32_t value_size = Number(4);
    // The value follows, so its size cannot exceed what is left.
    if (value_size > Remaining()) RaiseDamaged();
    // Allocates only after the check above, so a wrong size cannot ask for more memory than the
    // stream is long, apart from rounding to blocks.
    node->SetValueSize(value_size);
    const std::string_view value = Item();
    if (value.size() != value_size) RaiseDamaged();
    if (!value.empty()) std::memcpy(node->Value.data(), value.data(), value.size());
    node->IsNull = static_cast<std::uint8_t>(Number(1));
    node->MatchLength = Number(4);
    node->CaseInsensitive = static_cast<std::uint8_t>(Number(1));
    node->DataType = static_cast<std::uint8_t>(Number(1));
    node->SubType = static_cast<std::uint8_t>(Number(1));
    node->Scale = static_cast<std::uint8_t>(Number(1));
    node->LeftOffset = Number(4);
    node->RightOffset = Number(4);
    const std::uint32_t argument_count = Number(4);
    node->ArgumentsOffset = Number(4);
    // The children come after all items of this record, in the writer's order: Left, Right, then
    // arguments.
    if (node->LeftOffset != 0) node->Left = Read(depth + 1);
    if (node->RightOffset != 0) node->Right = Read(depth + 1);
    if (node->ArgumentsOffset != 0 && argument_count > 0) {
      // Every argument takes at least one record.
      if (argument_count > Remaining() / kMinFullRecord) RaiseDamaged();
      node->Arguments.assign(argument_count, nullptr);
      for (std::uint32_t i = 0; i < argument_count; ++i) {
        TExpToken* argument = Read(depth + 1);
        // The writer's stand-in for an empty entry.
        if (argument->Kind == 0) {
          // The entry stays nullptr, so the arguments after it keep their index.
          FreeExpressionTree(argument);
        } else {
          node->Arguments[i] = argument;
        }
      }
    }
    return node.release();
  }

  std::size_t Position() const { return pos_; }

 private:
  // Cannot wrap below zero, because Item advances pos_ only by lengths it has checked.
  std::size_t Remaining() const { return size_ - pos_; }

  // The returned view points into the input buffer, so callers copy what they keep.
  std::string_view Item() {
    if (Remaining() < kLengthWord) RaiseDamaged();
    const std::uint32_t length = GetU32(buffer_ + pos_);
    pos_ += kLengthWord;
    if (length > Remaining()) RaiseDamaged();
    const std::string_view bytes(reinterpret_cast<const char*>(buffer_ + pos_), length);
    pos_ += length;
    return bytes;
  }

  // A fixed-size item; any other length means the stream is damaged.
  std::uint32_t Number(std::size_t length) {
    const std::string_view bytes = Item();
    if (bytes.size() != length) RaiseDamaged();
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < length; ++i) {
      // The byte is made unsigned first: where char is signed, a byte of 0x80 or more would
      // otherwise spread ones into the higher bits.
      value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i])) << (8 * i);
    }
    return value;
  }

  const std::uint8_t* buffer_;
  const std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace

std::uint32_t WriteExpressionTree(TExpToken* root, std::vector<std::uint8_t>& buffer) {
  return WriteTree(root, buffer, true);
}

std::uint32_t WriteExpressionTreeCompact(TExpToken* root, std::vector<std::uint8_t>& buffer) {
  return WriteTree(root, buffer, false);
}

// Any tree already in root is overwritten without being freed. If reading raises, root keeps its
// old value; bytes behind the tree are ignored, and the result tells where it ended.
std::uint32_t ReadExpressionTree(const std::uint8_t* buffer, std::size_t size, TExpToken*& root) {
  if (buffer == nullptr) return 0;
  TTreeReader reader(buffer, size);
  root = reader.Read(0);
  return static_cast<std::uint32_t>(reader.Position());
}

}  // namespace kura
