/*
 * Packs ledger lines into fixed-size records plus one shared byte buffer, and unpacks them on
 * request. Add appends the six texts of a line back to back and notes where they start and how
 * long each one is. Text finds a piece again by summing the lengths before it, and Line uses it to
 * rebuild a whole TLedgerLine.
 */
#include "app/ledgers/general_ledger/general_ledger_line_store.h"

namespace app {

void TLedgerLineStore::Add(const TLedgerLine& line) {
  TRecord record;
  record.hizuke = line.hizuke;
  record.SNo = line.SNo;
  record.Sub_No = line.Sub_No;
  // The flag keeps an absent amount apart from a zero one, since both store 0 in the figure.
  record.has_Lkingaku = line.Lkingaku.has_value();
  record.Lkingaku = line.Lkingaku.value_or(0);
  record.has_Rkingaku = line.Rkingaku.has_value();
  record.Rkingaku = line.Rkingaku.value_or(0);
  record.has_LflgS = line.LflgS.has_value();
  record.LflgS = line.LflgS.value_or(0);
  record.has_RflgS = line.RflgS.has_value();
  record.RflgS = line.RflgS.value_or(0);
  record.FlgU = line.FlgU;
  record.FlgV = line.FlgV;
  // Taken before the loop appends, so it marks the start of this line's first text.
  record.text_at = texts_.size();
  // The order has to match TText, because Text adds up sizes by that enum.
  const Cp932String* texts[kTextCount] = {&line.Lcode,  &line.Rcode,    &line.LHcode,
                                          &line.RHcode, &line.tekiyou1, &line.tekiyou2};
  for (int i = 0; i < kTextCount; ++i) {
    record.text_size[i] = static_cast<std::uint32_t>(texts[i]->size());
    texts_ += texts[i]->bytes();
  }
  lines_.push_back(record);
}

// With codes "111" and "511" in the first line, kRcode starts at 0 + 3 and is 3 bytes long. The
// index must be below size(), and the view holds only until the next Add, which may move the
// buffer.
std::string_view TLedgerLineStore::Text(std::size_t index, TText text) const {
  const TRecord& record = lines_[index];
  std::size_t at = record.text_at;
  for (int i = 0; i < text; ++i) at += record.text_size[i];
  return std::string_view(texts_).substr(at, record.text_size[text]);
}

TLedgerLine TLedgerLineStore::Line(std::size_t index) const {
  const TRecord& record = lines_[index];
  TLedgerLine line;
  line.hizuke = record.hizuke;
  line.SNo = record.SNo;
  line.Sub_No = record.Sub_No;
  if (record.has_Lkingaku) line.Lkingaku = record.Lkingaku;
  if (record.has_Rkingaku) line.Rkingaku = record.Rkingaku;
  if (record.has_LflgS) line.LflgS = record.LflgS;
  if (record.has_RflgS) line.RflgS = record.RflgS;
  line.FlgU = record.FlgU;
  line.FlgV = record.FlgV;
  line.Lcode = Cp932String(std::string(Text(index, kLcode)));
  line.Rcode = Cp932String(std::string(Text(index, kRcode)));
  line.LHcode = Cp932String(std::string(Text(index, kLHcode)));
  line.RHcode = Cp932String(std::string(Text(index, kRHcode)));
  line.tekiyou1 = Cp932String(std::string(Text(index, kTekiyou1)));
  line.tekiyou2 = Cp932String(std::string(Text(index, kTekiyou2)));
  return line;
}

}  // namespace app
