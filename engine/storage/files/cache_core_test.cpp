// The parts the three caches share: the recency list and the sorted cache,
// the pool, and the pin handle.

#include "engine/storage/files/cache_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace kura {
namespace {

struct TCachedItem : TCacheItem<TCachedItem> {
  explicit TCachedItem(std::uint32_t number) : Number(number) {}
  std::uint32_t CacheNumber() const { return Number; }
  bool Modified() const { return Dirty; }
  std::uint32_t Number;
  bool Dirty = false;
  int Releases = 0;
};

void ReleasePin(TCachedItem* item) {
  ++item->Releases;
  item->ReleaseUse();
}

std::vector<std::uint32_t> NewestFirst(const TItemCache<TCachedItem>& cache) {
  std::vector<std::uint32_t> numbers;
  for (TCachedItem* item = cache.Recency().Newest(); item != nullptr; item = item->Older()) {
    numbers.push_back(item->Number);
  }
  return numbers;
}

TEST(CacheCoreTest, SortedByNumberAndLinkedByUse) {
  TItemCache<TCachedItem> cache;
  for (std::uint32_t n : {5u, 2u, 9u, 7u}) cache.Insert(std::make_unique<TCachedItem>(n));
  std::vector<std::uint32_t> sorted;
  for (const auto& item : cache.Sorted()) sorted.push_back(item->Number);
  EXPECT_EQ(sorted, (std::vector<std::uint32_t>{2, 5, 7, 9}));
  EXPECT_EQ(NewestFirst(cache), (std::vector<std::uint32_t>{7, 9, 2, 5}));

  // Lookups leave the order alone; making an item newest moves only it.
  EXPECT_EQ(cache.Find(2, 1)->Number, 2u);
  EXPECT_EQ(cache.Find(8), nullptr);
  cache.MakeNewest(cache.Find(5));
  EXPECT_EQ(NewestFirst(cache), (std::vector<std::uint32_t>{5, 7, 9, 2}));

  // The oldest idle item: neither pinned nor modified.
  cache.Find(2)->AddUse();
  cache.Find(9)->Dirty = true;
  EXPECT_EQ(cache.OldestIdle()->Number, 7u);
  std::vector<TCachedItem*> dirty;
  cache.CollectModifiedUnused(dirty);
  ASSERT_EQ(dirty.size(), 1u);
  EXPECT_EQ(dirty[0]->Number, 9u);

  std::unique_ptr<TCachedItem> removed = cache.Remove(cache.Find(7));
  EXPECT_EQ(removed->Number, 7u);
  EXPECT_EQ(cache.Remove(removed.get()), nullptr) << "not cached any more";
  EXPECT_EQ(NewestFirst(cache), (std::vector<std::uint32_t>{5, 9, 2}));
  EXPECT_EQ(cache.RemoveAll().size(), 3u);
  EXPECT_EQ(cache.Count(), 0u);
  EXPECT_EQ(cache.Recency().Newest(), nullptr);
}

// Items taken out of the middle of a probe run must leave every other item
// findable: runs of neighbouring numbers, numbers far apart, and growth of
// the table while items come and go, checked against a plain set.
TEST(CacheCoreTest, NumberedCacheFindsWhatItHoldsThroughRemovalsAndGrowth) {
  TNumberedItemCache<TCachedItem> cache;
  std::set<std::uint32_t> held;
  std::mt19937 rng(5);
  // Near numbers, and far ones that are multiples of a power of two.
  std::vector<std::uint32_t> numbers;
  for (std::uint32_t n = 0; n < 600; ++n) numbers.push_back(n);
  for (std::uint32_t n = 0; n < 50; ++n) numbers.push_back(1000000 + n * 4096);
  const auto check = [&] {
    ASSERT_EQ(cache.Count(), held.size());
    for (std::uint32_t n : numbers) {
      TCachedItem* found = cache.Find(n);
      ASSERT_EQ(found != nullptr, held.count(n) == 1) << n;
      if (found != nullptr) {
        ASSERT_EQ(found->Number, n);
      }
    }
    std::vector<std::uint32_t> sorted;
    for (const TCachedItem* item : cache.Sorted()) sorted.push_back(item->Number);
    ASSERT_EQ(sorted, std::vector<std::uint32_t>(held.begin(), held.end()));
  };
  for (int step = 0; step < 3000; ++step) {
    const std::uint32_t number = numbers[rng() % numbers.size()];
    if (TCachedItem* item = cache.Find(number)) {
      EXPECT_EQ(cache.Remove(item)->Number, number);
      held.erase(number);
    } else {
      cache.Insert(std::make_unique<TCachedItem>(number));
      held.insert(number);
    }
    if (step % 250 == 0) check();
  }
  check();

  // Filled with every number and emptied down to a few, as after a large
  // transaction: the table shrinks on the way and still finds what is left.
  for (std::uint32_t n : numbers) {
    if (held.insert(n).second) cache.Insert(std::make_unique<TCachedItem>(n));
  }
  check();
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i % 40 == 0) continue;
    EXPECT_EQ(cache.Remove(cache.Find(numbers[i]))->Number, numbers[i]);
    held.erase(numbers[i]);
    if (i % 100 == 0) check();
  }
  check();

  // Modified items nobody holds come out in number order.
  for (std::uint32_t n : {1004096u, 3u, 611u}) {
    TCachedItem* item = cache.Find(n);
    if (item == nullptr) item = cache.Insert(std::make_unique<TCachedItem>(n));
    item->Dirty = true;
  }
  std::vector<TCachedItem*> dirty;
  cache.CollectModifiedUnused(dirty);
  ASSERT_EQ(dirty.size(), 3u);
  EXPECT_EQ(dirty[0]->Number, 3u);
  EXPECT_EQ(dirty[2]->Number, 1004096u);

  // Emptying hands every item over, lowest number first, and forgets them.
  const std::vector<std::unique_ptr<TCachedItem>> all = cache.RemoveAll();
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end(),
                             [](const auto& a, const auto& b) { return a->Number < b->Number; }));
  EXPECT_EQ(cache.Count(), 0u);
  EXPECT_EQ(cache.Find(3), nullptr);
  EXPECT_EQ(cache.Recency().Newest(), nullptr);
}

// Taking many items out at once, as a commit trims the records of a large
// transaction: a few go one by one, many through one new table; either way
// the rest stay found (also those whose probe runs crossed the taken ones)
// and in recency order.
TEST(CacheCoreTest, NumberedCacheTakesManyOutAtOnce) {
  struct Case {
    const char* name;
    std::uint32_t held;
    std::uint32_t every;  // each `every`-th number is taken out
  };
  const Case cases[] = {
      {"a few", 400, 9},
      {"most", 400, 1},
      {"every other of many", 3000, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TNumberedItemCache<TCachedItem> cache;
    // Far numbers that are multiples of a power of two share probe runs.
    const auto number_of = [](std::uint32_t i) { return i % 3 == 0 ? 1000000 + i * 4096 : i; };
    for (std::uint32_t i = 0; i < c.held; ++i) cache.Insert(std::make_unique<TCachedItem>(number_of(i)));
    std::vector<TCachedItem*> chosen;
    std::set<std::uint32_t> kept;
    for (std::uint32_t i = 0; i < c.held; ++i) {
      if (i % c.every == 0 && i % 50 != 7) chosen.push_back(cache.Find(number_of(i)));
      else kept.insert(number_of(i));
    }
    std::vector<std::uint32_t> handed;
    cache.RemoveMany(chosen, [&](std::unique_ptr<TCachedItem> item) {
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->Older(), nullptr);
      handed.push_back(item->Number);
    });
    EXPECT_EQ(handed.size(), chosen.size());
    EXPECT_EQ(cache.Count(), kept.size());
    for (std::uint32_t i = 0; i < c.held; ++i) {
      TCachedItem* found = cache.Find(number_of(i));
      ASSERT_EQ(found != nullptr, kept.count(number_of(i)) == 1) << number_of(i);
    }
    std::vector<std::uint32_t> newest_first;
    for (TCachedItem* item = cache.Recency().Newest(); item != nullptr; item = item->Older()) {
      newest_first.push_back(item->Number);
    }
    std::vector<std::uint32_t> expected;
    for (std::uint32_t i = c.held; i-- > 0;) {
      if (kept.count(number_of(i)) == 1) expected.push_back(number_of(i));
    }
    EXPECT_EQ(newest_first, expected);
    // The table goes on working after its rebuild.
    cache.Insert(std::make_unique<TCachedItem>(5000000));
    EXPECT_NE(cache.Find(5000000), nullptr);
  }
}

// The search a cache full of pinned or modified items makes: it looks at a
// bounded number of items, moves those it passes over to the newest end and
// so goes on where it stopped the next time.
TEST(CacheCoreTest, TheBoundedIdleSearchMovesWhatItPassesOver) {
  TItemCache<TCachedItem> cache;
  for (std::uint32_t n = 1; n <= 6; ++n) cache.Insert(std::make_unique<TCachedItem>(n));
  for (std::uint32_t n : {1u, 2u, 3u}) cache.Find(n)->Dirty = true;
  const auto skip_five = [](const TCachedItem* item) { return item->Number == 5; };
  EXPECT_EQ(cache.OldestIdleMovingOthers(skip_five, 2), nullptr);
  EXPECT_EQ(NewestFirst(cache), (std::vector<std::uint32_t>{2, 1, 6, 5, 4, 3}));
  EXPECT_EQ(cache.OldestIdleMovingOthers(skip_five, 10)->Number, 4u);
  EXPECT_EQ(NewestFirst(cache), (std::vector<std::uint32_t>{3, 2, 1, 6, 5, 4}));
  cache.Find(4)->Dirty = true;
  EXPECT_EQ(cache.OldestIdleMovingOthers(skip_five, 10)->Number, 6u);
  cache.Find(6)->AddUse();
  EXPECT_EQ(cache.OldestIdleMovingOthers(skip_five, 10), nullptr) << "each item looked at once";

  // Many idle items out in one pass, least recently used first.
  cache.Find(6)->ReleaseUse();
  for (std::uint32_t n : {1u, 2u, 4u}) cache.Find(n)->Dirty = false;
  const std::vector<std::uint32_t> order = NewestFirst(cache);
  std::vector<std::uint32_t> removed;
  for (const auto& item : cache.RemoveOldestIdle(3)) removed.push_back(item->Number);
  std::vector<std::uint32_t> expected;
  for (auto it = order.rbegin(); it != order.rend() && expected.size() < 3; ++it) {
    if (*it != 3) expected.push_back(*it);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(removed, expected);
  std::vector<std::uint32_t> kept;
  for (const auto& item : cache.Sorted()) kept.push_back(item->Number);
  EXPECT_EQ(kept.size(), 3u);
  EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
  EXPECT_EQ(NewestFirst(cache).size(), 3u);
}

TEST(CacheCoreTest, PoolKeepsFittingSparesUpToItsCapacity) {
  TItemPool<TCachedItem> pool(2);
  for (std::uint32_t n : {1u, 2u, 3u}) pool.Give(std::make_unique<TCachedItem>(n));
  EXPECT_EQ(pool.Count(), 2u);
  // Newest first; spares that do not fit are freed on the way.
  EXPECT_EQ(pool.Take([](const TCachedItem& item) { return item.Number == 1; })->Number, 1u);
  EXPECT_EQ(pool.Count(), 0u);
  EXPECT_EQ(pool.Take(), nullptr);
}

TEST(CacheCoreTest, PinsAreGivenBackOnceWhereverTheyGo) {
  TCachedItem a(1);
  TCachedItem b(2);
  a.AddUse();
  b.AddUse();
  {
    TPin<TCachedItem> pin(&a);
    TPin<TCachedItem> moved(std::move(pin));
    EXPECT_FALSE(pin);
    moved.Reset(&b);  // gives a back, holds b
    EXPECT_EQ(a.Releases, 1);
    TPin<TCachedItem> other;
    other = std::move(moved);
    EXPECT_EQ(other->Number, 2u);
  }
  EXPECT_EQ(a.Releases, 1);
  EXPECT_EQ(b.Releases, 1);
  EXPECT_EQ(b.UseCount(), 0);
  EXPECT_DEATH(ReleasePin(&b), "programming error");
}

}  // namespace
}  // namespace kura
