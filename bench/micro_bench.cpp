// Micro-benchmarks of the calculator's pure steps: the CRC-16 of a request
// frame, and a typed field's text turned into a number and stored in 16 bits.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "calculator/crc_engine.hpp"
#include "console/number.hpp"

namespace {

void BM_ComputeFrameCrc(benchmark::State& state) {
  calculator::RequestFrameTable frame;
  const std::array<std::int16_t, 6> entries{1, 3, 0, 0, 0, 10};
  for (int i = 0; i < 6; ++i) frame.set(i + 1, entries[static_cast<std::size_t>(i)]);
  for (auto _ : state) {
    benchmark::DoNotOptimize(frame);
    benchmark::DoNotOptimize(calculator::frameCrc(frame));
  }
}
BENCHMARK(BM_ComputeFrameCrc);

// Field texts of the kinds an operator types: a plain integer, a signed
// decimal with an exponent, hexadecimal, and text with no number.
const std::array<std::string, 4> kFieldTexts{"10", "-1.25E2", "&HFF", "abc"};

void BM_TextToInt16(benchmark::State& state) {
  const std::string& text = kFieldTexts[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(text);
  for (auto _ : state) {
    benchmark::DoNotOptimize(text);
    benchmark::DoNotOptimize(console::roundToInt16(console::textToNumber(text)));
  }
}
BENCHMARK(BM_TextToInt16)->DenseRange(0, static_cast<int>(kFieldTexts.size()) - 1);

}  // namespace

BENCHMARK_MAIN();
