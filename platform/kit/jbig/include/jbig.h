// Bi-level image coding (ITU-T T.82): sequential, one resolution layer,
// any number of bit planes, typical prediction and the adaptive template
// pixel. Planes are packed rows of (width + 7) / 8 bytes, leftmost pixel in
// the most significant bit, 1 = black; the bits past the width are zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace jbig {

// Order byte of the header: sequence of stripes and planes.
enum : uint8_t {
  kOrderSmid = 0x01,
  kOrderIleave = 0x02,
  kOrderSeq = 0x04,
  kOrderHitolo = 0x08,
};

// Options byte of the header.
enum : uint8_t {
  kOptDpLast = 0x01,
  kOptDpPriv = 0x02,
  kOptDpOn = 0x04,
  kOptTpbOn = 0x08,   // typical prediction of whole lines
  kOptTpdOn = 0x10,
  kOptVLength = 0x20, // the height may shrink by a NEWLEN marker
  kOptLrlTwo = 0x40,  // two-line template instead of three lines
};

enum class Error {
  kOk = 0,
  kBadParams,      // encoder input out of range
  kTruncated,      // the data ends before the image does
  kBadHeader,      // a header field is out of range
  kTooLarge,       // sizes beyond the decoder's limits
  kUnsupported,    // valid but not handled here (resolution layers, vertical AT)
  kBadMarker,      // unknown or misplaced marker, bad marker contents
  kAborted,        // the stream carries an ABORT marker
  kNoMemory,
};

const char* ErrorText(Error e);

struct Format {
  uint32_t width = 0;
  uint32_t height = 0;
  unsigned planes = 1;          // 1..255
  uint32_t stripeRows = 128;    // L0: rows per stripe
  uint8_t order = kOrderIleave | kOrderSmid;
  uint8_t options = kOptTpbOn;
  uint8_t maxAtShift = 8;       // MX: 0 keeps the template fixed; at most 127

  size_t stride() const { return (static_cast<size_t>(width) + 7) / 8; }
};

struct Image {
  Format format;
  std::vector<std::vector<uint8_t>> planes;  // plane 0 first, as stored
};

// Encodes `format.planes` planes, each `format.height` rows of `stride` bytes
// (stride >= format.stride()); bits past the width are ignored. Appends the
// whole stream (header and stripes) to `out`.
Error Encode(const Format& format, const uint8_t* const* planes, size_t stride,
             std::vector<uint8_t>* out);
Error Encode(const Image& image, std::vector<uint8_t>* out);

// Encodes rows fetched on demand, so no plane need exist whole: the source
// writes row y of a plane into `row` (format.stride() bytes), each row once.
// With a movable template pixel the encoder keeps one stripe of one plane.
using RowSource = std::function<void(unsigned plane, uint32_t y, uint8_t* row)>;
Error Encode(const Format& format, const RowSource& source, std::vector<uint8_t>* out);
// The same with the planes coded on up to `threads` threads at once: the
// source is then called from several threads together, never for one plane
// from two. The stream is the same whatever the number of threads.
Error Encode(const Format& format, const RowSource& source, std::vector<uint8_t>* out,
             unsigned threads);
// The same handing the stream over piece by piece, in order, as soon as
// each piece is coded (from the calling thread); a sink returning false
// stops the coding with kAborted.
using ByteSink = std::function<bool(const uint8_t* data, size_t size)>;
Error Encode(const Format& format, const RowSource& source, const ByteSink& sink,
             unsigned threads);

struct Limits {
  uint32_t maxWidth = 65535;
  uint32_t maxHeight = 65535;
  unsigned maxPlanes = 32;
  size_t maxBytes = 256u << 20;  // all decoded planes together
};

// Decodes a whole stream. On failure `out` is left empty.
Error Decode(const uint8_t* data, size_t size, Image* out,
             const Limits& limits = Limits());

// Receives decoded rows a stripe at a time from the top, within a stripe
// plane 0's rows first. Begin comes once, after the whole stream has been
// checked for its structure and with the final height; returning false
// stops with kNoMemory.
class RowSink {
 public:
  virtual ~RowSink() = default;
  virtual bool Begin(const Format& format) = 0;
  virtual void Row(unsigned plane, uint32_t y, const uint8_t* row) = 0;
};
Error Decode(const uint8_t* data, size_t size, RowSink* sink,
             const Limits& limits = Limits());

// Receives the decoded image a stripe at a time with all its planes:
// planes[p] holds `rows` rows of plane p, `stride` bytes each, for the rows
// from y0 on. Begin and Stripe come from the calling thread, stripes in
// order from the top, whatever the stream's order of planes and stripes.
// Either returning false stops the decoding with kNoMemory.
class StripeSink {
 public:
  virtual ~StripeSink() = default;
  virtual bool Begin(const Format& format) = 0;
  virtual bool Stripe(uint32_t y0, uint32_t rows, const uint8_t* const* planes,
                      size_t stride) = 0;
};
// Bit planes are independent, so up to `threads` threads decode them at
// once, a few stripes ahead of the sink; 1 decodes on the calling thread.
Error Decode(const uint8_t* data, size_t size, StripeSink* sink, const Limits& limits,
             unsigned threads);

// Reads only the 20-byte header (and checks it).
Error ReadHeader(const uint8_t* data, size_t size, Format* out);

// Grey values of `bits` bits (1..8, values below 2^bits) to planes and back.
// Plane 0 carries the most significant bit; with `gray` the values are
// Gray-coded first (v XOR v >> 1), which keeps the planes smoother.

// One row of one plane from a row of values (packed into row).
void ExtractPlaneRow(const uint8_t* values, uint32_t width, unsigned bits, unsigned plane,
                     bool gray, uint8_t* row);
// ORs one plane row into a row of values that starts zeroed; after the last
// plane, GrayToBinary undoes the Gray code when it was used.
void AddPlaneRow(const uint8_t* row, uint32_t width, unsigned bits, unsigned plane,
                 uint8_t* values);
void GrayToBinary(uint8_t* values, size_t count, unsigned bits);
// A row of values from the same row of every plane (byte `offset` on of
// each), eight pixels at a time; `gray` undoes the Gray code.
void MergePlaneRows(const uint8_t* const* planes, size_t offset, uint32_t width, unsigned bits,
                    bool gray, uint8_t* values);

std::vector<std::vector<uint8_t>> SplitPlanes(const uint8_t* values, uint32_t width,
                                              uint32_t height, size_t valueStride,
                                              unsigned bits, bool gray = true);
void MergePlanes(const Image& image, bool gray, uint8_t* values, size_t valueStride);

}  // namespace jbig
