/*
 * Builds small reports for tests and reads back what a prepared report or its PDF holds. Some
 * helpers put a band and its field texts together, others take the printed texts straight from the
 * prepared pages as UTF-8. AmountsOutsideTheirBoxes sets those pages against the words pdftotext
 * finds, so its PDF must come from the same report. The commands for this run through
 * RunReportTool, which hands back their output.
 */
#include "platform/report/testing/prepared_texts.h"

#include <QRegularExpression>
#include <QStringList>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

#include "platform/data/field_names.h"
#include "platform/report/report_output.h"
#include "platform/report/report_printer.h"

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
  // The band's shared pointer keeps the text alive after the local one is gone, so the reference
  // is good only while the band holds it.
  return *text;
}

std::vector<std::string> PreparedPageTexts(const TPreparedReport& report, int index) {
  std::vector<std::string> texts;
  // `index` counts from 0, and at() throws for a page that is not there.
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

// Runs a shell command and returns its standard output. `status` may be null; it gets the exit
// code, or -1 when the command could not be started or did not exit normally.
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
  // Closed only after reading to the end, because a command with more output than the pipe holds
  // would otherwise be cut off.
  int result = pclose(pipe);
  if (status) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
  return output;
}

std::string PdfLayoutText(const std::string& pdf) { return RunReportTool("pdftotext -layout '" + pdf + "' -"); }

namespace {

struct TTextBox {
  double left = 0, top = 0, right = 0, bottom = 0;  // PDF points
};

// Only a number with thousands separators counts, with up to two other characters on either side:
// "△1,234" does, "1234" and "24-08-06" do not.
bool ReadsAsAmount(const QString& text) {
  static const QRegularExpression amount(QStringLiteral("^[^0-9]{0,2}[0-9]{1,3}(,[0-9]{3})+[^0-9]{0,2}$"));
  return amount.match(text.trimmed()).hasMatch();
}

}  // namespace

// Returns one line for each amount that sticks out of its box sideways; an empty result means none
// was found.
std::vector<std::string> AmountsOutsideTheirBoxes(const TPreparedReport& report, const std::string& pdf) {
  constexpr double kPointsPerUnit = 72.0 / kReportUnitsPerInch;
  // Within a tenth of a millimetre: the PDF's numbers are rounded.
  constexpr double kSlack = 0.3;
  const QString html = QString::fromStdString(RunReportTool("pdftotext -bbox '" + pdf + "' -"));
  static const QRegularExpression word_pattern(
      QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
  // The piece before the first "<page " is the document's head; without it pages[0] is the first
  // page.
  const QStringList pages = html.split("<page ").mid(1);
  std::vector<std::string> outside;
  for (int page = 0; page < pages.size() && page < report.PageCount(); ++page) {
    std::vector<TTextBox> boxes;
    for (const TPreparedItem& item : report.Pages[static_cast<std::size_t>(page)].Items) {
      const auto* text = dynamic_cast<const TReportText*>(item.Object.get());
      if (text == nullptr || !text->Enabled ||
          !ReadsAsAmount(QString::fromStdString(Cp932ToUtf8ForDisplay(text->PrintedText().bytes()))))
        continue;
      const TPrintableSize& size = text->Size;
      boxes.push_back({(item.OffsetX + size.Left) * kPointsPerUnit, (item.OffsetY + size.Top) * kPointsPerUnit,
                       (item.OffsetX + size.Left + size.Width) * kPointsPerUnit,
                       (item.OffsetY + size.Top + size.Height) * kPointsPerUnit});
    }
    for (auto match = word_pattern.globalMatch(pages[page]); match.hasNext();) {
      const QRegularExpressionMatch word = match.next();
      if (!ReadsAsAmount(word.captured(5))) continue;
      const double left = word.captured(1).toDouble(), right = word.captured(3).toDouble();
      // The middle of the word decides its line, so a glyph box somewhat higher than the cell
      // still finds it.
      const double middle = (word.captured(2).toDouble() + word.captured(4).toDouble()) / 2;
      // The word's box: the amount's on its line that it overlaps most.
      const TTextBox* box = nullptr;
      // Starting from 0 rules out boxes that only touch the word. A word from 100 to 140 shares 5
      // points with a box from 50 to 105 and 35 with one from 105 to 160, so the second is taken.
      double overlap = 0;
      for (const TTextBox& candidate : boxes) {
        const double common = std::min(right, candidate.right) - std::max(left, candidate.left);
        if (middle < candidate.top || middle > candidate.bottom || common <= overlap) continue;
        box = &candidate;
        overlap = common;
      }
      // A word that overlaps no amount's box is passed over, not reported. With a box ending at
      // 160, a word may end at 160.2 but not at 160.4.
      if (box == nullptr || (left >= box->left - kSlack && right <= box->right + kSlack)) continue;
      outside.push_back(word.captured(5).toStdString() + " from " + std::to_string(left) + " to " +
                        std::to_string(right) + " pt in a box from " + std::to_string(box->left) + " to " +
                        std::to_string(box->right) + " pt on page " + std::to_string(page + 1));
    }
  }
  return outside;
}

// Writes the PDF only when the environment variable names a folder; otherwise a test run leaves no
// file from here.
void KeepReportPdf(const TPreparedReport& pages, const std::string& file_name) {
  if (const char* folder = std::getenv("KURA_REPORT_OUTPUT_DIR")) ExportReportPdf(pages, std::string(folder) + "/" + file_name);
}

}  // namespace platform::testing
