/*
 * Holds the V9 converter's folder field and runs the conversion behind its button. BitBtn1Click
 * trims the field, reads and checks the source tables into one TOlderBooks, and only then hands
 * that to RunOlderConversion. A refusal on the way ends in a message.
 */
#include "app/upkeep/conv_v_to_x_model.h"

#include "app/upkeep/older_books.h"
#include "app/upkeep/older_conversion.h"
#include "platform/ui/folder_picker.h"
#include "platform/ui/message_box.h"

namespace app {

TOlderBooks ReadV9Books(const std::string& folder) {
  TOlderBooks books;
  // The chart form is the first columns of the figures form, which the V9
  // tables always have.
  books.Accounts = ReadOlderTable(folder, AccountFiguresLayout());
  books.FundLines = ReadOlderTable(folder, FundFiguresLayout());
  books.SubAccounts = ReadOlderTable(folder, SubAccountFiguresLayout());
  books.ChartDepartments = {0, 1, 2};
  // Department 1's tables lie in the same folder as the chart, so the same path is passed again.
  books.Departments.push_back(ReadOlderDeptBooks(1, folder));
  return books;
}

TConvVtoXModel::TConvVtoXModel(TProgram& program)
    : program_(program), edit1_(Cp932String::FromUtf8("/home/share/17nen/")) {}

const char* TConvVtoXModel::ExampleText() { return "例）　　/home/share/15nen"; }

void TConvVtoXModel::BitBtn2Click(QWidget* owner) {
  const auto chosen = platform::PickFolder(Cp932String::FromUtf8("データディレクトリの選択"), edit1_, owner);
  // A dialog left without a choice gives no value, and the field keeps its text.
  if (chosen) edit1_ = Cp932String::FromUtf8(TrimmedFolder(chosen->ToUtf8()));
}

void TConvVtoXModel::BitBtn1Click() {
  // Set first, so that each early return below also closes the screen.
  close_requested_ = true;
  edit1_ = Cp932String::FromUtf8(TrimmedFolder(edit1_.ToUtf8()));
  if (!DataFolderIsNew()) return;
  if (TrimmedFolder(edit1_.ToUtf8()).empty()) {
    platform::ShowMessage(Cp932String::FromUtf8("変換元のデータの場所を入力してください。"));
    return;
  }
  TOlderBooks books;
  try {
    books = ReadV9Books(TrimmedFolder(edit1_.ToUtf8()));
    CheckOlderBooks(books);
  } catch (const EOlderBooksRefused& refused) {
    platform::ShowMessage(Cp932String::FromUtf8(std::string(refused.what()) + "\n\n何も変更していません。"));
    return;
  }
  RunOlderConversion(books, "V9データの変換を実行してもいいですか。", "", "V9");
}

}  // namespace app
