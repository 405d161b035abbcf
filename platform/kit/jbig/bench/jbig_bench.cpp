// Times encoding and decoding of a scanned-page-sized 5-bit luminance image
// (2480 x 3508, five Gray-coded planes).
//   jbig_bench [--quick] [--write PREFIX]
// --quick uses a smaller page and one round; --write also stores the greymap
// (PREFIX.pgm, maxval 31) and our stream (PREFIX.jbg) for comparing with
// other tools.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "jbig.h"

namespace {

// A page: white paper with faint noise, lines of "text" blocks, a photo-like
// gradient with grain and a ruled box.
std::vector<uint8_t> MakePage(uint32_t w, uint32_t h) {
  // One byte per pixel, starting as white: 31 is the highest 5-bit value. The cast keeps the
  // product from being computed in 32 bits.
  std::vector<uint8_t> v(static_cast<size_t>(w) * h, 31);
  // The fixed seed gives the same page on each run, so stream sizes can be compared between runs.
  // An added or dropped draw below shifts the random values of the pixels after it.
  std::mt19937 rng(1234);
  for (uint32_t y = 0; y < h; ++y) {
    uint8_t* row = &v[static_cast<size_t>(y) * w];
    for (uint32_t x = 0; x < w; ++x) {
      if (rng() % 97 == 0) row[x] = 30;  // paper grain
    }
    // Text lines in the upper half: words of glyph-like blocks.
    const uint32_t line = y / 60;
    // Text covers rows 21 to 49 of each 60-row band, and every seventh band stays blank.
    if (y < h / 2 && (y % 60) > 20 && (y % 60) < 50 && line % 7 != 6) {
      for (uint32_t x = 200; x + 200 < w; ++x) {
        const uint32_t cell = (x / 23) * 131 + line * 17;
        if ((cell % 11) == 3) continue;  // space between words
        const uint32_t gx = x % 23, gy = y % 60 - 20;
        const bool stroke = gx < 3 || (gx > 15 && gx < 19) || ((cell % 3) == 0 && gy < 4) ||
                            ((cell % 5) == 1 && gy > 24);
        // Strokes are near black (0 to 2), and the pixels beside them get mid greys (18 to 25)
        // like the soft edges of a scan.
        if (stroke) row[x] = static_cast<uint8_t>(rng() % 3);
        else if (gx < 5 || (gx > 13 && gx < 21)) row[x] = static_cast<uint8_t>(18 + rng() % 8);
      }
    }
    // A photo in the lower half.
    if (y > h / 2 + 100 && y < h - 400) {
      // The bounds are unsigned, so a page narrower than 300 pixels would wrap w - 300 around.
      for (uint32_t x = 300; x < w - 300; ++x) {
        // A diagonal ramp: on the full page it runs from 11 at the photo's top left to 27 at its
        // bottom right, before the grain of -1 to 1.
        const int base = static_cast<int>((x + y) * 31 / (w + h));
        const int grain = static_cast<int>(rng() % 3) - 1;
        const int val = base + grain;
        row[x] = static_cast<uint8_t>(val < 0 ? 0 : val > 31 ? 31 : val);
      }
    }
    // A ruled box around the photo.
    if (y == h / 2 + 80 || y == h - 380) {
      for (uint32_t x = 280; x < w - 280; ++x) row[x] = 0;
    }
  }
  return v;
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

bool WriteFile(const std::string& name, const void* head, size_t headSize, const void* data,
               size_t size) {
  FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(head, 1, headSize, f) == headSize;
  ok = std::fwrite(data, 1, size, f) == size && ok;
  // Closing flushes buffered data and can fail itself, so its result counts too; it comes first so
  // the file is closed even after a failed write.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  bool quick = false;
  std::string prefix;
  // Unknown arguments are ignored, as is a --write with nothing after it.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) quick = true;
    else if (std::strcmp(argv[i], "--write") == 0 && i + 1 < argc) prefix = argv[++i];
  }
  const uint32_t w = quick ? 620 : 2480, h = quick ? 877 : 3508;
  const int rounds = quick ? 1 : 3;
  const std::vector<uint8_t> page = MakePage(w, h);

  jbig::Format fmt;
  fmt.width = w;
  fmt.height = h;
  fmt.planes = 5;
  const auto planes = jbig::SplitPlanes(page.data(), w, h, w, 5, true);
  std::vector<const uint8_t*> ptrs;
  // These pointers borrow from planes, which must stay alive and unchanged while encoding.
  for (const auto& p : planes) ptrs.push_back(p.data());

  double encBest = 1e9, decBest = 1e9;
  std::vector<uint8_t> stream;
  for (int r = 0; r < rounds; ++r) {
    // Encode appends, so without this each round would add another stream. The last round's stream
    // is what the later sections decode and compare against.
    stream.clear();
    const auto t0 = std::chrono::steady_clock::now();
    const jbig::Error e = jbig::Encode(fmt, ptrs.data(), fmt.stride(), &stream);
    const auto t1 = std::chrono::steady_clock::now();
    if (e != jbig::Error::kOk) {
      std::printf("encode failed: %s\n", jbig::ErrorText(e));
      return 1;
    }
    encBest = std::min(encBest, Seconds(t0, t1));
  }
  for (int r = 0; r < rounds; ++r) {
    jbig::Image img;
    const auto t0 = std::chrono::steady_clock::now();
    const jbig::Error e = jbig::Decode(stream.data(), stream.size(), &img);
    const auto t1 = std::chrono::steady_clock::now();
    // The coding is lossless, so the planes must match exactly, including the zero bits past the
    // width.
    if (e != jbig::Error::kOk || img.planes != planes) {
      std::printf("decode failed: %s\n", jbig::ErrorText(e));
      return 1;
    }
    decBest = std::min(decBest, Seconds(t0, t1));
  }
  // The same through the row interfaces straight from and to 8-bit values,
  // as the page writer and reader use them (no whole planes in memory).
  double rowEncBest = 1e9, rowDecBest = 1e9;
  for (int r = 0; r < rounds; ++r) {
    std::vector<uint8_t> again;
    const auto t0 = std::chrono::steady_clock::now();
    const jbig::Error e = jbig::Encode(
        fmt,
        [&](unsigned p, uint32_t y, uint8_t* row) {
          jbig::ExtractPlaneRow(&page[static_cast<size_t>(y) * w], w, 5, p, true, row);
        },
        &again);
    const auto t1 = std::chrono::steady_clock::now();
    // Both inputs feed the same encoder, so the streams must agree byte for byte.
    if (e != jbig::Error::kOk || again != stream) {
      std::printf("row encode differs\n");
      return 1;
    }
    rowEncBest = std::min(rowEncBest, Seconds(t0, t1));
  }
  struct Sink : jbig::RowSink {
    bool Begin(const jbig::Format& f) override {
      width = f.width;
      // AddPlaneRow only ORs bits in, so the values have to start at zero.
      values.assign(static_cast<size_t>(f.width) * f.height, 0);
      return true;
    }
    void Row(unsigned plane, uint32_t y, const uint8_t* row) override {
      jbig::AddPlaneRow(row, width, 5, plane, &values[static_cast<size_t>(y) * width]);
    }
    uint32_t width = 0;
    std::vector<uint8_t> values;
  };
  for (int r = 0; r < rounds; ++r) {
    Sink sink;
    const auto t0 = std::chrono::steady_clock::now();
    const jbig::Error e = jbig::Decode(stream.data(), stream.size(), &sink);
    // Undoing the Gray code needs all five bits of a value, so it waits until every plane is in;
    // it is part of the measured time. For example, 30 is stored as 30 ^ 15 = 17, and 17 becomes
    // 25, 31 and then 30 again.
    jbig::GrayToBinary(sink.values.data(), sink.values.size(), 5);
    const auto t1 = std::chrono::steady_clock::now();
    if (e != jbig::Error::kOk || sink.values != page) {
      std::printf("row decode differs\n");
      return 1;
    }
    rowDecBest = std::min(rowDecBest, Seconds(t0, t1));
  }

  std::printf("page %ux%u, 5 planes, L0 %u, options 0x%02x, MX %u\n", w, h, fmt.stripeRows,
              fmt.options, fmt.maxAtShift);
  // This counts all five planes together, so uncompressed data would be 5 bits per pixel.
  std::printf("stream %zu bytes (%.2f bits per pixel)\n", stream.size(),
              stream.size() * 8.0 / (static_cast<double>(w) * h));
  std::printf("planes:           encode %.3f s, decode %.3f s (best of %d)\n", encBest,
              decBest, rounds);
  std::printf("8-bit value rows: encode %.3f s, decode %.3f s (best of %d)\n", rowEncBest,
              rowDecBest, rounds);

  if (!prefix.empty()) {
    const std::string head = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n31\n";
    // The stream already starts with its own header, so the .jbg file gets an empty head. If the
    // greymap fails, the stream is not written.
    if (!WriteFile(prefix + ".pgm", head.data(), head.size(), page.data(), page.size()) ||
        !WriteFile(prefix + ".jbg", "", 0, stream.data(), stream.size())) {
      std::printf("cannot write %s files\n", prefix.c_str());
      return 1;
    }
  }
  return 0;
}
