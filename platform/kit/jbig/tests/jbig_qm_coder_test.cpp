/*
 * Round-trips bit sequences through an adaptive binary coder: MakeSequence draws contexts and
 * bits, EncodeEscaped codes them and escapes the bytes, and DecodeEscaped must get the bits back
 * from the same context list. Both sides start from 1024 zeroed state bytes indexed by context, so
 * they adapt in step only if the symbols are visited in the same order. The remaining tests check
 * the bounds of the probability table, the size of a fully predictable run and the decoding of
 * arbitrary bytes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "qm_coder.h"

namespace {

using jbig::detail::AppendEscaped;
using jbig::detail::kQmTable;
using jbig::detail::QmDecoder;
using jbig::detail::QmEncoder;

struct Sequence {
  std::vector<int> cx;
  std::vector<int> bit;
};

// Symbols drawn with a per-context bias, so that states run both ways.
Sequence MakeSequence(size_t n, unsigned seed, int contexts, double maxBias) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<double> p1(static_cast<size_t>(contexts));
  for (auto& p : p1) p = u(rng) * maxBias;
  Sequence s;
  for (size_t i = 0; i < n; ++i) {
    const int cx = static_cast<int>(rng() % static_cast<unsigned>(contexts));
    s.cx.push_back(cx);
    int b = u(rng) < p1[static_cast<size_t>(cx)] ? 1 : 0;
    // Flips indices 4001 to 4999 of each 5000, so a case of 20000 symbols has four such phases and
    // one of 17 has none.
    if (i % 5000 > 4000) b ^= 1;  // phases where the other symbol dominates
    s.bit.push_back(b);
  }
  return s;
}

std::vector<uint8_t> EncodeEscaped(const Sequence& s) {
  std::vector<uint8_t> raw;
  QmEncoder enc(&raw);
  std::vector<uint8_t> st(1024, 0);
  enc.Start();
  for (size_t i = 0; i < s.cx.size(); ++i) {
    enc.Reserve(2);
    enc.Encode(&st[static_cast<size_t>(s.cx[i])], s.bit[i]);
  }
  // Finish returns the length to use; AppendEscaped gets that count rather than raw.size().
  const size_t n = enc.Finish();
  std::vector<uint8_t> out;
  AppendEscaped(&out, raw.data(), n);
  return out;
}

std::vector<int> DecodeEscaped(const std::vector<uint8_t>& code, const std::vector<int>& cx) {
  QmDecoder dec;
  std::vector<uint8_t> st(1024, 0);
  dec.Start(code.data(), code.data() + code.size());
  std::vector<int> bits;
  for (int c : cx) bits.push_back(dec.Decode(&st[static_cast<size_t>(c)]));
  return bits;
}

TEST(QmCoder, ProbabilityTableIsClosed) {
  for (size_t i = 0; i < 113; ++i) {
    EXPECT_LT(kQmTable[i].nmps, 113u) << i;
    // The top bit is not part of the successor index, so it is masked off before the range check.
    EXPECT_LT(kQmTable[i].nlps & 0x7f, 113) << i;
    EXPECT_GT(kQmTable[i].lsz, 0u) << i;
    EXPECT_LT(kQmTable[i].lsz, 0x8000u) << i;
  }
}

TEST(QmCoder, RoundTripsSymbolSequences) {
  struct Case {
    size_t n;
    int contexts;
    double bias;
  } cases[] = {
      {1, 1, 0.5},        {2, 1, 0.0},      {17, 3, 0.5},      {20000, 1, 0.001},
      {50000, 8, 0.5},    {50000, 64, 0.1}, {100000, 1024, 1}, {30000, 2, 0.97},
  };
  unsigned seed = 1;
  for (const Case& c : cases) {
    const Sequence s = MakeSequence(c.n, seed++, c.contexts, c.bias);
    const std::vector<uint8_t> code = EncodeEscaped(s);
    // Only stuffed 0xFF bytes: the code word never forms a marker.
    for (size_t i = 0; i < code.size(); ++i) {
      if (code[i] == 0xff) {
        // A final 0xFF would have no stuffed zero after it, so the code may not end in one.
        ASSERT_LT(i + 1, code.size());
        EXPECT_EQ(code[i + 1], 0x00);
      }
    }
    EXPECT_EQ(DecodeEscaped(code, s.cx), s.bit) << "n=" << c.n << " contexts=" << c.contexts;
  }
}

TEST(QmCoder, LongRunOfLikelySymbolsCostsAlmostNothing) {
  Sequence s;
  s.cx.assign(100000, 0);
  s.bit.assign(100000, 0);
  EXPECT_LT(EncodeEscaped(s).size(), 16u);
  EXPECT_EQ(DecodeEscaped(EncodeEscaped(s), s.cx), s.bit);
}

TEST(QmCoder, GarbageDecodesWithoutFault) {
  std::mt19937 rng(7);
  std::vector<uint8_t> junk(4096);
  // Clearing bit 0 makes 0xFE the largest byte, so 0xFF cannot occur.
  for (auto& b : junk) b = static_cast<uint8_t>(rng() & 0xfe);  // no marker bytes
  std::vector<int> cx(200000);
  for (auto& c : cx) c = static_cast<int>(rng() % 1024);
  const std::vector<int> bits = DecodeEscaped(junk, cx);
  EXPECT_EQ(bits.size(), cx.size());
}

}  // namespace
