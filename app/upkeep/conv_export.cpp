#include "app/upkeep/conv_export.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "app/core/table_csv.h"
#include "engine/components/kura_query.h"
#include "platform/data/database_error.h"
#include "platform/data/field.h"

namespace app {

const std::vector<TConvFile> kConvFiles = {
    {"BUMON", "AAA", {"code", "Bumonmei"}, {"code"}},
    {"kamoku", "AAA", {"code", "科目名", "FlgA", "FlgB", "FlgC", "FlgF"}, {"code"}},
    {"kamoku2", "AAA", {"SNo", "科目名", "FlgA", "FlgB", "FlgC", "code"}, {"SNo"}, false, true},
    {"hojokamoku", "AAA", {"kamoku_CD", "hojo_CD", "補助科目名"}, {"kamoku_CD", "hojo_CD"}},
    {"Mkamoku",
     "AAA",
     {"B_ID", "code", "科目名", "当初予算", "期首繰越", "補正額１", "補正額２", "補正額３", "補正額４", "補正額５", "予算",
      "前年度予算", "次年度予算"},
     {"B_ID", "code"}},
    {"Mkamoku2",
     "AAA",
     {"B_ID", "SNo", "科目名", "当初予算", "補正額１", "補正額２", "補正額３", "補正額４", "補正額５", "予算", "前年度予算",
      "次年度予算", "code"},
     {"B_ID", "SNo"},
     false,
     true},
    {"Mhojokamoku", "AAA", {"B_ID", "kamoku_CD", "hojo_CD", "補助科目名", "期首繰越"}, {"B_ID", "kamoku_CD", "hojo_CD"}},
    {"tekiyou", "WWW", {"code1", "code2", "RenNo", "摘要名", "BMNFlg"}, {"code1", "code2", "RenNo"}},
    {"WKTBL0", "WWW", {"renNo", "code1", "F"}, {"renNo"}},
    {"WKTBL1", "WWW", {"code1", "renNo", "code2", "F"}, {"code1", "renNo"}},
    {"DMemH", "WWW", {"ID", "Name"}, {"GID", "ID"}},
    {"denpyou1",
     "AAA",
     {"SNo", "Sub_No", "hizuke", "Lcode", "Rcode", "LHcode", "RHcode", "Lkingaku", "Rkingaku", "tekiyou1", "tekiyou2",
      "LflgS", "RflgS", "FlgT", "FlgU", "FlgV", "FlgW"},
     {"SNo", "Sub_No"},
     true},
    {"DMem",
     "WWW",
     {"SNo", "Sub_No", "hizuke", "Lcode", "Rcode", "LHcode", "RHcode", "Lkingaku", "Rkingaku", "tekiyou1", "tekiyou2",
      "LflgS", "RflgS", "FlgT", "FlgU", "FlgV", "FlgW", "Lkamoku", "Rkamoku", "LHkamoku", "RHkamoku", "Bumonmei"},
     {"GID", "SNo", "Sub_No"},
     true},
};

namespace {

// The description columns' size in the newer generation.
constexpr std::size_t kConvDescriptionBytes = 40;

// The sibling products that keep no fund statements.
bool KeepsFundCharts(const Cp932String& product_code) {
  return product_code.bytes() != "vesN8K3" && product_code.bytes() != "vesM7K2";
}

// The name of the in-memory table a file's rows are put in order in.
constexpr char kConvStage[] = "ConvStage";

std::string ConvName(const char* utf8) { return Cp932String::FromUtf8(utf8).bytes(); }

std::string ConvList(const std::vector<const char*>& names) {
  std::string list;
  for (const char* name : names) {
    if (!list.empty()) list += ", ";
    list += ConvName(name);
  }
  return list;
}

// The rows of `file` in key order into the in-memory stage: the columns,
// then the key columns the file leaves out (an ORDER BY names only
// selected columns). Fixed fragments only.
std::string ConvStageSelect(const TConvFile& file) {
  std::vector<const char*> columns = file.Columns;
  for (const char* key : file.Key) {
    bool listed = false;
    for (const char* column : file.Columns) listed = listed || std::string_view(column) == key;
    if (!listed) columns.push_back(key);
  }
  return "SELECT " + ConvList(columns) + " INTO MEMORY " + kConvStage + " FROM " + file.Table + " ORDER BY " +
         ConvList(file.Key);
}

void RunConvSql(const char* database, const std::string& sql) {
  kura::TKuraQuery query;
  query.SetSessionName("BBB");
  query.SetDatabaseName(database);
  query.SetSQL(sql);
  query.ExecSQL();
}

// Drops the stage when the file is done or failed.
class TConvStage {
 public:
  TConvStage(const TConvFile& file) : database_(file.Database) {
    RunConvSql(database_, std::string("DROP TABLE IF EXISTS MEMORY ") + kConvStage);
    RunConvSql(database_, ConvStageSelect(file));
  }
  ~TConvStage() {
    try {
      RunConvSql(database_, std::string("DROP TABLE IF EXISTS MEMORY ") + kConvStage);
    } catch (...) {
      // The next file drops it before it starts.
    }
  }
  TConvStage(const TConvStage&) = delete;
  TConvStage& operator=(const TConvStage&) = delete;

 private:
  const char* database_;
};

void CleanDescriptionsOf(kura::TKuraQuery& query) {
  for (query.First(); !query.Eof(); query.Next()) {
    query.Edit();
    for (const char* name : {"tekiyou1", "tekiyou2"}) {
      platform::TField* field = query.FieldByName(name);
      if (!field->IsNull()) field->SetAsString(CleanConvDescription(field->AsString()));
    }
    query.Post();
  }
  query.First();
}

}  // namespace

Cp932String CleanConvDescription(const Cp932String& text) {
  const std::string& in = text.bytes();
  std::string out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (platform::IsCp932DoubleByteAt(in, i)) {
      out.append(in, i, 2);
      ++i;
      continue;
    }
    const char c = in[i];
    if (c == ' ' || c == ',') continue;
    if (c == '\xA5') {
      out += "\x81\x45";
      continue;
    }
    out += c;
  }
  out = platform::Cp932Cut(out, kConvDescriptionBytes);
  // A lone first byte of a double-byte character at the end would join the
  // next column's quote in the newer generation's reader.
  if (out.size() == kConvDescriptionBytes && platform::IsCp932CharBoundary(out, kConvDescriptionBytes - 1) &&
      platform::IsCp932LeadByte(static_cast<unsigned char>(out.back())))
    out.pop_back();
  return Cp932String(out);
}

void ExportConversionFiles(const std::string& program_dir, const Cp932String& product_code) {
  const std::string folder = program_dir + "Conv/";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!std::filesystem::is_directory(folder))
    platform::DatabaseError("フォルダ 'Conv' を作れません: " + error.message());
  const Cp932String cp932_folder = Cp932String::FromUtf8(folder);
  // Earlier files go first, so that the writer never asks whether to
  // replace one.
  for (const TConvFile& file : kConvFiles) std::filesystem::remove(folder + "Conv" + file.Table + ".CSV", error);

  for (const TConvFile& file : kConvFiles) {
    if (file.FundChart && !KeepsFundCharts(product_code)) continue;
    TConvStage stage(file);
    kura::TKuraQuery query;
    query.SetSessionName("BBB");
    query.SetDatabaseName(file.Database);
    query.SetSQL("SELECT " + ConvList(file.Columns) + " FROM MEMORY " + kConvStage);
    query.Open();
    if (file.CleanDescriptions) CleanDescriptionsOf(query);
    ExportTableCsv(query, Cp932String(cp932_folder.bytes() + "Conv" + file.Table + ".CSV"));
  }
}

}  // namespace app
