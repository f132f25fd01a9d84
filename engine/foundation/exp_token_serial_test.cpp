/*
 * Checks that expression trees survive the way to bytes and back, and that damaged bytes raise
 * KURA_REMOTEINVREQUEST. Trees are parsed from text, drawn from a seeded random generator or built
 * by hand. Written turns them into a stream, which is either read back and compared or picked
 * apart with RecordItems and ItemNumber, without help from the reader. Trees that are read back go
 * into a TExpTreeHolder, which frees their nodes.
 */
#include "engine/foundation/exp_token_serial.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/testing/expression_trees.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/little_endian.h"
#include "engine/foundation/testing/raised_code.h"

namespace kura {
namespace {

using TBytes = std::vector<std::uint8_t>;

TBytes Written(TExpToken* root) {
  TBytes buffer;
  const std::uint32_t size = WriteExpressionTree(root, buffer);
  EXPECT_EQ(size, buffer.size());
  return buffer;
}

// The items of the record at `offset`, each as its bytes.
std::vector<std::string> RecordItems(const TBytes& buffer, std::size_t offset, int count) {
  // Walks the length-prefixed items without a bounds check, so `offset` must be the start of a
  // record and `count` no more than its items. For the text "abc" at offset 0 the length word
  // gives 3, the bytes start at 4 and the next item starts at 7.
  std::vector<std::string> items;
  for (int i = 0; i < count; ++i) {
    const std::uint32_t length = GetU32(buffer.data() + offset);
    items.emplace_back(reinterpret_cast<const char*>(buffer.data() + offset + 4), length);
    offset += 4 + length;
  }
  return items;
}

// Reads a fixed item of one, two or four bytes as a little-endian number by starting from its last
// byte: 6D 00 00 00 gives 0x6D, which is 109.
std::uint32_t ItemNumber(const std::string& item) {
  std::uint32_t value = 0;
  for (std::size_t i = item.size(); i-- > 0;) value = value << 8 | static_cast<std::uint8_t>(item[i]);
  return value;
}

TEST(ExpressionTreeSerial, OneRecordHoldsTheNodesFields) {
  TExpTreeHolder node(NewExpToken());
  node->Kind = kKindConstant;
  node->Text = "abc";
  node->ColumnName = "Name";
  node->FieldNumber = 3;
  node->DataType = kFieldTypeString;
  node->SetValueSize(4);
  std::memcpy(node->Value.data(), "abc", 4);
  node->IsNull = 1;
  node->Scale = 2;
  node->TableName = "T";  // not part of the stream

  const TBytes buffer = Written(node.get());
  // 18 length words, 34 bytes of fixed items, and the three texts.
  EXPECT_EQ(buffer.size(), 72u + 34u + 3u + 4u + 4u);
  // Items are numbered from 0 in the order of the record: 4 is ColumnName, 5 FieldNumber, 7 Value,
  // 14 and 15 the child offsets, 16 the argument count and 17 ArgumentsOffset.
  const std::vector<std::string> items = RecordItems(buffer, 0, 18);
  EXPECT_EQ(items[0], "abc");
  EXPECT_EQ(items[4], "Name");
  EXPECT_EQ(ItemNumber(items[5]), 3u);
  EXPECT_EQ(items[7], std::string("abc\0", 4));

  TExpToken* read = nullptr;
  EXPECT_EQ(ReadExpressionTree(buffer.data(), buffer.size(), read), buffer.size());
  TExpTreeHolder holder(read);
  EXPECT_EQ(read->Text, "abc");
  EXPECT_EQ(read->FieldNumber, 3);
  EXPECT_EQ(read->Scale, 2);
  EXPECT_EQ(read->TableName, "");
  node->TableName.clear();
  EXPECT_TRUE(SameExpressionTree(node.get(), read));
}

TEST(ExpressionTreeSerial, ChildrenFollowTheirParentDepthFirst) {
  TExpTreeHolder tree = ParseTestExpression("A = 1 AND B IN (2, 3)", 4);
  const TBytes buffer = Written(tree.get());
  // AND, then =, A, 1, then IN with its arguments B, 2, 3.
  const std::vector<std::string> root = RecordItems(buffer, 0, 18);
  EXPECT_EQ(root[0], "AND");
  const std::uint32_t equal = ItemNumber(root[14]);
  const std::uint32_t in = ItemNumber(root[15]);
  // The left subtree starts right behind the root record. AND has three bytes of text and neither
  // name nor value, so that is byte 109.
  EXPECT_EQ(equal, 72u + 34u + 3u);
  EXPECT_EQ(RecordItems(buffer, equal, 1)[0], "=");
  const std::vector<std::string> in_record = RecordItems(buffer, in, 18);
  EXPECT_EQ(in_record[0], "IN");
  EXPECT_EQ(ItemNumber(in_record[16]), 3u);  // argument count
  EXPECT_EQ(RecordItems(buffer, ItemNumber(in_record[17]), 1)[0], "B");
}

TEST(ExpressionTreeSerial, CompactFormLinksThreeChildren) {
  TExpTreeHolder tree = ParseTestExpression("IF(A THEN 1 ELSE 2)", 0);
  // The compact record has no argument count, so the arguments must first be moved into links: A
  // to Left, 1 to Right and 2 to Third.
  ConvertArgumentLists(tree.get());
  TBytes buffer;
  const std::uint32_t size = WriteExpressionTreeCompact(tree.get(), buffer);
  EXPECT_EQ(size, buffer.size());
  // 17 length words and 30 bytes of fixed items per record.
  const std::vector<std::string> root = RecordItems(buffer, 0, 17);
  EXPECT_EQ(root[0], "IF");
  EXPECT_EQ(ItemNumber(root[14]), 68u + 30u + 2u);
  EXPECT_EQ(RecordItems(buffer, ItemNumber(root[14]), 1)[0], "A");
  EXPECT_EQ(RecordItems(buffer, ItemNumber(root[15]), 1)[0], "1");
  EXPECT_EQ(RecordItems(buffer, ItemNumber(root[16]), 1)[0], "2");
  // Third is the last subtree written. Its record adds one byte of text and a four-byte integer to
  // the fixed 98, so its start plus 103 is the end of the stream.
  EXPECT_EQ(ItemNumber(root[16]) + 68u + 30u + 1u + 4u, size);
}

TEST(ExpressionTreeSerial, NoTreeWritesAndReadsNothing) {
  TBytes buffer;
  EXPECT_EQ(WriteExpressionTree(nullptr, buffer), 0u);
  EXPECT_TRUE(buffer.empty());
  TExpToken marker;
  TExpToken* root = &marker;
  EXPECT_EQ(ReadExpressionTree(nullptr, 0, root), 0u);
  EXPECT_EQ(root, &marker);
}

// A random tree of at most `depth` levels; every field the stream carries is
// random, table names stay empty (they are not part of the stream).
TExpToken* RandomTree(std::mt19937& random, int depth) {
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  TExpTreeHolder node(NewExpToken());
  static constexpr std::uint8_t kKinds[] = {kKindUnary,  kKindBinary,   kKindStringCompare,
                                            kKindColumn, kKindConstant, kKindFunction,
                                            kKindPredicate};
  // Every node gets a named kind instead of staying at 0, since an argument of kind 0 reads back
  // as an empty entry and the comparison would fail.
  node->Kind = kKinds[pick(std::size(kKinds))];
  node->Code = static_cast<std::uint8_t>(pick(80));
  node->IndexLevel = static_cast<std::uint8_t>(pick(3));
  node->Text = std::string(static_cast<std::size_t>(pick(12)), static_cast<char>('a' + pick(26)));
  // About half the names are empty. The others run up to 255 bytes, one short of the length that
  // DamagedLengthsAndCountsAreRefused expects to be refused.
  node->ColumnName = std::string(static_cast<std::size_t>(pick(2) * pick(256)), '\x95');
  node->FieldNumber = static_cast<std::uint16_t>(random());
  // About one node in four can get up to 699 bytes, enough to outgrow the initial 251-byte value
  // buffer. The size is set before the loop fills the bytes because this call makes room for them.
  node->SetValueSize(static_cast<std::uint32_t>(pick(4) == 0 ? pick(700) : pick(9)));
  for (std::uint32_t i = 0; i < node->ValueSize; ++i) node->Value[i] = static_cast<std::uint8_t>(random());
  node->IsNull = static_cast<std::uint8_t>(pick(2));
  node->MatchLength = static_cast<std::uint32_t>(random());
  node->CaseInsensitive = static_cast<std::uint8_t>(pick(2));
  node->DataType = static_cast<std::uint8_t>(pick(19));
  node->SubType = static_cast<std::uint8_t>(pick(30));
  node->Scale = static_cast<std::uint8_t>(pick(5));
  if (depth > 1) {
    if (pick(2)) node->Left = RandomTree(random, depth - 1);
    if (pick(2)) node->Right = RandomTree(random, depth - 1);
    const int arguments = pick(3) == 0 ? pick(5) : 0;
    for (int i = 0; i < arguments; ++i) {
      // Now and then an empty entry, which must keep its place.
      node->SetArgument(static_cast<std::size_t>(i), pick(5) == 0 ? nullptr : RandomTree(random, depth - 1));
    }
  }
  return node.release();
}

TEST(ExpressionTreeSerial, RandomTreesComeBackTheSame) {
  std::mt19937 random(20261214);
  for (int round = 0; round < 200; ++round) {
    TExpTreeHolder tree(RandomTree(random, 1 + round % 6));
    const TBytes buffer = Written(tree.get());
    // Bytes after the tree are not the reader's.
    TBytes padded = buffer;
    padded.resize(buffer.size() + 7, 0xEE);
    TExpToken* read = nullptr;
    ASSERT_EQ(ReadExpressionTree(padded.data(), padded.size(), read), buffer.size());
    TExpTreeHolder holder(read);
    EXPECT_TRUE(SameExpressionTree(tree.get(), read)) << "round " << round;
    // Writing the tree a second time compares all bytes of the stream, whatever fields
    // SameExpressionTree looks at.
    EXPECT_EQ(Written(read), buffer) << "round " << round;
  }
}

TEST(ExpressionTreeSerial, ParsedTreesComeBackTheSame) {
  const char* texts[] = {
      "Qty * 2 + 1 > 10 AND NOT Name LIKE 'A%' OR Flag IS NOT NULL",
      "SUBSTRING(Name FROM 2 FOR 3) || UPPER(\"x\") = 'it''s'",
      "CAST(X AS DECIMAL(10, 2)) <> ROUND(Y TO 2) AND COALESCE(A, B, C) > #65",
      // A qualified name: the correlation name is not in the stream.
      "[データ] = '当初予算' AND 表.ソ > 1.5e-3 AND [予] <= .5",
  };
  for (const char* text : texts) {
    TExpTreeHolder tree = ParseTestExpression(text, 31);
    const TBytes buffer = Written(tree.get());
    TExpToken* read = nullptr;
    ReadExpressionTree(buffer.data(), buffer.size(), read);
    TExpTreeHolder holder(read);
    EXPECT_EQ(DescribeTree(read), DescribeTree(tree.get())) << text;
    EXPECT_EQ(Written(read), buffer) << text;
  }
}

// Gives 0 when the stream is accepted. The holder sits inside the function so that an accepted
// tree is freed there.
std::uint16_t ReadCode(const TBytes& bytes) {
  return RaisedCode([&] {
    TExpToken* root = nullptr;
    ReadExpressionTree(bytes.data(), bytes.size(), root);
    TExpTreeHolder holder(root);
  });
}

TEST(ExpressionTreeSerial, EveryCutOfAStreamIsRefused) {
  TExpTreeHolder tree = ParseTestExpression("A IN (1, 2) AND SUBSTRING(B FROM 2) = 'x'", 4);
  const TBytes buffer = Written(tree.get());
  // Starts at 1 because an empty vector may have a null data pointer, which counts as no buffer
  // and not as a damaged one.
  for (std::size_t size = 1; size < buffer.size(); ++size) {
    const TBytes cut(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_EQ(ReadCode(cut), KURA_REMOTEINVREQUEST) << "cut at " << size;
  }
}

TEST(ExpressionTreeSerial, DamagedLengthsAndCountsAreRefused) {
  TExpTreeHolder tree = ParseTestExpression("A IN (1, 2)", 4);
  const TBytes good = Written(tree.get());
  // Byte offsets in the root record "IN" (2 bytes of text).
  constexpr std::size_t kTextLength = 0, kKindLength = 6, kColumnNameLength = 21,
                        kValueSize = 35, kValueLength = 39, kArgumentCount = 96;
  // Each case overwrites one u32 of a good stream. The text bytes start at 4, so a text length of
  // size - 3 reaches one byte past the end. A value length of 1 contradicts the value size of 0,
  // and an argument count of 4 asks for one record more than A, 1 and 2.
  const struct {
    const char* what;
    std::size_t offset;
    std::uint32_t value;
  } cases[] = {
      {"text longer than the stream", kTextLength, 0xFFFFFFFF},
      {"text a byte past the stream", kTextLength, static_cast<std::uint32_t>(good.size() - 3)},
      {"fixed item of the wrong size", kKindLength, 2},
      {"name longer than a short string", kColumnNameLength, 256},
      {"value size past the stream", kValueSize, 0x7FFFFFFF},
      {"value item other than the value size", kValueLength, 1},
      {"more arguments than the stream can hold", kArgumentCount, 1000000000},
      {"one argument too many", kArgumentCount, 4},
  };
  ASSERT_EQ(ReadCode(good), 0);
  for (const auto& c : cases) {
    TBytes damaged = good;
    PutU32(damaged.data() + c.offset, c.value);
    EXPECT_EQ(ReadCode(damaged), KURA_REMOTEINVREQUEST) << c.what;
  }
}

// A left-deep chain of `height` nodes.
TExpToken* Chain(int height) {
  TExpToken* root = nullptr;
  for (int i = 0; i < height; ++i) {
    TExpToken* node = NewExpToken();
    node->Kind = kKindUnary;
    node->Left = root;
    root = node;
  }
  return root;
}

TEST(ExpressionTreeSerial, TreesDeeperThanTheLimitAreRefused) {
  // The limit counts the links below the root: a line of kMaxExpressionDepth + 1 nodes is
  // accepted, one node more is refused. ReadCode wraps only the read, so the code compared comes
  // from the reader.
  TExpTreeHolder deepest(Chain(kMaxExpressionDepth + 1));
  EXPECT_EQ(ReadCode(Written(deepest.get())), 0);
  TExpTreeHolder too_deep(Chain(kMaxExpressionDepth + 2));
  EXPECT_EQ(ReadCode(Written(too_deep.get())), KURA_REMOTEINVREQUEST);
}

// An empty argument entry travels as a node of kind 0. One that a damaged
// stream gives children is dropped with them (fuzzing found it leaking).
TEST(ExpressionTreeSerial, EmptyArgumentStandInIsDroppedWithItsChildren) {
  TExpTreeHolder function = ParseTestExpression("COALESCE(A, B)", 0);
  // Kind stays 0, so this node passes for an empty entry although it has a child. The reader must
  // still count it, which keeps the argument count at 3, and give back a null entry.
  TExpToken* stand_in = NewExpToken();
  stand_in->Left = NewExpToken();
  stand_in->Left->Kind = kKindColumn;
  function->SetArgument(2, stand_in);
  const TBytes buffer = Written(function.get());
  TExpToken* read = nullptr;
  ReadExpressionTree(buffer.data(), buffer.size(), read);
  TExpTreeHolder holder(read);
  ASSERT_EQ(read->ArgumentCount(), 3u);
  EXPECT_EQ(read->GetArgument(2), nullptr);
}

}  // namespace
}  // namespace kura
