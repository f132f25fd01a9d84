#pragma once
// What the record, index page and BLOB block caches share: items pinned by
// a count and linked into a recency list, a cache that keeps them sorted by
// number and by recency, a pool of spare item objects, and one pin handle.
// Each cache keeps what is its own: how far it looks among the newest items
// before searching, read-ahead, and how it grows.
//
// An item type derives from TCacheItem<Item> and has
//   std::uint32_t CacheNumber() const   (its record, page or block number)
//   bool Modified() const
// and a function `void ReleasePin(Item*)` found beside it, through which a
// TPin gives the item back to its owner.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/foundation/programming_error.h"

namespace kura {

template <class Item>
class TRecencyList;

// The pin count and the recency links of a cached item.
template <class Item>
class TCacheItem {
 public:
  std::uint16_t UseCount() const { return use_count_; }
  void AddUse() { ++use_count_; }
  // Releasing what is not pinned is a programming error.
  void ReleaseUse() {
    KURA_ASSERT(use_count_ > 0);
    if (use_count_ > 0) --use_count_;
  }
  void ClearUses() { use_count_ = 0; }
  // Neither pinned nor modified: the cache may reuse it without a write.
  bool Idle() const { return use_count_ == 0 && !static_cast<const Item*>(this)->Modified(); }
  Item* Newer() const { return newer_; }
  Item* Older() const { return older_; }

 protected:
  TCacheItem() = default;
  ~TCacheItem() = default;
  // Copies carry neither pins nor links.
  TCacheItem(const TCacheItem&) {}
  TCacheItem& operator=(const TCacheItem&) { return *this; }

 private:
  friend class TRecencyList<Item>;
  // The count last, so that an item's own small fields fill the padding
  // after it.
  Item* newer_ = nullptr;
  Item* older_ = nullptr;
  std::uint16_t use_count_ = 0;
};

// Most recently used first; every step is O(1) but the searches for an
// idle item, which walk from the oldest.
template <class Item>
class TRecencyList {
 public:
  Item* Newest() const { return newest_; }
  Item* Oldest() const { return oldest_; }

  void PushNewest(Item* item) {
    item->newer_ = nullptr;
    item->older_ = newest_;
    if (newest_ != nullptr) newest_->newer_ = item;
    newest_ = item;
    if (oldest_ == nullptr) oldest_ = item;
  }
  void Unlink(Item* item) {
    if (item->newer_ != nullptr) {
      item->newer_->older_ = item->older_;
    } else if (newest_ == item) {
      newest_ = item->older_;
    }
    if (item->older_ != nullptr) {
      item->older_->newer_ = item->newer_;
    } else if (oldest_ == item) {
      oldest_ = item->newer_;
    }
    item->newer_ = nullptr;
    item->older_ = nullptr;
  }
  void MakeNewest(Item* item) {
    if (item == newest_) return;
    Unlink(item);
    PushNewest(item);
  }
  // Forgets every item; `items` are all of them, whose links are cleared
  // without touching their neighbours.
  template <class Items>
  void Clear(Items& items) {
    for (auto& item : items) item->newer_ = item->older_ = nullptr;
    newest_ = nullptr;
    oldest_ = nullptr;
  }
  // The least recently used idle item, nullptr when none is.
  Item* OldestIdle() const {
    for (Item* item = oldest_; item != nullptr; item = item->newer_) {
      if (item->Idle()) return item;
    }
    return nullptr;
  }
  // The least recently used idle item for which `skip` is false among the
  // `budget` oldest, nullptr when none is. The items passed over become the
  // newest: they cannot be reused now, and the next search goes on from
  // where this one stopped, so that a cache full of them (a long
  // transaction) costs each search at most `budget` steps.
  template <class Skip>
  Item* OldestIdleMovingOthers(Skip&& skip, std::size_t budget) {
    Item* const last = newest_;
    for (Item* item = oldest_; item != nullptr && budget > 0; --budget) {
      if (item->Idle() && !skip(item)) return item;
      if (item == last) break;
      Item* const next = item->newer_;
      MakeNewest(item);
      item = next;
    }
    return nullptr;
  }
  // Whether at least `count` items are idle.
  bool HasIdle(std::size_t count) const {
    for (Item* item = oldest_; item != nullptr && count > 0; item = item->newer_) {
      if (item->Idle()) --count;
    }
    return count == 0;
  }

 private:
  Item* newest_ = nullptr;
  Item* oldest_ = nullptr;
};

// The items of one cache: owned in a list sorted by number (lookups,
// writing in file order) and linked by recency (reuse).
template <class Item>
class TItemCache {
 public:
  std::size_t Count() const { return sorted_.size(); }
  const std::vector<std::unique_ptr<Item>>& Sorted() const { return sorted_; }
  const TRecencyList<Item>& Recency() const { return recency_; }

  // Where the item of `number` is or would go in the sorted list.
  std::size_t Place(std::uint32_t number) const {
    const auto it = std::lower_bound(
        sorted_.begin(), sorted_.end(), number,
        [](const std::unique_ptr<Item>& item, std::uint32_t n) { return item->CacheNumber() < n; });
    return static_cast<std::size_t>(it - sorted_.begin());
  }
  // The item of `number` or nullptr: the `recent` newest items are asked
  // before the binary search. The order of recency is not touched.
  Item* Find(std::uint32_t number, std::size_t recent = 0) const {
    Item* item = recency_.Newest();
    for (std::size_t i = 0; i < recent && item != nullptr; ++i, item = item->Older()) {
      if (item->CacheNumber() == number) return item;
    }
    return At(Place(number), number);
  }
  void MakeNewest(Item* item) { recency_.MakeNewest(item); }
  Item* OldestIdle() const { return recency_.OldestIdle(); }
  template <class Skip>
  Item* OldestIdleMovingOthers(Skip&& skip, std::size_t budget) {
    return recency_.OldestIdleMovingOthers(std::forward<Skip>(skip), budget);
  }

  // Adds an item not cached yet at its place, as the newest.
  Item* Insert(std::unique_ptr<Item> item) {
    const std::size_t place = Place(item->CacheNumber());
    return InsertAt(place, std::move(item));
  }
  // The same at a place known to be right.
  Item* InsertAt(std::size_t place, std::unique_ptr<Item> item) {
    Item* raw = item.get();
    sorted_.insert(sorted_.begin() + static_cast<std::ptrdiff_t>(place), std::move(item));
    recency_.PushNewest(raw);
    return raw;
  }
  // The item at `place` of the sorted list when it has `number`, else
  // nullptr; with Place, one search serves a lookup and an insertion.
  Item* At(std::size_t place, std::uint32_t number) const {
    return place < sorted_.size() && sorted_[place]->CacheNumber() == number ? sorted_[place].get()
                                                                              : nullptr;
  }
  // Takes the item out; nullptr when it is not cached here. `place`, when
  // given, is where the item was.
  std::unique_ptr<Item> Remove(Item* item, std::size_t* place = nullptr) {
    const std::size_t at = Place(item->CacheNumber());
    if (at >= sorted_.size() || sorted_[at].get() != item) return nullptr;
    std::unique_ptr<Item> owned = std::move(sorted_[at]);
    sorted_.erase(sorted_.begin() + static_cast<std::ptrdiff_t>(at));
    recency_.Unlink(item);
    if (place != nullptr) *place = at;
    return owned;
  }
  // Takes out up to `count` idle items, least recently used first, with one
  // pass over the sorted list (taking them out one by one would move the
  // list's tail once per item).
  std::vector<std::unique_ptr<Item>> RemoveOldestIdle(std::size_t count) {
    std::vector<Item*> chosen;
    for (Item* item = recency_.Oldest(); item != nullptr && chosen.size() < count;
         item = item->Newer()) {
      if (item->Idle()) chosen.push_back(item);
    }
    std::vector<std::unique_ptr<Item>> removed;
    if (chosen.empty()) return removed;
    std::sort(chosen.begin(), chosen.end());
    for (Item* item : chosen) recency_.Unlink(item);
    const auto is_chosen = [&](const std::unique_ptr<Item>& item) {
      return std::binary_search(chosen.begin(), chosen.end(), item.get());
    };
    auto kept = sorted_.begin();
    for (auto& item : sorted_) {
      if (is_chosen(item)) removed.push_back(std::move(item));
      else *kept++ = std::move(item);
    }
    sorted_.erase(kept, sorted_.end());
    return removed;
  }
  // Takes every item out, lowest number first.
  std::vector<std::unique_ptr<Item>> RemoveAll() {
    std::vector<std::unique_ptr<Item>> all = std::move(sorted_);
    sorted_.clear();
    recency_.Clear(all);
    return all;
  }
  // The modified items nobody holds, in number order.
  template <class Out>
  void CollectModifiedUnused(Out& out) const {
    for (const auto& item : sorted_) {
      if (item->Modified() && item->UseCount() == 0) out.push_back(item.get());
    }
  }

 private:
  std::vector<std::unique_ptr<Item>> sorted_;
  TRecencyList<Item> recency_;
};

// The items of one cache, found by number through a hash table and linked
// by recency (reuse): taking an item in or out costs the same however many
// are cached, where a list kept in number order shifts its tail each time.
// The order by number is made only for those who ask for it.
template <class Item>
class TNumberedItemCache {
 public:
  TNumberedItemCache() = default;
  ~TNumberedItemCache() { Clear(); }
  TNumberedItemCache(const TNumberedItemCache&) = delete;
  TNumberedItemCache& operator=(const TNumberedItemCache&) = delete;
  // The items go with the table; the one moved from is left empty.
  TNumberedItemCache(TNumberedItemCache&& other) noexcept { Swap(other); }
  TNumberedItemCache& operator=(TNumberedItemCache&& other) noexcept {
    if (this != &other) {
      Clear();
      slots_.clear();
      recency_ = {};
      Swap(other);
    }
    return *this;
  }

  std::size_t Count() const { return count_; }
  const TRecencyList<Item>& Recency() const { return recency_; }

  // The item of `number` or nullptr: the `recent` newest items are asked
  // before the table. The order of recency is not touched.
  Item* Find(std::uint32_t number, std::size_t recent = 0) const {
    Item* item = recency_.Newest();
    for (std::size_t i = 0; i < recent && item != nullptr; ++i, item = item->Older()) {
      if (item->CacheNumber() == number) return item;
    }
    if (count_ == 0) return nullptr;
    for (std::size_t at = Home(number);; at = (at + 1) & mask_) {
      Item* found = slots_[at];
      if (found == nullptr) return nullptr;
      if (found->CacheNumber() == number) return found;
    }
  }
  void MakeNewest(Item* item) { recency_.MakeNewest(item); }
  Item* OldestIdle() const { return recency_.OldestIdle(); }
  template <class Skip>
  Item* OldestIdleMovingOthers(Skip&& skip, std::size_t budget) {
    return recency_.OldestIdleMovingOthers(std::forward<Skip>(skip), budget);
  }
  // An item that stands in the recency list for items its owner keeps
  // elsewhere; it is not found by number, and emptying the cache forgets it.
  void PushMarker(Item* marker) { recency_.PushNewest(marker); }
  void UnlinkMarker(Item* marker) { recency_.Unlink(marker); }

  // Adds an item whose number is not cached yet, as the newest.
  Item* Insert(std::unique_ptr<Item> item) {
    if ((count_ + 1) * 2 > slots_.size()) Rehash(std::max(slots_.size() * 2, kLeastSlots));
    Item* raw = item.release();
    Place(raw);
    ++count_;
    recency_.PushNewest(raw);
    return raw;
  }
  // Takes the item out; nullptr when it is not cached here.
  std::unique_ptr<Item> Remove(Item* item) {
    if (count_ == 0) return nullptr;
    std::size_t at = Home(item->CacheNumber());
    while (slots_[at] != item) {
      if (slots_[at] == nullptr) return nullptr;
      at = (at + 1) & mask_;
    }
    // Later items of the same probe run move up into the hole, so that
    // every item stays reachable from its home slot without markers.
    std::size_t hole = at;
    for (std::size_t next = (hole + 1) & mask_; slots_[next] != nullptr;
         next = (next + 1) & mask_) {
      const std::size_t home = Home(slots_[next]->CacheNumber());
      // Movable when its home does not lie cyclically in (hole, next].
      if (((next - home) & mask_) >= ((next - hole) & mask_)) {
        slots_[hole] = slots_[next];
        hole = next;
      }
    }
    slots_[hole] = nullptr;
    --count_;
    recency_.Unlink(item);
    // After a large transaction the table would keep the size of its peak,
    // and every walk over the slots (each commit collects the modified
    // items) would pay for it: it shrinks once it is an eighth full.
    if (slots_.size() > kLeastSlots && count_ * 8 < slots_.size()) Rehash(SlotsFor(count_));
    return std::unique_ptr<Item>(item);
  }
  // Takes out `chosen`, all of them cached here, and hands each to `sink`
  // as a std::unique_ptr<Item>. Many at once are cheaper than one by one:
  // the table is built again once, at the size the rest needs, instead of
  // closing each hole and shrinking step by step.
  template <class Sink>
  void RemoveMany(const std::vector<Item*>& chosen, Sink&& sink) {
    if (chosen.empty()) return;
    if (chosen.size() * 4 < count_) {
      for (Item* item : chosen) sink(Remove(item));
      return;
    }
    // Taken slots are marked, so that the searches for the rest still pass
    // over them; the new table leaves the marks behind.
    Item* const taken = TakenMark();
    for (Item* item : chosen) {
      std::size_t at = Home(item->CacheNumber());
      while (slots_[at] != item) {
        KURA_ASSERT(slots_[at] != nullptr);
        at = (at + 1) & mask_;
      }
      slots_[at] = taken;
      --count_;
      recency_.Unlink(item);
    }
    Rehash(SlotsFor(count_));
    for (Item* item : chosen) sink(std::unique_ptr<Item>(item));
  }
  // Takes every item out, lowest number first.
  std::vector<std::unique_ptr<Item>> RemoveAll() {
    std::vector<std::unique_ptr<Item>> all;
    all.reserve(count_);
    for (Item*& slot : slots_) {
      if (slot != nullptr) all.emplace_back(slot);
    }
    // The table goes too: its size follows the most the cache ever held.
    slots_ = {};
    mask_ = 0;
    shift_ = 32;
    count_ = 0;
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
      return a->CacheNumber() < b->CacheNumber();
    });
    recency_.Clear(all);
    return all;
  }
  // Every item, in number order.
  std::vector<Item*> Sorted() const {
    std::vector<Item*> all;
    all.reserve(count_);
    for (Item* item : slots_) {
      if (item != nullptr) all.push_back(item);
    }
    SortByNumber(all);
    return all;
  }
  // The modified items nobody holds, in number order, appended to `out`.
  template <class Out>
  void CollectModifiedUnused(Out& out) const {
    const std::size_t first = out.size();
    // From the recency list: the table has two to four times more slots
    // than items (a small commit walked a thousand of them). Markers in the
    // list are never modified.
    for (Item* item = recency_.Newest(); item != nullptr; item = item->Older()) {
      if (item->Modified() && item->UseCount() == 0) out.push_back(item);
    }
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(), ByNumber);
  }

 private:
  static constexpr std::size_t kLeastSlots = 64;
  // A table a quarter full for `count` items.
  static std::size_t SlotsFor(std::size_t count) {
    std::size_t size = kLeastSlots;
    while (size < count * 4) size *= 2;
    return size;
  }
  static bool ByNumber(const Item* a, const Item* b) { return a->CacheNumber() < b->CacheNumber(); }
  static void SortByNumber(std::vector<Item*>& items) {
    std::sort(items.begin(), items.end(), ByNumber);
  }
  // Eight neighbouring numbers share eight neighbouring slots (one cache
  // line), so that a run of appends or of a read touches one line per eight
  // records; the groups of eight are spread over the table. The table has
  // at least 64 slots when this is asked.
  std::size_t Home(std::uint32_t number) const {
    const std::uint32_t group = ((number >> 3) * 0x9E3779B1u) >> (shift_ + 3);
    return ((static_cast<std::size_t>(group) << 3) | (number & 7u)) & mask_;
  }
  void Place(Item* item) {
    std::size_t at = Home(item->CacheNumber());
    while (slots_[at] != nullptr) at = (at + 1) & mask_;
    slots_[at] = item;
  }
  // Stands in a slot RemoveMany has emptied; never an item's address.
  static Item* TakenMark() { return reinterpret_cast<Item*>(std::uintptr_t{alignof(Item)}); }
  void Rehash(std::size_t size) {
    std::vector<Item*> old = std::move(slots_);
    slots_.assign(size, nullptr);
    mask_ = size - 1;
    shift_ = 32;
    for (std::size_t s = size; s > 1; s >>= 1) --shift_;
    Item* const taken = TakenMark();
    for (Item* item : old) {
      if (item != nullptr && item != taken) Place(item);
    }
  }
  void Clear() {
    for (Item*& slot : slots_) delete std::exchange(slot, nullptr);
    count_ = 0;
  }
  void Swap(TNumberedItemCache& other) noexcept {
    std::swap(slots_, other.slots_);
    std::swap(mask_, other.mask_);
    std::swap(shift_, other.shift_);
    std::swap(count_, other.count_);
    std::swap(recency_, other.recency_);
  }

  std::vector<Item*> slots_;  // a power of two long, at most half full
  std::size_t mask_ = 0;
  unsigned shift_ = 32;
  std::size_t count_ = 0;
  TRecencyList<Item> recency_;
};

// Spare item objects, so that a cache recycles objects instead of
// allocating one per read; the newest spare goes out first. The owner
// readies a spare for its new use.
template <class Item>
class TItemPool {
 public:
  explicit TItemPool(std::size_t capacity) : capacity_(capacity) {}
  TItemPool(const TItemPool&) = delete;
  TItemPool& operator=(const TItemPool&) = delete;

  std::size_t Capacity() const { return capacity_; }
  std::size_t Count() const { return spares_.size(); }
  // The newest spare for which `fits` holds (those that do not are freed),
  // or nullptr.
  template <class Fits>
  std::unique_ptr<Item> Take(Fits fits) {
    while (!spares_.empty()) {
      std::unique_ptr<Item> item = std::move(spares_.back());
      spares_.pop_back();
      if (fits(*item)) return item;
    }
    return nullptr;
  }
  std::unique_ptr<Item> Take() {
    return Take([](const Item&) { return true; });
  }
  // Keeps the object while fewer than the capacity are spare, else frees it.
  void Give(std::unique_ptr<Item> item) {
    if (item != nullptr && spares_.size() < capacity_) spares_.push_back(std::move(item));
  }
  void Clear() { spares_.clear(); }

 private:
  std::size_t capacity_;
  std::vector<std::unique_ptr<Item>> spares_;
};

// One pin on a cached record, page or block, given back (through
// ReleasePin) when the handle goes or is reset, also when an exception
// passes. Movable, not copyable.
template <class Item>
class TPin {
 public:
  TPin() = default;
  explicit TPin(Item* item) : item_(item) {}
  ~TPin() { Reset(); }
  TPin(TPin&& other) noexcept : item_(std::exchange(other.item_, nullptr)) {}
  TPin& operator=(TPin&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.item_, nullptr));
    return *this;
  }
  TPin(const TPin&) = delete;
  TPin& operator=(const TPin&) = delete;

  Item* get() const { return item_; }
  Item* operator->() const { return item_; }
  Item& operator*() const { return *item_; }
  explicit operator bool() const { return item_ != nullptr; }

  // Hands the pin over to the caller.
  Item* Release() { return std::exchange(item_, nullptr); }
  // Gives the held pin back and holds `item` instead.
  void Reset(Item* item = nullptr) {
    if (item_ != nullptr) ReleasePin(item_);
    item_ = item;
  }

 private:
  Item* item_ = nullptr;
};

// Buffers for file transfers grow in steps of `step` bytes and never
// shrink; returns the buffer.
inline std::vector<std::uint8_t>& GrowBuffer(std::vector<std::uint8_t>& buffer, std::size_t size,
                                              std::size_t step = 4096) {
  if (buffer.size() < size) buffer.resize((size + step - 1) / step * step);
  return buffer;
}

}  // namespace kura
