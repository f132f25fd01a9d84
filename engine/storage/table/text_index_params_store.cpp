/*
 * Saves a text index's stop words and character sets to the chain of data pages of its slot and
 * loads them back. Both directions go item by item, each length ahead of its bytes, through a
 * reader or a writer that holds one page at a time and turns to the next when an item does not
 * fit. The two must agree on the order of the items and on the fit test, since nothing in a page
 * marks where its items end. A page read that reports a change makes the load start over from the
 * first page, and the caller's parameters are replaced only after a complete pass.
 */
#include "engine/storage/table/text_index_params_store.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/engine_error.h"
#include "engine/storage/files/index_cursor.h"
#include "engine/storage/files/index_file.h"
#include "engine/storage/files/index_page.h"
#include "engine/foundation/little_endian.h"

namespace kura {

namespace {

constexpr std::uint32_t kCharSetBytes = 32;

// Reads items along the chain of data pages; a change reported by a page
// read starts the whole read again.
class TChainReader {
 public:
  // Takes over the page `first`; the destructor releases whichever page is held at the end.
  TChainReader(TIndexFile& file, TIndexCursor& cursor, TPage* first)
      : file_(file), cursor_(cursor), page_(first) {
    if (page_->PageType() != ptData) {
      // A constructor that throws gets no destructor call, so the page is released here before the
      // error is raised.
      file_.ReleasePage(page_);
      Corrupt();
    }
  }
  ~TChainReader() { file_.ReleasePage(page_); }
  TChainReader(const TChainReader&) = delete;
  TChainReader& operator=(const TChainReader&) = delete;

  // False when the table changed on disk while the chain was followed.
  bool Read(void* destination, std::size_t count) {
    // An empty item has no buffer to copy into (a damaged length of 0).
    if (count == 0) return true;
    // A larger item would not fit even at offset 0 of the next page, and the copy would run past
    // the payload.
    if (count > kIndexPageBodySize) Corrupt();
    // Must stay the same test as in TChainWriter::Write. With a payload of 4083 bytes, a 4-byte
    // length at offset 4079 still fits, while at offset 4080 it is looked for at the start of the
    // next page.
    if (offset_ + count > kIndexPageBodySize) {
      const std::uint32_t next = page_->NextPage();
      if (next == 0 || !file_.IsValidPageNumber(next)) Corrupt();
      file_.ReleasePage(page_);
      // Cleared so that the destructor does not release the old page a second time if GetPage
      // raises an error.
      page_ = nullptr;
      if (!file_.GetPage(cursor_, next, false, page_)) return false;
      CheckKind();
      offset_ = 0;
    }
    std::memcpy(destination, page_->GetDataBody() + offset_, count);
    offset_ += count;
    return true;
  }

  // A length as stored: a u32 that must lie between 0 and a page's payload
  // when read as a signed number.
  bool ReadLength(std::uint32_t& length) {
    std::uint8_t bytes[4];
    if (!Read(bytes, 4)) return false;
    length = GetU32(bytes);
    if (static_cast<std::int32_t>(length) < 0 || length > kIndexPageBodySize) Corrupt();
    return true;
  }

  [[noreturn]] void Corrupt() const { file_.RaiseIndexError(KURA_INDEXCORRUPT); }

 private:
  void CheckKind() const {
    if (page_->PageType() != ptData) Corrupt();
  }

  TIndexFile& file_;
  TIndexCursor& cursor_;
  TPage* page_;
  std::size_t offset_ = 0;
};

// One attempt; false when the table changed on disk on the way.
bool ReadOnce(TIndexFile& file, TIndexCursor& cursor, TPage* first,
              std::vector<std::string>& words, TCharSet& space_chars, TCharSet& include_chars) {
  TChainReader reader(file, cursor, first);
  std::uint8_t bytes[4];
  if (!reader.Read(bytes, 4)) return false;
  const std::uint32_t count = GetU32(bytes);
  // A stored 0xFFFFFFFF reads as -1 and is refused. A positive count is not held to a page's
  // payload, because the words may spread over many pages.
  if (static_cast<std::int32_t>(count) < 0) reader.Corrupt();
  // An attempt that was broken off may have left words behind.
  words.clear();
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t length = 0;
    if (!reader.ReadLength(length)) return false;
    std::string word(length, '\0');
    if (!reader.Read(word.data(), length)) return false;
    words.push_back(std::move(word));
  }
  for (TCharSet* set : {&space_chars, &include_chars}) {
    std::uint32_t length = 0;
    if (!reader.ReadLength(length)) return false;
    std::vector<std::uint8_t> stored(length);
    if (!reader.Read(stored.data(), length)) return false;
    // Cleared first, so a stored set shorter than 32 bytes leaves the remaining bits 0; bytes past
    // 32 are read, to keep the position right, but dropped.
    set->Bits.fill(0);
    std::copy_n(stored.begin(), std::min<std::size_t>(length, kCharSetBytes), set->Bits.begin());
  }
  return true;
}

// Writes items along the chain, reusing its pages and appending data pages
// when it ends.
class TChainWriter {
 public:
  TChainWriter(TIndexFile& file, TIndexCursor& cursor, TPage* first)
      : file_(file), cursor_(cursor), page_(first) {
    StartPage();
  }
  ~TChainWriter() { file_.ReleasePage(page_); }
  TChainWriter(const TChainWriter&) = delete;
  TChainWriter& operator=(const TChainWriter&) = delete;

  void Write(const void* source, std::size_t count) {
    // `count` must not exceed a page's payload, because the item has to fit whole into the next
    // page.
    if (offset_ + count > kIndexPageBodySize) {
      TPage* next = nullptr;
      if (page_->NextPage() != 0) {
        next = file_.GetTreePage(cursor_, page_->NextPage(), ptData, ptData);
      } else {
        next = NewDataPage(file_, cursor_);
        // The link is set while the old page is still held, before the release below.
        page_->SetNextPage(next->PageNumber());
        page_->SetModified();
      }
      file_.ReleasePage(page_);
      page_ = next;
      StartPage();
    }
    if (count > 0) std::memcpy(page_->GetDataBody() + offset_, source, count);
    offset_ += count;
    page_->SetModified();
  }

  void WriteU32(std::uint32_t value) {
    std::uint8_t bytes[4];
    PutU32(bytes, value);
    Write(bytes, 4);
  }

  static TPage* NewDataPage(TIndexFile& file, TIndexCursor& cursor) {
    TPage* page = file.AllocatePage(cursor);
    page->SetPageType(ptData);
    page->SetModified();
    return page;
  }

 private:
  // What a page held past the new end of the parameters is of no use.
  void StartPage() {
    std::memset(page_->GetDataBody(), 0, kIndexPageBodySize);
    offset_ = 0;
    page_->SetModified();
  }

  TIndexFile& file_;
  TIndexCursor& cursor_;
  TPage* page_;
  std::size_t offset_ = 0;
};

}  // namespace

bool ReadTextIndexParams(TIndexFile& file, TIndexCursor& cursor, TTextIndexParams& params) {
  std::vector<std::string> words;
  TCharSet space;
  TCharSet include;
  for (;;) {
    // Fetched anew on each pass, because the reader of the last attempt has released its page.
    TPage* first = file.GetDataPage(cursor);
    if (first == nullptr) return false;
    if (ReadOnce(file, cursor, first, words, space, include)) break;
  }
  params.StopWords.Clear();
  for (const std::string& word : words) params.StopWords.Add(word);
  params.SpaceChars = space;
  params.IncludeChars = include;
  return true;
}

void WriteTextIndexParams(TIndexFile& file, TIndexCursor& cursor,
                          const TTextIndexParams& params) {
  const TLanguageStringList& stop_words = params.StopWords;
  const int slot = cursor.GetActiveIndexNumber();
  TPage* first = nullptr;
  if (file.GetDataPageNumber(slot) == 0) {
    first = TChainWriter::NewDataPage(file, cursor);
    // Entered in the slot so that later calls find the chain; 0 there means that it has none yet.
    file.SetDataPageNumber(slot, first->PageNumber());
  } else {
    first = file.GetTreePage(cursor, file.GetDataPageNumber(slot), ptData, ptData);
  }
  TChainWriter writer(file, cursor, first);
  // The count goes first, as the reader has no other way to tell where the words end and the sets
  // begin. Pages left from a longer old chain stay linked but are not reached by it.
  writer.WriteU32(static_cast<std::uint32_t>(stop_words.Count()));
  for (int i = 0; i < stop_words.Count(); ++i) {
    const std::string& word = stop_words.Strings(i);
    // A word of 5000 bytes is stored as its first 4083: the length goes on one page and the bytes
    // fill the next one completely.
    const std::size_t length = std::min<std::size_t>(word.size(), kIndexPageBodySize);
    writer.WriteU32(static_cast<std::uint32_t>(length));
    writer.Write(word.data(), length);
  }
  // ReadOnce loads the space set first too; both sets have the same form, so a swapped order would
  // raise no error.
  for (const TCharSet* set : {&params.SpaceChars, &params.IncludeChars}) {
    writer.WriteU32(kCharSetBytes);
    writer.Write(set->Bits.data(), kCharSetBytes);
  }
}

}  // namespace kura
