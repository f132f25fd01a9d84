// The two link imports of 50,000 product lines into one department: the
// direct import reading a product data folder in place (10,000 vouchers of
// five lines), and the converter route's reading of the six files followed
// by its import of the marked department. Each row reports lines per second.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/journal/link/link_d_model.h"
#include "app/journal/link/link_model.h"
#include "app/journal/link/link_tables.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "app/testing/book_program.h"
#include "app/testing/books.h"
#include "bench/quiet_services.h"
#include "bench/sized_books.h"
#include "engine/components/kura_database.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"

namespace {

namespace fs = std::filesystem;
using app::testing::TBookProgram;
using platform::Cp932String;

// Reads only the first field of the first row, so `sql` should select a single number such as a
// COUNT(*). A null there is returned as 0. The query names session BBB and database AAA, so it
// counts in the program's own book, not in the product folder that the constructor below opens as
// LINKBENCH.
int LinkBenchCount(const std::string& sql) {
  kura::TKuraQuery q;
  q.SetSessionName("BBB");
  q.SetDatabaseName("AAA");
  q.SetSQL(sql);
  q.Open();
  const int n = q.Fields()[0]->IsNull() ? 0 : q.Fields()[0]->AsInteger();
  q.Close();
  return n;
}

void LinkBenchSql(const std::string& database, const std::string& sql) {
  kura::TKuraQuery q;
  q.SetSessionName("BBB");
  q.SetDatabaseName(database);
  // The statement text arrives as UTF-8 and is handed to the engine as CP932 bytes; a plain ASCII
  // statement is the same in both.
  q.SetSQL(Cp932String::FromUtf8(sql).bytes());
  q.ExecSQL();
}

// A generated year whose journal is emptied, a product folder (a copy of the
// data folder) whose department 1 holds `lines` lines, identity links, and
// the converter's six files made from the same product.
class TLinkBenchBook {
 public:
  explicit TLinkBenchBook(int lines) : lines_(lines) {
    root_ = (fs::temp_directory_path() / ("kura_link_bench_" + std::to_string(lines))).string() + "/";
    // A run that was cut short may have left its folder behind, and the copies into product/ below
    // do not overwrite files.
    fs::remove_all(root_);
    fs::create_directories(root_);
    books_ = std::make_unique<TBookProgram>(root_);
    app::testing::TBookSizes sizes;
    sizes.lines = 1000;
    books_->Write(app::testing::GenerateBook(20240401, sizes));
    // Only the journal lines go; the other generated tables stay. This has to come before the data
    // folder is copied, so that the product's journal starts empty too and ends up with exactly
    // `lines` rows.
    LinkBenchSql("AAA", "DELETE FROM denpyou1");
    Program().ChooseDepartment(3, Cp932String("3"));
    // The posting accounts, linked each to itself.
    std::vector<app::TChartLine> chart = app::ReadSchoolChart(false);
    app::CreateLinkTables();
    app::CreateScratchTables();
    for (const app::TChartLine& line : chart) {
      // Only accounts whose first flag is present and 0 are kept. Their codes also feed the
      // generated lines, so each line uses linked accounts; at least one must pass, since the loop
      // below takes an index modulo codes_.size().
      if (!line.flags[0] || *line.flags[0] != 0) continue;
      codes_.push_back(line.code.bytes());
      app::TLinkRow row;
      // Source and target are the same account, and the row is saved under both link kinds, one
      // book thus serving both imports.
      row.SCode = row.GCode = line.code;
      row.SName = row.GName = line.name;
      row.S = line.flags;
      app::SaveLinkRow(app::TLinkKind::Link, row);
      app::SaveLinkRow(app::TLinkKind::LinkD, row);
    }
    product_ = root_ + "product/";
    fs::create_directories(product_);
    for (const auto& entry : fs::directory_iterator(books_->DataDir()))
      fs::copy(entry.path(), product_ + entry.path().filename().string());
    // Gives the copied folder a database name of its own in the session, through which the journal
    // table is opened. It is declared before the table and so outlives it when the constructor
    // ends.
    kura::TKuraDatabase product;
    product.SetSessionName("BBB");
    product.SetDatabaseName("LINKBENCH");
    product.SetDirectory(product_);
    kura::TKuraTable journal;
    app::PointTable(journal, "LINKBENCH", "denpyou1");
    journal.Open();
    // The converter's files beside: Sdenpyou1.CSV with the same lines.
    files_ = root_ + "files/";
    fs::create_directories(files_);
    std::ofstream csv(files_ + "Sdenpyou1.CSV");
    csv << "SNo,Sub_No\n";
    for (int i = 0; i < lines; ++i) {
      // Five lines to a voucher, sub numbers from 1: i = 7 gives voucher 10001, sub 3, and 50,000
      // lines fill vouchers 10000 to 19999.
      const int voucher = 10000 + i / 5, sub = i % 5 + 1;
      const std::string& debit = codes_[static_cast<std::size_t>(i) % codes_.size()];
      // The shift by 7 puts a different account on the credit side unless the chart yields exactly
      // 1 or 7 codes.
      const std::string& credit = codes_[static_cast<std::size_t>(i + 7) % codes_.size()];
      // Amounts run from 1000 to 1996 and then repeat; both sides get the same amount, so each
      // line balances by itself.
      const int amount = 1000 + i % 997;
      journal.Append();
      journal.FieldByName("SNo")->SetAsInteger(voucher);
      journal.FieldByName("Sub_No")->SetAsInteger(sub);
      // The day moves on with each line and starts again after 300, while the CSV row below has
      // one fixed date for all lines.
      journal.FieldByName("hizuke")->SetAsDateTime(45383 + i % 300);
      journal.FieldByName("Lcode")->SetAsString(Cp932String(debit));
      journal.FieldByName("Rcode")->SetAsString(Cp932String(credit));
      journal.FieldByName("Lkingaku")->SetAsFloat(amount);
      journal.FieldByName("Rkingaku")->SetAsFloat(amount);
      journal.FieldByName("FlgT")->SetAsInteger(1);
      journal.Post();
      // The empty columns hold the later values in place: for i = 7 the amount 1007 stands in
      // columns 8 and 9, and the closing 1 in column 14.
      csv << voucher << "," << sub << ",2024/05/01," << debit << "," << credit << ",,," << amount << "," << amount
          << ",,,,,1\n";
    }
    journal.Close();
    // One department, with code 1. The temporary stream closes its file at the end of the
    // statement; `csv` and `sk` are flushed when the constructor returns, before a row can read
    // them.
    std::ofstream(files_ + "SBUMON.CSV") << "code\n1,A,1\n";
    std::ofstream sk(files_ + "Skamoku.CSV");
    sk << "code\n";
    for (const std::string& code : codes_) sk << code << ",x,0\n";
    // This file and the two after it hold a header and no rows; they exist because the runner in
    // BM_ConverterReadAndImport copies every converter file by name.
    std::ofstream(files_ + "Skamoku2.CSV") << "SNo\n";
    std::ofstream(files_ + "SMkamoku.CSV") << "BID\n";
    std::ofstream(files_ + "SMkamoku2.CSV") << "BID\n";
  }
  ~TLinkBenchBook() {
    // The program is let go before its folder is deleted. The error_code overload keeps a failed
    // delete from throwing out of the destructor.
    books_.reset();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  app::TProgram& Program() { return books_->Program(); }
  const std::string& Product() const { return product_; }
  const std::string& Files() const { return files_; }
  int Lines() const { return lines_; }

 private:
  int lines_;
  std::string root_, product_, files_;
  std::vector<std::string> codes_;
  std::unique_ptr<TBookProgram> books_;
};

TLinkBenchBook& Book(int lines) { return BookOfSize<TLinkBenchBook>(lines); }

void BM_DirectVoucherImport(benchmark::State& state) {
  TLinkBenchBook& book = Book(static_cast<int>(state.range(0)));
  TYesBoxes boxes;
  app::LinkModel model(book.Program());
  model.FormCreate();
  model.Folder = Cp932String(book.Product());
  // A single department is offered, and the choice is its index in this list.
  model.DeptItems = {Cp932String("A")};
  model.DeptChoice = 0;
  for (auto _ : state) benchmark::DoNotOptimize(model.Button2Click());
  // Counted once after the last iteration, outside the timing. The product's lines were written
  // with FlgT 1, so a count on 3 does not pick up rows that merely kept the source's flag.
  state.counters["lines"] = LinkBenchCount("SELECT COUNT(*) FROM denpyou1 WHERE FlgT = 3");
  // The library multiplies the value by the iterations before dividing by the measured time:
  // 50,000 lines, 3 iterations and 6 seconds would show 25,000 per second.
  state.counters["lines_per_s"] = benchmark::Counter(book.Lines(), benchmark::Counter::kIsIterationInvariantRate);
}

// The converter's files copied into the run folder by a stand-in runner;
// the timing covers the reading of the six files and the import.
void BM_ConverterReadAndImport(benchmark::State& state) {
  TLinkBenchBook& book = Book(static_cast<int>(state.range(0)));
  TYesBoxes boxes;
  const std::string converter = book.Files() + "convert/";
  fs::create_directories(converter);
  // A script with no commands, made executable, stands under the converter's name; the files come
  // from the runner given to the model below.
  std::ofstream(converter + app::kConverterProgram) << "#!/bin/sh\n";
  fs::permissions(converter + app::kConverterProgram, fs::perms::owner_all);
  app::LinkDModel model(book.Program(), [&book](const std::string&, const std::string& folder) {
    for (const char* name : app::kConverterFiles)
      fs::copy_file(book.Files() + name, folder + "/" + name, fs::copy_options::overwrite_existing);
    return app::TConverterOutcome{app::TConverterOutcome::TKind::Finished, 0};
  });
  // The folder is set between FormCreate and FormShow, and all of this setup stays outside the
  // timed loop.
  model.FormCreate();
  model.Folder = Cp932String(converter);
  model.FormShow();
  model.Button8Click();
  for (auto _ : state) {
    // Both steps are timed together, the reading first, because the import works on what was read.
    benchmark::DoNotOptimize(model.Button1Click());
    benchmark::DoNotOptimize(model.Button2Click());
  }
  state.counters["lines"] = LinkBenchCount("SELECT COUNT(*) FROM denpyou1 WHERE FlgT = 3");
  state.counters["lines_per_s"] = benchmark::Counter(book.Lines(), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

// The argument reaches the row as state.range(0) and sets the book's size. The fixed 3 iterations
// keep the library from choosing a count itself and repeating the whole import more often.
BENCHMARK(BM_DirectVoucherImport)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ConverterReadAndImport)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
