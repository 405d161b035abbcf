#include "jbig.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <exception>
#include <memory>
#include <pthread.h>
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

struct DecodePixels {
  QmDecoder dec;
  __attribute__((always_inline)) uint32_t Pixel(uint8_t* st) {
    return static_cast<uint32_t>(dec.Decode(st));
  }
  void EndByte(uint8_t* out, uint32_t l0, int kmax) {
    *out = static_cast<uint8_t>(l0 << (8 - kmax));
  }
};

// Decodes one line of a plane into rows[2] by the lowest-layer templates.
// Context bits, most significant first:
//   three lines: y-2: x-1 x x+1 | y-1: x-2 x-1 x x+1 | AT | y: x-2 x-1
//   two lines:   y-1: x-3 x-2 x-1 x x+1 | AT | y: x-4 x-3 x-2 x-1
// with the AT pixel at (x+2, y-1) unless moved to (x-tx, y).
//
// The lines above live in shift registers, shifted once per pixel, that
// hold pixel x at bit 15 (so x+2 at bit 13 and x-3 at bit 18); a new byte
// enters at the bottom every eight pixels. The current line's pixels enter
// `l0` at bit 0, so x-t is bit t-1 for a moved AT pixel up to 32 to the
// left; farther ones are read from the line's finished bytes.
template <bool kTwoLine, int kAt>
__attribute__((always_inline)) inline void DecodeLineT(PlaneState& ps, uint32_t width,
                                                       DecodePixels& coder) {
  const uint8_t* r2 = ps.rows[0];
  const uint8_t* r1 = ps.rows[1];
  uint8_t* r0 = ps.rows[2];
  uint8_t* st = ps.st;
  const uint32_t tx = static_cast<uint32_t>(ps.tx);
  const size_t nbytes = (static_cast<size_t>(width) + 7) >> 3;
  uint32_t h1 = (static_cast<uint32_t>(r1[0]) << 8) | r1[1];
  uint32_t h2 = kTwoLine ? 0 : (static_cast<uint32_t>(r2[0]) << 8) | r2[1];
  uint32_t l0 = 0;
  DecodePixels c = coder;  // in locals for the line: see QmEncoder
  uint32_t x = 0;
  for (size_t b = 0; b < nbytes; ++b) {
    const int kmax = width - x >= 8 ? 8 : static_cast<int>(width - x);
    for (const uint32_t xEnd = x + static_cast<uint32_t>(kmax); x < xEnd; ++x) {
      uint32_t cx;
      if (kTwoLine) {
        cx = ((h1 >> 9) & (kAt ? 0x3e0 : 0x3f0)) | (l0 & 0xf);
      } else {
        cx = ((h2 >> 7) & 0x380) | ((h1 >> 11) & (kAt ? 0x78 : 0x7c)) | (l0 & 0x3);
      }
      if (kAt == 1) {
        cx |= ((l0 >> (tx - 1)) & 1) << (kTwoLine ? 4 : 2);
      } else if (kAt == 2) {
        if (x >= tx) {
          const uint32_t ax = x - tx;
          cx |= static_cast<uint32_t>((r0[ax >> 3] >> (7 - (ax & 7))) & 1) << (kTwoLine ? 4 : 2);
        }
      }
      const uint32_t pix = c.Pixel(st + cx);
      l0 = (l0 << 1) | pix;
      h1 <<= 1;
      if (!kTwoLine) h2 <<= 1;
    }
    c.EndByte(r0 + b, l0, kmax);
    h1 |= r1[b + 2];
    if (!kTwoLine) h2 |= r2[b + 2];
  }
  coder = c;
}

template <bool kTwoLine>
void DecodeLine(PlaneState& ps, uint32_t width, DecodePixels& coder) {
  if (ps.tx == 0) {
    DecodeLineT<kTwoLine, 0>(ps, width, coder);
  } else if (ps.tx <= 32) {
    DecodeLineT<kTwoLine, 1>(ps, width, coder);
  } else {
    DecodeLineT<kTwoLine, 2>(ps, width, coder);
  }
}

// Codes one line of a plane by the same templates, with the line being
// coded in a shift register too (pixel x at bit 15, x-t at bit 15+t): the
// pixel to code and its left neighbours come from one register. It has a
// frame of its own, where the lines and the coder's registers compete with
// less else.
template <bool kTwoLine, int kAt>
__attribute__((noinline)) void EncodeLineT(PlaneState& ps, uint32_t width, QmEncoder& coder) {
  const uint8_t* r2 = ps.rows[0];
  const uint8_t* r1 = ps.rows[1];
  const uint8_t* r0 = ps.rows[2];
  uint8_t* st = ps.st;
  const uint32_t tx = static_cast<uint32_t>(ps.tx);
  const size_t nbytes = (static_cast<size_t>(width) + 7) >> 3;
  uint32_t h0 = (static_cast<uint32_t>(r0[0]) << 8) | r0[1];
  uint32_t h1 = (static_cast<uint32_t>(r1[0]) << 8) | r1[1];
  uint32_t h2 = kTwoLine ? 0 : (static_cast<uint32_t>(r2[0]) << 8) | r2[1];
  QmEncoder c = coder;
  uint32_t x = 0;
  for (size_t b = 0; b < nbytes; ++b) {
    const uint32_t kmax = width - x >= 8 ? 8 : width - x;
    for (const uint32_t xEnd = x + kmax; x < xEnd; ++x) {
      uint32_t cx;
      if (kTwoLine) {
        cx = ((h1 >> 9) & (kAt ? 0x3e0 : 0x3f0)) | ((h0 >> 16) & 0xf);
      } else {
        cx = ((h2 >> 7) & 0x380) | ((h1 >> 11) & (kAt ? 0x78 : 0x7c)) | ((h0 >> 16) & 0x3);
      }
      if (kAt == 1) {
        cx |= ((h0 >> (15 + tx)) & 1) << (kTwoLine ? 4 : 2);
      } else if (kAt == 2) {
        if (x >= tx) {
          const uint32_t ax = x - tx;
          cx |= static_cast<uint32_t>((r0[ax >> 3] >> (7 - (ax & 7))) & 1) << (kTwoLine ? 4 : 2);
        }
      }
      c.Encode(st + cx, static_cast<int>((h0 >> 15) & 1));
      h0 <<= 1;
      h1 <<= 1;
      if (!kTwoLine) h2 <<= 1;
    }
    h0 |= r0[b + 2];
    h1 |= r1[b + 2];
    if (!kTwoLine) h2 |= r2[b + 2];
  }
  coder = c;
}

template <bool kTwoLine>
void EncodeLine(PlaneState& ps, uint32_t width, QmEncoder& coder) {
  if (ps.tx == 0) {
    EncodeLineT<kTwoLine, 0>(ps, width, coder);
  } else if (ps.tx <= 16) {
    EncodeLineT<kTwoLine, 1>(ps, width, coder);
  } else {
    EncodeLineT<kTwoLine, 2>(ps, width, coder);
  }
}

// Popcount of a byte.
struct BitCounts {
  uint8_t n[256];
  BitCounts() {
    n[0] = 0;
    for (int i = 1; i < 256; ++i) n[i] = static_cast<uint8_t>((i & 1) + n[i >> 1]);
  }
};
const BitCounts kBitCounts;

// Eight pixels of a row from pixel `bit` on (most significant first); pixels
// left of the row or past its `nbytes` bytes read as white.
inline uint32_t Bits8(const uint8_t* r, ptrdiff_t bit, ptrdiff_t nbytes) {
  const ptrdiff_t i = bit >> 3;  // arithmetic: floor for negative positions
  const int sh = static_cast<int>(bit & 7);
  const uint32_t hi = i >= 0 && i < nbytes ? r[i] : 0;
  const uint32_t lo = i + 1 >= 0 && i + 1 < nbytes ? r[i + 1] : 0;
  return (((hi << 8) | lo) >> (8 - sh)) & 0xff;
}

// Chooses the AT offset for a stripe of a plane: at every pixel that differs
// both from its left and from its upper neighbour (where the fixed template
// pixels predict badly), counts which candidate pixel agrees with it. The
// pixels are counted eight at a time; the counts are the same as one by one.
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

  // Rows with the bits past the width cleared.
  void CountLine(const uint8_t* r1, const uint8_t* r0, uint32_t width) {
    const ptrdiff_t nbytes = static_cast<ptrdiff_t>((static_cast<size_t>(width) + 7) >> 3);
    uint32_t prevByte = 0;
    for (ptrdiff_t b = 0; b < nbytes; ++b) {
      const uint32_t p = r0[b];
      const uint32_t left = ((prevByte << 8 | p) >> 1) & 0xff;
      prevByte = p;
      const uint32_t x0 = static_cast<uint32_t>(b) << 3;
      const uint32_t valid = width - x0 >= 8 ? 0xff : (0xff00u >> (width - x0)) & 0xff;
      const uint32_t interesting = (p ^ left) & (p ^ r1[b]) & valid;
      if (!interesting) continue;
      // Default position: (x+2, y-1); past the width it reads white.
      const uint32_t upNext = b + 1 < nbytes ? r1[b + 1] : 0;
      const uint32_t up2 = ((static_cast<uint32_t>(r1[b]) << 8 | upNext) >> 6) & 0xff;
      hits[0] += kBitCounts.n[interesting & ~(p ^ up2) & 0xff];
      // Candidates up to 8 to the left lie in this byte and the one before.
      const uint32_t back16 = (static_cast<uint32_t>(b > 0 ? r0[b - 1] : 0) << 8) | p;
      const int nearMax = maxTx < 8 ? maxTx : 8;
      for (int t = minTx; t <= nearMax; ++t) {
        uint32_t m = interesting;
        if (static_cast<uint32_t>(t) > x0) m &= 0xffu >> (t - x0);  // pixels x >= t only
        hits[static_cast<size_t>(t)] += kBitCounts.n[m & ~(p ^ (back16 >> t)) & 0xff];
      }
      for (int t = 9; t <= maxTx; ++t) {
        if (static_cast<uint32_t>(t) > x0 + 7) break;  // no pixel of this byte reaches back t
        uint32_t m = interesting;
        if (static_cast<uint32_t>(t) > x0) m &= 0xffu >> (t - x0);
        const uint32_t back = Bits8(r0, static_cast<ptrdiff_t>(x0) - t, nbytes);
        hits[static_cast<size_t>(t)] += kBitCounts.n[m & ~(p ^ back) & 0xff];
      }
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

namespace {

// A thread with a small stack: coding needs little, and every stack counts
// against the memory a page takes. Start returns false when none can be had.
class Worker {
 public:
  Worker() = default;
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  ~Worker() { Join(); }

  bool Start(std::function<void()> fn) {
    fn_ = std::move(fn);
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    pthread_attr_setstacksize(&attr, 256 * 1024);
    started_ = pthread_create(&thread_, &attr, &Worker::Entry, this) == 0;
    pthread_attr_destroy(&attr);
    return started_;
  }
  void Join() {
    if (started_) pthread_join(thread_, nullptr);
    started_ = false;
  }
  bool Started() const { return started_; }

 private:
  static void* Entry(void* self) {
    static_cast<Worker*>(self)->fn_();
    return nullptr;
  }
  std::function<void()> fn_;
  pthread_t thread_{};
  bool started_ = false;
};

// The rows of a plane's stripes, fetched and counted for the template
// choice on a thread of its own, two stripes ahead at most, while the
// plane's coder works on the stripe before.
class StripeFeeder {
 public:
  StripeFeeder(const Format& f, unsigned p, const RowSource& source, bool twoLine)
      : f_(f), p_(p), source_(source) {
    for (auto& slot : slots_) slot.chooser.Init(f.maxAtShift, twoLine);
  }
  ~StripeFeeder() {
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
    }
    cv_.notify_all();
    worker_.Join();
  }
  bool Start() { return worker_.Start([this] { Run(); }); }

  // Waits for stripe s; its rows and counts stay until Release.
  const std::vector<uint8_t>& Rows(uint32_t s, AtChooser* counts) {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [&] { return ready_ > s || failed_; });
    if (failed_) throw std::bad_alloc();
    Slot& slot = slots_[s % 2];
    counts->hits.swap(slot.chooser.hits);
    return slot.rows;
  }
  void Release(AtChooser* counts) {
    std::lock_guard<std::mutex> lock(m_);
    Slot& slot = slots_[released_ % 2];
    slot.chooser.hits.swap(counts->hits);
    std::fill(slot.chooser.hits.begin(), slot.chooser.hits.end(), 0);
    ++released_;
    cv_.notify_all();
  }

 private:
  struct Slot {
    std::vector<uint8_t> rows;
    AtChooser chooser;
  };
  void Run() {
    const size_t rowBytes = f_.stride();
    const uint8_t lastMask = static_cast<uint8_t>(0xff00u >> (f_.width & 7 ? f_.width & 7 : 8));
    const uint32_t stripes = StripeCount(f_.height, f_.stripeRows);
    std::vector<uint8_t> above(rowBytes, 0);  // the row above the stripe, as coded
    try {
      for (uint32_t s = 0; s < stripes; ++s) {
        {
          std::unique_lock<std::mutex> lock(m_);
          cv_.wait(lock, [&] { return stop_ || s < released_ + 2; });
          if (stop_) return;
        }
        Slot& slot = slots_[s % 2];
        const uint32_t y0 = s * f_.stripeRows;
        const uint32_t y1 = static_cast<uint32_t>(
            std::min<uint64_t>(static_cast<uint64_t>(y0) + f_.stripeRows, f_.height));
        slot.rows.resize(static_cast<size_t>(y1 - y0) * rowBytes + kPadAfter);
        const uint8_t* up = above.data();
        for (uint32_t y = y0; y < y1; ++y) {
          uint8_t* row = &slot.rows[static_cast<size_t>(y - y0) * rowBytes];
          source_(p_, y, row);
          row[rowBytes - 1] &= lastMask;
          slot.chooser.CountLine(up, row, f_.width);
          up = row;
        }
        std::memcpy(above.data(), up, rowBytes);
        std::lock_guard<std::mutex> lock(m_);
        ++ready_;
        cv_.notify_all();
      }
    } catch (const std::bad_alloc&) {
      std::lock_guard<std::mutex> lock(m_);
      failed_ = true;
      cv_.notify_all();
    }
  }

  const Format& f_;
  unsigned p_;
  const RowSource& source_;
  Slot slots_[2];
  std::mutex m_;
  std::condition_variable cv_;
  uint32_t ready_ = 0, released_ = 0;
  bool stop_ = false, failed_ = false;
  Worker worker_;
};

// Encodes one plane: every stripe's segment (an ATMOVE when the template
// moves, the escaped code and SDNORM) into segs[stripe]. With `feed` the
// rows are fetched and counted on a thread of their own.
void EncodePlane(const Format& f, unsigned p, const RowSource& source,
                 std::vector<std::vector<uint8_t>>* segs,
                 const std::function<void()>& stripeDone, bool feed) {
  const size_t rowBytes = f.stride();
  const bool twoLine = (f.options & kOptLrlTwo) != 0;
  const bool tpb = (f.options & kOptTpbOn) != 0;
  const uint8_t lastMask = static_cast<uint8_t>(0xff00u >> (f.width & 7 ? f.width & 7 : 8));
  const uint32_t stripes = StripeCount(f.height, f.stripeRows);
  PlaneState ps;
  ps.Init(rowBytes);
  ps.Restart(rowBytes);
  AtChooser chooser;
  chooser.Init(f.maxAtShift, twoLine);
  std::unique_ptr<StripeFeeder> feeder;
  if (feed && chooser.Active()) {
    feeder.reset(new StripeFeeder(f, p, source, twoLine));
    if (!feeder->Start()) feeder.reset();
  }
  std::vector<uint8_t> ownRows;
  std::vector<uint8_t> raw(rowBytes * 64 + 64);
  QmEncoder enc(&raw);
  uint8_t* tpbSt = ps.st + (twoLine ? kTpbCxTwoLine : kTpbCxThreeLine);
  for (uint32_t s = 0; s < stripes; ++s) {
    std::vector<uint8_t>& out = (*segs)[s];
    const uint32_t y0 = s * f.stripeRows;
    const uint32_t y1 = static_cast<uint32_t>(
        std::min<uint64_t>(static_cast<uint64_t>(y0) + f.stripeRows, f.height));
    const std::vector<uint8_t>* stripeRowsP = &ownRows;
    if (feeder) {
      stripeRowsP = &feeder->Rows(s, &chooser);
    } else if (chooser.Active()) {
      // The stripe's own lines pick its template: the marker goes first.
      // They are kept for coding, so the source is asked only once.
      ownRows.resize(static_cast<size_t>(y1 - y0) * rowBytes + kPadAfter);
      const uint8_t* above = ps.rows[1];  // the plane's last coded row
      for (uint32_t y = y0; y < y1; ++y) {
        uint8_t* row = &ownRows[static_cast<size_t>(y - y0) * rowBytes];
        source(p, y, row);
        row[rowBytes - 1] &= lastMask;
        chooser.CountLine(above, row, f.width);
        above = row;
      }
    }
    const std::vector<uint8_t>& stripeRows = *stripeRowsP;
    if (chooser.Active()) {
      const int tx = chooser.Choose(ps.tx);
      if (tx != ps.tx) {
        ps.tx = tx;
        out.push_back(kEsc);
        out.push_back(kAtMove);
        PutBe32(&out, 0);  // from the stripe's first line
        out.push_back(static_cast<uint8_t>(tx));
        out.push_back(0);
      }
    }
    enc.Start();
    for (uint32_t y = y0; y < y1; ++y) {
      uint8_t* cur = ps.rows[2];
      if (chooser.Active()) {
        std::memcpy(cur, &stripeRows[static_cast<size_t>(y - y0) * rowBytes], rowBytes);
      } else {
        source(p, y, cur);
      }
      cur[rowBytes - 1] &= lastMask;
      enc.Reserve(2 * static_cast<size_t>(f.width) + 4);
      bool skip = false;
      if (tpb) {
        const bool typical = std::memcmp(cur, ps.rows[1], rowBytes) == 0;
        enc.Encode(tpbSt, typical == ps.prevTypical ? 1 : 0);
        ps.prevTypical = typical;
        skip = typical;
      }
      if (!skip) {
        if (twoLine) {
          EncodeLine<true>(ps, f.width, enc);
        } else {
          EncodeLine<false>(ps, f.width, enc);
        }
      }
      ps.Rotate();
    }
    if (feeder) feeder->Release(&chooser);
    const size_t n = enc.Finish();
    detail::AppendEscaped(&out, raw.data(), n);
    out.push_back(kEsc);
    out.push_back(kSdNorm);
    if (stripeDone) stripeDone();
  }
}

}  // namespace

Error Encode(const Format& f, const RowSource& source, const ByteSink& sink,
             unsigned threads) {
  if (!sink || !source || !EncodableFormat(f)) return Error::kBadParams;
  try {
    std::vector<uint8_t> head;
    head.push_back(0);  // DL
    head.push_back(0);  // D
    head.push_back(static_cast<uint8_t>(f.planes));
    head.push_back(0);
    PutBe32(&head, f.width);
    PutBe32(&head, f.height);
    PutBe32(&head, f.stripeRows);
    head.push_back(f.maxAtShift);
    head.push_back(0);  // MY
    head.push_back(f.order);
    head.push_back(f.options);
    if (!sink(head.data(), head.size())) return Error::kAborted;

    // Planes are coded independently, on threads of their own; this thread
    // hands their segments over in the stream's order as they are done.
    const uint32_t stripes = StripeCount(f.height, f.stripeRows);
    std::vector<std::vector<std::vector<uint8_t>>> segs(
        f.planes, std::vector<std::vector<uint8_t>>(stripes));
    std::vector<uint32_t> done(f.planes, 0);
    std::mutex m;
    std::condition_variable cv;
    bool failed = false;
    std::atomic<unsigned> nextPlane{0};
    auto work = [&] {
      for (unsigned p; (p = nextPlane.fetch_add(1)) < f.planes;) {
        try {
          EncodePlane(f, p, source, &segs[p], [&] {
            std::lock_guard<std::mutex> lock(m);
            ++done[p];
            cv.notify_all();
          }, threads > 1);
        } catch (const std::bad_alloc&) {
          std::lock_guard<std::mutex> lock(m);
          failed = true;
          done[p] = stripes;
          cv.notify_all();
        }
      }
    };
    if (threads > f.planes) threads = f.planes;
    std::vector<Worker> pool(threads > 1 ? threads : 0);
    for (Worker& t : pool)
      if (!t.Start(work)) break;
    if (pool.empty() || !pool[0].Started()) work();  // no thread: all here, first
    const bool stripesOuter = StripesOuter(f.order);
    const uint64_t count = static_cast<uint64_t>(stripes) * f.planes;
    bool sinkFailed = false;
    for (uint64_t i = 0; i < count && !sinkFailed; ++i) {
      const unsigned p = static_cast<unsigned>(stripesOuter ? i % f.planes : i / stripes);
      const uint32_t s = static_cast<uint32_t>(stripesOuter ? i / f.planes : i % stripes);
      {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return done[p] > s; });
        if (failed) break;
      }
      std::vector<uint8_t>& seg = segs[p][s];
      sinkFailed = !sink(seg.data(), seg.size());
      std::vector<uint8_t>().swap(seg);
    }
    if (sinkFailed) {
      // The planes still being coded finish on their own; nothing more goes out.
      for (Worker& t : pool) t.Join();
      return Error::kAborted;
    }
    for (Worker& t : pool) t.Join();
    if (failed) return Error::kNoMemory;
  } catch (const std::bad_alloc&) {
    return Error::kNoMemory;
  }
  return Error::kOk;
}

Error Encode(const Format& f, const RowSource& source, std::vector<uint8_t>* out,
             unsigned threads) {
  if (!out) return Error::kBadParams;
  return Encode(
      f, source,
      [out](const uint8_t* d, size_t n) {
        out->insert(out->end(), d, d + n);
        return true;
      },
      threads);
}

Error Encode(const Format& f, const RowSource& source, std::vector<uint8_t>* out) {
  return Encode(f, source, out, 1);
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

namespace {

// A checked stream: every stripe's coded bytes, grouped by plane, and the
// template moves each stripe starts with, sorted by line.
struct Parsed {
  Format f;
  std::vector<Sde> sdes;
  std::vector<AtMove> moves;
  std::vector<std::vector<size_t>> byPlane;  // indices into sdes, stripe order
};

Error Parse(const uint8_t* data, size_t size, const Limits& limits, Parsed* out) {
  Header h;
  Error e = ParseHeader(data, size, &h);
  if (e != Error::kOk) return e;
  out->f = h.format;
  if ((e = CheckLimits(out->f, limits)) != Error::kOk) return e;
  size_t pos = kHeaderSize;
  if ((out->f.options & (kOptDpOn | kOptDpPriv | kOptDpLast)) == (kOptDpOn | kOptDpPriv)) {
    // A private prediction table for resolution reduction; unused with one layer.
    if (size - pos < kDpTableSize) return Error::kTruncated;
    pos += kDpTableSize;
  }
  Scanner scanner(data, size, &out->f);
  if ((e = scanner.Run(pos, &out->sdes, &out->moves)) != Error::kOk) return e;
  const Format& f = out->f;
  out->byPlane.assign(f.planes, {});
  for (size_t i = 0; i < out->sdes.size(); ++i) {
    Sde& sde = out->sdes[i];
    const uint32_t y0 = sde.stripe * f.stripeRows;
    if (y0 >= f.height) continue;  // cut off by a later height change
    const uint32_t y1 = static_cast<uint32_t>(
        std::min<uint64_t>(static_cast<uint64_t>(y0) + f.stripeRows, f.height));
    // AT changes apply from a line of this stripe, counted from its top.
    for (size_t m = sde.firstMove; m < sde.firstMove + sde.moveCount; ++m) {
      if (out->moves[m].yat >= y1 - y0) return Error::kBadMarker;
    }
    std::stable_sort(out->moves.begin() + static_cast<ptrdiff_t>(sde.firstMove),
                     out->moves.begin() + static_cast<ptrdiff_t>(sde.firstMove + sde.moveCount),
                     [](const AtMove& a, const AtMove& b) { return a.yat < b.yat; });
    out->byPlane[sde.plane].push_back(i);
  }
  return Error::kOk;
}

// Decodes the stripes of one plane in order, each into a block of rows.
class PlaneDecoder {
 public:
  PlaneDecoder(const uint8_t* data, const Parsed& parsed, unsigned plane)
      : data_(data), parsed_(parsed), list_(parsed.byPlane[plane]) {
    ps_.Init(parsed.f.stride());
  }

  // Stripe `next` (counted within the plane) into rows of stride bytes.
  void Stripe(size_t next, uint8_t* out) {
    const Format& f = parsed_.f;
    const size_t rowBytes = f.stride();
    const Sde& sde = parsed_.sdes[list_[next]];
    if (ps_.reset) ps_.Restart(rowBytes);
    const uint32_t y0 = sde.stripe * f.stripeRows;
    const uint32_t y1 = static_cast<uint32_t>(
        std::min<uint64_t>(static_cast<uint64_t>(y0) + f.stripeRows, f.height));
    const bool twoLine = (f.options & kOptLrlTwo) != 0;
    const bool tpb = (f.options & kOptTpbOn) != 0;
    uint8_t* tpbSt = ps_.st + (twoLine ? kTpbCxTwoLine : kTpbCxThreeLine);
    const AtMove* move = parsed_.moves.data() + sde.firstMove;
    const AtMove* moveEnd = move + sde.moveCount;
    DecodePixels pixels;
    pixels.dec.Start(data_ + sde.begin, data_ + sde.end);
    for (uint32_t y = y0; y < y1; ++y) {
      while (move != moveEnd && move->yat == y - y0) ps_.tx = (move++)->tx;
      uint8_t* cur = ps_.rows[2];
      bool typical = false;
      if (tpb) {
        const bool same = pixels.dec.Decode(tpbSt) != 0;
        typical = same ? ps_.prevTypical : !ps_.prevTypical;
        ps_.prevTypical = typical;
      }
      if (typical) {
        std::memcpy(cur, ps_.rows[1], rowBytes);
      } else if (twoLine) {
        DecodeLine<true>(ps_, f.width, pixels);
      } else {
        DecodeLine<false>(ps_, f.width, pixels);
      }
      std::memcpy(out + static_cast<size_t>(y - y0) * rowBytes, cur, rowBytes);
      ps_.Rotate();
    }
    if (sde.reset) ps_.reset = true;
  }

 private:
  const uint8_t* data_;
  const Parsed& parsed_;
  const std::vector<size_t>& list_;
  PlaneState ps_;
};

// Stripe blocks shared between the planes' threads and the caller: plane
// threads fill slot s % kSlots of their plane, the caller hands a stripe to
// the sink once every plane has it and frees the slot again.
class StripeRing {
 public:
  static constexpr uint32_t kSlots = 4;

  StripeRing(unsigned planes, size_t blockBytes)
      : done_(planes, 0), blocks_(planes, std::vector<uint8_t>(blockBytes * kSlots)),
        blockBytes_(blockBytes) {}

  uint8_t* Slot(unsigned plane, uint32_t stripe) {
    return blocks_[plane].data() + (stripe % kSlots) * blockBytes_;
  }
  // Plane thread: waits for the slot of `stripe` to be free.
  bool WaitFree(uint32_t stripe) {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [&] { return stop_ || stripe < consumed_ + kSlots; });
    return !stop_;
  }
  void Filled(unsigned plane) {
    std::lock_guard<std::mutex> lock(m_);
    ++done_[plane];
    cv_.notify_all();
  }
  // Caller: waits until every plane has `stripe`.
  void WaitStripe(uint32_t stripe) {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [&] {
      for (uint32_t d : done_)
        if (d <= stripe) return false;
      return true;
    });
  }
  void Consumed() {
    std::lock_guard<std::mutex> lock(m_);
    ++consumed_;
    cv_.notify_all();
  }
  void Stop() {
    std::lock_guard<std::mutex> lock(m_);
    stop_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<uint32_t> done_;
  uint32_t consumed_ = 0;
  bool stop_ = false;
  std::vector<std::vector<uint8_t>> blocks_;
  size_t blockBytes_;
};

}  // namespace

Error Decode(const uint8_t* data, size_t size, StripeSink* sink, const Limits& limits,
             unsigned threads) {
  if (!sink) return Error::kBadParams;
  try {
    Parsed parsed;
    Error e = Parse(data, size, limits, &parsed);
    if (e != Error::kOk) return e;
    const Format& f = parsed.f;
    const size_t rowBytes = f.stride();
    const uint32_t stripes = StripeCount(f.height, f.stripeRows);
    const uint32_t blockRows = std::min(f.stripeRows, f.height);
    std::vector<PlaneDecoder> planes;
    planes.reserve(f.planes);
    for (unsigned p = 0; p < f.planes; ++p) planes.emplace_back(data, parsed, p);
    std::vector<const uint8_t*> rows(f.planes);
    if (threads > f.planes) threads = f.planes;
    if (threads <= 1) {
      std::vector<uint8_t> block(static_cast<size_t>(blockRows) * rowBytes * f.planes);
      if (!sink->Begin(f)) return Error::kNoMemory;
      for (uint32_t s = 0; s < stripes; ++s) {
        const uint32_t y0 = s * f.stripeRows;
        const uint32_t n = std::min(f.stripeRows, f.height - y0);
        for (unsigned p = 0; p < f.planes; ++p) {
          uint8_t* out = block.data() + static_cast<size_t>(p) * blockRows * rowBytes;
          planes[p].Stripe(s, out);
          rows[p] = out;
        }
        if (!sink->Stripe(y0, n, rows.data(), rowBytes)) return Error::kNoMemory;
      }
      return Error::kOk;
    }
    StripeRing ring(f.planes, static_cast<size_t>(blockRows) * rowBytes);
    // Plane threads: thread t takes planes t, t + threads, ...
    auto work = [&](unsigned t) {
      for (uint32_t s = 0; s < stripes; ++s) {
        if (!ring.WaitFree(s)) return;
        for (unsigned p = t; p < f.planes; p += threads) {
          planes[p].Stripe(s, ring.Slot(p, s));
          ring.Filled(p);
        }
      }
    };
    std::vector<Worker> pool(threads);
    auto stop = [&] {
      ring.Stop();
      for (Worker& t : pool) t.Join();
    };
    for (unsigned t = 0; t < threads; ++t) {
      if (!pool[t].Start([&work, t] { work(t); })) {
        stop();  // no thread to be had: the system is out of resources
        return Error::kNoMemory;
      }
    }
    if (!sink->Begin(f)) {
      stop();
      return Error::kNoMemory;
    }
    try {
      for (uint32_t s = 0; s < stripes; ++s) {
        ring.WaitStripe(s);
        const uint32_t y0 = s * f.stripeRows;
        const uint32_t n = std::min(f.stripeRows, f.height - y0);
        for (unsigned p = 0; p < f.planes; ++p) rows[p] = ring.Slot(p, s);
        if (!sink->Stripe(y0, n, rows.data(), rowBytes)) {
          stop();
          return Error::kNoMemory;
        }
        ring.Consumed();
      }
    } catch (...) {
      stop();
      throw;
    }
    for (Worker& t : pool) t.Join();
  } catch (const std::bad_alloc&) {
    return Error::kNoMemory;
  }
  return Error::kOk;
}

namespace {

// Rows of a stripe to a row sink, planes one after the other.
class RowsOfStripes : public StripeSink {
 public:
  explicit RowsOfStripes(RowSink* rows) : rows_(rows) {}
  bool Begin(const Format& f) override { return rows_->Begin(f); }
  bool Stripe(uint32_t y0, uint32_t n, const uint8_t* const* planes, size_t stride) override {
    for (unsigned p = 0; p < planes_; ++p)
      for (uint32_t y = 0; y < n; ++y) rows_->Row(p, y0 + y, planes[p] + y * stride);
    return true;
  }
  unsigned planes_ = 0;

 private:
  RowSink* rows_;
};

}  // namespace

Error Decode(const uint8_t* data, size_t size, RowSink* sink, const Limits& limits) {
  if (!sink) return Error::kBadParams;
  Format f;
  Error e = ReadHeader(data, size, &f);
  if (e != Error::kOk) return e;
  RowsOfStripes adapter(sink);
  adapter.planes_ = f.planes;
  return Decode(data, size, &adapter, limits, 1);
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

namespace {

// Byte k of v[b] is bit 7 - k of b: eight pixels of a plane row spread
// into eight bytes.
struct Spread {
  uint64_t v[256];
  Spread() {
    for (int b = 0; b < 256; ++b) {
      uint64_t x = 0;
      for (int k = 0; k < 8; ++k) x |= static_cast<uint64_t>((b >> (7 - k)) & 1) << (8 * k);
      v[b] = x;
    }
  }
};
const Spread kSpread;

}  // namespace

void MergePlaneRows(const uint8_t* const* planes, size_t offset, uint32_t width, unsigned bits,
                    bool gray, uint8_t* values) {
  const size_t groups = (static_cast<size_t>(width) + 7) / 8;
  for (size_t g = 0; g < groups; ++g) {
    uint64_t v = 0;
    uint8_t prev = 0;
    for (unsigned p = 0; p < bits; ++p) {
      uint8_t b = planes[p][offset + g];
      // Binary plane p is the one above XOR Gray plane p.
      if (gray) b = prev = static_cast<uint8_t>(prev ^ b);
      v |= kSpread.v[b] << (bits - 1 - p);
    }
    const size_t n = width - g * 8 < 8 ? width - g * 8 : 8;
    uint8_t* d = values + g * 8;
    for (size_t k = 0; k < n; ++k) d[k] = static_cast<uint8_t>(v >> (8 * k));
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
  std::vector<const uint8_t*> planes;
  for (const auto& p : image.planes) planes.push_back(p.data());
  for (uint32_t y = 0; y < f.height; ++y)
    MergePlaneRows(planes.data(), y * rowBytes, f.width, bits, gray && bits > 1,
                   values + static_cast<size_t>(y) * valueStride);
}

}  // namespace jbig
