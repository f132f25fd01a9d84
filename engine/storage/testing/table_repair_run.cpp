/*
 * Runs a verification or repair through a cursor while gathering its log lines and progress steps
 * into a TRepairOutcome that tests can query, and plants BLOB values straight into a record's
 * buffer. The clock text in the log is masked so that two runs can be compared line by line.
 */
#include "engine/storage/testing/table_repair_run.h"

#include <algorithm>
#include <string_view>

#include "engine/storage/cursor/blob_buffer.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/little_endian.h"

namespace kura::testing {

namespace {

// Cuts the line after the first marker found: "Repair started at 10:15" becomes "Repair started at
// <now>". A line with neither marker comes back unchanged.
std::string WithoutTime(std::string line) {
  for (const std::string_view marker : {" started at ", " completed at "}) {
    const std::size_t at = line.find(marker);
    if (at != std::string::npos) return line.substr(0, at + marker.size()) + "<now>";
  }
  return line;
}

}  // namespace

std::vector<std::string> TRepairOutcome::Findings() const {
  // With fewer than two lines, begin + 1 would lie past end - 1 and the range would be invalid.
  if (Log.size() < 2) return {};
  return std::vector<std::string>(Log.begin() + 1, Log.end() - 1);
}

bool TRepairOutcome::Reported(const std::string& step) const {
  return std::any_of(Steps.begin(), Steps.end(), [&](const auto& s) { return s.first == step; });
}

void StoreBlobValue(TDataCursor& cursor, TRecord& record, const TFieldDescriptor& field,
                    const std::vector<std::uint8_t>& data) {
  TDataTable& table = *cursor.Table();
  const std::uint32_t blob_id = table.DataFile().GetNextBlobID();
  TBlobBuffer buffer(&cursor.BlobHandles());
  buffer.SetBlobID(blob_id);
  buffer.SetRecordNumber(record.RecordNumber());
  buffer.SetSize(static_cast<std::uint32_t>(data.size()));
  std::copy(data.begin(), data.end(), buffer.GetData());
  buffer.Save();
  std::uint8_t* bytes = record.GetBuffer();
  // The byte at the field's offset is set to 1 and the number of the chain's first block goes in
  // right after it.
  bytes[field.Offset] = 1;
  PutU32(bytes + field.Offset + 1, buffer.GetFirstBlock());
  TDataCursor::SetBlobId(bytes, field, blob_id);
  record.SetModified(true);
}

TRepairOutcome RepairRun(TDataCursor& cursor, TRepairOptions options) {
  TRepairOutcome outcome;
  cursor.SetRepairLogEvent([&](TDataCursor&, std::string_view line) {
    outcome.RawLog.emplace_back(line);
    outcome.Log.push_back(WithoutTime(std::string(line)));
  });
  cursor.SetRepairProgressEvent([&](TDataCursor&, std::string_view step, std::uint16_t percent) {
    outcome.Steps.emplace_back(std::string(step), percent);
  });
  // The options came by value, so forcing both switches on leaves the caller's copy as it was.
  options.Progress = true;
  options.Log = true;
  outcome.Result = cursor.RepairTable(options);
  return outcome;
}

}  // namespace kura::testing
