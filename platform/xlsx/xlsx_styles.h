#pragma once
// The cell formats of a sheet and the styles part (xl/styles.xml) that holds
// them: fonts, solid fills, borders on four sides and number formats, each
// stored once however many formats share it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Colours are 0xRRGGBB.
using TXlsxRgb = std::uint32_t;

enum class TXlsxBorder { None, Hair, Thin, Medium, Thick };

struct TXlsxCellFormat {
  std::string FontName;  // UTF-8; empty: the workbook's standard font
  double FontSize = 0;   // points; 0: 11
  std::optional<TXlsxRgb> FontColor;
  bool Bold = false;
  bool Italic = false;
  bool StrikeOut = false;
  TXlsxBorder Border = TXlsxBorder::None;
  std::optional<TXlsxRgb> BorderColor;  // none: automatic
  std::optional<TXlsxRgb> Fill;         // solid; black as the automatic colour
  std::string NumberFormat;             // UTF-8; empty: General

  friend bool operator==(const TXlsxCellFormat&, const TXlsxCellFormat&) = default;
};

// xl/styles.xml for `formats`, which become the cell styles 1, 2, ... in
// order (style 0 is the workbook's standard cell).
std::string XlsxStylesXml(const std::vector<TXlsxCellFormat>& formats);

}  // namespace platform
