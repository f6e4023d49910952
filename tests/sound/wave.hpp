// Measurements on recorded mono samples: where a tone sounds and at what
// frequency.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace sound::test {

// A stretch of samples [begin, end) that sound, bounded by silence.
struct Burst {
  std::size_t begin;
  std::size_t end;
  std::size_t length() const { return end - begin; }
};

// The sounding stretches, where runs of at least minGap zero samples part
// one from the next.
inline std::vector<Burst> findBursts(std::span<const std::int16_t> samples, std::size_t minGap) {
  std::vector<Burst> bursts;
  std::size_t zeros = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (samples[i] == 0) {
      ++zeros;
      continue;
    }
    if (bursts.empty() || zeros >= minGap) {
      bursts.push_back({i, i + 1});
    } else {
      bursts.back().end = i + 1;
    }
    zeros = 0;
  }
  return bursts;
}

// The fundamental frequency from the sign changes: half a cycle lies between
// two neighbouring ones. 0 when there are fewer than two.
inline double zeroCrossingHz(std::span<const std::int16_t> samples, unsigned rate) {
  std::vector<std::size_t> crossings;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    if ((samples[i - 1] < 0) != (samples[i] < 0)) crossings.push_back(i);
  }
  if (crossings.size() < 2) return 0.0;
  const double halfCycles = static_cast<double>(crossings.size() - 1);
  const double seconds = static_cast<double>(crossings.back() - crossings.front()) / rate;
  return halfCycles / 2.0 / seconds;
}

}  // namespace sound::test
