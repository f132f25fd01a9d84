#include "platform/report/testing/prepared_texts.h"

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

#include "platform/data/field_names.h"
#include "platform/report/report_output.h"

namespace platform::testing {

TReportBand& AddMasterBand(TReport& report, const std::string& data_set) {
  TReportBand& band = report.AddPage("page1").AddBand(TReportBandKind::MasterData, "masterData1", 20);
  band.DataSetName = data_set;
  return band;
}

TReportText& AddFieldText(TReportBand& band, const std::string& name, const std::string& data_set,
                          const std::string& field, TPrintableSize size) {
  auto text = std::make_shared<TReportText>();
  text->Name = name;
  text->Kind = TReportTextKind::Field;
  text->DataSetName = data_set;
  text->FieldName = field;
  text->Size = size;
  band.AddObject(text);
  return *text;
}

std::vector<std::string> PreparedPageTexts(const TPreparedReport& report, int index) {
  std::vector<std::string> texts;
  for (const TPreparedItem& item : report.Pages.at(static_cast<std::size_t>(index)).Items) {
    if (const auto* text = dynamic_cast<const TReportText*>(item.Object.get()))
      texts.push_back(Cp932ToUtf8(text->PrintedText().bytes()));
  }
  return texts;
}

std::vector<std::string> PreparedTextsNamed(const TPreparedReport& report, const std::string& name) {
  std::vector<std::string> texts;
  for (const TPreparedPage& page : report.Pages) {
    for (const TPreparedItem& item : page.Items) {
      const auto* text = dynamic_cast<const TReportText*>(item.Object.get());
      if (text && SameName(text->Name, name)) texts.push_back(Cp932ToUtf8(text->PrintedText().bytes()));
    }
  }
  return texts;
}

std::string RunReportTool(const std::string& command, int* status) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    if (status) *status = -1;
    return output;
  }
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  int result = pclose(pipe);
  if (status) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
  return output;
}

std::string PdfLayoutText(const std::string& pdf) { return RunReportTool("pdftotext -layout '" + pdf + "' -"); }

void KeepReportPdf(const TPreparedReport& pages, const std::string& file_name) {
  if (const char* folder = std::getenv("KURA_REPORT_OUTPUT_DIR")) ExportReportPdf(pages, std::string(folder) + "/" + file_name);
}

}  // namespace platform::testing
