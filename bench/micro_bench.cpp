// Micro-benchmarks of the calculator's pure steps: the CRC-16 of a request
// frame, and a typed field's text turned into a number and stored in 16 bits.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <string_view>

#include "calculator/crc_engine.hpp"
#include "console/number.hpp"

namespace {

void BM_ComputeFrameCrc(benchmark::State& state) {
  calculator::RequestFrameTable frame;
  const std::array<std::int16_t, 6> entries{1, 3, 0, 0, 0, 10};
  for (int i = 0; i < 6; ++i) frame.set(i + 1, entries[static_cast<std::size_t>(i)]);
  // The loop variable of Google Benchmark's loop is unused by design.
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    benchmark::DoNotOptimize(frame);
    benchmark::DoNotOptimize(calculator::frameCrc(frame));
  }
}
BENCHMARK(BM_ComputeFrameCrc);

// Field texts of the kinds an operator types: a plain integer, a signed
// decimal with an exponent, hexadecimal, and text with no number.
constexpr std::array<std::string_view, 4> kFieldTexts{"10", "-1.25E2", "&HFF", "abc"};

void BM_TextToInt16(benchmark::State& state) {
  const std::string_view text = kFieldTexts[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(std::string(text));
  // The loop variable of Google Benchmark's loop is unused by design.
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    benchmark::DoNotOptimize(text);
    benchmark::DoNotOptimize(console::roundToInt16(console::textToNumber(text)));
  }
}
BENCHMARK(BM_TextToInt16)->DenseRange(0, static_cast<int>(kFieldTexts.size()) - 1);

}  // namespace

BENCHMARK_MAIN();
