#pragma once
// A benchmark row that cannot run (the report layouts missing, a step
// refused) reports why as the row's error, and the rows after it still run,
// instead of the failure ending the whole program.

#include <benchmark/benchmark.h>

#include <exception>

template <class Body>
void RunRow(benchmark::State& state, Body body) {
  try {
    body();
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}
