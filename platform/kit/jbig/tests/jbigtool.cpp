// Converts between portable bitmaps / greymaps and bi-level coded streams,
// so that the interoperability check can compare with other tools.
//   jbigtool encode IN.pbm|IN.pgm OUT.jbg [-s rows] [-m mx] [-o order] [-p options] [-b]
//   jbigtool decode IN.jbg OUT.pbm|OUT.pgm [-b]
// A greymap of maxval 2^n - 1 becomes n planes, Gray-coded unless -b.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "jbig.h"

namespace {

// Appends to data in pieces of up to 64 KiB until fread returns 0. An empty file therefore gives
// true and adds nothing.
bool ReadFile(const char* name, std::vector<uint8_t>* data) {
  FILE* f = std::fopen(name, "rb");
  if (!f) return false;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data->insert(data->end(), buf, buf + n);
  std::fclose(f);
  return true;
}

bool WriteFile(const char* name, const std::vector<uint8_t>& data) {
  FILE* f = std::fopen(name, "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // fclose comes first in the condition so that the file is closed even after a short write. Its
  // result counts too, because buffered bytes may fail to reach the disk only at that point.
  return std::fclose(f) == 0 && ok;
}

// Reads the next header number of a portable map, skipping comments.
bool Number(const std::vector<uint8_t>& d, size_t* pos, unsigned long* v) {
  while (*pos < d.size()) {
    if (d[*pos] == '#') {
      while (*pos < d.size() && d[*pos] != '\n') ++*pos;
    } else if (d[*pos] == ' ' || d[*pos] == '\t' || d[*pos] == '\r' || d[*pos] == '\n') {
      ++*pos;
    } else {
      break;
    }
  }
  // At least one digit is required here; the end of the data or any other character fails without
  // setting *v.
  if (*pos >= d.size() || d[*pos] < '0' || d[*pos] > '9') return false;
  *v = 0;
  while (*pos < d.size() && d[*pos] >= '0' && d[*pos] <= '9') {
    *v = *v * 10 + (d[*pos] - '0');
    // Checked after each digit, so the value multiplied by 10 is never above 1000000 and cannot
    // overflow even a 32-bit unsigned long.
    if (*v > 1000000) return false;
    ++*pos;
  }
  return true;
}

// Returns 1 so that main can report an error and set the exit status in one statement.
int Fail(const char* what) {
  std::fprintf(stderr, "jbigtool: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Fail("usage: jbigtool encode|decode IN OUT [options]");
  const std::string mode = argv[1];
  jbig::Format fmt;
  bool binary = false;
  for (int i = 4; i < argc; ++i) {
    const std::string opt = argv[i];
    if (opt == "-b") {
      binary = true;
      continue;
    }
    // Every option except -b takes the following argument. Base 0 in strtoul accepts decimal, 0x
    // hexadecimal and octal with a leading 0.
    if (i + 1 >= argc) return Fail("option needs a value");
    const unsigned long v = std::strtoul(argv[++i], nullptr, 0);
    if (opt == "-s") {
      fmt.stripeRows = static_cast<uint32_t>(v);
    } else if (opt == "-m") {
      fmt.maxAtShift = static_cast<uint8_t>(v);
    } else if (opt == "-o") {
      fmt.order = static_cast<uint8_t>(v);
    } else if (opt == "-p") {
      fmt.options = static_cast<uint8_t>(v);
    } else {
      return Fail("unknown option");
    }
  }
  std::vector<uint8_t> in;
  if (!ReadFile(argv[2], &in)) return Fail("cannot read input");

  if (mode == "encode") {
    if (in.size() < 2 || in[0] != 'P' || (in[1] != '4' && in[1] != '5')) {
      return Fail("input is not a raw PBM or PGM");
    }
    size_t pos = 2;
    // maxval keeps its 1 for a P4 file, whose header has no such number.
    unsigned long w, h, maxval = 1;
    if (!Number(in, &pos, &w) || !Number(in, &pos, &h) ||
        (in[1] == '5' && !Number(in, &pos, &maxval))) {
      return Fail("bad portable map header");
    }
    // Just one whitespace byte separates the header from the pixels. Skipping more could swallow
    // pixel bytes that happen to equal a space or newline.
    ++pos;
    fmt.width = static_cast<uint32_t>(w);
    fmt.height = static_cast<uint32_t>(h);
    std::vector<uint8_t> out;
    jbig::Error e;
    if (in[1] == '4') {
      fmt.planes = 1;
      if (in.size() - pos < fmt.stride() * h) return Fail("short bitmap");
      // With one plane, the address of p serves as an array of one plane pointer.
      const uint8_t* p = in.data() + pos;
      e = jbig::Encode(fmt, &p, fmt.stride(), &out);
    } else {
      // Finds the smallest bit count whose maximum reaches maxval. 255 gives 8; 200 also stops at
      // 8 but then fails the equality test, and 0 leaves bits at 0, which is refused.
      unsigned bits = 0;
      while ((1ul << bits) - 1 < maxval) ++bits;
      if (bits < 1 || bits > 8 || (1ul << bits) - 1 != maxval) return Fail("maxval not 2^n-1");
      if (in.size() - pos < w * h) return Fail("short greymap");
      fmt.planes = bits;
      const auto planes = jbig::SplitPlanes(in.data() + pos, fmt.width, fmt.height, w, bits,
                                            !binary);
      // These pointers refer into planes, which has to stay alive and unchanged until Encode
      // returns.
      std::vector<const uint8_t*> ptrs;
      for (const auto& p : planes) ptrs.push_back(p.data());
      e = jbig::Encode(fmt, ptrs.data(), fmt.stride(), &out);
    }
    if (e != jbig::Error::kOk) return Fail(jbig::ErrorText(e));
    return WriteFile(argv[3], out) ? 0 : Fail("cannot write output");
  }

  if (mode == "decode") {
    jbig::Image img;
    const jbig::Error e = jbig::Decode(in.data(), in.size(), &img);
    if (e != jbig::Error::kOk) return Fail(jbig::ErrorText(e));
    const jbig::Format& f = img.format;
    std::vector<uint8_t> out;
    std::string head;
    if (f.planes == 1) {
      head = "P4\n" + std::to_string(f.width) + " " + std::to_string(f.height) + "\n";
      out.assign(head.begin(), head.end());
      out.insert(out.end(), img.planes[0].begin(), img.planes[0].end());
    } else {
      // A greymap pixel is written as one byte, so eight planes (maxval 255) is the limit; three
      // planes give maxval 7.
      if (f.planes > 8) return Fail("more than 8 planes");
      head = "P5\n" + std::to_string(f.width) + " " + std::to_string(f.height) + "\n" +
             std::to_string((1u << f.planes) - 1) + "\n";
      out.assign(head.begin(), head.end());
      // The header length is kept as an offset, and the pixel pointer is formed only after resize,
      // which may move the buffer.
      const size_t at = out.size();
      out.resize(at + static_cast<size_t>(f.width) * f.height);
      jbig::MergePlanes(img, !binary, out.data() + at, f.width);
    }
    return WriteFile(argv[3], out) ? 0 : Fail("cannot write output");
  }
  return Fail("unknown mode");
}
