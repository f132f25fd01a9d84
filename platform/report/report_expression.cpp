/*
 * Parses report expressions into a tree and computes them from the current row. The constructor
 * runs a recursive-descent parser once, in which each level calls the next tighter-binding one.
 * Bind then stores pointers to fields and variables in the tree, so that Evaluate reads current
 * values without looking up names. Totals live in the tree as well: Accumulate adds the current
 * row to the SUM and COUNT nodes, Evaluate only reads them, and ResetAggregates starts them over.
 * Bind must come first, as an unbound field or variable reads as Null.
 */
#include "platform/report/report_expression.h"

#include <cctype>
#include <cstring>

#include "platform/data/field.h"
#include "platform/data/field_names.h"
#include "platform/data/number_format.h"
#include "platform/report/report_error.h"

namespace platform {

// One operation or leaf of the tree. Parsing fills the kind, names, operator and operands; args
// owns the operands in source order.
struct TReportExpression::Node {
  enum Kind { Constant, Field, Variable, PageNo, TotalPageCount, GroupPageNo, GroupTotalPageCount,
              LineNo, Negate, Not, Binary, Iif, Sum, Count };
  Kind kind = Constant;
  TVariant value;              // Constant
  std::string name;            // Field: dataset; Variable: its name
  std::string field_name;      // Field
  std::string op;              // Binary
  std::vector<std::unique_ptr<Node>> args;
  // Bound by Bind.
  TField* field = nullptr;
  // Both pointers are borrowed: the field and the variable must stay alive while the expression is
  // evaluated, or it must be bound again.
  const TVariant* variable = nullptr;
  // Sum and Count.
  double sum = 0;
  std::int64_t count = 0;
};

namespace {

using ExprNode = TReportExpression::Node;

// Bytes from 0x80 up count as letters, so Japanese names in UTF-8 pass whole without decoding. The
// parameter is unsigned because std::isalpha is undefined for other negative values than EOF.
bool ReportIdentStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool ReportIdentPart(unsigned char c) { return ReportIdentStart(c) || std::isdigit(c); }

class ReportExpressionParser {
 public:
  explicit ReportExpressionParser(std::string_view text) : text_(text) {}

  // The whole text must be used up: "1 < 2 < 3" parses as one comparison and then fails here on "<
  // 3".
  std::unique_ptr<ExprNode> ParseAll() {
    auto node = ParseOr();
    SkipBlanks();
    if (pos_ < text_.size()) Fail("余分な文字「" + std::string(text_.substr(pos_)) + "」があります");
    return node;
  }

  // Raw pointers to nodes the tree owns. They stay valid while the tree is put together, since
  // moving a unique_ptr into its parent does not move the node.
  std::vector<ExprNode*> aggregates;
  bool uses_total_pages = false;

 private:
  // The parser knows neither the owner nor the full message; the TReportExpression constructor
  // catches this exception and adds them.
  [[noreturn]] void Fail(const std::string& message) { throw std::invalid_argument(message); }

  void SkipBlanks() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }
  // Blanks stay skipped even when the token does not match. pos_ never passes the end of the text,
  // so substr gives at worst an empty view and does not throw.
  bool Take(std::string_view token) {
    SkipBlanks();
    if (text_.substr(pos_, token.size()) != token) return false;
    pos_ += token.size();
    return true;
  }
  // Compares the whole identifier, so that a name such as "orders" is not read as "or" followed by
  // "ders".
  bool TakeWord(std::string_view word) {
    SkipBlanks();
    std::size_t end = pos_;
    while (end < text_.size() && ReportIdentPart(static_cast<unsigned char>(text_[end]))) ++end;
    if (end - pos_ != word.size() || !SameName(text_.substr(pos_, end - pos_), word)) return false;
    pos_ = end;
    return true;
  }
  void Expect(std::string_view token) {
    if (!Take(token)) Fail("「" + std::string(token) + "」がありません");
  }

  std::unique_ptr<ExprNode> MakeBinary(std::string op, std::unique_ptr<ExprNode> a,
                                       std::unique_ptr<ExprNode> b) {
    auto node = std::make_unique<ExprNode>();
    node->kind = ExprNode::Binary;
    node->op = std::move(op);
    node->args.push_back(std::move(a));
    node->args.push_back(std::move(b));
    return node;
  }

  std::unique_ptr<ExprNode> ParseOr() {
    auto node = ParseAnd();
    while (TakeWord("or")) node = MakeBinary("or", std::move(node), ParseAnd());
    return node;
  }
  std::unique_ptr<ExprNode> ParseAnd() {
    auto node = ParseNot();
    while (TakeWord("and")) node = MakeBinary("and", std::move(node), ParseNot());
    return node;
  }
  // Binds looser than a comparison and tighter than "and": "not a = b and c" means (not (a = b))
  // and c.
  std::unique_ptr<ExprNode> ParseNot() {
    if (TakeWord("not")) {
      auto node = std::make_unique<ExprNode>();
      node->kind = ExprNode::Not;
      node->args.push_back(ParseNot());
      return node;
    }
    return ParseComparison();
  }
  std::unique_ptr<ExprNode> ParseComparison() {
    auto node = ParseSum();
    // Two-character operators come first; otherwise "<=" would be taken as "<" and leave "="
    // behind. At most one comparison is read, so comparisons do not chain without brackets.
    for (std::string_view op : {"<>", "<=", ">=", "=", "<", ">"}) {
      if (Take(op)) return MakeBinary(std::string(op), std::move(node), ParseSum());
    }
    return node;
  }
  // The tree so far becomes the left operand each time round, which groups from the left: 10 - 4 -
  // 3 is (10 - 4) - 3 = 3. Products are read one level down, so 2 + 3 * 4 is 14.
  std::unique_ptr<ExprNode> ParseSum() {
    auto node = ParseProduct();
    for (;;) {
      if (Take("+")) node = MakeBinary("+", std::move(node), ParseProduct());
      else if (Take("-")) node = MakeBinary("-", std::move(node), ParseProduct());
      else return node;
    }
  }
  std::unique_ptr<ExprNode> ParseProduct() {
    auto node = ParseUnary();
    for (;;) {
      if (Take("*")) node = MakeBinary("*", std::move(node), ParseUnary());
      else if (Take("/")) node = MakeBinary("/", std::move(node), ParseUnary());
      else return node;
    }
  }
  // Signs may repeat, as in "5 - -3", which gives 8. A sign binds tighter than "*" and "/", and a
  // plus leaves no node.
  std::unique_ptr<ExprNode> ParseUnary() {
    if (Take("-")) {
      auto node = std::make_unique<ExprNode>();
      node->kind = ExprNode::Negate;
      node->args.push_back(ParseUnary());
      return node;
    }
    if (Take("+")) return ParseUnary();
    return ParsePrimary();
  }
  std::unique_ptr<ExprNode> ParsePrimary() {
    SkipBlanks();
    if (pos_ >= text_.size()) Fail("式が途中で終わっています");
    char c = text_[pos_];
    // Brackets start again at the loosest level, so any expression may stand inside them.
    if (c == '(') {
      ++pos_;
      auto node = ParseOr();
      Expect(")");
      return node;
    }
    if (c == '"' || c == '\'') return ParseText(c);
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') return ParseNumber();
    if (ReportIdentStart(static_cast<unsigned char>(c))) return ParseName();
    Fail("「" + std::string(1, c) + "」は使えません");
  }
  // A quote is written inside a text by doubling it: 'it''s' gives it's. The other kind of quote
  // needs no doubling.
  std::unique_ptr<ExprNode> ParseText(char quote) {
    std::string utf8;
    ++pos_;
    for (;;) {
      if (pos_ >= text_.size()) Fail("文字列が閉じていません");
      if (text_[pos_] == quote) {
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == quote) {
          utf8 += quote;
          pos_ += 2;
          continue;
        }
        ++pos_;
        break;
      }
      utf8 += text_[pos_++];
    }
    auto node = std::make_unique<ExprNode>();
    try {
      // The literal is stored in CP932, so that ReportCompare can compare its bytes with those of
      // other Cp932String values.
      node->value = TVariant(Cp932String::FromUtf8(utf8));
    } catch (const ECp932ConversionError&) {
      Fail("文字列「" + utf8 + "」に CP932 で表せない文字があります");
    }
    return node;
  }
  // Takes a run of digits and points and leaves it to TryTextToFloat to accept or refuse it. There
  // is no sign, which ParseUnary handles, and no exponent: in "1e5" the number ends before the
  // "e".
  std::unique_ptr<ExprNode> ParseNumber() {
    std::size_t start = pos_;
    while (pos_ < text_.size() &&
           (std::isdigit(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '.'))
      ++pos_;
    double value;
    if (!TryTextToFloat(text_.substr(start, pos_ - start), value))
      Fail("数値「" + std::string(text_.substr(start, pos_ - start)) + "」の誤り");
    auto node = std::make_unique<ExprNode>();
    node->value = TVariant(value);
    return node;
  }
  std::unique_ptr<ExprNode> ParseName() {
    std::size_t start = pos_;
    while (pos_ < text_.size() && ReportIdentPart(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    std::string name(text_.substr(start, pos_ - start));
    auto node = std::make_unique<ExprNode>();
    // The dot and the bracket are tested before the reserved words, so "Page.Name" is a field of a
    // dataset called Page. Take also allows blanks around the dot.
    if (Take(".")) {
      SkipBlanks();
      std::size_t field_start = pos_;
      while (pos_ < text_.size() && ReportIdentPart(static_cast<unsigned char>(text_[pos_]))) ++pos_;
      if (pos_ == field_start) Fail("「" + name + ".」の後に項目名がありません");
      node->kind = ExprNode::Field;
      node->name = name;
      node->field_name = std::string(text_.substr(field_start, pos_ - field_start));
      return node;
    }
    if (Take("(")) return ParseCall(name);
    // These words win over variables: a variable named Line cannot be read by an expression.
    if (SameName(name, "Page")) node->kind = ExprNode::PageNo;
    else if (SameName(name, "TotalPages")) {
      node->kind = ExprNode::TotalPageCount;
      uses_total_pages = true;
    } else if (SameName(name, "GroupPage")) node->kind = ExprNode::GroupPageNo;
    else if (SameName(name, "GroupTotalPages")) {
      node->kind = ExprNode::GroupTotalPageCount;
      uses_total_pages = true;
    } else if (SameName(name, "Line")) node->kind = ExprNode::LineNo;
    else {
      node->kind = ExprNode::Variable;
      node->name = name;
    }
    return node;
  }
  // The opening bracket is already taken. An unknown function fails at parse time, not when the
  // report runs.
  std::unique_ptr<ExprNode> ParseCall(const std::string& name) {
    auto node = std::make_unique<ExprNode>();
    if (SameName(name, "IIF")) {
      node->kind = ExprNode::Iif;
      node->args.push_back(ParseOr());
      Expect(",");
      node->args.push_back(ParseOr());
      Expect(",");
      node->args.push_back(ParseOr());
    } else if (SameName(name, "SUM")) {
      node->kind = ExprNode::Sum;
      node->args.push_back(ParseOr());
      // Added after its argument was parsed, so an aggregate inside this one stands earlier in the
      // list and is updated first by Accumulate.
      aggregates.push_back(node.get());
    } else if (SameName(name, "COUNT")) {
      // COUNT takes no argument: it is written "COUNT()", and anything between the brackets fails
      // at the Expect below.
      node->kind = ExprNode::Count;
      aggregates.push_back(node.get());
    } else {
      Fail("関数「" + name + "」はありません");
    }
    Expect(")");
    return node;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// Walks the whole tree, including both branches of an IIF, so a missing name is reported even when
// its branch would not be chosen.
void ReportBindNode(ExprNode& node, const TReportContext& context, const std::string& owner) {
  if (node.kind == ExprNode::Field) {
    node.field = &BindReportField(context, owner, node.name, node.field_name);
  } else if (node.kind == ExprNode::Variable) {
    node.variable = context.FindVariable ? context.FindVariable(node.name) : nullptr;
    if (!node.variable) throw EReportError(ReportMessage(SReportVariableNotFound, {owner, node.name}));
  }
  for (auto& arg : node.args) ReportBindNode(*arg, context, owner);
}

bool ReportIsBlank(const TVariant& v) { return v.IsBlank(); }

// Blank values and text that is not a number count as 0, so arithmetic on them does not stop the
// report.
double ReportNumber(const TVariant& v) {
  if (ReportIsBlank(v)) return 0;
  try {
    return v.AsDouble();
  } catch (const EVariantError&) {
    return 0;
  }
}

Cp932String ReportText(const TVariant& v) {
  if (ReportIsBlank(v)) return Cp932String();
  if (v.Type() == TVarType::Float || v.Type() == TVarType::Currency)
    return Cp932String(FloatToText(v.AsDouble()));
  try {
    return v.AsString();
  } catch (const EVariantError&) {
    return Cp932String();
  }
}

// A text is true when it is not empty, so the text "0" is true while the number 0 is false.
bool ReportTruth(const TVariant& v) {
  if (ReportIsBlank(v)) return false;
  if (v.Type() == TVarType::String) return !v.AsString().empty();
  return ReportNumber(v) != 0;
}

// Returns -1, 0 or 1. A blank beside a number counts as 0, so a blank field equals 0. Two dates
// compare as numbers, but a date beside a number compares as text.
int ReportCompare(const TVariant& a, const TVariant& b) {
  bool numbers = (ReportValueIsNumber(a) || a.IsBlank()) && (ReportValueIsNumber(b) || b.IsBlank());
  bool dates = a.Type() == TVarType::DateTime && b.Type() == TVarType::DateTime;
  if (numbers || dates) {
    double x = ReportNumber(a), y = ReportNumber(b);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  const Cp932String x = ReportText(a);
  const Cp932String y = ReportText(b);
  // Text order is plain byte order: the text "10" comes before the text "9", and case matters.
  int c = x.bytes().compare(y.bytes());
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Computes a node from its operands, using the bound pointers and the page and line numbers in the
// context. It changes nothing in the tree, so the same row can be evaluated again, for measuring
// and then printing.
TVariant ReportEvaluateNode(const ExprNode& node, const TReportContext& context) {
  switch (node.kind) {
    case ExprNode::Constant: return node.value;
    case ExprNode::Field: return node.field ? node.field->Value() : TVariant::Null();
    case ExprNode::Variable: return node.variable ? *node.variable : TVariant::Null();
    case ExprNode::PageNo: return TVariant(context.Page);
    case ExprNode::TotalPageCount: return TVariant(context.TotalPages);
    case ExprNode::GroupPageNo: return TVariant(context.GroupPage);
    case ExprNode::GroupTotalPageCount: return TVariant(context.GroupTotalPages);
    case ExprNode::LineNo: return TVariant(context.Line);
    case ExprNode::Negate: return TVariant(-ReportNumber(ReportEvaluateNode(*node.args[0], context)));
    case ExprNode::Not: return TVariant(!ReportTruth(ReportEvaluateNode(*node.args[0], context)));
    case ExprNode::Iif:
      // Only the chosen branch is evaluated, so the other one costs nothing here.
      return ReportTruth(ReportEvaluateNode(*node.args[0], context)) ? ReportEvaluateNode(*node.args[1], context)
                                                               : ReportEvaluateNode(*node.args[2], context);
    // The running total is returned as it stands; the argument is evaluated in Accumulate alone.
    case ExprNode::Sum: return TVariant(node.sum);
    case ExprNode::Count: return TVariant(node.count);
    case ExprNode::Binary: break;
  }
  const std::string& op = node.op;
  if (op == "and") {
    // The right operand is evaluated only when the left one is true; "or" below likewise skips it
    // when the left one is true.
    return TVariant(ReportTruth(ReportEvaluateNode(*node.args[0], context)) &&
                    ReportTruth(ReportEvaluateNode(*node.args[1], context)));
  }
  if (op == "or") {
    return TVariant(ReportTruth(ReportEvaluateNode(*node.args[0], context)) ||
                    ReportTruth(ReportEvaluateNode(*node.args[1], context)));
  }
  TVariant a = ReportEvaluateNode(*node.args[0], context);
  TVariant b = ReportEvaluateNode(*node.args[1], context);
  if (op == "+") {
    // One text operand makes "+" a join, with a blank as empty text. As sums group from the left,
    // 1 + 2 + 'x' first adds to 3 and then joins, while 'x' + 1 + 2 joins twice.
    if (a.Type() == TVarType::String || b.Type() == TVarType::String)
      return TVariant(Cp932String(ReportText(a).bytes() + ReportText(b).bytes()));
    return TVariant(ReportNumber(a) + ReportNumber(b));
  }
  if (op == "-") return TVariant(ReportNumber(a) - ReportNumber(b));
  if (op == "*") return TVariant(ReportNumber(a) * ReportNumber(b));
  if (op == "/") {
    double divisor = ReportNumber(b);
    if (divisor == 0) return TVariant::Null();  // prints blank, as an undefined ratio
    return TVariant(ReportNumber(a) / divisor);
  }
  // The operators left are the six comparisons; the last return stands for ">=".
  int c = ReportCompare(a, b);
  if (op == "=") return TVariant(c == 0);
  if (op == "<>") return TVariant(c != 0);
  if (op == "<") return TVariant(c < 0);
  if (op == "<=") return TVariant(c <= 0);
  if (op == ">") return TVariant(c > 0);
  return TVariant(c >= 0);
}

}  // namespace

// Finds a field for an expression and throws with the owner's name when the dataset or the field
// is missing. The reference points into the dataset, which keeps the field.
TField& BindReportField(const TReportContext& context, const std::string& owner,
                        const std::string& data_set_name, const std::string& field_name) {
  TDataSet* data_set = context.FindDataSet ? context.FindDataSet(data_set_name) : nullptr;
  if (!data_set) throw EReportError(ReportMessage(SReportDataSetNotFound, {owner, data_set_name}));
  // Opened before the lookup, so that a closed dataset has its fields ready.
  if (!data_set->Active()) data_set->Open();
  TField* field = data_set->FindField(field_name);
  if (!field) {
    try {
      // The name is tried first as the UTF-8 of the layout, then in CP932 for datasets that keep
      // their names so. A name CP932 cannot express counts as not found.
      field = data_set->FindField(Utf8ToCp932(field_name));
    } catch (const ECp932ConversionError&) {
      field = nullptr;
    }
  }
  if (!field)
    throw EReportError(ReportMessage(SReportFieldNotFound, {owner, data_set_name, field_name}));
  return *field;
}

// Dates are left out on purpose of the comparison rules: ReportCompare handles a pair of them
// separately.
bool ReportValueIsNumber(const TVariant& value) {
  switch (value.Type()) {
    case TVarType::Integer:
    case TVarType::Float:
    case TVarType::Currency:
      return true;
    default:
      return false;
  }
}

TReportExpression::TReportExpression(std::string text, std::string owner)
    : text_(std::move(text)), owner_(std::move(owner)) {
  // The parser keeps only a view, so it must look at the member text_; the parameter has been
  // moved from by now.
  ReportExpressionParser parser(text_);
  try {
    root_ = parser.ParseAll();
  } catch (const std::invalid_argument& error) {
    throw EReportError(ReportMessage(SReportExpressionError, {owner_, text_, error.what()}));
  }
  aggregates_ = parser.aggregates;
  uses_total_pages_ = parser.uses_total_pages;
}

// Defined here because destroying the tree needs the complete Node type.
TReportExpression::~TReportExpression() = default;

void TReportExpression::Bind(const TReportContext& context) { ReportBindNode(*root_, context, owner_); }

TVariant TReportExpression::Evaluate(const TReportContext& context) const {
  return ReportEvaluateNode(*root_, context);
}

// Call once for each row to be totalled. COUNT counts calls, not filled values: rows of 100, blank
// and 50 give a SUM of 150 and a COUNT of 3.
void TReportExpression::Accumulate(const TReportContext& context) {
  for (Node* node : aggregates_) {
    ++node->count;
    if (node->kind == Node::Sum) node->sum += ReportNumber(ReportEvaluateNode(*node->args[0], context));
  }
}

// Clears the totals only; the bound fields and variables stay, so no new Bind is needed.
void TReportExpression::ResetAggregates() {
  for (Node* node : aggregates_) {
    node->sum = 0;
    node->count = 0;
  }
}

bool TReportExpression::HasAggregates() const { return !aggregates_.empty(); }
bool TReportExpression::UsesTotalPages() const { return uses_total_pages_; }

}  // namespace platform
