#pragma once
// What the rows run on both layouts of the large year share: the layout a
// row's argument names (0 in key order, 1 as users leave it), one book at a
// time, and the process's peak resident size.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>

#include "bench/large_year.h"

inline TLargeYearLayout LayoutOf(const benchmark::State& state) {
  return state.range(0) == 0 ? TLargeYearLayout::KeyOrder : TLargeYearLayout::AsUsersLeaveIt;
}

// The book of `layout`, made with `TBook(layout)`: one at a time, as the
// program's session is one per process, made again when the row before used
// the other layout.
template <typename TBook>
TBook& BookOfLayout(TLargeYearLayout layout) {
  static std::unique_ptr<TBook> book;
  static TLargeYearLayout book_layout = TLargeYearLayout::KeyOrder;
  if (!book || book_layout != layout) {
    book.reset();
    book = std::make_unique<TBook>(layout);
    book_layout = layout;
  }
  return *book;
}

// The process's peak resident size so far, in MB ("max_rss_MB", whole only
// when the row runs alone in its process).
inline void ReportPeakMemory(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["max_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
