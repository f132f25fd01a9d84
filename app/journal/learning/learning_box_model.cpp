/*
 * Keeps the learned description texts of one account pair and serves the grid that picks from
 * them. FormShow must run first: it takes the two codes from the program's pick and loads the
 * pair's rows into pair_, which the other methods edit in memory. Changes reach the table tekiyou
 * through WritePair, which replaces the pair's rows as a whole and numbers them in list order. A
 * search fills found_ beside pair_, and searching_ decides which of the two current_ points into.
 * A choice goes back to the caller through the program's pick, with close_requested_ set.
 */
#include "app/journal/learning/learning_box_model.h"

#include <algorithm>

#include "app/core/text_helpers.h"
#include "app/program/program.h"
#include "platform/data/field.h"
#include "platform/data/field_type.h"
#include "platform/data/params.h"
#include "platform/ui/message_box.h"

namespace app {

namespace learning_box_parts {

Cp932String BoxText(const std::string& utf8) { return Cp932String::FromUtf8(utf8); }

// The pair's condition, from fixed fragments: an empty code matches rows
// without one.
std::string BoxPairCondition(const Cp932String& code1, const Cp932String& code2) {
  return std::string(code1.empty() ? "(code1 Is Null Or code1='')" : "code1=:PM2") + " and " +
         (code2.empty() ? "(code2 Is Null Or code2='')" : "code2=:PM3");
}

void BoxBindPair(kura::TKuraQuery& query, const Cp932String& code1, const Cp932String& code2) {
  if (!code1.empty()) query.ParamByName("PM2").SetAsString(code1);
  if (!code2.empty()) query.ParamByName("PM3").SetAsString(code2);
}

// A null reads as an empty text, and WritePair stores an empty text as null again.
Cp932String BoxFieldText(platform::TField& field) {
  return field.IsNull() ? Cp932String() : TrimSpaces(field.AsString(), "R");
}

// A parameter without a value still needs its type.
void BoxSetNull(platform::TParam& param, platform::TFieldType type) {
  param.DataType = type;
  param.Clear();
}

}  // namespace learning_box_parts

using namespace learning_box_parts;

// Keeps the text up to and including the first full-width slash.
Cp932String CutAtSlash(const Cp932String& text) {
  const int at = DbcsPos(BoxText("／"), text);
  if (at == 0) return text;
  // DbcsPos counts bytes from 1, and the slash takes two bytes. In 水道代／６月分 it stands at 7, so 6 +
  // 2 = 8 bytes remain: 水道代／.
  return Cp932String(text.bytes().substr(0, static_cast<std::size_t>(at - 1) + 2));
}

LearningBoxModel::LearningBoxModel(TProgram& program) : program_(program) {
  query_.SetSessionName("BBB");
  query_.SetDatabaseName("WWW");
}

LearningBoxModel::~LearningBoxModel() { query_.Close(); }

std::vector<std::string> LearningBoxModel::HelpLines() {
  return {"摘要の選択はエンターキーを押してください。",
          "○　新しい摘要名の登録は空白欄までカーソルを移動するか、[挿入]を",
          "　　押して挿入してください。",
          "○　水道代／６月分と登録すると、[／] までが記憶されます。",
          "○　摘要名は半角３０文字（全角15文字）以内です。"};
}

// A negative index counts as department 0.
int LearningBoxModel::DeptNumber() const { return std::max(0, program_.Department().DeptIndex); }

// Prepares the model for one showing. The codes must be taken before ReadPair, whose condition is
// built from them, and the search state is reset so that the grid starts on pair_.
void LearningBoxModel::FormShow() {
  kura::TKuraTable& head = *program_.DM().HeadM;
  head.Open();
  platform::TField* scope = head.FindField("PM15");
  // Texts are kept apart by department only if the head record exists and its PM15 is 1; a missing
  // field or a null means they are shared.
  per_department_ = !head.Eof() && scope && !scope->IsNull() && scope->AsInteger() == 1;
  head.Close();
  code1_ = TrimSpaces(program_.Pick().PickCode);
  code2_ = TrimSpaces(program_.Pick().PickCode2);
  // A text left from an earlier choice never comes back as this one's.
  TAccountPick pick = program_.Pick();
  pick.PickText = Cp932String();
  program_.SetPick(pick);
  searching_ = false;
  close_requested_ = false;
  focus_ = TLearningFocus::Grid;
  ReadPair();
  current_ = 0;
}

// Loads the rows of all departments, even when the grid shows one. WritePair deletes the whole
// pair and inserts what pair_ holds, so a row left out here would be lost at the next write.
void LearningBoxModel::ReadPair() {
  pair_.clear();
  query_.Close();
  query_.SetSQL(BoxText("Select code1, code2, RenNo, 摘要名, BMNFlg From tekiyou Where " + BoxPairCondition(code1_, code2_) +
                     " Order By RenNo")
                    .bytes());
  BoxBindPair(query_, code1_, code2_);
  query_.Open();
  for (query_.First(); !query_.Eof(); query_.Next()) {
    platform::TField& dept = *query_.FieldByName("BMNFlg");
    pair_.push_back({code1_, code2_, query_.FieldByName("RenNo")->AsInteger(),
                     BoxFieldText(*query_.FieldByName(BoxText("摘要名").bytes())),
                     dept.IsNull() ? std::nullopt : std::optional(dept.AsInteger()), true});
  }
  query_.Close();
}

// Gives positions in pair_, not copies, so a grid row can be traced back to the row it edits. With
// three rows of departments 1, 2 and 1, and department 1 in use, the result is 0 and 2, and grid
// row 1 is pair_[2].
std::vector<int> LearningBoxModel::Visible() const {
  std::vector<int> rows;
  // A row without a department is hidden while texts are kept by department, but a row not yet
  // stored is shown whatever its department.
  for (int i = 0; i < static_cast<int>(pair_.size()); ++i)
    if (!per_department_ || pair_[i].BMNFlg == DeptNumber() || !pair_[i].Stored) rows.push_back(i);
  return rows;
}

std::vector<TLearnedText> LearningBoxModel::GridRows() const {
  if (searching_) return found_;
  std::vector<TLearnedText> rows;
  for (int i : Visible()) rows.push_back(pair_[i]);
  return rows;
}

// Clamps to the rows now shown: row 9 of 5 becomes 4. With no rows current_ is 0, which points at
// nothing, so users of current_ must still compare it with the size.
void LearningBoxModel::SetCurrent(int row) {
  const int count = static_cast<int>(GridRows().size());
  current_ = std::clamp(row, 0, std::max(0, count - 1));
}

// Changes the text in memory only, in whichever list the grid shows. The length limit counts
// bytes, not characters.
void LearningBoxModel::SetCurrentText(const Cp932String& text) {
  const Cp932String cut(platform::Cp932Cut(text.bytes(), kLearnedTextEditBytes));
  if (searching_) {
    if (current_ < static_cast<int>(found_.size())) found_[current_].Text = cut;
    return;
  }
  const std::vector<int> visible = Visible();
  if (current_ < static_cast<int>(visible.size())) pair_[visible[current_]].Text = cut;
}

// Writes an edited grid row to the table and returns whether it was written. During a search the
// edit lands in found_ first and is carried over to the row of pair_ with the same RenNo, because
// WritePair writes from pair_.
bool LearningBoxModel::StoreText(int row, const Cp932String& text) {
  SetCurrent(row);
  SetCurrentText(text);
  TLearnedText* target = nullptr;
  if (searching_) {
    if (current_ >= static_cast<int>(found_.size())) return false;
    TLearnedText& result = found_[current_];
    result.Text = CutAtSlash(result.Text);
    for (TLearnedText& stored : pair_)
      if (stored.Stored && stored.RenNo == result.RenNo) target = &stored;
    if (target == nullptr) {
      pair_.push_back({code1_, code2_, result.RenNo, result.Text, DeptNumber(), true});
      // The pointer is taken after push_back, which may move the vector's elements.
      target = &pair_.back();
    }
    target->Text = result.Text;
  } else {
    const std::vector<int> visible = Visible();
    if (current_ >= static_cast<int>(visible.size())) return false;
    // The grid position goes through Visible, since hidden rows of other departments may lie
    // between.
    target = &pair_[visible[current_]];
    // The grid's own row is written without the pair's codes.
    if (!target->Stored) return RuleAllows(TLearnedText{});
    target->Text = CutAtSlash(target->Text);
  }
  // The check runs on a copy that carries the box's own codes, so it refuses when the box was
  // opened without any account code.
  TLearnedText written = *target;
  written.code1 = code1_;
  written.code2 = code2_;
  if (!RuleAllows(written)) return false;
  WritePair();
  return true;
}

bool LearningBoxModel::RuleAllows(const TLearnedText& row) {
  if (row.code1.empty() && row.code2.empty()) {
    platform::ShowMessage(BoxText("エンターキーを押してください。"));
    return false;
  }
  return true;
}

// Replaces the stored rows of the pair: one delete, then one insert per row, with RenNo counted
// anew from 1. The order of pair_ thereby becomes the order of the next ReadPair.
void LearningBoxModel::WritePair() {
  query_.Close();
  query_.SetSQL(BoxText("Delete From tekiyou Where " + BoxPairCondition(code1_, code2_)).bytes());
  BoxBindPair(query_, code1_, code2_);
  query_.ExecSQL();
  query_.SetSQL(BoxText("Insert Into tekiyou (code1, code2, RenNo, 摘要名, BMNFlg) "
                     "Values (:code1, :code2, :RenNo, :Text, :BMNFlg)")
                    .bytes());
  int number = 0;
  for (TLearnedText& row : pair_) {
    // A row not yet chosen stays in memory and takes no number, so the stored numbers have no
    // gaps.
    if (!row.Stored) continue;
    row.RenNo = ++number;
    // One insert statement serves all rows, so each parameter is set or cleared every time; a
    // skipped one could carry over the value of the row before.
    for (auto [name, text] : {std::pair("code1", &code1_), std::pair("code2", &code2_)}) {
      if (text->empty())
        BoxSetNull(query_.ParamByName(name), platform::ftString);
      else
        query_.ParamByName(name).SetAsString(*text);
    }
    query_.ParamByName("RenNo").SetAsInteger(row.RenNo);
    if (row.Text.empty())
      BoxSetNull(query_.ParamByName("Text"), platform::ftString);
    else
      query_.ParamByName("Text").SetAsString(row.Text);
    if (row.BMNFlg)
      query_.ParamByName("BMNFlg").SetAsInteger(*row.BMNFlg);
    else
      BoxSetNull(query_.ParamByName("BMNFlg"), platform::ftInteger);
    query_.ExecSQL();
  }
}

// Puts the chosen text first, so the last one used heads the list next time. Choosing the third of
// three stored rows makes it number 1 and turns the old 1 and 2 into 2 and 3.
void LearningBoxModel::MoveToFront(int index) {
  // A copy is needed because the erase below destroys the element. Marking it stored makes
  // WritePair include it, which is how a new row first reaches the table.
  TLearnedText chosen = pair_[index];
  chosen.Stored = true;
  pair_.erase(pair_.begin() + index);
  pair_.insert(pair_.begin(), chosen);
  WritePair();
}

// Takes the current row as the user's choice: finds its place in pair_, moves it to the front,
// hands its text to the caller and asks to close. `pick` is a local copy, published only after the
// rule has passed and the table is written, so a refusal leaves the program's pick as it was and
// the box open.
void LearningBoxModel::DBGrid1Enter() {
  TAccountPick pick = program_.Pick();
  int index = -1;
  if (searching_) {
    if (current_ < static_cast<int>(found_.size())) {
      // The result row goes back to the table (the user may have corrected it).
      const TLearnedText& result = found_[current_];
      auto same = std::find_if(pair_.begin(), pair_.end(),
                               [&result](const TLearnedText& row) { return row.RenNo == result.RenNo && row.Stored; });
      if (same == pair_.end()) {
        // No stored row has this number, so the result joins the pair as a row of the current
        // department.
        pair_.push_back({code1_, code2_, result.RenNo, result.Text, DeptNumber(), true});
        index = static_cast<int>(pair_.size()) - 1;
      } else {
        same->Text = result.Text;
        index = static_cast<int>(same - pair_.begin());
      }
      pick.PickText = result.Text;
    }
  } else {
    const std::vector<int> visible = Visible();
    if (current_ < static_cast<int>(visible.size())) index = visible[current_];
  }
  if (index < 0) {
    // An empty list: Enter stores an empty text.
    pair_.insert(pair_.begin(), {code1_, code2_, 0, Cp932String(), DeptNumber(), false});
    index = 0;
  }
  // The reference is taken after the inserts above, which may move the elements, and is not used
  // after MoveToFront.
  TLearnedText& row = pair_[index];
  if (!row.BMNFlg) row.BMNFlg = DeptNumber();
  // The caller gets the whole text; the table keeps it cut.
  if (pick.PickText.empty()) pick.PickText = row.Text;
  TLearnedText stored = row;
  stored.code1 = code1_;
  stored.code2 = code2_;
  if (!RuleAllows(stored)) return;
  // The cut comes after PickText was filled: for 水道代／６月分 the caller gets the whole text and the
  // table 水道代／.
  row.Text = CutAtSlash(row.Text);
  MoveToFront(index);
  program_.SetPick(pick);
  searching_ = false;
  close_requested_ = true;
}

// An empty PickText tells the caller that nothing was chosen. Rows are left as they are.
void LearningBoxModel::DBGrid1Escape() {
  TAccountPick pick = program_.Pick();
  pick.PickText = Cp932String();
  program_.SetPick(pick);
  close_requested_ = true;
}

// Adds a blank row at the end in memory. At most one such row is opened at a time: when the last
// visible row is still unstored, the call does nothing.
void LearningBoxModel::AppendRow() {
  if (searching_) return;
  const std::vector<int> visible = Visible();
  if (!visible.empty() && !pair_[visible.back()].Stored) return;
  pair_.push_back({code1_, code2_, 0, Cp932String(), DeptNumber(), false});
  // The new row is unstored and therefore visible, so the last visible position is its own.
  current_ = static_cast<int>(Visible().size()) - 1;
}

void LearningBoxModel::LeaveRow() {
  const std::vector<int> visible = Visible();
  if (searching_ || current_ >= static_cast<int>(visible.size())) return;
  const TLearnedText& row = pair_[visible[current_]];
  // The grid writes the row it leaves, and a row not chosen has no codes.
  if (!row.Stored) RuleAllows(TLearnedText{});
}

// Unlike AppendRow, this stores the blank row at once at the head of the list, where its text can
// then be typed. It also ends a search, so the grid shows pair_ again.
void LearningBoxModel::Button2Click() {
  searching_ = false;
  TAccountPick pick = program_.Pick();
  pick.PickText = Cp932String();
  program_.SetPick(pick);
  TLearnedText row{code1_, code2_, 0, Cp932String(), DeptNumber(), false};
  if (!RuleAllows(row)) return;
  pair_.insert(pair_.begin(), row);
  MoveToFront(0);
  current_ = 0;
  focus_ = TLearningFocus::Grid;
}

void LearningBoxModel::Button1Click() {
  // The table's current row, which a search does not move.
  const std::vector<int> visible = Visible();
  if (current_ >= static_cast<int>(visible.size())) return;
  const bool stored = pair_[visible[current_]].Stored;
  pair_.erase(pair_.begin() + visible[current_]);
  // Removing a row that was never stored leaves the table unchanged, so no write is needed.
  if (stored) WritePair();
  // Outside a search this pulls the position back when the last row went: with three rows and
  // current_ at 2, it becomes 1.
  SetCurrent(current_);
  focus_ = TLearningFocus::Grid;
}

// Searches the table itself, within the same pair and, if texts are kept by department, the
// current department. The results replace those of the search before, and pair_ is not touched.
void LearningBoxModel::Edit1Enter(const Cp932String& text) {
  found_.clear();
  std::string sql = "Select * From tekiyou  Where ";
  if (per_department_) sql += "BMNFlg=:PM1 and ";
  sql += BoxPairCondition(code1_, code2_) + " and \"摘要名\" like:PM4  Order By RenNo ";
  query_.Close();
  query_.SetSQL(BoxText(sql).bytes());
  if (per_department_) query_.ParamByName("PM1").SetAsInteger(DeptNumber());
  BoxBindPair(query_, code1_, code2_);
  // An empty search text gives %%, which matches any text that is not null, so the search then
  // lists the pair's texts.
  query_.ParamByName("PM4").SetAsString(Cp932String("%" + text.bytes() + "%"));
  query_.Open();
  for (query_.First(); !query_.Eof(); query_.Next()) {
    const Cp932String found = BoxFieldText(*query_.FieldByName(BoxText("摘要名").bytes()));
    // LIKE compares bytes: a trail byte and the next byte could match a
    // character that is not in the text.
    if (!text.empty() && DbcsPos(text, found) == 0) continue;
    platform::TField& dept = *query_.FieldByName("BMNFlg");
    found_.push_back({code1_, code2_, query_.FieldByName("RenNo")->AsInteger(), found,
                      dept.IsNull() ? std::nullopt : std::optional(dept.AsInteger()), true});
  }
  query_.Close();
  searching_ = true;
  current_ = 0;
  focus_ = TLearningFocus::Grid;
}

// Going up from the top row leaves the grid for the search field.
void LearningBoxModel::DBGrid1Up() {
  if (current_ == 0) focus_ = TLearningFocus::Search;
  else --current_;
}

}  // namespace app
