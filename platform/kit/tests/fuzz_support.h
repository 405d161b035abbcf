// Seeded mutation of valid inputs for the readers' robustness tests, and a
// watchdog that names the case a reader hangs or crashes on.
#pragma once

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace fuzz {

typedef std::vector<BYTE> Bytes;

// splitmix64: the same cases on every run and machine.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed) {}
  uint64_t Next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  size_t Below(size_t n) { return n ? size_t(Next() % n) : 0; }

 private:
  uint64_t s_;
};

// Positions near the start hold the headers, where damage matters most:
// half the mutations land in the first `head` bytes.
inline size_t Pick(Rng& r, size_t size, size_t head) {
  if (size == 0) return 0;
  if (r.Below(2) && head) return r.Below(head < size ? head : size);
  return r.Below(size);
}

inline void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4 && at + i < b.size(); ++i) b[at + i] = BYTE(v >> (8 * i));
}

// A header field the mutations aim at: offset, 1, 2 or 4 bytes, byte order.
struct Field {
  size_t offset;
  int width;
  bool bigEndian;
};

// What a format knows of itself: its fields and byte strings (markers,
// tags, segment heads) worth inserting or writing over the data.
struct Shape {
  std::vector<Field> fields;
  std::vector<Bytes> tokens;
};

inline void PutField(Bytes& b, const Field& f, uint32_t v) {
  for (int i = 0; i < f.width; ++i) {
    size_t at = f.offset + (f.bigEndian ? f.width - 1 - i : i);
    if (at < b.size()) b[at] = BYTE(v >> (8 * i));
  }
}

// The fields of a BMP file's headers (`base` 0) or of a packed DIB (-14),
// masks included, and the run-length escapes.
inline Shape BmpShape(int base) {
  Shape s;
  const int file[][2] = {{2, 4}, {10, 4}};
  const int info[][2] = {{14, 4}, {18, 4}, {22, 4}, {26, 2}, {28, 2}, {30, 4}, {34, 4},
                         {38, 4}, {46, 4}, {50, 4}, {54, 4}, {58, 4}, {62, 4}};
  if (base == 0)
    for (auto& f : file)
      s.fields.push_back({size_t(f[0]), f[1], false});
  for (auto& f : info)
    s.fields.push_back({size_t(f[0] + base), f[1], false});
  s.tokens = {{0, 0}, {0, 1}, {0, 2, 255, 255}, {0, 2, 0, 200}, {0, 255}, {0, 3}, {255, 7},
              {0, 254, 1}, {12, 0, 0, 0}, {108, 0, 0, 0}};
  return s;
}

// One to three mutations of `in`; `head` is the size of the header region.
inline Bytes Mutate(const Bytes& in, Rng& r, size_t head, const Shape* shape = nullptr) {
  static const BYTE kSpecial[] = {0x00, 0xFF, 0x7F, 0x80};
  static const uint32_t kHuge[] = {0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu, 0x7FFFFFFEu,
                                   0x40000000u, 0x10000u,    0xFFFFu,     0xFFFF0000u,
                                   0xFFFFFFFEu, 0x01000000u, 0u,          1u};
  Bytes b = in;
  static const uint32_t kField[] = {0,      1,      2,      3,      4,       5,          8,
                                    12,     16,     24,     32,     40,      64,         108,
                                    124,    255,    256,    0x7FFF, 0x8000,  0xFFFF,     0x10000,
                                    65536,  65535,  0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFFFEu};
  int count = 1 + int(r.Below(3));
  for (int k = 0; k < count; ++k) {
    const unsigned kinds = shape ? 9 : 7;
    switch (r.Below(kinds)) {
      case 7: {  // a known field: a boundary value, or off by one from the old
        if (shape->fields.empty()) break;
        const Field& f = shape->fields[r.Below(shape->fields.size())];
        uint32_t old = 0;
        for (int i = 0; i < f.width && f.offset + i < b.size(); ++i)
          old |= uint32_t(b[f.offset + (f.bigEndian ? f.width - 1 - i : i)]) << (8 * i);
        uint32_t v = r.Below(4) ? kField[r.Below(sizeof kField / sizeof kField[0])]
                                : old + uint32_t(r.Below(3)) - 1;
        if (r.Below(5) == 0) v = uint32_t(-int32_t(old));
        PutField(b, f, v);
        break;
      }
      case 8: {  // a token inserted or written over
        if (shape->tokens.empty()) break;
        const Bytes& t = shape->tokens[r.Below(shape->tokens.size())];
        size_t at = r.Below(b.size() + 1);
        if (r.Below(2)) {
          b.insert(b.begin() + at, t.begin(), t.end());
        } else {
          for (size_t i = 0; i < t.size(); ++i)
            if (at + i < b.size()) b[at + i] = t[i];
        }
        break;
      }
      case 0:  // bit flip
        if (!b.empty()) b[Pick(r, b.size(), head)] ^= BYTE(1u << r.Below(8));
        break;
      case 1:  // byte overwrite
        if (!b.empty()) b[Pick(r, b.size(), head)] = kSpecial[r.Below(4)];
        break;
      case 2:  // truncation
        b.resize(r.Below(b.size() + 1));
        break;
      case 3: {  // insertion of a copied or filled chunk
        size_t at = r.Below(b.size() + 1), n = 1 + r.Below(64);
        Bytes chunk(n, kSpecial[r.Below(4)]);
        if (!b.empty() && r.Below(2))
          for (size_t i = 0; i < n; ++i) chunk[i] = b[(at + i) % b.size()];
        b.insert(b.begin() + at, chunk.begin(), chunk.end());
        break;
      }
      case 4: {  // duplication of a chunk in place
        if (b.empty()) break;
        size_t at = r.Below(b.size()), n = 1 + r.Below(std::min<size_t>(256, b.size() - at));
        Bytes chunk(b.begin() + at, b.begin() + at + n);
        b.insert(b.begin() + at, chunk.begin(), chunk.end());
        break;
      }
      case 5:  // header field: a huge or negative 32-bit value
      case 6: {
        if (b.empty()) break;
        size_t at = Pick(r, b.size(), head);
        if (r.Below(2)) at &= ~size_t(1);
        uint32_t v = kHuge[r.Below(sizeof kHuge / sizeof kHuge[0])];
        if (r.Below(3) == 0) {  // 16-bit fields
          if (at < b.size()) b[at] = BYTE(v);
          if (at + 1 < b.size()) b[at + 1] = BYTE(v >> 8);
        } else {
          Put32(b, at, v);
        }
        break;
      }
    }
  }
  return b;
}

// The running case, for the watchdog and the crash filter.
inline std::atomic<unsigned>& Tick() {
  static std::atomic<unsigned> t{0};
  return t;
}
inline char* CaseName() {
  static char name[128] = "";
  return name;
}
inline void Begin(const char* reader, int index) {
  snprintf(CaseName(), 128, "%s case %d", reader, index);
  ++Tick();
}

inline LONG WINAPI OnCrash(EXCEPTION_POINTERS* e) {
  fprintf(stderr, "CRASH (code %08lx) in %s\n", e->ExceptionRecord->ExceptionCode, CaseName());
  fflush(stderr);
  return EXCEPTION_CONTINUE_SEARCH;
}

// A case that takes longer than `seconds` counts as a hang: the program
// names it and stops.
class Watchdog {
 public:
  explicit Watchdog(int seconds = 20) {
    SetUnhandledExceptionFilter(OnCrash);
    thread_ = std::thread([this, seconds] {
      unsigned last = Tick();
      int still = 0;
      while (!stop_) {
        Sleep(100);
        unsigned now = Tick();
        if (now != last) {
          last = now;
          still = 0;
        } else if (++still > seconds * 10) {
          fprintf(stderr, "HANG in %s\n", CaseName());
          fflush(stderr);
          TerminateProcess(GetCurrentProcess(), 3);
        }
      }
    });
  }
  ~Watchdog() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace fuzz
