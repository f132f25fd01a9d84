#pragma once
// What the program benchmarks over journals of several sizes share: one
// book at a time (the program's session is one per process, and the rows
// run size by size, so each book is written once), and the time of each
// step with its p95 beside the mean.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

// The book of `lines` lines, written when the previous row used another size.
template <typename Book>
Book& BookOfSize(int lines) {
  static std::unique_ptr<Book> book;
  static int book_lines = 0;
  if (!book || book_lines != lines) {
    book.reset();
    book = std::make_unique<Book>(lines);
    book_lines = lines;
  }
  return *book;
}

// Times `step` once per iteration (the row uses manual time) and reports the
// p95 in milliseconds; `untimed` runs before each step, outside its time.
template <typename Step, typename Untimed = void (*)()>
void TimeSteps(benchmark::State& state, Step step, Untimed untimed = +[] {}) {
  std::vector<double> ms;
  for (auto _ : state) {
    untimed();
    const auto begin = std::chrono::steady_clock::now();
    step();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
    state.SetIterationTime(took.count());
    ms.push_back(took.count() * 1000.0);
  }
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
}
