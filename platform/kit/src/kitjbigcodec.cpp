// The JBIG codec of the kit (format KIT_FORMAT_JBIG): a palette bitmap of n
// bits (1..8) is stored as n bit planes of one sequential, single-layer
// T.82 stream.
//
// What the planes hold: the grey level of each pixel's palette entry,
// quantised to the n-bit ramp q = (level * (2^n - 1) + 127) / 255. With more
// than one plane q is Gray-coded (q XOR q >> 1) and plane 0 carries its most
// significant bit; with one plane the bit is 1 for black (q = 0). These are
// the conventions every T.82 tool assumes, so a standard decoder turns the
// stream into the PGM (or PBM) of q. Loading gives an n-bit bitmap whose
// palette is the grey ramp round(255 * q / (2^n - 1)) in index order: the
// pixels look as they did, whatever order the writer's palette had.
//
// T.82 has no field for the resolution: the writer puts it into a comment
// segment right after the header (ESC COMMENT, length 13, "QKRES" and the
// horizontal and vertical dots per inch as 32-bit big-endian numbers), which
// every decoder skips; the loader reads it back from there.
#include "kitinternal.h"

#include <jbig.h>

#include <cstdlib>
#include <exception>
#include <new>
#include <vector>

using namespace kit;

namespace {

// Longest stream the loader takes in; far beyond any page the kit can hold.
const LONGLONG kMaxStreamBytes = 256LL << 20;

const size_t kHeaderBytes = 20;
const BYTE kResTag[5] = {'Q', 'K', 'R', 'E', 'S'};
const size_t kResSegment = 2 + 4 + sizeof(kResTag) + 8;

void PutBe32(BYTE* p, DWORD v)
{
    p[0] = (BYTE)(v >> 24);
    p[1] = (BYTE)(v >> 16);
    p[2] = (BYTE)(v >> 8);
    p[3] = (BYTE)v;
}

DWORD Be32(const BYTE* p)
{
    return ((DWORD)p[0] << 24) | ((DWORD)p[1] << 16) | ((DWORD)p[2] << 8) | p[3];
}

// The resolution comment of our writer, when the stream has one.
void ReadResolution(const BYTE* data, size_t size, KITBITMAP* bmp)
{
    if (size < kHeaderBytes + kResSegment)
        return;
    const BYTE* p = data + kHeaderBytes;
    if (p[0] != 0xFF || p[1] != 0x07 || Be32(p + 2) != sizeof(kResTag) + 8 ||
        std::memcmp(p + 6, kResTag, sizeof(kResTag)) != 0)
        return;
    DWORD x = Be32(p + 6 + sizeof(kResTag)), y = Be32(p + 10 + sizeof(kResTag));
    if (x <= 1000000 && y <= 1000000) {
        bmp->XResolution = (int)x;
        bmp->YResolution = (int)y;
    }
}

bool StripesOuter(uint8_t order)
{
    switch (order & 7) {
    case jbig::kOrderIleave | jbig::kOrderSmid:
    case jbig::kOrderSeq:
    case jbig::kOrderSeq | jbig::kOrderIleave:
        return true;
    default:
        return false;
    }
}

int __cdecl JbigProbe(const BYTE* head, DWORD count)
{
    jbig::Format f;
    return count >= 20 && head[0] == 0 && head[1] == 0 &&
           jbig::ReadHeader(head, count, &f) == jbig::Error::kOk;
}

// Collects the decoded planes into the kit bitmap a block of rows at a time
// (a stripe when the stream interleaves the planes within each stripe).
class BitmapSink : public jbig::RowSink {
public:
    explicit BitmapSink(KITBITMAP* bmp) : bmp_(bmp) {}

    bool Begin(const jbig::Format& f) override
    {
        if (f.planes < 1 || f.planes > 8)
            return false;
        bits_ = f.planes;
        width_ = f.width;
        height_ = f.height;
        blockRows_ = StripesOuter(f.order) && f.stripeRows < f.height ? f.stripeRows : f.height;
        if (KitCreateBitmap(bmp_, KIT_MEMORY_CONVENTIONAL, (int)f.width, (int)f.height,
                            (int)f.planes, KIT_ORDER_BGR, nullptr, KIT_ROWS_TOPDOWN,
                            nullptr, 0) != KIT_SUCCESS)
            return false;
        // A whole frame of values (planes outside stripes) can exceed what a
        // vector may hold: that is length_error, not bad_alloc.
        try {
            values_.assign((size_t)blockRows_ * width_, 0);
        } catch (const std::exception&) {
            KitFreeBitmap(bmp_);
            return false;
        }
        return true;
    }

    void Row(unsigned plane, uint32_t y, const uint8_t* row) override
    {
        if (plane >= bits_ || y >= height_)
            return;
        if (!open_ || y < base_ || y >= base_ + blockRows_) {
            Flush();
            base_ = y - y % blockRows_;
            open_ = true;
        }
        jbig::AddPlaneRow(row, width_, bits_, plane,
                          values_.data() + (size_t)(y - base_) * width_);
    }

    // Moves the block of values into the bitmap's rows.
    void Flush()
    {
        if (!open_)
            return;
        uint32_t end = base_ + blockRows_ < height_ ? base_ + blockRows_ : height_;
        for (uint32_t y = base_; y < end; ++y) {
            uint8_t* v = values_.data() + (size_t)(y - base_) * width_;
            if (bits_ > 1)
                jbig::GrayToBinary(v, width_, bits_);
            BYTE* d = KitRowPointer(bmp_, (int)y);
            if (bits_ == 8) {
                std::memcpy(d, v, width_);
            } else {
                for (uint32_t x = 0; x < width_; ++x)
                    SetPixelIndex(d, (int)x, (int)bits_, bits_ == 1 ? 1u - v[x] : v[x]);
            }
            std::memset(v, 0, width_);
        }
        open_ = false;
    }

private:
    KITBITMAP* bmp_;
    unsigned bits_ = 1;
    uint32_t width_ = 0, height_ = 0, blockRows_ = 1, base_ = 0;
    bool open_ = false;
    std::vector<uint8_t> values_;
};

int __cdecl JbigLoad(KITIO* io, KITBITMAP* bmp)
{
    LONGLONG length = KitIoLength(io);
    if (length < 0)
        return KIT_ERR_FILEIO;
    if (length < 20)
        return KIT_ERR_BADDATA;
    if (length > kMaxStreamBytes)
        return KIT_ERR_TOOBIG;
    BYTE* data = static_cast<BYTE*>(std::malloc((size_t)length));
    if (!data)
        return KIT_ERR_NOMEMORY;
    int rc;
    int got = KitIoRead(io, data, (DWORD)length);
    if (got < 0) {
        rc = got;
    } else {
        jbig::Limits limits;
        limits.maxWidth = KIT_MAX_DIMENSION;
        limits.maxHeight = KIT_MAX_DIMENSION;
        limits.maxPlanes = 8;
        limits.maxBytes = KIT_MAX_IMAGE_BYTES;
        BitmapSink sink(bmp);
        jbig::Error e;
        try {
            e = jbig::Decode(data, (size_t)got, &sink, limits);
        } catch (const std::exception&) {   // bad_alloc, length_error
            e = jbig::Error::kNoMemory;
        }
        if (e == jbig::Error::kOk) {
            sink.Flush();
            ReadResolution(data, (size_t)got, bmp);
            rc = KIT_SUCCESS;
        } else {
            rc = e == jbig::Error::kNoMemory ? KIT_ERR_NOMEMORY
                 : e == jbig::Error::kTooLarge ? KIT_ERR_TOOBIG
                                               : KIT_ERR_BADDATA;
            KitFreeBitmap(bmp);
        }
    }
    std::free(data);
    return rc;
}

int __cdecl JbigSave(KITIO* io, KITBITMAP* bmp, int)
{
    const int bits = bmp->BitsPerPixel;
    if (bits < 1 || bits > 8)
        return KIT_ERR_DEPTH;
    const unsigned top = (1u << bits) - 1;
    BYTE q[256];
    for (unsigned i = 0; i <= top; ++i) {
        const RGBQUAD& c = bmp->Palette[i];
        unsigned level = GreyOf(c.rgbRed, c.rgbGreen, c.rgbBlue);
        unsigned v = (level * top + 127) / 255;
        // Gray-coded here once rather than per pixel and plane.
        q[i] = (BYTE)(bits == 1 ? 1 - v : v ^ (v >> 1));
    }

    jbig::Format f;
    f.width = (uint32_t)bmp->Width;
    f.height = (uint32_t)bmp->Height;
    f.planes = (unsigned)bits;
    const uint32_t w = f.width;
    const uint32_t l0 = f.stripeRows < f.height ? f.stripeRows : f.height;

    std::vector<uint8_t> out;
    std::vector<uint8_t> values;
    jbig::Error e;
    try {
        values.resize((size_t)l0 * w);
        uint32_t cached = 0xFFFFFFFFu;
        auto source = [&](unsigned plane, uint32_t y, uint8_t* row) {
            uint32_t stripe = y / l0;
            if (stripe != cached) {
                cached = stripe;
                uint32_t y0 = stripe * l0;
                uint32_t y1 = y0 + l0 < f.height ? y0 + l0 : f.height;
                for (uint32_t r = y0; r < y1; ++r) {
                    const BYTE* s = KitPictureRow(bmp, (int)r);
                    uint8_t* v = values.data() + (size_t)(r - y0) * w;
                    if (bits == 8) {
                        for (uint32_t x = 0; x < w; ++x)
                            v[x] = q[s[x]];
                    } else {
                        // Packed indices, most significant bits first.
                        const unsigned mask = (1u << bits) - 1;
                        uint32_t acc = 0;
                        int have = 0;
                        const BYTE* in = s;
                        for (uint32_t x = 0; x < w; ++x) {
                            if (have < bits) {
                                acc = (acc << 8) | *in++;
                                have += 8;
                            }
                            have -= bits;
                            v[x] = q[(acc >> have) & mask];
                        }
                    }
                }
            }
            jbig::ExtractPlaneRow(values.data() + (size_t)(y - stripe * l0) * w, w,
                                  (unsigned)bits, plane, false, row);
        };
        e = jbig::Encode(f, source, &out);
    } catch (const std::bad_alloc&) {
        return KIT_ERR_NOMEMORY;
    }
    if (e == jbig::Error::kNoMemory)
        return KIT_ERR_NOMEMORY;
    if (e != jbig::Error::kOk || out.size() < kHeaderBytes)
        return KIT_ERR_INVALID;
    BYTE res[kResSegment] = {0xFF, 0x07};
    PutBe32(res + 2, sizeof(kResTag) + 8);
    std::memcpy(res + 6, kResTag, sizeof(kResTag));
    PutBe32(res + 6 + sizeof(kResTag), bmp->XResolution > 0 ? (DWORD)bmp->XResolution : 0);
    PutBe32(res + 10 + sizeof(kResTag), bmp->YResolution > 0 ? (DWORD)bmp->YResolution : 0);
    int rc = KitIoWrite(io, out.data(), (DWORD)kHeaderBytes);
    if (rc == KIT_SUCCESS)
        rc = KitIoWrite(io, res, (DWORD)sizeof(res));
    if (rc == KIT_SUCCESS)
        rc = KitIoWrite(io, out.data() + kHeaderBytes, (DWORD)(out.size() - kHeaderBytes));
    return rc;
}

const KITCODEC kJbig = {
    sizeof(KITCODEC), KIT_FORMAT_JBIG, "JBIG",
    KIT_DEPTH(1) | KIT_DEPTH(2) | KIT_DEPTH(3) | KIT_DEPTH(4) | KIT_DEPTH(5) | KIT_DEPTH(6) |
        KIT_DEPTH(7) | KIT_DEPTH(8),
    JbigProbe, JbigLoad, JbigSave};

// Registered when the kit is loaded: the codec needs nothing from outside.
struct Registrar {
    Registrar() { KitRegisterCodec(&kJbig); }
} g_registrar;

} // namespace
