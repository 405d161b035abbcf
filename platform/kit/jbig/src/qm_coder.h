// The adaptive binary arithmetic coder of bi-level image coding (the
// QM-coder): 16-bit interval register, conditional exchange and the
// 113-state probability estimator. Each context's state byte holds the
// estimator index in bits 0..6 and the more probable symbol in bit 7.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace jbig {
namespace detail {

struct QmState {
  uint16_t lsz;      // size of the less probable symbol's sub-interval
  uint8_t nmps;      // next index after coding the more probable symbol
  uint8_t nlps;      // next index after the less probable one, bit 7 = swap MPS
};

extern const QmState kQmTable[113];

// Encodes into a raw byte vector; carries ripple back into bytes already
// written, so no byte is held back. Marker-escaping of 0xFF is left to the
// writer of the stripe (see AppendEscaped). The coder is a small value kept
// in locals by the line loops: the probability bytes it writes cannot then
// alias its registers. Reserve(n) makes room for n more bytes; a pixel
// never emits more than two.
class QmEncoder {
 public:
  explicit QmEncoder(std::vector<uint8_t>* out) : out_(out) {}

  void Start() {
    c_ = 0;
    a_ = 0x10000;
    ct_ = 11;
    n_ = 0;
    buf_ = out_->data();
  }

  void Reserve(size_t n) {
    if (out_->size() < n_ + n + 8) {
      out_->resize((n_ + n + 8) * 2);
      buf_ = out_->data();
    }
  }

  __attribute__((always_inline)) void Encode(uint8_t* st, int pix) {
    const uint8_t s = *st;
    const QmState& q = kQmTable[s & 0x7f];
    const uint32_t lsz = q.lsz;
    a_ -= lsz;
    if (pix == (s >> 7)) {
      if (a_ >= 0x8000) return;
      if (a_ < lsz) {  // exchange: the more probable symbol takes the upper part
        c_ += a_;
        a_ = lsz;
      }
      *st = static_cast<uint8_t>((s & 0x80) | q.nmps);
    } else {
      if (a_ >= lsz) {
        c_ += a_;
        a_ = lsz;
      }
      *st = static_cast<uint8_t>(((s & 0x80) ^ (q.nlps & 0x80)) | (q.nlps & 0x7f));
    }
    do {
      a_ <<= 1;
      c_ <<= 1;
      if (--ct_ == 0) ByteOut();
    } while (a_ < 0x8000);
  }

  // Ends the code word with the value of most trailing zero bits inside the
  // interval, then drops trailing zero bytes: the decoder reads zeros there.
  // The coded bytes are out->data()[0, size) afterwards.
  size_t Finish() {
    Reserve(4);
    const uint32_t t = (c_ + a_ - 1) & 0xffff0000u;
    c_ = t < c_ ? t + 0x8000 : t;
    c_ <<= ct_;
    ByteOut();
    c_ <<= 8;
    ByteOut();
    while (n_ > 0 && buf_[n_ - 1] == 0) --n_;
    return n_;
  }

 private:
  __attribute__((always_inline)) void ByteOut() {
    const uint32_t t = c_ >> 19;
    if (t & 0x100) {
      // A carry can never run past the first byte: C + A stays below 1.
      for (size_t i = n_; i > 0;) {
        --i;
        if (++buf_[i] != 0) break;
      }
    }
    buf_[n_++] = static_cast<uint8_t>(t);
    c_ &= 0x7ffff;
    ct_ = 8;
  }

  std::vector<uint8_t>* out_;
  uint8_t* buf_ = nullptr;
  size_t n_ = 0;
  uint32_t c_ = 0, a_ = 0x10000;
  int ct_ = 11;
};

// Decodes one code word given as its escaped bytes (0xFF 0x00 pairs stand for
// 0xFF); past the end it reads zeros, as the code word's end is implicit.
class QmDecoder {
 public:
  void Start(const uint8_t* begin, const uint8_t* end) {
    p_ = begin;
    end_ = end;
    c_ = 0;
    c_ |= static_cast<uint32_t>(ByteIn()) << 24;
    c_ |= static_cast<uint32_t>(ByteIn()) << 16;
    c_ |= static_cast<uint32_t>(ByteIn()) << 8;
    ct_ = 8;
    a_ = 0x10000;
  }

  __attribute__((always_inline)) int Decode(uint8_t* st) {
    const uint8_t s = *st;
    const QmState& q = kQmTable[s & 0x7f];
    const uint32_t lsz = q.lsz;
    int pix;
    a_ -= lsz;
    if ((c_ >> 16) < a_) {
      if (a_ >= 0x8000) return s >> 7;
      if (a_ < lsz) {
        pix = Lps(st, s, q);
      } else {
        pix = s >> 7;
        *st = static_cast<uint8_t>((s & 0x80) | q.nmps);
      }
    } else {
      c_ -= a_ << 16;
      if (a_ < lsz) {
        pix = s >> 7;
        *st = static_cast<uint8_t>((s & 0x80) | q.nmps);
      } else {
        pix = Lps(st, s, q);
      }
      a_ = lsz;
    }
    do {
      if (ct_ == 0) {
        c_ |= static_cast<uint32_t>(ByteIn()) << 8;
        ct_ = 8;
      }
      a_ <<= 1;
      c_ <<= 1;
      --ct_;
    } while (a_ < 0x8000);
    return pix;
  }

 private:
  __attribute__((always_inline)) static int Lps(uint8_t* st, uint8_t s, const QmState& q) {
    *st = static_cast<uint8_t>(((s & 0x80) ^ (q.nlps & 0x80)) | (q.nlps & 0x7f));
    return (s >> 7) ^ 1;
  }

  __attribute__((always_inline)) uint8_t ByteIn() {
    if (p_ >= end_) return 0;
    const uint8_t b = *p_++;
    if (b == 0xff) ++p_;  // the stuffed zero; the scanner guarantees it is there
    return b;
  }

  const uint8_t* p_ = nullptr;
  const uint8_t* end_ = nullptr;
  uint32_t c_ = 0, a_ = 0x10000;
  int ct_ = 0;
};

// Appends raw code bytes with every 0xFF followed by a zero byte.
void AppendEscaped(std::vector<uint8_t>* out, const uint8_t* raw, size_t n);

}  // namespace detail
}  // namespace jbig
