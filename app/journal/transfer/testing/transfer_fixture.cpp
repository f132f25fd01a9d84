/*
 * Sets up and inspects the data of the transfer tests. WriteJournal replaces the books and brings
 * the program's settings in line with them, Journal and Brief read the result back as text rows
 * for comparison, and the file helpers work in the test folder. Chooser stands in for the file
 * dialogs, taking answers from files_ and noting offered names in offered_. A test fills files_
 * before the dialog is asked for.
 */
#include "app/journal/transfer/testing/transfer_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/program/program.h"
#include "app/totals/testing/totals_fixture.h"

namespace app::testing {

TBookLine TransferLine(int sno, int sub_no, const char* date, int dept, const char* debit, const char* credit, Yen amount,
               const char* text) {
  TBookLine line = BalancedLine(sno, date, debit, credit, amount, text);
  line.Sub_No = sub_no;
  line.FlgT = dept;
  return line;
}

// Tables are emptied first, so a test can call this repeatedly, as in a loop over cases, and start
// from the same books each time.
void TransferFolderTest::WriteJournal(const std::vector<TBookLine>& lines, int pm1) {
  for (const char* table : {"denpyou1", "BUMON", "kamoku", "Mkamoku", "hojokamoku", "Mhojokamoku", "kamoku2", "Mkamoku2"})
    RunSql("AAA", std::string("DELETE FROM ") + table);
  TBook book;
  book.fiscal_start = "2024-04-01";
  book.departments = {{1, "本部"}, {2, "中学"}, {3, "高校"}, {4, "小学"}, {5, "幼稚園"}};
  book.accounts = SharedChart();
  book.sub_accounts = {{"10120", "001", "Ａ銀行"}, {"10120", "002", "Ｂ銀行"}, {"10120", "003", "Ｃ銀行"},
                       {"10110", "001", "小口"}};
  book.lines = lines;
  Write(book);
  RunSql("AAA", "UPDATE Head SET PM1 = " + std::to_string(pm1));
  // The models read PM1 from the program's settings and not from Head, so changing the table alone
  // would not reach them. The other two settings are passed back as they are.
  Program().ReloadFiscalSettings(pm1, Program().Settings().DateDisplayMode, Program().Settings().FiscalStart);
}

// Ordering by SNo and Sub_No makes two snapshots comparable whatever order the records are stored
// in.
std::vector<std::vector<std::string>> TransferFolderTest::Journal() {
  return Rows("AAA",
              "SELECT SNo, Sub_No, hizuke, Lcode, Rcode, LHcode, RHcode, Lkingaku, Rkingaku, tekiyou1, tekiyou2, "
              "LflgS, RflgS, FlgT, FlgU, FlgV, FlgW FROM denpyou1 ORDER BY SNo, Sub_No");
}

std::vector<std::vector<std::string>> TransferFolderTest::Brief() {
  return Rows("AAA",
              "SELECT SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, tekiyou1, FlgT FROM denpyou1 ORDER BY SNo, Sub_No");
}

Cp932String TransferFolderTest::Path(const std::string& name) { return Cp932String(Folder() + name); }

Cp932String TransferFolderTest::WriteFile(const std::string& name, const std::string& utf8) {
  // Binary mode keeps line ends exactly as the test wrote them. The stream closes on return, so
  // the file is complete when the caller gets its path.
  std::ofstream out(Folder() + name, std::ios::binary);
  out << Cp932String::FromUtf8(utf8).bytes();
  return Path(name);
}

// Returns the raw bytes without decoding CP932; a file that cannot be opened gives an empty
// string.
std::string TransferFolderTest::ReadFile(const std::string& name) {
  std::ifstream in(Folder() + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Copies the files directly in the data folder, without descending into subfolders. Using the same
// name again overwrites the earlier copy. The returned path ends in a slash, so file names can be
// appended to it.
std::string TransferFolderTest::CopyDataFolder(const std::string& name) {
  const std::string to = Folder() + name + "/";
  std::filesystem::create_directories(to);
  for (const auto& entry : std::filesystem::directory_iterator(books_.DataDir()))
    std::filesystem::copy(entry.path(), to + entry.path().filename().string(),
                          std::filesystem::copy_options::overwrite_existing);
  return to;
}

TTransferFileChooser TransferFolderTest::Chooser() {
  // The function refers to the fixture, so it must not outlive the test. The offered name is noted
  // before the script is looked at, so it is kept even when no answer is left. An exhausted script
  // and a scripted nullopt both return no file.
  return [this](bool, const Cp932String& offered) -> std::optional<Cp932String> {
    offered_.push_back(offered);
    if (files_.empty()) return std::nullopt;
    const std::optional<Cp932String> next = files_.front();
    files_.erase(files_.begin());
    return next;
  };
}

}  // namespace app::testing
