#include "app/controls/grid_xlsx.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>
#include <utility>

#include "platform/xlsx/xlsx_sheet_stream.h"
#include "platform/xlsx/xml_text.h"

namespace app {
namespace {

// "△" in CP932.
constexpr char kTriangle[] = "\x81\xA2";

lxw_color_t SheetRgb(TColor color) {
  return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

// Only plain RGB colours reach the sheet; "none" and the system colours of
// the form layer do not.
bool SheetHasColour(TColor color) { return color != clNone && (color & 0xFF000000) == 0; }

platform::TXlsxBorder SheetBorder(int weight) {
  switch (weight) {
    case 0: return platform::TXlsxBorder::None;
    case 1: return platform::TXlsxBorder::Hair;
    case -4138: return platform::TXlsxBorder::Medium;
    case 4: return platform::TXlsxBorder::Thick;
    default: return platform::TXlsxBorder::Thin;
  }
}

std::uint8_t HeldBorderStyle(platform::TXlsxBorder border) {
  switch (border) {
    case platform::TXlsxBorder::None: return LXW_BORDER_NONE;
    case platform::TXlsxBorder::Hair: return LXW_BORDER_HAIR;
    case platform::TXlsxBorder::Medium: return LXW_BORDER_MEDIUM;
    case platform::TXlsxBorder::Thick: return LXW_BORDER_THICK;
    case platform::TXlsxBorder::Thin: break;
  }
  return LXW_BORDER_THIN;
}

void SheetCheck(lxw_error error, const char* what) {
  if (error != LXW_NO_ERROR) throw std::runtime_error(std::string(what) + ": " + lxw_strerror(error));
}

// A cell of a text field of the book that holds only digits is a code
// (10110, 001) and stays text; `cell` counts the leading empty cell.
bool IsBookCode(const TExportLine& line, std::size_t cell, const Cp932String& text) {
  const std::size_t field = cell - (line.LeadingSeparator ? 1 : 0);
  if ((line.LeadingSeparator && cell == 0) || field >= line.FromText.size() || !line.FromText[field]) return false;
  return std::all_of(text.bytes().begin(), text.bytes().end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string ExcelColumnName(int column) {
  return column < 0 ? std::string() : platform::SheetColumnLetters(static_cast<std::uint32_t>(column));
}

std::string ExcelRangeAddress(int last_row, int last_column) {
  return "A1:" + ExcelColumnName(last_column) + std::to_string(last_row + 1);
}

bool ReadSheetNumber(const Cp932String& text, double& value, std::string& format) {
  const std::string& s = text.bytes();
  // A minus, or the triangle the prints put before a negative amount.
  const bool minus = s.starts_with('-');
  const bool negative = minus || s.starts_with(kTriangle);
  std::size_t i = minus ? 1 : (negative ? std::string_view(kTriangle).size() : 0);
  // The digits as one whole number, the point left out: at most 15 of
  // them, so that it is held exactly.
  std::uint64_t number = 0;
  std::size_t digits = 0;
  bool grouped = false;
  std::size_t group_length = 0;
  const std::size_t first_digit = i;
  auto take_digit = [&](char c) {
    if (++digits <= 15) number = number * 10 + static_cast<std::uint64_t>(c - '0');
  };
  while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == ',')) {
    if (s[i] == ',') {
      // Groups of three after a first group of one to three digits.
      if (digits == 0 || (grouped ? group_length != 3 : group_length > 3)) return false;
      grouped = true;
      group_length = 0;
    } else {
      take_digit(s[i]);
      ++group_length;
    }
    ++i;
  }
  if (digits == 0 || (grouped && group_length != 3)) return false;
  // A leading zero marks a code such as 00123, which must keep its zeros.
  if (digits > 1 && s[first_digit] == '0') return false;
  int decimals = 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
      take_digit(s[i]);
      ++decimals;
      ++i;
    }
    if (decimals == 0) return false;
  }
  if (i != s.size() || digits > 15) return false;
  // Both numbers are exact and division rounds correctly, so this is the
  // double nearest the text, as reading the text as a decimal gives it.
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  value = static_cast<double>(number) / kPowersOfTen[decimals];
  if (negative) value = -value;
  // Negative amounts show as the prints show them, after a triangle.
  static const std::string kGroupedFormat = "#,##0;\"△\"#,##0";
  static const std::string kPlainFormat = "0;\"△\"0";
  if (decimals == 0) {
    format = grouped ? kGroupedFormat : kPlainFormat;
    return true;
  }
  std::string positive = grouped ? "#,##0" : "0";
  positive += "." + std::string(static_cast<std::size_t>(decimals), '0');
  format = positive + ";\"△\"" + positive;
  return true;
}

std::size_t SheetCellCount(const TExportLine& line) {
  return line.Fields.size() + (line.LeadingSeparator ? 1 : 0);
}

void WriteGridXlsx(const std::string& path, const std::vector<TExportLine>& lines, const TGridSheetStyle& style) {
  std::size_t width = 0;
  for (const TExportLine& line : lines) width = std::max(width, SheetCellCount(line));
  TGridSheetWriter writer(path, style, width, TSheetKeeping::Held);
  for (const TExportLine& line : lines) writer.Add(line);
  writer.Close();
}

// The cells' formats, made once per kind of cell, for the held sheet's
// writer or the streamed one.
class TGridSheetWriter::TFormats {
 public:
  struct TStyle {
    lxw_format* held = nullptr;
    int streamed = 0;
  };

  TFormats(lxw_workbook* workbook, platform::TXlsxSheetStream* stream, const TGridSheetStyle& style)
      : workbook_(workbook), stream_(stream), style_(style), font_name_(style.Font.Name.ToUtf8()) {}

  TStyle Get(bool title_row, const std::string& number_format) {
    TColor fill = style_.RangeColor;
    if (title_row && SheetHasColour(style_.TitleColor)) fill = style_.TitleColor;
    // Keyed by what the format holds: two equal formats would each be
    // looked up in the writer's table of formats at every cell. A sheet
    // has a handful, so they are searched in turn.
    for (const TMade& made : formats_)
      if (made.fill == fill && made.number_format == number_format) return made.style;
    const platform::TXlsxCellFormat format = Describe(fill, number_format);
    TStyle made;
    if (stream_ != nullptr) {
      made.streamed = stream_->AddFormat(format);
    } else {
      made.held = MakeHeld(format);
    }
    formats_.push_back({fill, number_format, made});
    return made;
  }

 private:
  platform::TXlsxCellFormat Describe(TColor fill, const std::string& number_format) const {
    platform::TXlsxCellFormat format;
    format.FontName = font_name_;
    format.FontSize = style_.Font.Size > 0 ? style_.Font.Size : 0;
    // Black text and borders are the sheet's automatic colour: the held
    // sheet's writer stores them so, and the streamed one the same.
    if (SheetHasColour(style_.Font.Color) && style_.Font.Color != clBlack)
      format.FontColor = SheetRgb(style_.Font.Color);
    format.Bold = style_.Font.Bold;
    format.Italic = style_.Font.Italic;
    format.StrikeOut = style_.Font.StrikeOut;
    format.Border = SheetBorder(style_.BorderWeight);
    if (format.Border != platform::TXlsxBorder::None && SheetHasColour(style_.BorderColor) &&
        style_.BorderColor != clBlack)
      format.BorderColor = SheetRgb(style_.BorderColor);
    if (SheetHasColour(fill)) format.Fill = SheetRgb(fill);
    format.NumberFormat = number_format;
    return format;
  }

  lxw_format* MakeHeld(const platform::TXlsxCellFormat& made) {
    lxw_format* format = workbook_add_format(workbook_);
    if (!made.FontName.empty()) format_set_font_name(format, made.FontName.c_str());
    if (made.FontSize > 0) format_set_font_size(format, made.FontSize);
    if (made.FontColor) format_set_font_color(format, *made.FontColor);
    if (made.Bold) format_set_bold(format);
    if (made.Italic) format_set_italic(format);
    if (made.StrikeOut) format_set_font_strikeout(format);
    if (made.Border != platform::TXlsxBorder::None) {
      format_set_border(format, HeldBorderStyle(made.Border));
      if (made.BorderColor) format_set_border_color(format, *made.BorderColor);
    }
    if (made.Fill) {
      format_set_pattern(format, LXW_PATTERN_SOLID);
      format_set_bg_color(format, *made.Fill);
    }
    if (!made.NumberFormat.empty()) format_set_num_format(format, made.NumberFormat.c_str());
    return format;
  }

  lxw_workbook* workbook_;
  platform::TXlsxSheetStream* stream_;
  const TGridSheetStyle& style_;
  std::string font_name_;
  struct TMade {
    TColor fill;
    std::string number_format;
    TStyle style;
  };
  std::vector<TMade> formats_;
};

TGridSheetWriter::TGridSheetWriter(const std::string& path, const TGridSheetStyle& style, std::size_t width,
                                   TSheetKeeping keeping)
    : style_(style), width_(width), text_column_(width, false), column_bytes_(width, 0) {
  const std::string sheet_name = style_.SheetName.ToUtf8();
  if (keeping == TSheetKeeping::Streamed) {
    stream_ = std::make_unique<platform::TXlsxSheetStream>(path, sheet_name);
    formats_ = std::make_unique<TFormats>(nullptr, stream_.get(), style_);
    return;
  }
  workbook_ = workbook_new(path.c_str());
  if (!workbook_) throw std::runtime_error("cannot create " + path);
  const bool named =
      !sheet_name.empty() && workbook_validate_sheet_name(workbook_, sheet_name.c_str()) == LXW_NO_ERROR;
  sheet_ = workbook_add_worksheet(workbook_, named ? sheet_name.c_str() : nullptr);
  if (!sheet_) {
    lxw_workbook_free(workbook_);
    workbook_ = nullptr;
    throw std::runtime_error("cannot add a sheet to " + path);
  }
  formats_ = std::make_unique<TFormats>(workbook_, nullptr, style_);
}

TGridSheetWriter::~TGridSheetWriter() {
  // Not closed: nothing more is written, the rows kept so far are dropped
  // (the streamed writer removes its file).
  if (workbook_) lxw_workbook_free(workbook_);
}

void TGridSheetWriter::Add(const TExportLine& line) {
  // The cells as the CSV has them: a leading separator leaves the first
  // column empty.
  std::vector<const Cp932String*>& cells = cells_;
  cells.clear();
  static const Cp932String kEmpty;
  if (line.LeadingSeparator) cells.push_back(&kEmpty);
  for (const Cp932String& field : line.Fields) cells.push_back(&field);
  const std::size_t r = row_++;
  // Columns whose first cell ends with "." (such as "No.") hold text.
  if (r == 0) {
    for (std::size_t c = 0; c < cells.size() && c < width_; ++c) text_column_[c] = cells[c]->bytes().ends_with('.');
  }
  const bool title_row = style_.TitleRow && r == 0;
  const auto row = static_cast<lxw_row_t>(r);
  if (stream_) stream_->NextRow();
  auto blank = [&](std::size_t c, TFormats::TStyle format) {
    if (stream_) return stream_->Blank(static_cast<std::uint32_t>(c), format.streamed);
    SheetCheck(worksheet_write_blank(sheet_, row, static_cast<lxw_col_t>(c), format.held), "blank cell");
  };
  auto text_cell = [&](std::size_t c, const Cp932String& text, TFormats::TStyle format) {
    const std::string utf8 = text.ToUtf8();
    if (stream_) return stream_->String(static_cast<std::uint32_t>(c), utf8, format.streamed);
    SheetCheck(worksheet_write_string(sheet_, row, static_cast<lxw_col_t>(c), utf8.c_str(), format.held),
               "text cell");
  };
  auto number_cell = [&](std::size_t c, double value, TFormats::TStyle format) {
    if (stream_) return stream_->Number(static_cast<std::uint32_t>(c), value, format.streamed);
    SheetCheck(worksheet_write_number(sheet_, row, static_cast<lxw_col_t>(c), value, format.held), "number cell");
  };
  for (std::size_t c = 0; c < width_; ++c) {
    if (c >= cells.size() || cells[c]->empty()) {
      // Empty cells of the range still get its borders and colours.
      blank(c, formats_->Get(title_row, r > 0 && text_column_[c] ? "@" : ""));
      continue;
    }
    const Cp932String& text = *cells[c];
    column_bytes_[c] = std::max(column_bytes_[c], text.size());
    double value = 0;
    std::string& number_format = number_format_;
    if ((r > 0 && text_column_[c]) || (!title_row && IsBookCode(line, c, text))) {
      text_cell(c, text, formats_->Get(title_row, "@"));
    } else if (!title_row && ReadSheetNumber(text, value, number_format)) {
      number_cell(c, value, formats_->Get(title_row, number_format));
    } else {
      text_cell(c, text, formats_->Get(title_row, ""));
    }
  }
}

void TGridSheetWriter::Close() {
  if (style_.AutoFitColumns) {
    // A CP932 byte is about one character width of the sheet's standard
    // font; larger fonts need wider columns.
    const double scale = style_.Font.Size > 0 ? style_.Font.Size / 11.0 : 1.0;
    for (std::size_t c = 0; c < width_; ++c) {
      const double chars = std::clamp(static_cast<double>(column_bytes_[c]) + 1.0, 2.0, 100.0) * std::max(scale, 0.5);
      if (stream_) {
        stream_->SetColumnWidth(static_cast<std::uint32_t>(c), chars);
        continue;
      }
      SheetCheck(worksheet_set_column(sheet_, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), chars, nullptr),
                 "column width");
    }
  }
  if (stream_) {
    stream_->SetLandscape(style_.Landscape);
    if (style_.PageHeader) stream_->SetPageHeader("&C&A");
    stream_->Close();
    return;
  }
  if (style_.Landscape) {
    worksheet_set_landscape(sheet_);
  } else {
    worksheet_set_portrait(sheet_);
  }
  if (style_.PageHeader) SheetCheck(worksheet_set_header(sheet_, "&C&A"), "page header");
  worksheet_activate(sheet_);
  worksheet_set_selection(sheet_, 0, 0, 0, 0);

  lxw_workbook* workbook = workbook_;
  workbook_ = nullptr;
  SheetCheck(workbook_close(workbook), "cannot write the sheet");
}

}  // namespace app
