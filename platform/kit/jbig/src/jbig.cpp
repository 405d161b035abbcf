#include "jbig.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "qm_coder.h"

namespace jbig {
namespace {

using detail::QmDecoder;
using detail::QmEncoder;

constexpr size_t kHeaderSize = 20;
constexpr size_t kDpTableSize = 1728;

constexpr uint8_t kEsc = 0xff;
constexpr uint8_t kStuff = 0x00;
constexpr uint8_t kSdNorm = 0x02;
constexpr uint8_t kSdRst = 0x03;
constexpr uint8_t kAbort = 0x04;
constexpr uint8_t kNewLen = 0x05;
constexpr uint8_t kAtMove = 0x06;
constexpr uint8_t kComment = 0x07;

// Contexts of the line-skip pseudo pixel of typical prediction; they share
// the probability array with the pixel contexts.
constexpr int kTpbCxTwoLine = 0x195;
constexpr int kTpbCxThreeLine = 0x0e5;

constexpr uint8_t kKnownOptions = kOptDpLast | kOptDpPriv | kOptDpOn | kOptTpbOn |
                                  kOptTpdOn | kOptVLength | kOptLrlTwo;

uint32_t Be32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

void PutBe32(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back(static_cast<uint8_t>(v >> 24));
  out->push_back(static_cast<uint8_t>(v >> 16));
  out->push_back(static_cast<uint8_t>(v >> 8));
  out->push_back(static_cast<uint8_t>(v));
}

bool ValidOrder(uint8_t order) {
  if (order & 0xf0) return false;
  const int loops = order & 7;
  return loops != kOrderSmid && loops != (kOrderSmid | kOrderIleave | kOrderSeq);
}

// With one resolution layer the six legal orders reduce to two: planes
// inside stripes, or stripes inside planes.
bool StripesOuter(uint8_t order) {
  switch (order & 7) {
    case kOrderIleave | kOrderSmid:
    case kOrderSeq:
    case kOrderSeq | kOrderIleave:
      return true;
    default:
      return false;
  }
}

uint32_t StripeCount(uint32_t height, uint32_t l0) {
  return static_cast<uint32_t>((static_cast<uint64_t>(height) + l0 - 1) / l0);
}

// Rows with one zero byte before and a few after, so the template can look
// one byte left and right of any pixel without bounds checks.
constexpr size_t kPadBefore = 1;
constexpr size_t kPadAfter = 3;

// Coding state of one bit plane; it lives across the plane's stripes.
struct PlaneState {
  uint8_t st[1024];
  int tx = 0;                // AT offset to the left on the current row; 0 = default
  bool prevTypical = false;  // the imaginary line above the image counts as atypical
  std::vector<uint8_t> ring[3];
  uint8_t* rows[3] = {};     // rows y-2, y-1 and y (data start, after the pad byte)
  bool reset = true;

  void Init(size_t stride) {
    for (auto& r : ring) r.assign(stride + kPadBefore + kPadAfter, 0);
    for (int i = 0; i < 3; ++i) rows[i] = ring[i].data() + kPadBefore;
  }
  // The plane's start, and the stripe after an SDRST: probabilities, line
  // prediction and template pixel return to their initial state and the rows
  // above count as white.
  void Restart(size_t stride) {
    std::memset(st, 0, sizeof st);
    tx = 0;
    prevTypical = false;
    for (int i = 0; i < 3; ++i) std::memset(rows[i], 0, stride);
    reset = false;
  }
  void Rotate() {
    uint8_t* t = rows[0];
    rows[0] = rows[1];
    rows[1] = rows[2];
    rows[2] = t;
  }
};

inline uint32_t Window(const uint8_t* r, size_t b) {
  return (static_cast<uint32_t>(r[static_cast<ptrdiff_t>(b) - 1]) << 16) |
         (static_cast<uint32_t>(r[b]) << 8) | r[b + 1];
}

inline uint32_t AtPixel(const uint8_t* cur, uint32_t curByte, size_t b, uint32_t x, int tx) {
  if (x < static_cast<uint32_t>(tx)) return 0;
  const uint32_t ax = x - static_cast<uint32_t>(tx);
  const uint32_t byte = (ax >> 3) == b ? curByte : cur[ax >> 3];
  return (byte >> (7 - (ax & 7))) & 1;
}

// Codes (or decodes into rows[2]) one line of a plane by the lowest-layer
// templates. Context bits, most significant first:
//   three lines: y-2: x-1 x x+1 | y-1: x-2 x-1 x x+1 | AT | y: x-2 x-1
//   two lines:   y-1: x-3 x-2 x-1 x x+1 | AT | y: x-4 x-3 x-2 x-1
// with the AT pixel at (x+2, y-1) unless moved to (x-tx, y).
template <bool kTwoLine, typename Coder>
void CodeLine(PlaneState& ps, uint32_t width, Coder& coder) {
  const uint8_t* r2 = ps.rows[0];
  const uint8_t* r1 = ps.rows[1];
  uint8_t* r0 = ps.rows[2];
  const int tx = ps.tx;
  const size_t nbytes = (static_cast<size_t>(width) + 7) >> 3;
  uint32_t prev = 0;  // pixels left of x on this line, x-1 in bit 0
  for (size_t b = 0; b < nbytes; ++b) {
    const uint32_t w1 = Window(r1, b);
    const uint32_t w2 = kTwoLine ? 0 : Window(r2, b);
    const uint32_t x0 = static_cast<uint32_t>(b << 3);
    const int kmax = width - x0 >= 8 ? 8 : static_cast<int>(width - x0);
    uint32_t cur = coder.Begin(r0, b);
    for (int k = 0; k < kmax; ++k) {
      const uint32_t at = tx ? AtPixel(r0, cur, b, x0 + k, tx) : (w1 >> (13 - k)) & 1;
      int cx;
      if (kTwoLine) {
        cx = static_cast<int>((((w1 >> (14 - k)) & 0x1f) << 5) | (at << 4) | (prev & 0xf));
      } else {
        cx = static_cast<int>((((w2 >> (14 - k)) & 0x7) << 7) | (((w1 >> (14 - k)) & 0xf) << 3) |
                              (at << 2) | (prev & 0x3));
      }
      const uint32_t pix = coder.Pixel(ps.st + cx, cur, k);
      cur |= pix << (7 - k);
      prev = (prev << 1) | pix;
    }
    coder.End(r0, b, cur);
  }
}

struct EncodePixels {
  QmEncoder* enc;
  uint32_t Begin(const uint8_t* r0, size_t b) {
    src = r0[b];
    return 0;
  }
  uint32_t Pixel(uint8_t* st, uint32_t, int k) {
    const uint32_t pix = (src >> (7 - k)) & 1;
    enc->Encode(st, static_cast<int>(pix));
    return pix;
  }
  void End(uint8_t*, size_t, uint32_t) {}
  uint32_t src = 0;
};

struct DecodePixels {
  QmDecoder* dec;
  uint32_t Begin(uint8_t*, size_t) { return 0; }
  uint32_t Pixel(uint8_t* st, uint32_t, int) { return static_cast<uint32_t>(dec->Decode(st)); }
  void End(uint8_t* r0, size_t b, uint32_t cur) { r0[b] = static_cast<uint8_t>(cur); }
};

// Chooses the AT offset for a stripe of a plane: at every pixel that differs
// both from its left and from its upper neighbour (where the fixed template
// pixels predict badly), counts which candidate pixel agrees with it.
struct AtChooser {
  std::vector<uint32_t> hits;  // index t = tx, index 0 = default position
  int minTx = 3;
  int maxTx = 0;

  void Init(int mx, bool twoLine) {
    maxTx = mx;
    minTx = twoLine ? 5 : 3;  // nearer pixels are in the template already
    hits.assign(static_cast<size_t>(mx) + 1, 0);
  }
  bool Active() const { return maxTx >= minTx; }

  void CountLine(const uint8_t* r1, const uint8_t* r0, uint32_t width) {
    auto bit = [](const uint8_t* r, uint32_t x) -> uint32_t { return (r[x >> 3] >> (7 - (x & 7))) & 1u; };
    uint32_t last = 0;
    for (uint32_t x = 0; x < width; ++x) {
      // Skip whole flat bytes quickly.
      if ((x & 7) == 0 && x + 8 <= width) {
        const uint8_t v = r0[x >> 3];
        if ((v == 0 && last == 0) || (v == 0xff && last == 1)) {
          x += 7;
          continue;
        }
      }
      const uint32_t p = bit(r0, x);
      if (p != last && p != bit(r1, x)) {
        if (x + 2 < width ? bit(r1, x + 2) == p : p == 0) ++hits[0];
        const int tmax = static_cast<int>(std::min<uint32_t>(static_cast<uint32_t>(maxTx), x));
        for (int t = minTx; t <= tmax; ++t) {
          if (bit(r0, x - static_cast<uint32_t>(t)) == p) ++hits[static_cast<size_t>(t)];
        }
      }
      last = p;
    }
  }

  // New offset, or the current one when no candidate is clearly better.
  int Choose(int current) {
    size_t best = static_cast<size_t>(current);
    for (size_t t = static_cast<size_t>(minTx); t < hits.size(); ++t) {
      if (hits[t] > hits[best]) best = t;
    }
    if (hits[0] >= hits[best]) best = 0;
    int result = current;
    // Move only for a clear gain, so noise does not make the template wander.
    if (best != static_cast<size_t>(current) &&
        hits[best] > hits[static_cast<size_t>(current)] + hits[static_cast<size_t>(current)] / 8 +
                         64) {
      result = static_cast<int>(best);
    }
    std::fill(hits.begin(), hits.end(), 0);
    return result;
  }
};

}  // namespace

const char* ErrorText(Error e) {
  switch (e) {
    case Error::kOk: return "no error";
    case Error::kBadParams: return "image parameters out of range";
    case Error::kTruncated: return "data ends before the image";
    case Error::kBadHeader: return "bad image header";
    case Error::kTooLarge: return "image too large";
    case Error::kUnsupported: return "unsupported coding option";
    case Error::kBadMarker: return "bad marker in image data";
    case Error::kAborted: return "image data aborted";
    case Error::kNoMemory: return "out of memory";
  }
  return "unknown error";
}

// ---------------------------------------------------------------- encoding

namespace {

bool EncodableFormat(const Format& f) {
  // NEWLEN and private prediction tables are never written.
  return f.width != 0 && f.height != 0 && f.planes >= 1 && f.planes <= 255 &&
         f.stripeRows != 0 && f.maxAtShift <= 127 && ValidOrder(f.order) &&
         !(f.options & ~(kOptLrlTwo | kOptTpbOn | kOptTpdOn | kOptDpOn));
}

}  // namespace

Error Encode(const Format& f, const RowSource& source, std::vector<uint8_t>* out) {
  if (!out || !source || !EncodableFormat(f)) return Error::kBadParams;
  try {
    const size_t rowBytes = f.stride();
    const bool twoLine = (f.options & kOptLrlTwo) != 0;
    const bool tpb = (f.options & kOptTpbOn) != 0;
    const uint8_t lastMask =
        static_cast<uint8_t>(0xff00u >> (f.width & 7 ? f.width & 7 : 8));

    out->push_back(0);  // DL
    out->push_back(0);  // D
    out->push_back(static_cast<uint8_t>(f.planes));
    out->push_back(0);
    PutBe32(out, f.width);
    PutBe32(out, f.height);
    PutBe32(out, f.stripeRows);
    out->push_back(f.maxAtShift);
    out->push_back(0);  // MY
    out->push_back(f.order);
    out->push_back(f.options);

    std::vector<PlaneState> states(f.planes);
    std::vector<AtChooser> choosers(f.planes);
    for (unsigned p = 0; p < f.planes; ++p) {
      states[p].Init(rowBytes);
      states[p].Restart(rowBytes);
      choosers[p].Init(f.maxAtShift, twoLine);
    }

    std::vector<uint8_t> stripeRows;
    std::vector<uint8_t> raw;
    raw.reserve(rowBytes * 64);
    QmEncoder enc(&raw);
    EncodePixels pixels{&enc};
    const uint32_t stripes = StripeCount(f.height, f.stripeRows);
    const bool stripesOuter = StripesOuter(f.order);
    const uint64_t total = static_cast<uint64_t>(stripes) * f.planes;
    for (uint64_t i = 0; i < total; ++i) {
      const unsigned p = static_cast<unsigned>(stripesOuter ? i % f.planes : i / stripes);
      const uint32_t s = static_cast<uint32_t>(stripesOuter ? i / f.planes : i % stripes);
      PlaneState& ps = states[p];
      AtChooser& chooser = choosers[p];
      const uint32_t y0 = s * f.stripeRows;
      const uint32_t y1 = static_cast<uint32_t>(
          std::min<uint64_t>(static_cast<uint64_t>(y0) + f.stripeRows, f.height));

      if (chooser.Active()) {
        // The stripe's own lines pick its template: the marker goes first.
        // They are kept for coding, so the source is asked only once.
        stripeRows.resize(static_cast<size_t>(y1 - y0) * rowBytes + kPadAfter);
        const uint8_t* above = ps.rows[1];  // the plane's last coded row
        for (uint32_t y = y0; y < y1; ++y) {
          uint8_t* row = &stripeRows[static_cast<size_t>(y - y0) * rowBytes];
          source(p, y, row);
          chooser.CountLine(above, row, f.width);
          above = row;
        }
        const int tx = chooser.Choose(ps.tx);
        if (tx != ps.tx) {
          ps.tx = tx;
          out->push_back(kEsc);
          out->push_back(kAtMove);
          PutBe32(out, 0);  // from the stripe's first line
          out->push_back(static_cast<uint8_t>(tx));
          out->push_back(0);
        }
      }

      raw.clear();
      enc.Start();
      for (uint32_t y = y0; y < y1; ++y) {
        uint8_t* cur = ps.rows[2];
        if (chooser.Active()) {
          std::memcpy(cur, &stripeRows[static_cast<size_t>(y - y0) * rowBytes], rowBytes);
        } else {
          source(p, y, cur);
        }
        cur[rowBytes - 1] &= lastMask;
        bool skip = false;
        if (tpb) {
          const bool typical = std::memcmp(cur, ps.rows[1], rowBytes) == 0;
          enc.Encode(ps.st + (twoLine ? kTpbCxTwoLine : kTpbCxThreeLine),
                     typical == ps.prevTypical ? 1 : 0);
          ps.prevTypical = typical;
          skip = typical;
        }
        if (!skip) {
          if (twoLine) {
            CodeLine<true>(ps, f.width, pixels);
          } else {
            CodeLine<false>(ps, f.width, pixels);
          }
        }
        ps.Rotate();
      }
      enc.Finish();
      detail::AppendEscaped(out, raw.data(), raw.size());
      out->push_back(kEsc);
      out->push_back(kSdNorm);
    }
  } catch (const std::bad_alloc&) {
    return Error::kNoMemory;
  }
  return Error::kOk;
}

Error Encode(const Format& f, const uint8_t* const* planes, size_t stride,
             std::vector<uint8_t>* out) {
  if (!planes || !EncodableFormat(f) || stride < f.stride()) return Error::kBadParams;
  for (unsigned p = 0; p < f.planes; ++p) {
    if (!planes[p]) return Error::kBadParams;
  }
  const size_t rowBytes = f.stride();
  return Encode(
      f,
      [&](unsigned p, uint32_t y, uint8_t* row) {
        std::memcpy(row, planes[p] + static_cast<size_t>(y) * stride, rowBytes);
      },
      out);
}

Error Encode(const Image& image, std::vector<uint8_t>* out) {
  const Format& f = image.format;
  if (image.planes.size() != f.planes) return Error::kBadParams;
  const size_t need = f.stride() * f.height;
  std::vector<const uint8_t*> ptrs;
  for (const auto& p : image.planes) {
    if (p.size() < need) return Error::kBadParams;
    ptrs.push_back(p.data());
  }
  return Encode(f, ptrs.data(), f.stride(), out);
}

// ---------------------------------------------------------------- decoding

namespace {

struct Header {
  Format format;
  uint8_t my = 0;
};

Error ParseHeader(const uint8_t* d, size_t size, Header* h) {
  if (!d || size < kHeaderSize) return Error::kTruncated;
  const uint8_t dl = d[0], dd = d[1], planes = d[2], fill = d[3];
  Format& f = h->format;
  f.width = Be32(d + 4);
  f.height = Be32(d + 8);
  f.stripeRows = Be32(d + 12);
  f.maxAtShift = d[16];
  h->my = d[17];
  f.order = d[18];
  f.options = d[19];
  f.planes = planes;
  if (fill != 0 || planes == 0 || f.width == 0 || f.height == 0 || f.stripeRows == 0 ||
      dl > dd || f.maxAtShift > 127 || !ValidOrder(f.order) || (f.options & ~kKnownOptions)) {
    return Error::kBadHeader;
  }
  if (dd != 0) return Error::kUnsupported;  // resolution layers
  return Error::kOk;
}

Error CheckLimits(const Format& f, const Limits& lim) {
  if (f.width > lim.maxWidth || f.height > lim.maxHeight || f.planes > lim.maxPlanes) {
    return Error::kTooLarge;
  }
  const uint64_t bytes = static_cast<uint64_t>(f.stride()) * f.height * f.planes;
  if (bytes > lim.maxBytes || bytes > SIZE_MAX / 2) return Error::kTooLarge;
  return Error::kOk;
}

struct Sde {
  size_t begin, end;  // coded bytes, escaped
  bool reset;         // ended by SDRST
  unsigned plane;
  uint32_t stripe;
  size_t firstMove, moveCount;
};

struct AtMove {
  uint32_t yat;
  int tx;
};

// Walks the stream once: finds every stripe's coded bytes and the floating
// marker segments between them, so that a later height change is known
// before any stripe is decoded.
class Scanner {
 public:
  Scanner(const uint8_t* d, size_t size, Format* f) : d_(d), size_(size), f_(f) {}

  Error Run(size_t pos, std::vector<Sde>* sdes, std::vector<AtMove>* moves) {
    const bool stripesOuter = StripesOuter(f_->order);
    uint32_t stripes = StripeCount(f_->height, f_->stripeRows);
    unsigned plane = 0;
    uint32_t stripe = 0;
    size_t pendingMoves = moves->size();
    auto done = [&] { return stripesOuter ? stripe >= stripes : plane >= f_->planes; };
    auto advance = [&] {
      if (stripesOuter) {
        if (++plane >= f_->planes) {
          plane = 0;
          ++stripe;
        }
      } else if (++stripe >= stripes) {
        stripe = 0;
        ++plane;
      }
    };
    while (pos < size_) {
      if (done()) {
        // Only floating marker segments may follow the last stripe; anything
        // else is trailing data and ignored.
        if (d_[pos] != kEsc || pos + 1 >= size_) break;
        const uint8_t m = d_[pos + 1];
        if (m != kNewLen && m != kComment && m != kAtMove) break;
      }
      if (d_[pos] == kEsc) {
        if (pos + 1 >= size_) return Error::kTruncated;
        const uint8_t m = d_[pos + 1];
        if (m == kNewLen) {
          if (size_ - pos < 6) return Error::kTruncated;
          const uint32_t h = Be32(d_ + pos + 2);
          if (!(f_->options & kOptVLength) || h == 0 || h > f_->height) {
            return Error::kBadMarker;
          }
          f_->height = h;
          stripes = StripeCount(h, f_->stripeRows);
          // A shorter image may already have all the stripes of this plane.
          if (!stripesOuter && !done() && stripe >= stripes) {
            stripe = 0;
            ++plane;
          }
          pos += 6;
          continue;
        }
        if (m == kAtMove) {
          if (size_ - pos < 8) return Error::kTruncated;
          const int tx = static_cast<int8_t>(d_[pos + 6]);
          const uint8_t ty = d_[pos + 7];
          if (ty != 0) return Error::kUnsupported;
          if (tx < 0 || tx > f_->maxAtShift) return Error::kBadMarker;
          moves->push_back(AtMove{Be32(d_ + pos + 2), tx});
          pos += 8;
          continue;
        }
        if (m == kComment) {
          if (size_ - pos < 6) return Error::kTruncated;
          const uint32_t len = Be32(d_ + pos + 2);
          if (len > size_ - pos - 6) return Error::kTruncated;
          pos += 6 + static_cast<size_t>(len);
          continue;
        }
        if (m == kAbort) return Error::kAborted;
        if (m != kStuff && m != kSdNorm && m != kSdRst) return Error::kBadMarker;
      }
      // Stripe data: runs to the first marker other than a stuffed zero.
      const size_t begin = pos;
      size_t end = 0;
      uint8_t term = 0;
      for (;;) {
        const void* hit = std::memchr(d_ + pos, kEsc, size_ - pos);
        if (!hit) return Error::kTruncated;
        pos = static_cast<size_t>(static_cast<const uint8_t*>(hit) - d_);
        if (pos + 1 >= size_) return Error::kTruncated;
        term = d_[pos + 1];
        if (term == kStuff) {
          pos += 2;
          continue;
        }
        end = pos;
        break;
      }
      if (term == kAbort) return Error::kAborted;
      if (term != kSdNorm && term != kSdRst) return Error::kBadMarker;
      pos += 2;
      sdes->push_back(Sde{begin, end, term == kSdRst, plane, stripe, pendingMoves,
                          moves->size() - pendingMoves});
      pendingMoves = moves->size();
      advance();
    }
    if (!done()) return Error::kTruncated;
    return Error::kOk;
  }

 private:
  const uint8_t* d_;
  size_t size_;
  Format* f_;
};

}  // namespace

Error ReadHeader(const uint8_t* data, size_t size, Format* out) {
  Header h;
  const Error e = ParseHeader(data, size, &h);
  if (e == Error::kOk && out) *out = h.format;
  return e;
}

Error Decode(const uint8_t* data, size_t size, RowSink* sink, const Limits& limits) {
  if (!sink) return Error::kBadParams;
  Header h;
  Error e = ParseHeader(data, size, &h);
  if (e != Error::kOk) return e;
  Format f = h.format;
  if ((e = CheckLimits(f, limits)) != Error::kOk) return e;
  size_t pos = kHeaderSize;
  if ((f.options & (kOptDpOn | kOptDpPriv | kOptDpLast)) == (kOptDpOn | kOptDpPriv)) {
    // A private prediction table for resolution reduction; unused with one layer.
    if (size - pos < kDpTableSize) return Error::kTruncated;
    pos += kDpTableSize;
  }
  try {
    std::vector<Sde> sdes;
    std::vector<AtMove> moves;
    Scanner scanner(data, size, &f);
    if ((e = scanner.Run(pos, &sdes, &moves)) != Error::kOk) return e;

    const size_t rowBytes = f.stride();
    if (!sink->Begin(f)) return Error::kNoMemory;
    std::vector<PlaneState> states(f.planes);
    for (auto& s : states) s.Init(rowBytes);

    const bool twoLine = (f.options & kOptLrlTwo) != 0;
    const bool tpb = (f.options & kOptTpbOn) != 0;
    const int tpbCx = twoLine ? kTpbCxTwoLine : kTpbCxThreeLine;
    QmDecoder dec;
    DecodePixels pixels{&dec};
    for (const Sde& sde : sdes) {
      PlaneState& ps = states[sde.plane];
      if (ps.reset) ps.Restart(rowBytes);
      const uint32_t y0 = sde.stripe * f.stripeRows;
      if (y0 >= f.height) continue;  // cut off by a later height change
      const uint32_t y1 = static_cast<uint32_t>(
          std::min<uint64_t>(static_cast<uint64_t>(y0) + f.stripeRows, f.height));
      // AT changes apply from a line of this stripe, counted from its top.
      std::vector<AtMove> pending(moves.begin() + static_cast<ptrdiff_t>(sde.firstMove),
                                  moves.begin() + static_cast<ptrdiff_t>(sde.firstMove +
                                                                         sde.moveCount));
      for (const AtMove& m : pending) {
        if (m.yat >= y1 - y0) return Error::kBadMarker;
      }
      std::stable_sort(pending.begin(), pending.end(),
                       [](const AtMove& a, const AtMove& b) { return a.yat < b.yat; });
      size_t nextMove = 0;
      dec.Start(data + sde.begin, data + sde.end);
      for (uint32_t y = y0; y < y1; ++y) {
        while (nextMove < pending.size() && pending[nextMove].yat == y - y0) {
          ps.tx = pending[nextMove++].tx;
        }
        uint8_t* cur = ps.rows[2];
        bool typical = false;
        if (tpb) {
          const bool same = dec.Decode(ps.st + tpbCx) != 0;
          typical = same ? ps.prevTypical : !ps.prevTypical;
          ps.prevTypical = typical;
        }
        if (typical) {
          std::memcpy(cur, ps.rows[1], rowBytes);
        } else {
          std::memset(cur, 0, rowBytes);
          if (twoLine) {
            CodeLine<true>(ps, f.width, pixels);
          } else {
            CodeLine<false>(ps, f.width, pixels);
          }
        }
        sink->Row(sde.plane, y, cur);
        ps.Rotate();
      }
      if (sde.reset) ps.reset = true;
    }
  } catch (const std::bad_alloc&) {
    return Error::kNoMemory;
  }
  return Error::kOk;
}

namespace {

class ImageSink : public RowSink {
 public:
  explicit ImageSink(Image* image) : image_(image) {}
  bool Begin(const Format& f) override {
    image_->format = f;
    image_->planes.assign(f.planes, std::vector<uint8_t>(f.stride() * f.height, 0));
    return true;
  }
  void Row(unsigned plane, uint32_t y, const uint8_t* row) override {
    const size_t n = image_->format.stride();
    std::memcpy(image_->planes[plane].data() + static_cast<size_t>(y) * n, row, n);
  }

 private:
  Image* image_;
};

}  // namespace

Error Decode(const uint8_t* data, size_t size, Image* out, const Limits& limits) {
  if (!out) return Error::kBadParams;
  out->planes.clear();
  out->format = Format();
  ImageSink sink(out);
  Error e;
  try {
    e = Decode(data, size, &sink, limits);
  } catch (const std::bad_alloc&) {
    e = Error::kNoMemory;
  }
  if (e != Error::kOk) {
    out->planes.clear();
    out->planes.shrink_to_fit();
    out->format = Format();
  }
  return e;
}

// ---------------------------------------------------------------- grey values

void ExtractPlaneRow(const uint8_t* values, uint32_t width, unsigned bits, unsigned plane,
                     bool gray, uint8_t* row) {
  const unsigned shift = bits - 1 - plane;
  uint32_t x = 0;
  for (size_t b = 0; x < width; ++b) {
    unsigned acc = 0;
    int k = 0;
    for (; k < 8 && x < width; ++k, ++x) {
      unsigned v = values[x];
      if (gray) v ^= v >> 1;
      acc = (acc << 1) | ((v >> shift) & 1);
    }
    row[b] = static_cast<uint8_t>(acc << (8 - k));
  }
}

void AddPlaneRow(const uint8_t* row, uint32_t width, unsigned bits, unsigned plane,
                 uint8_t* values) {
  const unsigned shift = bits - 1 - plane;
  for (uint32_t x0 = 0; x0 < width; x0 += 8) {
    const unsigned byte = row[x0 >> 3];
    if (byte == 0) continue;
    const uint32_t n = std::min<uint32_t>(8, width - x0);
    for (uint32_t k = 0; k < n; ++k) {
      values[x0 + k] = static_cast<uint8_t>(values[x0 + k] | (((byte >> (7 - k)) & 1) << shift));
    }
  }
}

void GrayToBinary(uint8_t* values, size_t count, unsigned bits) {
  for (size_t i = 0; i < count; ++i) {
    unsigned v = values[i];
    for (unsigned s = 1; s < bits; s <<= 1) v ^= v >> s;
    values[i] = static_cast<uint8_t>(v);
  }
}

std::vector<std::vector<uint8_t>> SplitPlanes(const uint8_t* values, uint32_t width,
                                              uint32_t height, size_t valueStride,
                                              unsigned bits, bool gray) {
  const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
  std::vector<std::vector<uint8_t>> planes(bits, std::vector<uint8_t>(rowBytes * height, 0));
  for (unsigned p = 0; p < bits; ++p) {
    for (uint32_t y = 0; y < height; ++y) {
      ExtractPlaneRow(values + static_cast<size_t>(y) * valueStride, width, bits, p, gray,
                      planes[p].data() + static_cast<size_t>(y) * rowBytes);
    }
  }
  return planes;
}

void MergePlanes(const Image& image, bool gray, uint8_t* values, size_t valueStride) {
  const Format& f = image.format;
  const size_t rowBytes = f.stride();
  const unsigned bits = static_cast<unsigned>(image.planes.size());
  for (uint32_t y = 0; y < f.height; ++y) {
    uint8_t* dst = values + static_cast<size_t>(y) * valueStride;
    std::memset(dst, 0, f.width);
    for (unsigned p = 0; p < bits; ++p) {
      AddPlaneRow(image.planes[p].data() + static_cast<size_t>(y) * rowBytes, f.width, bits, p,
                  dst);
    }
    if (gray) GrayToBinary(dst, f.width, bits);
  }
}

}  // namespace jbig
