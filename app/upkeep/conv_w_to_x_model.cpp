/*
 * Runs the W9 conversion from two folders: the program folder gives the department list, and that
 * list decides which "data" folders are read below the data folder. ReadW9Books gathers everything
 * into one TOlderBooks and refuses a bad list by throwing. BitBtn1Click turns a refusal into a
 * message, or passes the checked books on to RunOlderConversion together with the list of
 * departments for the question.
 */
#include "app/upkeep/conv_w_to_x_model.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "app/program/program.h"
#include "app/upkeep/older_books.h"
#include "app/upkeep/older_conversion.h"
#include "platform/ui/folder_picker.h"
#include "platform/ui/message_box.h"

namespace app {

namespace {

constexpr char kW9ProgramFolder[] = "/opt/学校法人ぽるて会計W9";

std::string InFolder(const std::string& folder, const std::string& name) {
  return (std::filesystem::path(folder) / name).string();
}

// Null, empty and all-space texts count as blank, since the search finds no other byte in them.
// Only the one-byte space is looked for, so a name made of full-width spaces is not blank.
bool IsBlank(const platform::TParadoxValue& value) {
  return value.Null || value.Text.find_first_not_of(' ') == std::string::npos;
}

void PickInto(Cp932String& field, QWidget* owner) {
  const auto chosen = platform::PickFolder(Cp932String::FromUtf8("データディレクトリの選択"), field, owner);
  if (chosen) field = Cp932String::FromUtf8(TrimmedFolder(chosen->ToUtf8()));
}

// The question's list of the departments that will be converted.
std::string DepartmentLines(const TOlderBooks& books) {
  std::string lines = "変換する部門：";
  // Needs books that came from ReadW9Books, which fills DepartmentList; the pointer is not tested
  // here.
  const TOlderTable& list = *books.DepartmentList;
  for (const TOlderDeptBooks& dept : books.Departments) {
    for (const TOlderRow& row : list.Rows) {
      if (OlderInteger(list.Value(row, "code")) != dept.Dept) continue;
      lines += "\n" + std::to_string(dept.Dept) + "　" + platform::Cp932ToUtf8(list.Value(row, "Bumonmei").Text);
    }
  }
  if (books.Departments.empty()) lines += "\nなし（勘定科目のみ変換します）";
  return lines;
}

}  // namespace

TOlderBooks ReadW9Books(const std::string& data_folder, const std::string& program_folder) {
  TOlderBooks books;
  books.DepartmentList = ReadOlderTable(program_folder, DepartmentLayout());
  const TOlderTable& list = *books.DepartmentList;
  RequireGoodTexts(list);
  std::set<long long> codes;
  std::vector<int> named;
  for (std::size_t r = 0; r < list.Rows.size(); ++r) {
    const long long code = OlderInteger(list.Value(list.Rows[r], "code"));
    // Null is tested apart from the number, because code 0 is a valid row and must not be confused
    // with a missing code.
    if (list.Value(list.Rows[r], "code").Null || code < 0 || code > TProgram::MaxDeptCount)
      throw EOlderBooksRefused(list.RowName(r) + " の部門コード" + std::to_string(code) + "は0から20の範囲にありません。");
    // A repeated code would otherwise put the same department into `named` twice and read its
    // folder twice.
    if (!codes.insert(code).second)
      throw EOlderBooksRefused(list.RowName(r) + " の部門コード" + std::to_string(code) + "が重複しています。");
    // Every named department is converted, also after an unnamed one.
    if (code > 0 && !IsBlank(list.Value(list.Rows[r], "Bumonmei"))) named.push_back(static_cast<int>(code));
  }
  // Departments are handled in number order whatever the order of the rows: named codes 3, 1 give
  // ChartDepartments 0, 1, 3 and the folders "data1" and "data3".
  std::sort(named.begin(), named.end());
  const std::string chart_folder = InFolder(data_folder, "data0");
  books.Accounts = ReadOlderTable(chart_folder, AccountChartLayout());
  books.FundLines = ReadOlderTable(chart_folder, FundChartLayout());
  books.SubAccounts = ReadOlderTable(chart_folder, SubAccountChartLayout());
  // Department 0, the whole corporation, always has its rows: every other
  // screen reads them.
  books.ChartDepartments = {0};
  for (int dept : named) {
    books.ChartDepartments.push_back(dept);
    books.Departments.push_back(ReadOlderDeptBooks(dept, InFolder(data_folder, "data" + std::to_string(dept))));
  }
  return books;
}

TConvWtoXModel::TConvWtoXModel(TProgram& program)
    : program_(program), edit2_(Cp932String::FromUtf8(kW9ProgramFolder)),
      program_example_(std::string("例）") + kW9ProgramFolder) {}

const char* TConvWtoXModel::DataExampleText() { return "例）　　/home/share/15nen"; }

void TConvWtoXModel::BitBtn2Click(QWidget* owner) { PickInto(edit1_, owner); }

void TConvWtoXModel::BitBtn3Click(QWidget* owner) { PickInto(edit2_, owner); }

void TConvWtoXModel::BitBtn1Click() {
  // Set before the checks, so that a refusal closes the screen too.
  close_requested_ = true;
  if (!DataFolderIsNew()) return;
  if (TrimmedFolder(edit1_.ToUtf8()).empty()) {
    platform::ShowMessage(Cp932String::FromUtf8("変換元のデータの場所を入力してください。"));
    return;
  }
  edit1_ = Cp932String::FromUtf8(TrimmedFolder(edit1_.ToUtf8()));
  edit2_ = Cp932String::FromUtf8(TrimmedFolder(edit2_.ToUtf8()));
  TOlderBooks books;
  try {
    // Both fields were trimmed just above, so the paths read here are the ones the fields now
    // hold.
    books = ReadW9Books(edit1_.ToUtf8(), edit2_.ToUtf8());
    CheckOlderBooks(books);
  } catch (const EOlderBooksRefused& refused) {
    platform::ShowMessage(Cp932String::FromUtf8(std::string(refused.what()) + "\n\n何も変更していません。"));
    return;
  }
  // DepartmentLines can be built only now, after the list was read and checked.
  RunOlderConversion(books, "Ｗ９データの変換を実行してもいいですか。", DepartmentLines(books), "W9");
}

}  // namespace app
