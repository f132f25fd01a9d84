/*
 * Damages the raw bytes of a small table file and checks how the engine's two header checks
 * respond: ValidateHeader raises an error code, while VerifyHeader logs a line per broken rule
 * and, unless it only verifies, repairs. The usual path is that GoodFile builds a sound file, a
 * patch at a fixed offset breaks a rule, SetFileBytes puts the result on disk, and file_ opens it
 * for both checks. Repaired header fields live in memory until the caller writes the header and
 * the descriptors, so tests that judge a repair on disk write both and reopen. file_ is shared
 * through the fixture and is closed before its bytes are replaced.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "engine/foundation/testing/faulty_files.h"
#include "engine/storage/files/data_file.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/testing/data_file_fixture.h"
#include "engine/storage/testing/layout_bytes.h"
#include "engine/foundation/testing/raised_code.h"

namespace kura {
namespace {

using testing::Field;
using testing::LaidOut;
using testing::PutLE;
using testing::PutShortText;
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

// ID autoinc at 5; CODE 9; AMOUNT 14; MEMO 49; FLAG 58; NAME 61; records of 83.
std::vector<TFieldDescriptor> LedgerFields() {
  // The mix gives several rules a field to break: ID has an offset rule of its own, MEMO is the
  // one field the header's BLOB count covers, and NAME has a size that decides the record length.
  // A string of size 20 takes 22 bytes, so NAME at 61 ends the record at 83.
  return LaidOut({Field("ID", kFieldTypeInteger, 0, 0, kSubTypeAutoInc),
                  Field("CODE", kFieldTypeInteger), Field("AMOUNT", kFieldTypeBCD, 0, 2),
                  Field("MEMO", kFieldTypeBlob, 0, 0, kSubTypeMemo),
                  Field("FLAG", kFieldTypeBoolean), Field("NAME", kFieldTypeString, 20)});
}
constexpr std::uint16_t kRecordLength = 83;
constexpr std::uint32_t kRecords = 10;
// 127 bytes of header and six descriptors of 768 put the first record at 4735. With ten records of
// 83 bytes the sound file is 5565 bytes long.
constexpr std::size_t kHeaderEnd = 127 + 6 * 768;

// Offset of byte `at` of descriptor n (from 1).
std::size_t Desc(int n, std::size_t at) { return 127 + (n - 1) * 768u + at; }

// The name follows the two-byte field number, so for field 6 it starts at 127 + 5 * 768 + 2 =
// 3969.
void SetName(Bytes& bytes, int n, const std::string& name) { PutShortText(bytes, Desc(n, 2), name); }

// The descriptors without the physical sizes, which both checks recompute.
std::vector<TFieldDescriptor> StoredDescriptors(const TDataFile& file) {
  std::vector<TFieldDescriptor> descs;
  for (std::uint16_t n = 1; n <= file.GetFieldCount(); ++n) {
    TFieldDescriptor desc = file.GetFieldDesc(n);
    // Zeroed on both sides of a comparison, so that a verifying run which recomputes these two
    // sizes does not look as if it had changed the stored descriptor.
    desc.PhysicalSize = desc.PhysicalDecimals = 0;
    descs.push_back(desc);
  }
  return descs;
}

// GoodFile leaves the file closed with its bytes ready to be damaged; Verify expects file_ to be
// open. An error raised by VerifyHeader passes through Verify and takes the collected lines with
// it, so a test that needs both calls VerifyHeader itself.
class DataFileVerifyTest : public testing::DataFileTest {
 protected:
  // A sound table of ten records.
  Bytes GoodFile() {
    CreateTable(LedgerFields());
    file_->CloseFile();
    AppendRecords(kRecords, kRecordLength);
    // The count at byte 13 is stored as one more than the number of records, 11 for ten. Records
    // are appended behind the engine's back, so without this patch the file would break the record
    // count rule.
    Patch(13, 4, kRecords + 1);
    return FileBytes();
  }

  // Runs VerifyHeader and returns its log lines.
  Lines Verify(bool verify_only, bool* sound = nullptr) {
    // Each line is copied into a string because the view is good only during the call:
    // THeaderRules::Check passes the hook a temporary made of the message and its ending.
    Lines lines;
    const bool result =
        file_->VerifyHeader([&](std::string_view line) { lines.emplace_back(line); }, verify_only);
    if (sound != nullptr) *sound = result;
    return lines;
  }
};

// `good` with 1 to `most` random bytes of header and descriptors changed
// (never those at `kept`) and, when `grow`, up to 255 bytes appended.
Bytes RandomlyDamaged(const Bytes& good, std::mt19937& random, int most, bool grow,
                      std::initializer_list<std::size_t> kept = {}) {
  // Positions run from 0 to 4734, so damage stays in the header and descriptors and the record
  // bytes keep their values.
  std::uniform_int_distribution<std::size_t> position(0, kHeaderEnd - 1);
  std::uniform_int_distribution<int> value(0, 255);
  Bytes bytes = good;
  for (int i = std::uniform_int_distribution<int>(1, most)(random); i > 0; --i) {
    const std::size_t at = position(random);
    // The value is drawn even when the position turns out to be kept, and such a draw still counts
    // as one of the changes. A result can therefore differ from `good` in fewer bytes than were
    // drawn, or in none.
    const auto byte = static_cast<std::uint8_t>(value(random));
    if (std::find(kept.begin(), kept.end(), at) == kept.end()) bytes[at] = byte;
  }
  // The appended bytes are zeros, and the drawn length may itself be 0.
  if (grow) bytes.resize(bytes.size() + static_cast<std::size_t>(value(random)));
  return bytes;
}

// Ten characters over the 30 a repair keeps. With "9" in place of the "A", the first fix already
// yields "_9" plus 28 characters, which is 30, yet the length rule still reports because it judges
// the name as it was read.
const std::string kLong40 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";

// One kind of damage with the exact lines, in order, that each run must log. `repaired` is called
// twice, on the header in memory and again after it was written and reopened. `sound_after_repair`
// is false where the repair has to leave something broken, and an `open_error` of 0 means the
// strict check lets the damage pass.
struct DamageCase {
  const char* what;
  std::function<void(Bytes&)> damage;
  Lines verify_lines;
  Lines repair_lines;
  std::function<void(const TDataFile&)> repaired;
  bool sound_after_repair;
  std::uint16_t open_error = KURA_HEADERCORRUPT;  // of ValidateHeader
};

// Takes each case through the strict check, a verifying run, a repair, and a write and reopen. The
// order matters: verifying has to come before the repair, since both work on the same open file
// and the repair changes it.
TEST_F(DataFileVerifyTest, EveryRuleLogsAndRepairs) {
  const Bytes good = GoodFile();
  const DamageCase cases[] = {
      {"blank name", [](Bytes& b) { SetName(b, 6, "  "); },
       {"Invalid field name (blank) for field # 6 in table header"},
       {"Invalid field name (blank) for field # 6 in table header, error fixed"},
       [](const TDataFile& f) { EXPECT_EQ(f.GetFieldDesc(6).Name, "Repaired_Fld6"); }, true},
      {"first character", [](Bytes& b) { SetName(b, 2, "1ST"); },
       {"Invalid field name (first character) for field 1ST in table header"},
       {"Invalid field name (first character) for field 1ST in table header, error fixed"},
       [](const TDataFile& f) { EXPECT_EQ(f.GetFieldDesc(2).Name, "_1ST"); }, true},
      {"too long", [](Bytes& b) { SetName(b, 6, kLong40); },
       {"Invalid field name (too long) for field " + kLong40 + " in table header"},
       {"Invalid field name (too long) for field " + kLong40 + " in table header, error fixed"},
       [](const TDataFile& f) { EXPECT_EQ(f.GetFieldDesc(6).Name, kLong40.substr(0, 30)); },
       true},
      // Judged as read, shown as it stands: the second message shows the name
      // the first fix gave.
      {"first character and too long", [](Bytes& b) { SetName(b, 6, "9" + kLong40.substr(1)); },
       {"Invalid field name (first character) for field 9" + kLong40.substr(1) + " in table header",
        "Invalid field name (too long) for field 9" + kLong40.substr(1) + " in table header"},
       {"Invalid field name (first character) for field 9" + kLong40.substr(1) +
            " in table header, error fixed",
        "Invalid field name (too long) for field _9" + kLong40.substr(1, 28) +
            " in table header, error fixed"},
       [](const TDataFile& f) { EXPECT_EQ(f.GetFieldDesc(6).Name, "_9" + kLong40.substr(1, 28)); },
       true},
      // Only the first of a pair is renamed; the second then differs. The new
      // name starts with "_" so that it is a valid name itself.
      {"duplicate", [](Bytes& b) { SetName(b, 5, "amount "); },
       {"Invalid field name (duplicate) for field AMOUNT in table header"},
       {"Invalid field name (duplicate) for field AMOUNT in table header, error fixed"},
       [](const TDataFile& f) {
         // "AMOUNT" and "amount " count as the same name, so case and trailing blanks do not tell
         // names apart. The field number goes into the new name, and field 5 keeps its text down
         // to the blank.
         EXPECT_EQ(f.GetFieldDesc(3).Name, "_3AMOUNT");
         EXPECT_EQ(f.GetFieldDesc(5).Name, "amount ");
       },
       true},
      // Nothing after a field of unknown layout is judged, moved or cut.
      {"unknown type", [](Bytes& b) { PutLE(b, Desc(5, 84), 1, 0); },
       {"Invalid field data type (Unknown) for field FLAG in table header"},
       {"Invalid field data type (Unknown) for field FLAG in table header, error cannot be fixed"},
       [&](const TDataFile& f) {
         // The unknown code stays in the descriptor, so the written file remains unsound and the
         // case expects no clean second check.
         EXPECT_EQ(f.GetFieldDesc(5).FieldType, 0);
         EXPECT_EQ(f.GetFieldDesc(6).Offset, 61);
         EXPECT_EQ(f.GetRecordLength(), kRecordLength);
       },
       false},
      {"string size 0", [](Bytes& b) { PutLE(b, Desc(6, 86), 1, 0); },
       {"Invalid field length for field NAME in table header (0)"},
       {"Invalid field length for field NAME in table header (0), error cannot be fixed"},
       [](const TDataFile& f) { EXPECT_EQ(f.GetFieldDesc(6).Size, 0); }, false},
      // The size is cut to 250 as the rule says, but the records on disk are
      // not cut to the record length that follows from it.
      {"string size 255", [](Bytes& b) { PutLE(b, Desc(6, 86), 1, 255); },
       {"Invalid field length for field NAME in table header (255)",
        "Invalid physical record length in table header"},
       {"Invalid field length for field NAME in table header (255), error fixed",
        "Invalid physical record length in table header, error fixed",
        "Physical records not aligned on even record size boundaries, error cannot be fixed",
        "Physical record count not correct, error fixed"},
       [&](const TDataFile& f) {
         EXPECT_EQ(f.GetFieldDesc(6).Size, 250);
         EXPECT_EQ(f.GetFieldDesc(6).PhysicalSize, 251);
         // 61 + 252 gives records of 313 bytes, but the 830 bytes on disk hold two of those with
         // 204 left over. Cutting that rest would destroy real records, so the alignment line ends
         // in "cannot be fixed".
         EXPECT_EQ(f.GetRecordLength(), 61 + 252);
       },
       false},
      {"size of a fixed-size type", [](Bytes& b) { PutLE(b, Desc(2, 86), 1, 4); },
       {"Invalid field length for field CODE in table header"},
       {"Invalid field length for field CODE in table header, error fixed"},
       [](const TDataFile& f) { EXPECT_EQ(f.GetFieldDesc(2).Size, 0); }, true},
      {"value texts",
       [](Bytes& b) {
         // None of the three texts suits an integer field: letters, a letter with a digit, and
         // digits far beyond 2147483647. The log names default, minimum and maximum in that order,
         // whatever the order of the offsets.
         PutShortText(b, Desc(2, 196), "abc");
         PutShortText(b, Desc(2, 94), "x1");
         PutShortText(b, Desc(2, 145), "99999999999");
       },
       {"Invalid default value for field CODE in table header",
        "Invalid minimum value for field CODE in table header",
        "Invalid maximum value for field CODE in table header"},
       {"Invalid default value for field CODE in table header, error fixed",
        "Invalid minimum value for field CODE in table header, error fixed",
        "Invalid maximum value for field CODE in table header, error fixed"},
       [](const TDataFile& f) {
         EXPECT_EQ(f.GetFieldDesc(2).DefaultValue, "");
         EXPECT_EQ(f.GetFieldDesc(2).MinValue, "");
         EXPECT_EQ(f.GetFieldDesc(2).MaxValue, "");
       },
       true},
      {"decimals", [](Bytes& b) { PutLE(b, Desc(2, 87), 1, 2); },
       {"Invalid field decimals for field CODE in table header"},
       {"Invalid field decimals for field CODE in table header, error fixed"},
       [](const TDataFile& f) { EXPECT_EQ(f.GetFieldDesc(2).Decimals, 0); }, true},
      {"auto-increment offset", [](Bytes& b) { PutLE(b, Desc(1, 90), 2, 9); },
       {"Invalid field offset for field ID in table header"},
       {"Invalid field offset for field ID in table header, error fixed"},
       [](const TDataFile& f) {
         // The damaged offset 9 would lay ID over CODE. The repair moves ID back to 5 and leaves
         // CODE where it was.
         EXPECT_EQ(f.GetFieldDesc(1).Offset, 5);
         EXPECT_EQ(f.GetFieldDesc(2).Offset, 9);
       },
       true},
      {"offset", [](Bytes& b) { PutLE(b, Desc(3, 90), 2, 15); },
       {"Invalid field offset for field AMOUNT in table header"},
       {"Invalid field offset for field AMOUNT in table header, error fixed"},
       [](const TDataFile& f) { EXPECT_EQ(f.GetFieldDesc(3).Offset, 14); }, true},
      {"field number", [](Bytes& b) { PutLE(b, Desc(2, 0), 2, 7); },
       {"Invalid field number for field CODE in table header"},
       {"Invalid field number for field CODE in table header, error fixed"},
       [](const TDataFile& f) { EXPECT_EQ(f.GetFieldDesc(2).FieldNumber, 2); }, true},
      // Verifying judges the records with the damaged length, repairing with
      // the right one.
      {"record length", [](Bytes& b) { PutLE(b, 21, 2, 90); },
       {"Invalid physical record length in table header",
        "Physical records not aligned on even record size boundaries",
        "Physical record count not correct"},
       {"Invalid physical record length in table header, error fixed"},
       [](const TDataFile& f) { EXPECT_EQ(f.GetRecordLength(), kRecordLength); }, true},
      {"stray bytes", [](Bytes& b) { b.resize(b.size() + 20, 0xAA); },
       {"Physical records not aligned on even record size boundaries"},
       {"Physical records not aligned on even record size boundaries, error fixed"},
       [&](const TDataFile& f) { EXPECT_EQ(f.GetPhysicalRecordCount(), kRecords); }, true},
      {"record count", [](Bytes& b) { PutLE(b, 13, 4, 15); },
       {"Physical record count not correct"}, {"Physical record count not correct, error fixed"},
       [](const TDataFile& f) { EXPECT_EQ(f.GetPhysicalRecordCount(), kRecords); }, true},
      {"chain head beyond the records", [](Bytes& b) { PutLE(b, 9, 4, kRecords + 1); },
       {"Invalid next free record pointer"}, {"Invalid next free record pointer, error fixed"},
       [](const TDataFile& f) { EXPECT_EQ(f.Header().DeletedChainHead, 0u); }, true},
      {"negative chain head", [](Bytes& b) { PutLE(b, 9, 4, 0x80000000u); },
       {"Invalid next free record pointer"}, {"Invalid next free record pointer, error fixed"},
       [](const TDataFile& f) { EXPECT_EQ(f.Header().DeletedChainHead, 0u); }, true},
      {"BLOB field count", [](Bytes& b) { PutLE(b, 25, 2, 2); },
       {"Invalid BLOB field count in table header"},
       {"Invalid BLOB field count in table header, error fixed"},
       [](const TDataFile& f) { EXPECT_EQ(f.GetBlobFieldCount(), 1); }, true,
       /* not checked on open */ 0},
  };

  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes damaged = good;
    c.damage(damaged);
    SetFileBytes(damaged);

    file_->OpenFile();
    EXPECT_EQ(RaisedCode([&] { file_->ValidateHeader(); }), c.open_error);
    // The verifying run should start from what is on disk, not from a state the refused strict
    // check left behind.
    Reopen();

    // Verifying only reports; nothing changes in memory or on disk.
    const TDataHeaderImage image = file_->GetHeaderImage();
    const std::vector<TFieldDescriptor> descs = StoredDescriptors(*file_);
    // Preset to the opposite of what is expected, so the check below fails if Verify does not set
    // it.
    bool sound = true;
    EXPECT_EQ(Verify(true, &sound), c.verify_lines);
    EXPECT_FALSE(sound);
    EXPECT_EQ(file_->GetHeaderImage(), image);
    EXPECT_EQ(StoredDescriptors(*file_), descs);
    EXPECT_EQ(FileBytes(), damaged);

    sound = true;
    // The two lists can differ in more than their endings. With a record length of 90, 830 bytes
    // give nine records and 20 stray bytes, so verifying reports alignment and count as well; the
    // repair restores 83 first, and 830 / 83 is exactly ten.
    EXPECT_EQ(Verify(false, &sound), c.repair_lines);
    // The verdict tells what was found, not what is left: a header whose faults were all fixed
    // still counts as unsound for this run.
    EXPECT_FALSE(sound);
    c.repaired(*file_);
    EXPECT_EQ(file_->Header().Version, 5);
    // Holds for every case, including those that never touched the chain head, because a repair
    // empties the chain regardless.
    EXPECT_EQ(file_->Header().DeletedChainHead, 0u);
    EXPECT_TRUE(file_->HeaderModified());
    EXPECT_TRUE(file_->DescriptorsModified());

    // The caller writes the repaired header; a repaired table opens again.
    file_->WriteHeader(true);
    file_->WriteFieldDescriptors();
    Reopen();
    c.repaired(*file_);
    if (c.sound_after_repair) {
      EXPECT_EQ(RaisedCode([&] { file_->ValidateHeader(); }), 0);
      EXPECT_EQ(Verify(true), Lines{});
    } else {
      EXPECT_EQ(file_->GetFileSize(), static_cast<std::int64_t>(damaged.size()))
          << "no record cut on a guess";
    }
    file_->CloseFile();
  }
}

// Repairing stray bytes truncates the file at once, so this fix can fail halfway through the run.
// The log must then not claim it, and the error must still reach the caller.
TEST_F(DataFileVerifyTest, StrayBytesWhoseCutFailsAreNotLoggedAsFixed) {
  Bytes bytes = GoodFile();
  bytes.resize(bytes.size() + 20, 0xAA);
  SetFileBytes(bytes);
  testing::TFileFaults faults;
  testing::TFaultyFileList files(faults);
  {
    // file_ is created anew inside this scope so that it works through the faulty file list, and
    // it is released at the end of the block, before the scope and the list go away.
    testing::TDefaultFileListScope use(files);
    file_ = std::make_unique<TDataFile>(&table_);
    file_->FileName = DataPath();
    file_->OpenFile();
    // Armed only after the open, so the first truncation to fail is the one the repair makes.
    faults.FailTruncate(1);
    Lines lines;
    EXPECT_EQ(RaisedCode([&] {
                // Called directly rather than through Verify, so that `lines` outlives the error
                // and can be checked.
                file_->VerifyHeader([&](std::string_view line) { lines.emplace_back(line); }, false);
              }),
              KURA_WRITEERR);
    EXPECT_TRUE(faults.Fired());
    // Check logs the message with its verifying ending when a fix throws, and then passes the
    // error on.
    EXPECT_EQ(lines, Lines{"Physical records not aligned on even record size boundaries"});
    EXPECT_EQ(FileBytes(), bytes);
    file_.reset();
  }
}

// A chain head of 3 lies within the ten records and breaks no rule. The repair still sets it to 0,
// but without a log line and without spoiling the verdict, which is what RepairQuietly is for.
TEST_F(DataFileVerifyTest, SoundHeaderPassesAndRepairEmptiesTheDeletedChain) {
  Bytes bytes = GoodFile();
  PutLE(bytes, 9, 4, 3);
  SetFileBytes(bytes);
  file_->OpenFile();
  EXPECT_EQ(RaisedCode([&] { file_->ValidateHeader(); }), 0);
  bool sound = false;
  EXPECT_EQ(Verify(true, &sound), Lines{});
  EXPECT_TRUE(sound);
  EXPECT_EQ(file_->Header().DeletedChainHead, 3u);
  EXPECT_EQ(Verify(false, &sound), Lines{});
  EXPECT_TRUE(sound);
  EXPECT_EQ(file_->Header().DeletedChainHead, 0u) << "the record pass rebuilds the chain";
  EXPECT_TRUE(file_->HeaderModified());
  EXPECT_EQ(file_->GetFileSize(), static_cast<std::int64_t>(bytes.size()));
}

TEST_F(DataFileVerifyTest, DuplicateFieldNumberIsRefusedOnOpen) {
  Bytes bytes = GoodFile();
  PutLE(bytes, Desc(3, 0), 2, 2);  // fields 2 and 3 both claim number 2
  SetFileBytes(bytes);
  file_->OpenFile();
  EXPECT_EQ(RaisedCode([&] { file_->ValidateHeader(); }), KURA_HEADERCORRUPT);
  // CODE rightly holds number 2, so only AMOUNT is reported.
  EXPECT_EQ(Verify(false), Lines{"Invalid field number for field AMOUNT in table header, error fixed"});
}

// The language is judged by the strict check alone, with its own error code. Verification says
// nothing about it, so a table can be verified on a machine that lacks the language.
TEST_F(DataFileVerifyTest, LanguageNotInstalledRefusesOpenButVerifies) {
  Bytes bytes = GoodFile();
  PutLE(bytes, 103, 2, 0x03FF);  // no such language
  SetFileBytes(bytes);
  file_->OpenFile();
  EXPECT_EQ(RaisedCode([&] { file_->ValidateHeader(); }), KURA_CANNOTLOADLDDRV);
  bool sound = false;
  EXPECT_EQ(Verify(true, &sound), Lines{});
  EXPECT_TRUE(sound);
}

TEST_F(DataFileVerifyTest, DescriptorsAddingUpBeyondARecordAreNotRepairedOnAGuess) {
  // 300 strings of 250 would need records of 75609 bytes, more than a header
  // can hold: such a table is refused at creation, and a header claiming it
  // is reported, never "fixed" to a length cut to 16 bits.
  std::vector<TFieldDescriptor> fields;
  // Kept in 32 bits so that the sum can pass 65535; the cast below then stores it cut to 16 bits.
  // S261 starts at 65529 and still fits, while S262 should start at 65781 and is stored as 245.
  std::uint32_t offset = 9;
  for (int i = 0; i < 300; ++i) {
    TFieldDescriptor desc = Field("S" + std::to_string(i + 1), kFieldTypeString, 250);
    desc.FieldNumber = static_cast<std::uint16_t>(i + 1);
    desc.PhysicalSize = 251;
    desc.Offset = static_cast<std::uint16_t>(offset);
    offset += 252;
    fields.push_back(desc);
  }
  EXPECT_EQ(RaisedCode([&] { CreateTable(fields); }), KURA_RECTOOBIG);

  // 260 strings are the most that fit: 9 + 260 * 252 = 65529 bytes per record.
  CreateTable({fields.begin(), fields.begin() + 260});
  file_->CloseFile();
  AppendRecords(2, 65529);
  Patch(13, 4, 3);
  Bytes bytes = FileBytes();
  // The 40 extra descriptors overwrite the start of the first record, from byte 199807 on. The two
  // records are 131058 bytes long, so the 30720 bytes written stay inside the buffer.
  for (std::size_t i = 260; i < 300; ++i) EncodeFieldDescriptor(fields[i], bytes.data() + 127 + i * 768);
  PutLE(bytes, 23, 2, 300);
  SetFileBytes(bytes);

  file_->OpenFile();
  EXPECT_EQ(RaisedCode([&] { file_->ValidateHeader(); }), KURA_HEADERCORRUPT);
  const Lines lines = Verify(false);
  // 39 offset lines for S262 to S300 and one for the record length. There is no line about
  // alignment or record count: with the length unknown, the records are not judged.
  ASSERT_EQ(lines.size(), 40u);
  EXPECT_EQ(lines[0], "Invalid field offset for field S262 in table header, error cannot be fixed");
  EXPECT_EQ(lines.back(), "Invalid physical record length in table header, error cannot be fixed");
  EXPECT_EQ(file_->GetRecordLength(), 65529);
  // Stays at the 245 that was stored, since no right value fits the 16 bits.
  EXPECT_EQ(file_->GetFieldDesc(262).Offset, fields[261].Offset);
  EXPECT_EQ(file_->GetFileSize(), static_cast<std::int64_t>(bytes.size()));
}

// Gathers text from the strict check's error, from both runs of VerifyHeader and from a refused
// open, then searches all of it for the password. The three patched header fields make sure there
// are several messages to search.
TEST_F(DataFileVerifyTest, PasswordNeverAppearsInLogsOrErrors) {
  const std::string password = "Kennwort9";
  CreateTable(LedgerFields(), true, password, "Ledger");
  file_->CloseFile();
  AppendRecords(kRecords, kRecordLength);
  Bytes bytes = FileBytes();
  PutLE(bytes, 13, 4, 99);
  PutLE(bytes, 25, 2, 7);
  PutLE(bytes, 21, 2, 1);
  SetFileBytes(bytes);

  std::string texts;
  file_->OpenFile();
  try {
    file_->ValidateHeader();
  } catch (const EKuraEngineError& e) {
    texts += e.what();
  }
  for (const bool verify_only : {true, false}) {
    for (const std::string& line : Verify(verify_only)) texts += line + "\n";
  }
  file_->CloseFile();
  // Byte 8 is the version, which is 5 in a current file. Changing it provokes an error from
  // OpenFile itself, earlier than the header rules.
  Patch(8, 1, 4);
  try {
    file_->OpenFile();
  } catch (const EKuraEngineError& e) {
    texts += e.what();
  }
  // Without this the search below would pass on an empty text.
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.find(password), std::string::npos) << texts;
}

TEST_F(DataFileVerifyTest, DamagedHeadersNeverCrash) {
  // Random damage to header and descriptors: every outcome is an engine
  // error or a verdict, never a crash or a read out of bounds.
  const Bytes good = GoodFile();
  // The fixed seed makes a failing round repeatable with the same standard library; the
  // distributions may give other values under another one.
  std::mt19937 random(20240607);
  for (int round = 0; round < 300; ++round) {
    Bytes bytes = RandomlyDamaged(good, random, 12, round % 7 == 0);
    SetFileBytes(bytes);
    try {
      file_->OpenFile();
    } catch (const EKuraEngineError&) {
      // A refused open must leave file_ closed, because the next round replaces the bytes and
      // opens again.
      EXPECT_FALSE(file_->IsOpen());
      continue;
    }
    RaisedCode([&] { file_->ValidateHeader(); });
    // Not wrapped in RaisedCode: a verifying run has to turn any damage into log lines, so an
    // error from it fails the test. The repair below may raise one.
    Verify(true);
    RaisedCode([&] { Verify(false); });
    file_->CloseFile();
  }
}

TEST_F(DataFileVerifyTest, RepairEndsWithAHeaderTheOpenAcceptsOrSaysWhatItCannotFix) {
  const Bytes good = GoodFile();
  std::mt19937 random(20261214);
  // Named damage first: a field of an unknown type code with a size, which
  // the repair must not leave with a physical size the next open disagrees
  // with (in a table without records and in one with); names that differ
  // only beyond the 30 characters a repair keeps. Then random damage.
  std::vector<Bytes> damaged;
  for (const std::uint32_t records : {0u, kRecords}) {
    Bytes bytes = good;
    // Cuts the file to 4735 bytes for no records, or leaves it at 5565 for ten.
    bytes.resize(kHeaderEnd + records * kRecordLength);
    PutLE(bytes, 13, 4, records + 1);
    PutLE(bytes, Desc(5, 84), 1, 200);
    PutLE(bytes, Desc(5, 86), 1, 2);
    damaged.push_back(bytes);
  }
  for (const char* start : {"", "9"}) {
    Bytes bytes = good;
    SetName(bytes, 2, start + kLong40);
    // Differs from the other name only in its last character. Once both are cut to 30 they are
    // equal, so the repair has to tell them apart again after shortening. The "9" variant adds the
    // first character fix to the same path.
    SetName(bytes, 6, start + kLong40.substr(0, 39) + "!");
    damaged.push_back(bytes);
  }
  for (int round = 0; round < 300; ++round) {
    // Version and language are judged on open before the rules.
    damaged.push_back(RandomlyDamaged(good, random, 6, round % 5 == 0, {8, 103, 104}));
  }
  for (std::size_t n = 0; n < damaged.size(); ++n) {
    SCOPED_TRACE(n);
    SetFileBytes(damaged[n]);
    try {
      file_->OpenFile();
    } catch (const EKuraEngineError&) {
      continue;
    }
    Lines lines;
    try {
      lines = Verify(false);
    } catch (const EKuraEngineError&) {
      file_->CloseFile();
      continue;
    }
    file_->WriteHeader(true);
    file_->WriteFieldDescriptors();
    Reopen();
    // One line the repair could not fix frees the header from having to pass the strict check.
    const bool unfixable = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
      return line.find("cannot be fixed") != std::string::npos;
    });
    if (!unfixable) {
      // Only the code for a corrupt header is ruled out; the test does not demand that nothing at
      // all is raised.
      EXPECT_NE(RaisedCode([&] { file_->ValidateHeader(); }), KURA_HEADERCORRUPT)
          << ::testing::PrintToString(lines);
    }
    // Index 0 is the unknown type in the table without records. Its size of 2 is cleared though
    // the type cannot be fixed, and the physical size is read after the reopen, so it reflects
    // what was written.
    if (n == 0) {
      // A type code no type has says nothing of the field's bytes: the
      // fields after it are not moved on that guess.
      EXPECT_EQ(lines,
                (Lines{"Invalid field data type (Unknown) for field FLAG in table header, error "
                       "cannot be fixed",
                       "Invalid field length for field FLAG in table header, error fixed"}));
      EXPECT_EQ(file_->GetFieldDesc(5).PhysicalSize, 0);
    }
    file_->CloseFile();
  }
}

}  // namespace
}  // namespace kura
