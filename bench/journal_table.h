// The journal-like table the engine and SQL benchmarks share: twelve fields
// (about 120 bytes a record) with a primary index on the entry number and
// two secondary indexes (entry date, account code), its 100,000 rows drawn
// from a fixed seed, and the same table as SQLite declares it.

#ifndef KURA_BENCH_JOURNAL_TABLE_H_
#define KURA_BENCH_JOURNAL_TABLE_H_

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/sqlite_peer.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/files/index_header.h"

namespace kura::bench {

inline constexpr std::uint32_t kRecordCount = 100000;
// Dates drawn from this many days give about 150 records a day.
inline constexpr std::int32_t kDays = 667;
// Entry dates run from 738000 to 738666, the first day plus 0 to 666.
inline constexpr std::int32_t kFirstDay = 738000;
// With 100,000 rows this gives about 500 records an account.
inline constexpr int kAccounts = 200;

// Field positions (from 1); ids are the positions.
enum : std::uint16_t {
  // The numbering must follow the order of the fields in JournalDefinition, which numbers them by
  // position from 1 to 12. The peer's columns and bind positions keep the same order.
  kEntryNo = 1,
  kEntryDate,
  kAccount,
  kSubAccount,
  kDepartment,
  kAmount,
  kTaxCode,
  kDescription,
  kPartner,
  kVoucherNo,
  kPosted,
  kEnteredAt,
};

// Index slots.
inline constexpr std::uint8_t kByEntry = 0;
// JournalDefinition uses these as positions in its index array, so a further secondary index needs
// its own slot and a higher SecondaryIndexCount.
inline constexpr std::uint8_t kByDate = 1;
inline constexpr std::uint8_t kByAccount = 2;

inline constexpr const char* kTableName = "journal";


// PutJournalRow passes the addresses of the numeric members straight to the cursor, so their
// widths have to fit the field types in JournalDefinition.
struct TJournalRow {
  std::int32_t EntryNo = 0;
  std::int32_t EntryDate = 0;
  std::string Account;
  std::string SubAccount;
  std::int16_t Department = 0;
  std::int64_t Amount = 0;
  std::int16_t TaxCode = 0;
  std::string Description;
  std::string Partner;
  std::int32_t VoucherNo = 0;
  bool Posted = false;
  double EnteredAt = 0;
};

// A letter and a number, as account and partner codes are written.
inline std::string Code(char letter, std::uint32_t number) {
  // Sixteen bytes are enough for any number: one letter, at most ten digits and the terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%c%u", letter, number);
  return text;
}

// The remainder keeps codes between A1000 and A1199: 457 % 200 is 57, which gives A1057.
inline std::string AccountCode(std::uint32_t n) { return Code('A', 1000 + n % kAccounts); }

// The rows in entry order: random dates, accounts and amounts, texts of
// varying length.
inline const std::vector<TJournalRow>& Rows() {
  // Built on the first call and kept for the rest of the program, so callers share one set of rows
  // and may hold the reference.
  static const std::vector<TJournalRow> rows = [] {
    std::vector<TJournalRow> made(kRecordCount);
    // The fixed seed makes the rows repeatable, but only while the draws keep their number and
    // order; an extra draw for one field changes the fields after it and every later row.
    std::mt19937 rng(42);
    const std::string words = "payment receipt tuition grant supplies repair transfer fees ";
    for (std::uint32_t i = 0; i < kRecordCount; ++i) {
      TJournalRow& row = made[i];
      row.EntryNo = static_cast<std::int32_t>(i + 1);
      row.EntryDate = kFirstDay + static_cast<std::int32_t>(rng() % kDays);
      row.Account = AccountCode(rng());
      // Three digits, 100 to 999, within the field's size of 4.
      row.SubAccount = std::to_string(100 + rng() % 900);
      row.Department = static_cast<std::int16_t>(rng() % 20);
      row.Amount = static_cast<std::int64_t>(rng() % 10000000);
      row.TaxCode = static_cast<std::int16_t>(rng() % 5);
      // Drawn in a statement of its own, so the start always takes its random number before the
      // length does.
      const std::size_t start = rng() % 20;
      // The start is at most 19 and the length 10 to 35, so the piece ends by position 54 of the
      // 60 characters and is never cut short, and it fits the field of 36. Start 8 with length 10
      // gives "receipt tu". Trailing blanks are then removed, so a text can be shorter than the
      // length drawn.
      row.Description = words.substr(start, 10 + rng() % 26);
      while (!row.Description.empty() && row.Description.back() == ' ') row.Description.pop_back();
      row.Partner = Code('P', 100000 + rng() % 900000);
      // Three consecutive rows share a voucher: i = 0, 1 and 2 give 1, i = 3 gives 2, and the last
      // row gives 33334.
      row.VoucherNo = static_cast<std::int32_t>(i / 3 + 1);
      row.Posted = rng() % 2 == 0;
      // Rises by 60,000 a row without a random draw; the values are whole numbers far below 2^53,
      // so a double holds them exactly.
      row.EnteredAt = 6.4e13 + static_cast<double>(i) * 60000.0;
    }
    return made;
  }();
  return rows;
}

// The size is passed only for the string fields and stays 0 for the others. The field number is
// left for JournalDefinition to fill in.
inline TFieldDescriptor Field(const char* name, std::uint8_t type, std::uint8_t size = 0) {
  TFieldDescriptor desc;
  desc.Name = name;
  desc.FieldType = type;
  desc.Size = size;
  return desc;
}

// Builds an index on a single field; everything except the name and the first field number keeps
// the descriptor's defaults.
inline TIndexDescriptor Index(const char* name, std::uint16_t field) {
  TIndexDescriptor index;
  index.Name = name;
  index.FieldNumbers[0] = field;
  return index;
}

inline TDataCursor::TTableDefinition JournalDefinition() {
  TDataCursor::TTableDefinition d;
  d.Fields = {Field("EntryNo", kFieldTypeInteger),
              Field("EntryDate", kFieldTypeDate),
              Field("Account", kFieldTypeString, 8),
              Field("SubAccount", kFieldTypeString, 4),
              Field("Department", kFieldTypeSmallInt),
              Field("Amount", kFieldTypeLargeInt),
              Field("TaxCode", kFieldTypeSmallInt),
              Field("Description", kFieldTypeString, 36),
              Field("Partner", kFieldTypeString, 12),
              Field("VoucherNo", kFieldTypeInteger),
              Field("Posted", kFieldTypeBoolean),
              Field("EnteredAt", kFieldTypeTimestamp)};
  // Numbers follow list order, so moving a field in the list above without moving its enumerator
  // would make the indexes and PutJournalRow address the wrong field.
  for (std::size_t i = 0; i < d.Fields.size(); ++i) {
    d.Fields[i].FieldNumber = static_cast<std::uint16_t>(i + 1);
  }
  d.Indexes[kPrimaryIndexSlot] = Index("", kEntryNo);
  d.Indexes[kByDate] = Index("ByDate", kEntryDate);
  d.Indexes[kByAccount] = Index("ByAccount", kAccount);
  // Counts ByDate and ByAccount, not the primary index.
  d.SecondaryIndexCount = 2;
  return d;
}

// In SQLite an INTEGER PRIMARY KEY is the table's own row key, so entry_no needs no separate
// index; the two CREATE INDEX statements mirror ByDate and ByAccount.
inline constexpr const char* kPeerSchema =
    "CREATE TABLE journal (entry_no INTEGER PRIMARY KEY, entry_date INTEGER NOT NULL, "
    "account TEXT NOT NULL, sub_account TEXT, department INTEGER, amount INTEGER, "
    "tax_code INTEGER, description TEXT, partner TEXT, voucher_no INTEGER, posted INTEGER, "
    "entered_at REAL); "
    "CREATE INDEX journal_by_date ON journal (entry_date); "
    "CREATE INDEX journal_by_account ON journal (account)";
// The order here fixes the parameter numbers in BindJournalRow: entry_no is 1 and entered_at is
// 12.
inline constexpr const char* kPeerColumns =
    "entry_no, entry_date, account, sub_account, department, amount, tax_code, description, "
    "partner, voucher_no, posted, entered_at";

// Writes the row into a record buffer of the journal table.
inline void PutJournalRow(TDataCursor& cursor, std::uint8_t* record, const TJournalRow& row) {
  // Widened to 16 bits because PutField is given an address, and a bool would have only one byte
  // behind it.
  const std::uint16_t posted = row.Posted ? 1 : 0;
  cursor.PutField(kEntryNo, record, &row.EntryNo);
  cursor.PutField(kEntryDate, record, &row.EntryDate);
  cursor.PutField(kAccount, record, row.Account.c_str());
  cursor.PutField(kSubAccount, record, row.SubAccount.c_str());
  cursor.PutField(kDepartment, record, &row.Department);
  cursor.PutField(kAmount, record, &row.Amount);
  cursor.PutField(kTaxCode, record, &row.TaxCode);
  cursor.PutField(kDescription, record, row.Description.c_str());
  cursor.PutField(kPartner, record, row.Partner.c_str());
  cursor.PutField(kVoucherNo, record, &row.VoucherNo);
  cursor.PutField(kPosted, record, &posted);
  cursor.PutField(kEnteredAt, record, &row.EnteredAt);
}

// Binds the row to the peer's INSERT of every column (kPeerColumns) and runs it.
inline void BindJournalRow(SqliteStatement& insert, const TJournalRow& row) {
  // The statement must number its parameters in kPeerColumns order. Texts are bound by pointer and
  // length, and the row outlives the Run at the end, so the pointers stay valid while the
  // statement executes.
  insert.BindInt(1, row.EntryNo);
  insert.BindInt(2, row.EntryDate);
  insert.BindText(3, row.Account.data(), static_cast<int>(row.Account.size()));
  insert.BindText(4, row.SubAccount.data(), static_cast<int>(row.SubAccount.size()));
  insert.BindInt(5, row.Department);
  insert.BindInt(6, row.Amount);
  insert.BindInt(7, row.TaxCode);
  insert.BindText(8, row.Description.data(), static_cast<int>(row.Description.size()));
  insert.BindText(9, row.Partner.data(), static_cast<int>(row.Partner.size()));
  insert.BindInt(10, row.VoucherNo);
  insert.BindInt(11, row.Posted ? 1 : 0);
  insert.BindDouble(12, row.EnteredAt);
  insert.Run();
}

}  // namespace kura::bench

#endif  // KURA_BENCH_JOURNAL_TABLE_H_
