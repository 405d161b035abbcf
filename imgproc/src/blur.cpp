// The two blurs: rotational about the image centre and horizontal (motion).
#include "crvImgProc.h"
#include "dib_access.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace crvimg {
namespace {

// A negative amount takes no samples: the written channels become 0.
void Zero(const Pixels& dst) {
  for (long y = 0; y < dst.rows; ++y) std::memset(dst.Row(y), 0, 3 * static_cast<size_t>(dst.width));
}

inline long ClampIndex(long v, long n) { return v < 0 ? 0 : (v >= n ? n - 1 : v); }

// Whole degrees whose sine and cosine are tabled: every angle a pixel can
// have (-180 to 180) plus a full turn either side.
constexpr long kTableReach = 540;

class RotBlur {
 public:
  RotBlur(const Pixels& src, const Pixels& dst, long amount) : src_(src), dst_(dst), amount_(amount) {
    for (long t = -kTableReach; t <= kTableReach; ++t) {
      cos_[t + kTableReach] = std::cos(t * kDegToRad);
      sin_[t + kTableReach] = std::sin(t * kDegToRad);
    }
  }

  void Run() {
    const double cx = src_.width * 0.5, cy = src_.rows * 0.5;
    const long icx = src_.width / 2, icy = src_.rows / 2;
    icx_ = icx;
    icy_ = icy;
    // Up to a full turn each way the arc is summed as it stands; beyond,
    // every whole turn contributes each degree once more, so the sum is
    // that many full circles plus the part of a turn that is left over.
    const bool direct = amount_ <= 360;
    const int64_t count = 2 * int64_t(amount_) + 1;
    const Divider divide(direct ? static_cast<uint32_t>(count) : 1);
    for (long i = 0; i < dst_.rows; ++i) {
      BYTE* out = dst_.Row(i);
      const double dy = i - cy;
      for (long j = 0; j < dst_.width; ++j, out += 3) {
        const double dx = j - cx;
        const double r = std::sqrt(dx * dx + dy * dy);
        const long a0 = static_cast<long>(std::atan2(dy, dx) / kPi * 180);
        if (direct) {
          uint32_t sum[3] = {0, 0, 0};
          Arc(r, a0 - amount_, count, sum);
          for (int k = 0; k < 3; ++k) out[k] = static_cast<BYTE>(divide(sum[k]));
        } else {
          uint32_t circle[3] = {0, 0, 0}, rest[3] = {0, 0, 0};
          Arc(r, a0 - 180, 360, circle);
          Arc(r, a0 - amount_ % 360, count % 360, rest);
          const int64_t turns = count / 360;
          for (int k = 0; k < 3; ++k)
            out[k] = static_cast<BYTE>((turns * circle[k] + rest[k]) / count);
        }
      }
    }
  }

 private:
  // Adds the samples at radius r for n whole degrees from `first` (which
  // lies within the table, as do all n).
  void Arc(double r, long first, int64_t n, uint32_t* sum) const {
    const double* c = cos_ + first + kTableReach;
    const double* s = sin_ + first + kTableReach;
    for (int64_t t = 0; t < n; ++t) {
      // |r * cos| never exceeds the image diagonal, so the conversion is safe.
      const long x = ClampIndex(static_cast<long>(r * c[t]) + icx_, src_.width);
      const long y = ClampIndex(static_cast<long>(r * s[t]) + icy_, src_.rows);
      const BYTE* p = src_.Row(y) + 3 * x;
      sum[0] += p[0];
      sum[1] += p[1];
      sum[2] += p[2];
    }
  }

  const Pixels& src_;
  const Pixels& dst_;
  long amount_;
  long icx_ = 0, icy_ = 0;
  double cos_[2 * kTableReach + 1];
  double sin_[2 * kTableReach + 1];
};

// Widest motion blur taken. A window this wide already covers any real row
// thousands of times over, and it keeps every sum within 32 bits.
constexpr long kMaxMotionAmount = (1L << 22) - 1;

// The running sums of one row of the motion blur, one channel per 32-bit
// lane, with the columns that enter and leave next.
class Window {
 public:
  Window(const Divider& divide, uint32_t s0, uint32_t s1, uint32_t s2, const BYTE* in,
         const BYTE* out, const BYTE* edge, BYTE* d)
      : sum_(_mm_set_epi32(0, int(s2), int(s1), int(s0))),
        m_(_mm_set_epi32(0, int(divide.multiplier()), 0, int(divide.multiplier()))),
        shift_(_mm_cvtsi32_si128(32 + divide.shift())),
        first_(Pixel3(out)),
        edge_(Pixel3(edge)),
        in_(in),
        out_(out),
        d_(d) {}

  // n steps in which the entering column moves along (else it stays at the
  // right-hand edge) and the leaving one moves along (else it stays at
  // column 0). Moving pointers never reach the row's last pixel, so reading
  // four bytes at them stays inside the row; each store writes four bytes,
  // the fourth being overwritten by the next pixel, so the row's last pixel
  // is left to Last().
  template <bool InMoves, bool OutMoves>
  void Slide(long n) {
    for (; n > 0; --n, d_ += 3) {
      const uint32_t v = Packed();
      std::memcpy(d_, &v, 4);
      const __m128i in = InMoves ? Pixel4(in_) : edge_;
      const __m128i out = OutMoves ? Pixel4(out_) : first_;
      sum_ = _mm_sub_epi32(_mm_add_epi32(sum_, in), out);
      if (InMoves) in_ += 3;
      if (OutMoves) out_ += 3;
    }
  }
  void Last() {
    const uint32_t v = Packed();
    d_[0] = static_cast<BYTE>(v);
    d_[1] = static_cast<BYTE>(v >> 8);
    d_[2] = static_cast<BYTE>(v >> 16);
  }

 private:
  static __m128i Widen(uint32_t v) {
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(v)), zero), zero);
  }
  static __m128i Pixel3(const BYTE* p) { return Widen(p[0] | (p[1] << 8) | (p[2] << 16)); }
  static __m128i Pixel4(const BYTE* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return Widen(v);
  }
  // The three sums divided by the window size (lanes 0 and 2 first, then
  // lane 1 moved down), back in lanes 0, 1, 2.
  __m128i Quotient() const {
    const __m128i q02 = _mm_srl_epi64(_mm_mul_epu32(sum_, m_), shift_);
    const __m128i q1 = _mm_srl_epi64(_mm_mul_epu32(_mm_srli_epi64(sum_, 32), m_), shift_);
    return _mm_or_si128(q02, _mm_slli_epi64(q1, 32));
  }
  // Lane 3 collects the byte after each pixel and is never stored as a
  // value, so it needs no masking.
  uint32_t Packed() const {
    const __m128i q = Quotient();
    const __m128i w = _mm_packs_epi32(q, q);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
  }

  __m128i sum_, m_, shift_, first_, edge_;
  const BYTE* in_;
  const BYTE* out_;
  BYTE* d_;
};

void MotionBlur(const Pixels& src, const Pixels& dst, long amount) {
  const long w = src.width, last = w - 1;
  if (amount == 0) {  // one sample: the pixels themselves
    for (long i = 0; i < src.rows; ++i) std::memcpy(dst.Row(i), src.Row(i), 3 * size_t(w));
    return;
  }
  const long a = amount > kMaxMotionAmount ? kMaxMotionAmount : amount;
  const Divider divide(static_cast<uint32_t>(2 * a + 1));
  for (long i = 0; i < src.rows; ++i) {
    const BYTE* s = src.Row(i);
    BYTE* d = dst.Row(i);
    // The window of column 0: column 0 itself a + 1 times (the edge repeats
    // outward), then columns 1 .. a, clamped at the right-hand edge.
    uint32_t s0 = (a + 1) * uint32_t(s[0]), s1 = (a + 1) * uint32_t(s[1]),
             s2 = (a + 1) * uint32_t(s[2]);
    const long inside = a < last ? a : last;
    for (long c = 1; c <= inside; ++c) {
      s0 += s[3 * c];
      s1 += s[3 * c + 1];
      s2 += s[3 * c + 2];
    }
    if (a > last) {
      const uint32_t extra = static_cast<uint32_t>(a - last);
      s0 += extra * s[3 * last];
      s1 += extra * s[3 * last + 1];
      s2 += extra * s[3 * last + 2];
    }
    // Then slide: the column j + a + 1 enters on the right and j - a leaves
    // on the left, both clamped into the row. The row splits into stretches
    // where each of the two either moves along or stays at its edge.
    // Unsigned wrap-around in the update is harmless: every true sum is
    // below 2^32.
    Window win(divide, s0, s1, s2, s + 3 * (a + 1 < last ? a + 1 : last), s, s + 3 * last, d);
    const long inStops = last - a - 1 < 0 ? 0 : (last - a - 1 > w ? w : last - a - 1);
    const long outMoves = a > w ? w : a;
    const long steps = w - 1;  // the last column is stored on its own
    const long first = std::min(std::min(inStops, outMoves), steps);
    const long second = std::min(std::max(inStops, outMoves), steps);
    win.Slide<true, false>(first);
    if (inStops < outMoves)
      win.Slide<false, false>(second - first);
    else
      win.Slide<true, true>(second - first);
    win.Slide<false, true>(steps - second);
    win.Last();
  }
}

template <class Body>
void* RunBlur(void* dib, long amount, Body body) {
  Operation op;
  if (!op.Begin(dib)) return nullptr;
  if (op.src.width > 0 && op.src.rows > 0) {
    if (amount < 0)
      Zero(op.dst);
    else
      body(op.src, op.dst, amount);
  }
  return op.Finish();
}

}  // namespace
}  // namespace crvimg

CRVIMGPROC_API void* __stdcall CodexImg_RotBlur(void* dib, long amount) {
  try {
    return crvimg::RunBlur(dib, amount, [](const crvimg::Pixels& s, const crvimg::Pixels& d, long a) {
      crvimg::RotBlur(s, d, a).Run();
    });
  } catch (...) {
    return nullptr;
  }
}

CRVIMGPROC_API void* __stdcall CodexImg_MotionBlur(void* dib, long /*unused*/, long amount) {
  try {
    return crvimg::RunBlur(dib, amount, crvimg::MotionBlur);
  } catch (...) {
    return nullptr;
  }
}
