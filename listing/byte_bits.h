// Eight bytes of a line tested at once in a 64-bit word, for the loops that
// run on every line of a listing: plain integer arithmetic, the same on every
// processor, and exact (no carry crosses from one byte to the next).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The 8 bytes at p, the first in the lowest bits.
inline uint64_t LoadWord(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

// Each byte's high bit set where the byte is zero.
inline uint64_t ZeroBytes(uint64_t x) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// A byte repeated in all eight places.
constexpr uint64_t Repeated(unsigned char c) { return 0x0101010101010101ull * c; }

// The high bits of ZeroBytes as bits 0 to 7, byte i to bit i.
inline unsigned ByteBits(uint64_t highBits) {
  return static_cast<unsigned>(((highBits >> 7) * 0x0102040810204080ull) >> 56);
}

// Bit i set where byte i of the word is a blank or a tab.
inline unsigned BlankOrTabBits(uint64_t w) {
  return ByteBits(ZeroBytes(w ^ Repeated(' ')) | ZeroBytes(w ^ Repeated('\t')));
}

// The eight digits of the word as four numbers of two digits, the first
// two digits' in the lowest 16 bits; false when a byte is no digit.
inline bool DigitPairs(uint64_t w, uint64_t& pairs) {
  // A byte is a digit when neither it, its excess over '9' nor its
  // shortfall under '0' reaches the high bit; a borrow or carry between
  // bytes only starts at a byte that is no digit itself.
  if (((w + Repeated(0x46)) | (w - Repeated('0')) | w) & Repeated(0x80)) return false;
  const uint64_t x = w - Repeated('0');
  pairs = (x * 10 + (x >> 8)) & 0x00FF00FF00FF00FFull;
  return true;
}

// Two digits' number from DigitPairs: the i-th pair, 0 to 3.
inline unsigned DigitPair(uint64_t pairs, unsigned i) { return static_cast<unsigned>(pairs >> (16 * i)) & 0xFF; }

// The number written by the last `n` bytes (1 to 8) of the word, the first of
// them its leading digit; false when one of them is no digit.
inline bool DigitsValue(uint64_t w, unsigned n, uint64_t& value) {
  // The bytes before the number become leading zeros.
  const uint64_t number = n == 8 ? ~0ull : ~0ull << (8 * (8 - n));
  w = (w & number) | (Repeated('0') & ~number);
  uint64_t x;
  if (!DigitPairs(w, x)) return false;
  // Then fours, then all eight.
  x = (x * 100 + (x >> 16)) & 0x0000FFFF0000FFFFull;
  x = (x * 10000 + (x >> 32)) & 0xFFFFFFFFull;
  value = x;
  return true;
}

// Bit i set where byte i of the 16 bytes at p is one of `Set`. The
// compiler's vector types compare 16 bytes at once wherever the processor
// can, and byte by byte elsewhere.
template <unsigned char... Set>
inline unsigned MatchBits16(const char* p) {
  using Bytes = unsigned char __attribute__((vector_size(16)));
  Bytes v;
  std::memcpy(&v, p, sizeof v);
  const Bytes hit = reinterpret_cast<Bytes>(((v == Set) | ...));
#if defined(__SSE2__)
  // One instruction gathers the high bits where the processor has it.
  return static_cast<unsigned>(__builtin_ia32_pmovmskb128(reinterpret_cast<__attribute__((vector_size(16))) char>(hit)));
#else
  uint64_t low, high;
  std::memcpy(&low, &hit, 8);
  std::memcpy(&high, reinterpret_cast<const char*>(&hit) + 8, 8);
  if constexpr (std::endian::native == std::endian::big) {
    low = __builtin_bswap64(low);
    high = __builtin_bswap64(high);
  }
  constexpr uint64_t kHighBits = 0x8080808080808080ull;
  return ByteBits(low & kHighBits) | ByteBits(high & kHighBits) << 8;
#endif
}
