// Reproducible random numbers: everything the server generates is drawn from sequences seeded by
// the symbol and a key (a day, a fiscal year), so the same question always gets the same answer.
#pragma once

#include <cmath>
#include <cstdint>
#include <string_view>

namespace market {

constexpr std::uint64_t SplitMix64(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// FNV-1a of the symbol's bytes.
constexpr std::uint64_t SymbolSeed(std::string_view symbol) {
  std::uint64_t hash = 0xCBF29CE484222325ull;
  for (const char c : symbol) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001B3ull;
  }
  return hash;
}

class DrawSequence {
 public:
  DrawSequence(std::uint64_t seed, std::uint64_t key)
      : state_(SplitMix64(seed ^ SplitMix64(key))) {}

  std::uint64_t NextBits() {
    state_ += 0x9E3779B97F4A7C15ull;
    return SplitMix64(state_);
  }

  // In (0, 1), never either end.
  double Uniform() { return (static_cast<double>(NextBits() >> 11) + 0.5) * 0x1.0p-53; }

  double Between(double low, double high) { return low + (high - low) * Uniform(); }

  // Standard normal, by Box and Muller.
  double Normal() {
    const double radius = std::sqrt(-2.0 * std::log(Uniform()));
    return radius * std::cos(6.283185307179586 * Uniform());
  }

 private:
  std::uint64_t state_;
};

}  // namespace market
