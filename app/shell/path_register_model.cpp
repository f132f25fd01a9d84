/*
 * Keeps the PathRec list of data folders and switches the program to the folder of the selected
 * row. FormActivate opens the table and looks for the row in use; the grid works on the same
 * dataset, so the button methods may find an unposted edit and have to post or cancel it before
 * they go on. SelectClick tests the folder step by step and changes the program's data path only
 * after the last test. RecordDataFolder adds a row without the screen, through a table object of
 * its own.
 */
#include "app/shell/path_register_model.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/core/field_text.h"
#include "app/program/program.h"
#include "app/tables/data_folder.h"
#include "app/shell/data_path_model.h"
#include "app/tables/program_folder_tables.h"
#include "app/tables/table_access.h"
#include "app/upkeep/new_fiscal_year_model.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/ui/message_box.h"

namespace app {

namespace {

Cp932String RegisterUtf8(const char* text) { return Cp932String::FromUtf8(text); }

std::string RegisterPathField() { return Cp932String::FromUtf8("データパス名").bytes(); }

// With the error_code overload a lookup that fails, for example on a denied path, counts as no
// folder instead of throwing.
bool RegisterIsFolder(const std::string& folder) {
  std::error_code error;
  return !folder.empty() && std::filesystem::is_directory(folder, error);
}

}  // namespace

PathRegisterModel::PathRegisterModel(TProgram& program)
    : program_(program), path_rec_(std::make_unique<kura::TKuraTable>()) {
  path_rec_->SetName("PathRec");
  PointTable(*path_rec_, "HM", "PathRec");
}

PathRegisterModel::~PathRegisterModel() {
  try {
    FormClose();
  } catch (...) {
    // A destructor cannot report; the row stays unposted.
  }
}

const std::string& PathRegisterModel::PreviousDataPath() const { return program_.Folders().DataPath; }

void PathRegisterModel::FormActivate() {
  // Refuse and SelectClick call this while the table is open; closing it first posts a pending
  // edit, and the cursor search then starts on a freshly opened table.
  if (path_rec_->Active()) FormClose();
  if (!path_rec_->Exists()) {
    DefinePathRec(*path_rec_);
    path_rec_->CreateTable();
  }
  path_rec_->Open();
  const std::string& in_use = program_.Folders().DataPath;
  for (path_rec_->First(); !path_rec_->Eof(); path_rec_->Next()) {
    const Cp932String path = path_rec_->FieldByName(RegisterPathField())->AsString();
    // A row holds a path as text, so it gets its final separator and goes through DataFolderOf
    // before the comparison, the same steps by which SelectClick derives the folder it makes
    // current.
    if (!path.empty() && DataFolderOf(WithFinalPathSeparator(path), program_.Folders().ProgramDir) == in_use) return;
  }
  path_rec_->Last();
}

// Does nothing outside the edit and insert states, so callers need not test the state first.
void PathRegisterModel::PostPending() {
  if (path_rec_->State() == platform::dsEdit || path_rec_->State() == platform::dsInsert) path_rec_->Post();
}

void PathRegisterModel::Refuse(const Cp932String& message) {
  platform::MessageDlg(message, platform::TMsgDlgType::mtWarning, platform::mbOK);
  // Moves the cursor off the refused row, back to the folder in use or, if no row names it, to the
  // last row.
  FormActivate();
}

bool PathRegisterModel::SelectClick(QWidget* owner) {
  (void)owner;
  PostPending();
  if (path_rec_->IsEmpty()) return false;
  const Cp932String typed = path_rec_->FieldByName(RegisterPathField())->AsString();
  if (typed.empty()) return false;
  const Cp932String path = WithFinalPathSeparator(typed);
  if (!DataPathFits(path)) return false;
  const std::string folder = DataFolderOf(path, program_.Folders().ProgramDir);
  if (!RegisterIsFolder(folder)) {
    Refuse(RegisterUtf8("データパス名が不正ですので、選択できません。"));
    return false;
  }
  // Books that cannot be written would fail only at the first voucher, with
  // a message that no longer says why.
  if (!DataFolderWritable(folder)) {
    FormActivate();
    return false;
  }
  // Comes after the folder and write tests, so a folder that fails either of them is not claimed.
  switch (ClaimDataFolder(folder, program_.Settings().ProductCode)) {
    case TFolderOwnership::NotDataFolder:
      Refuse(NotDataFolderMessage());
      return false;
    case TFolderOwnership::Foreign:
      Refuse(ForeignDataFolderMessage());
      return false;
    case TFolderOwnership::Owned:
    case TFolderOwnership::Claimed:
      break;
  }
  // The program gets the resolved folder, while StorePathName1 gets the row's text with its final
  // separator.
  program_.SetDataPath(folder);
  StorePathName1(path);
  FormClose();
  return true;
}

void PathRegisterModel::AddClick() {
  // Posting first lets a row still being edited count when the last number is read.
  PostPending();
  path_rec_->Last();
  int last = 0;
  if (!path_rec_->IsEmpty()) {
    platform::TField* no = path_rec_->FieldByName("No");
    // An empty number counts as 0, so the new row then gets 1; after a last row with 3 it gets 4.
    last = no->IsNull() ? 0 : no->AsInteger();
  }
  path_rec_->Append();
  try {
    path_rec_->FieldByName("No")->SetAsInteger(last + 1);
    path_rec_->Post();
  } catch (...) {
    CancelPendingChange(*path_rec_);
    throw;
  }
}

void PathRegisterModel::DeleteClick(QWidget* owner) {
  (void)owner;
  if (platform::MessageDlg(RegisterUtf8("カーソルポインタがあるレコードを削除します。"), platform::TMsgDlgType::mtWarning,
                           platform::mbYesNoCancel) != platform::mrYes)
    return;
  // A row still being inserted is not in the table yet, so cancelling it is the whole deletion.
  if (path_rec_->State() == platform::dsInsert) {
    path_rec_->Cancel();
    return;
  }
  PostPending();
  if (!path_rec_->IsEmpty()) path_rec_->Delete();
}

void PathRegisterModel::FormClose() {
  // Makes a repeated call harmless: SelectClick closes the table, and the destructor calls this
  // again.
  if (!path_rec_->Active()) return;
  try {
    PostPending();
  } catch (...) {
    // A row that cannot be posted is dropped so that the table can still close; the caller gets
    // the exception.
    CancelPendingChange(*path_rec_);
    path_rec_->Close();
    throw;
  }
  path_rec_->Close();
}

void RecordDataFolder(const Cp932String& typed, const std::string& program_dir) {
  const Cp932String path = WithFinalPathSeparator(typed);
  const std::string folder = DataFolderOf(path, program_dir);
  kura::TKuraTable path_rec;
  path_rec.SetName("PathRec");
  PointTable(path_rec, "HM", "PathRec");
  if (!path_rec.Exists()) {
    DefinePathRec(path_rec);
    path_rec.CreateTable();
  }
  path_rec.Open();
  try {
    int last = 0;
    for (path_rec.First(); !path_rec.Eof(); path_rec.Next()) {
      const Cp932String entry = path_rec.FieldByName(RegisterPathField())->AsString();
      if (!entry.empty() && DataFolderOf(WithFinalPathSeparator(entry), program_dir) == folder) {
        path_rec.Close();
        return;
      }
      platform::TField* no = path_rec.FieldByName("No");
      // Takes the highest number of all rows, not that of the last one: with 1, 5, 3 the new row
      // gets 6, where AddClick would give 4.
      if (!no->IsNull()) last = std::max(last, no->AsInteger());
    }
    path_rec.Append();
    path_rec.FieldByName("No")->SetAsInteger(last + 1);
    path_rec.FieldByName(Cp932String::FromUtf8("会計年度").bytes())->SetAsString(FiscalYearLabel(typed));
    path_rec.FieldByName(RegisterPathField())->SetAsString(path);
    path_rec.Post();
  } catch (...) {
    CancelPendingChange(path_rec);
    path_rec.Close();
    throw;
  }
  path_rec.Close();
}

}  // namespace app
