// The spans a saved page image reports must cover every byte in which the
// image differs from the one the page was loaded from or last saved as:
// flushes write those spans alone, and the bytes outside them stay as the
// file has them.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/little_endian.h"
#include "engine/storage/files/index_page.h"
#include "engine/storage/testing/index_file_fixture.h"

namespace kura {
namespace {

using testing::TestDescriptor;
using Bytes = std::vector<std::uint8_t>;
using Image = std::array<std::uint8_t, kIndexPageSize>;

// Distinct keys in ascending order, sharing long prefixes (so that a
// compressed leaf drops bytes of them); a non-unique key ends in its record
// ID.
Bytes SpanKey(std::uint16_t k, std::uint32_t i) {
  Bytes key(k, 'a');
  // Steps of three leave a gap after each key: i = 20 ends in 100060 and i = 21 in 100063, so
  // raising the last byte of a key by one gives a key that is absent yet still sorts between the
  // two. The mutations below rely on this.
  const std::string digits = std::to_string(100000 + i * 3);
  // A key shorter than the six digits would keep the low ones, where neighbouring keys differ.
  const std::size_t tail = std::min<std::size_t>(digits.size(), k);
  std::memcpy(key.data() + (k - tail), digits.data() + (digits.size() - tail), tail);
  return key;
}

struct SpanPageKind {
  const char* name;
  std::uint8_t type;
  std::uint16_t key_size;
  bool unique;
  std::uint8_t compression;
};

// A page of the kind with `count` entries, as stored.
Image StoredPage(const SpanPageKind& kind, std::uint32_t count) {
  TPage page;
  page.AssignDescriptor(1, TestDescriptor("ix", kind.key_size, kind.unique, kind.compression));
  page.SetPageType(kind.type);
  for (std::uint32_t i = 1; i <= count; ++i) {
    const Bytes key = SpanKey(kind.key_size, i);
    // InsertEntry takes the position to insert after, so passing the current count appends. It
    // returns the new entry's position, counted from 1, which SetNumber and SetCount need.
    const std::uint32_t pos = page.InsertEntry(key.data(), page.EntryCount());
    page.SetNumber(pos, 1000 + i);
    page.SetCount(pos, 10 + i);
  }
  // A link other than zero, so that the mutation setting it to 0 really changes bytes.
  page.SetNextPage(9);
  Image image{};
  page.SaveToBuffer(image.data());
  return image;
}

// The spans cover every byte that differs between `before` and `after`:
// the bytes outside them are equal, and `before` with the spans written
// over it is `after`.
void ExpectSpansCover(const Image& before, const Image& after, const TPageSpans& spans) {
  // Starting from the old image and laying only the spans over it mimics a flush: a changed byte
  // that no span covers keeps its old value and fails the comparison below. With no spans at all,
  // the two images must be equal.
  Image written = before;
  for (std::uint8_t i = 0; i < spans.Count; ++i) {
    // Checked before the copy, which would otherwise run past both arrays. A span may end exactly
    // at the end of the page.
    ASSERT_LE(std::size_t{spans.Spans[i].From} + spans.Spans[i].Length, kIndexPageSize);
    std::memcpy(written.data() + spans.Spans[i].From, after.data() + spans.Spans[i].From,
                spans.Spans[i].Length);
  }
  for (std::size_t at = 0; at < kIndexPageSize; ++at) {
    ASSERT_EQ(written[at], after[at]) << "byte " << at << " differs outside the spans";
  }
}

// Adds up the lengths as they are, so overlapping spans would count twice.
std::size_t SpannedBytes(const TPageSpans& spans) {
  std::size_t bytes = 0;
  for (std::uint8_t i = 0; i < spans.Count; ++i) bytes += spans.Spans[i].Length;
  return bytes;
}

// Each combination runs one page through two rounds: load, change, save with spans, then change
// and save again. The first round is checked against the loaded image and the second against the
// first saved one.
TEST(IndexPageSpansTest, SavedSpansCoverEveryByteChangedSinceTheImageTheFileHolds) {
  const std::vector<SpanPageKind> kinds = {
      {"internal with counts", ptInternal, 12, true, kcNone},
      {"root internal", ptRootInternal, 20, true, kcNone},
      {"leaf", ptLeaf, 12, true, kcNone},
      {"non-unique leaf", ptLeaf, 16, false, kcNone},
      {"leaf, duplicate bytes", ptLeaf, 24, true, kcDuplicateByte},
      {"leaf, trailing bytes", ptLeaf, 24, true, kcTrailingByte},
      {"leaf, full compression", ptLeaf, 24, true, kcFull},
      {"non-unique leaf, full compression", ptLeaf, 16, false, kcFull},
  };
  struct Mutation {
    const char* name;
    // The last argument is the page's entry count just before the change. Positions are worked out
    // from it because an earlier mutation may have added or removed entries.
    std::function<void(TPage&, const SpanPageKind&, std::uint32_t n)> apply;
    // The most bytes the spans may take when the page was loaded whole
    // (0: no bound), for changes that touch a few bytes.
    std::size_t internal_bound;
  };
  // Where a bound of 4 is given, one count field of an internal entry changes. With 40 entries, n
  // / 2 is entry 20, whose count goes from 30 to 77 within its four bytes.
  const std::vector<Mutation> mutations = {
      {"count set", [](TPage& p, const SpanPageKind&, std::uint32_t n) { p.SetCount(n / 2, 77); },
       4},
      {"count added to",
       [](TPage& p, const SpanPageKind&, std::uint32_t) { p.AddToCount(1, 5); }, 4},
      {"counts of two entries",
       [](TPage& p, const SpanPageKind&, std::uint32_t n) {
         // Two entries far apart change before one save, so remembering only the latest change
         // would lose the first.
         p.SetCount(2, 1);
         p.AddToCount(n - 1, 3);
       },
       0},
      {"number set",
       [](TPage& p, const SpanPageKind&, std::uint32_t n) { p.SetNumber(n / 2, 4242); }, 0},
      {"key set",
       [](TPage& p, const SpanPageKind& kind, std::uint32_t n) {
         Bytes key = SpanKey(kind.key_size, n / 2);
         key.back() = static_cast<std::uint8_t>(key.back() + 1);
         p.SetKey(n / 2, key.data());
       },
       0},
      {"entry removed from the middle",
       [](TPage& p, const SpanPageKind&, std::uint32_t n) { p.RemoveEntry(n / 2); }, 0},
      {"first entry removed",
       [](TPage& p, const SpanPageKind&, std::uint32_t) { p.RemoveEntry(1); }, 0},
      {"last entry removed",
       [](TPage& p, const SpanPageKind&, std::uint32_t n) { p.RemoveEntry(n); }, 0},
      {"entry inserted in the middle",
       [](TPage& p, const SpanPageKind& kind, std::uint32_t n) {
         Bytes key = SpanKey(kind.key_size, n / 2);
         key.back() = static_cast<std::uint8_t>(key.back() + 1);
         // With 40 entries the new key becomes entry 21, and the former entries 21 to 40 each move
         // up one place.
         const std::uint32_t pos = p.InsertEntry(key.data(), n / 2);
         p.SetNumber(pos, 99);
         p.SetCount(pos, 1);
       },
       0},
      {"entry appended",
       [](TPage& p, const SpanPageKind& kind, std::uint32_t n) {
         const Bytes key = SpanKey(kind.key_size, n + 1);
         // When the direct append is declined, the same key goes in through the ordinary
         // insertion, so the page gains an entry either way.
         if (!p.AppendToStoredLeaf(key.data(), 77)) {
           const std::uint32_t pos = p.InsertEntry(key.data(), n);
           p.SetNumber(pos, 77);
           p.SetCount(pos, 2);
         }
       },
       0},
      {"removed then inserted",
       [](TPage& p, const SpanPageKind& kind, std::uint32_t n) {
         // One removal near the end and one insertion at the front leave the entry count as it
         // was, so the header's count cannot reveal that the entries moved. The inserted key ends
         // in 100002, just below the first key's 100003.
         p.RemoveEntry(n - 2);
         const Bytes key = SpanKey(kind.key_size, 1);
         Bytes lower = key;
         lower.back() = static_cast<std::uint8_t>(lower.back() - 1);
         p.SetNumber(p.InsertEntry(lower.data(), 0), 5);
       },
       0},
      {"entries moved to and from a neighbour",
       [](TPage& p, const SpanPageKind& kind, std::uint32_t) {
         TPage neighbour;
         neighbour.AssignDescriptor(
             1, TestDescriptor("ix", kind.key_size, kind.unique, kind.compression));
         Image image = StoredPage(kind, 4);
         neighbour.LoadFromBuffer(image.data(), false);
         // The same neighbour is used first as the right-hand page and then as the left-hand one,
         // to exercise both directions.
         p.BalanceWithRight(neighbour);
         p.BalanceWithLeft(neighbour);
       },
       0},
      {"links set",
       [](TPage& p, const SpanPageKind&, std::uint32_t) {
         // Both links lie in the page header, hence the header size as the bound.
         p.SetPrevPage(31);
         p.SetNextPage(0);
       },
       kIndexPageHeaderSize},
      {"page type changed",
       [](TPage& p, const SpanPageKind&, std::uint32_t) {
         p.SetPageType(p.IsLeaf() ? ptRootLeaf : ptRootInternal);
         if (p.PageType() == ptRootInternal) p.SetPageType(ptInternal);
       },
       0},
      {"freed", [](TPage& p, const SpanPageKind&, std::uint32_t) { p.SetFree(true); }, 0},
  };
  // The file's page: as this engine stores it (zeros after the entries), or
  // with other bytes there.
  struct Tail {
    const char* name;
    bool other_bytes;
    // Passed to LoadFromBuffer as its last argument. No row combines other bytes with false here,
    // so the test says nothing about that pairing.
    bool noted;
  };
  const std::vector<Tail> tails = {{"zeros, not looked for", false, false},
                                   {"zeros, noted", false, true},
                                   {"other bytes, looked for", true, true}};
  for (const SpanPageKind& kind : kinds) {
    // Forty entries fit on a page of any of these kinds with room to spare: the widest
    // uncompressed ones take 28 bytes each, 1120 in all. That leaves space for insertions and for
    // a tail to fill.
    const std::uint32_t n = 40;
    const Image made = StoredPage(kind, n);
    for (const Tail& tail : tails) {
    Image stored = made;
    if (tail.other_bytes) {
      // A compressed leaf records its bytes used in the header at offset 11. Other pages hold
      // entries of fixed width, so the count at offset 1 is multiplied by it: an internal page
      // with 12-byte keys uses 40 * (12 + 8) = 800 bytes, and the filler starts at byte 813.
      const std::size_t used =
          kind.compression != kcNone
              ? GetU16(made.data() + 11)
              : std::size_t{GetU16(made.data() + 1)} *
                    (kind.key_size + (kind.type == ptLeaf ? 4u : 8u));
      std::memset(stored.data() + kIndexPageHeaderSize + used, 0x5A,
                  kIndexPageBodySize - used);
    }
    for (const Mutation& first : mutations) {
      // Loaded whole, then partly decoded or not, changed, saved; then
      // changed again and saved against the image saved.
      for (std::uint32_t decoded : {0u, n / 4, n}) {
        for (const Mutation& second : mutations) {
          SCOPED_TRACE(::testing::Message() << kind.name << ", " << tail.name << ": "
                                            << first.name << ", then " << second.name
                                            << ", decoded " << decoded);
          TPage page;
          page.AssignDescriptor(
              1, TestDescriptor("ix", kind.key_size, kind.unique, kind.compression));
          // The page loads from a copy, so `stored` stays a reliable reference for the comparison.
          Image loaded = stored;
          page.LoadFromBuffer(loaded.data(), false, false, tail.noted);
          // Called for its effect of decoding up to that entry; the key itself is not used.
          // Positions start at 1, so 0 skips the call.
          if (decoded > 0) page.GetKey(decoded);
          first.apply(page, kind, n);
          Image once{};
          TPageSpans spans;
          page.SaveToBuffer(once.data(), &spans);
          // A whole-page span would pass the coverage check trivially, so it is ruled out first.
          ASSERT_FALSE(spans.Whole);
          // A fatal failure inside the helper returns from the helper alone; this wrapper makes it
          // end the test too.
          ASSERT_NO_FATAL_FAILURE(ExpectSpansCover(stored, once, spans));
          // Other bytes after the entries are written over with zeros.
          if (first.internal_bound != 0 && !page.IsLeaf() && decoded == 0 && !tail.other_bytes) {
            EXPECT_LE(SpannedBytes(spans), first.internal_bound);
          }
          // A free page stores no entries, which leaves the second mutation nothing to work on.
          if (page.Free()) continue;
          const std::uint32_t left = page.EntryCount();
          // Mutations address positions such as n - 2 and n / 2, which need several entries to
          // exist.
          if (left < 8) continue;
          second.apply(page, kind, left);
          Image twice{};
          page.SaveToBuffer(twice.data(), &spans);
          ASSERT_FALSE(spans.Whole);
          // The comparison is with `once`, not `stored`: saving with spans has moved the page's
          // reference image forward.
          ASSERT_NO_FATAL_FAILURE(ExpectSpansCover(once, twice, spans));
        }
      }
    }
    }
  }
}

TEST(IndexPageSpansTest, PagesWhoseFileBytesAreNotKnownAreWrittenWhole) {
  const SpanPageKind kind{"leaf", ptLeaf, 12, true, kcNone};
  const TIndexDescriptor d = TestDescriptor("ix", kind.key_size, kind.unique, kind.compression);
  const Image stored = StoredPage(kind, 20);
  const auto loaded = [&] {
    TPage page;
    page.AssignDescriptor(1, d);
    Image image = stored;
    page.LoadFromBuffer(image.data(), false);
    return page;
  };
  struct Case {
    const char* name;
    // Receives a new page without a descriptor, so each case assigns one itself.
    std::function<void(TPage&)> make;
  };
  const std::vector<Case> cases = {
      {"made in memory",
       [&](TPage& page) {
         page.AssignDescriptor(1, d);
         page.SetPageType(ptLeaf);
       }},
      {"read as its header only",
       [&](TPage& page) {
         page.AssignDescriptor(1, d);
         Image image = stored;
         // With true the body is not read, so its bytes in the file remain unknown to the page.
         page.LoadFromBuffer(image.data(), true);
       }},
      {"put back from a copy",
       [&](TPage& page) {
         TPage copy = loaded();
         copy.SetCount(1, 3);
         page.AssignDescriptor(1, d);
         // This page never loaded an image itself; its contents come from another page that was
         // changed after loading.
         page.Assign(copy);
       }},
      {"given another descriptor",
       [&](TPage& page) {
         Image image = stored;
         page.AssignDescriptor(1, d);
         page.LoadFromBuffer(image.data(), false);
         // Compression goes from none to full, so the layout the bytes were read under no longer
         // applies.
         page.AssignDescriptor(1, TestDescriptor("ix", 12, true, kcFull));
       }},
      {"saved without its spans taken",
       [&](TPage& page) {
         Image image = stored;
         page.AssignDescriptor(1, d);
         page.LoadFromBuffer(image.data(), false);
         Image ignored{};
         // The caller receives no spans here and so cannot know which bytes to write; the page may
         // not assume that the file now holds this image.
         page.SaveToBuffer(ignored.data());
       }},
      {"forgotten (a write that failed)",
       [&](TPage& page) {
         Image image = stored;
         page.AssignDescriptor(1, d);
         page.LoadFromBuffer(image.data(), false);
         // After a failed write the file may hold any mix of old and new bytes.
         page.ForgetFileImage();
       }},
      {"emptied",
       [&](TPage& page) {
         Image image = stored;
         page.AssignDescriptor(1, d);
         page.LoadFromBuffer(image.data(), false);
         page.Clear();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPage page;
    c.make(page);
    Image image{};
    TPageSpans spans;
    page.SaveToBuffer(image.data(), &spans);
    EXPECT_TRUE(spans.Whole);
    // A whole save is still reported as one ordinary span, so a writer can loop over the spans
    // without a special case. The assertion is fatal because the first span is read next.
    ASSERT_EQ(spans.Count, 1);
    EXPECT_EQ(spans.Spans[0].From, 0);
    EXPECT_EQ(spans.Spans[0].Length, kIndexPageSize);
    // Saved whole, the image is the file's from then on.
    TPageSpans next;
    // Unlike the save without spans above, the previous save handed its spans out, so this one can
    // be measured against it.
    page.SaveToBuffer(image.data(), &next);
    EXPECT_FALSE(next.Whole);
  }
}

}  // namespace
}  // namespace kura
