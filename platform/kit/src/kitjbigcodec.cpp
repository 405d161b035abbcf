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

int __cdecl JbigProbe(const BYTE* head, DWORD count)
{
    jbig::Format f;
    return count >= 20 && head[0] == 0 && head[1] == 0 &&
           jbig::ReadHeader(head, count, &f) == jbig::Error::kOk;
}

// Turns rows of decoded planes into pixels eight at a time: the Gray code
// is undone across whole plane bytes (each binary plane is the one above
// XOR its Gray plane), then the pixels are packed at the stored depth or,
// for 8-bit grey, laid out as the grey levels of the ramp.
class PlaneMerger {
public:
    bool Init(const jbig::Format& f, bool grey8)
    {
        if (f.planes < 1 || f.planes > 8)
            return false;
        bits_ = f.planes;
        width_ = f.width;
        grey8_ = grey8;
        const unsigned top = (1u << bits_) - 1;
        for (unsigned v = 0; v <= top; ++v)
            ramp_[v] = (BYTE)(top ? (v * 255 + top / 2) / top : 0);
        if (bits_ == 1)   // the plane's 1 is black
            ramp_[0] = 255, ramp_[1] = 0;
        if (!grey8_ && bits_ != 8 && bits_ != 1) {
            // Plane p's table puts pixel k's bit where the packed row wants it.
            const unsigned n = bits_;
            pack_.assign((size_t)n * 256, 0);
            for (unsigned p = 0; p < n; ++p)
                for (unsigned b = 0; b < 256; ++b) {
                    uint64_t x = 0;
                    for (unsigned k = 0; k < 8; ++k)
                        if ((b >> (7 - k)) & 1)
                            x |= (uint64_t)1 << (8 * n - n * (k + 1) + (n - 1 - p));
                    pack_[(size_t)p * 256 + b] = x;
                }
        }
        return true;
    }

    // One row: byte `off` on of every plane into d.
    void Row(const uint8_t* const* planes, size_t off, BYTE* d) const
    {
        const unsigned n = bits_;
        if (grey8_ || n == 8) {
            jbig::MergePlaneRows(planes, off, width_, n, n > 1, d);
            if (grey8_)
                for (uint32_t x = 0; x < width_; ++x)
                    d[x] = ramp_[d[x]];
            return;
        }
        const size_t groups = (width_ + 7) / 8;
        const size_t rowBytes = ((size_t)width_ * n + 7) / 8;
        for (size_t g = 0; g < groups; ++g) {
            BYTE bin[8];
            BYTE prev = 0;
            for (unsigned p = 0; p < n; ++p) {
                // Planes of more than one bit are Gray-coded.
                prev = n > 1 ? (BYTE)(prev ^ planes[p][off + g]) : planes[p][off + g];
                bin[p] = prev;
            }
            const size_t at = g * n;
            const size_t room = rowBytes - at < 8 ? rowBytes - at : 8;
            BYTE out[8];
            if (n == 1 && !grey8_) {
                out[0] = (BYTE)~bin[0];   // black is 1 in the plane, index 0 here
            } else {
                uint64_t v = 0;
                for (unsigned p = 0; p < n; ++p)
                    v |= pack_[(size_t)p * 256 + bin[p]];
                for (unsigned k = 0; k < n; ++k)
                    out[k] = (BYTE)(v >> (8 * (n - 1 - k)));
            }
            std::memcpy(d + at, out, room);
        }
    }

private:
    unsigned bits_ = 1;
    uint32_t width_ = 0;
    bool grey8_ = false;
    BYTE ramp_[256] = {};
    std::vector<uint64_t> pack_;
};

// Decodes into a kit bitmap at the stored depth, or 8-bit grey.
class BitmapSink : public jbig::StripeSink {
public:
    BitmapSink(KITBITMAP* bmp, bool grey8) : bmp_(bmp), grey8_(grey8) {}

    bool Begin(const jbig::Format& f) override
    {
        try {
            if (!merger_.Init(f, grey8_))
                return false;
        } catch (const std::exception&) {
            return false;
        }
        return KitCreateBitmap(bmp_, KIT_MEMORY_CONVENTIONAL, (int)f.width, (int)f.height,
                               grey8_ ? 0 : (int)f.planes, KIT_ORDER_BGR, nullptr,
                               KIT_ROWS_TOPDOWN, nullptr, 0) == KIT_SUCCESS;
    }

    bool Stripe(uint32_t y0, uint32_t rows, const uint8_t* const* planes, size_t stride) override
    {
        for (uint32_t r = 0; r < rows; ++r)
            merger_.Row(planes, r * stride, KitRowPointer(bmp_, (int)(y0 + r)));
        return true;
    }

private:
    KITBITMAP* bmp_;
    bool grey8_;
    PlaneMerger merger_;
};

// Hands 8-bit grey rows to a caller a stripe at a time.
class RowsSink : public jbig::StripeSink {
public:
    RowsSink(KITROWSPROC proc, void* user, const KITBITMAP& info)
        : proc_(proc), user_(user), info_(info) {}

    bool Begin(const jbig::Format& f) override
    {
        try {
            if (!merger_.Init(f, true))
                return false;
            stride_ = ((size_t)f.width + 3) & ~(size_t)3;
            block_.assign(stride_ * (f.stripeRows < f.height ? f.stripeRows : f.height), 0);
        } catch (const std::exception&) {
            rc_ = KIT_ERR_NOMEMORY;
            return false;
        }
        info_.Width = (int)f.width;
        info_.Height = (int)f.height;
        rc_ = proc_(user_, &info_, 0, 0);
        return rc_ == KIT_SUCCESS;
    }

    bool Stripe(uint32_t y0, uint32_t rows, const uint8_t* const* planes, size_t stride) override
    {
        for (uint32_t r = 0; r < rows; ++r)
            merger_.Row(planes, r * stride, block_.data() + r * stride_);
        KITBITMAP b = info_;
        b.Height = (int)rows;
        b.BytesPerLine = (int)stride_;
        b.Data = block_.data();
        b.Size = (DWORD)(stride_ * rows);
        rc_ = proc_(user_, &b, (int)y0, (int)rows);
        return rc_ == KIT_SUCCESS;
    }

    int Result() const { return rc_; }

private:
    KITROWSPROC proc_;
    void* user_;
    KITBITMAP info_;
    PlaneMerger merger_;
    size_t stride_ = 0;
    std::vector<BYTE> block_;
    int rc_ = KIT_SUCCESS;
};

jbig::Limits KitLimits()
{
    jbig::Limits limits;
    limits.maxWidth = KIT_MAX_DIMENSION;
    limits.maxHeight = KIT_MAX_DIMENSION;
    limits.maxPlanes = 8;
    limits.maxBytes = KIT_MAX_IMAGE_BYTES;
    return limits;
}

int KitCodeOf(jbig::Error e)
{
    return e == jbig::Error::kNoMemory ? KIT_ERR_NOMEMORY
           : e == jbig::Error::kTooLarge ? KIT_ERR_TOOBIG
                                         : KIT_ERR_BADDATA;
}

// The whole stream in memory: the decoder finds every stripe first.
int ReadStream(KITIO* io, Buffer* in)
{
    int rc = ReadAll(io, in, kMaxStreamBytes);
    return rc == KIT_SUCCESS && in->size < kHeaderBytes ? KIT_ERR_BADDATA : rc;
}

int __cdecl JbigLoad(KITIO* io, KITBITMAP* bmp)
{
    Buffer in;
    int rc = ReadStream(io, &in);
    if (rc != KIT_SUCCESS)
        return rc;
    BitmapSink sink(bmp, IoWantedBits(io) == 8);
    jbig::Error e;
    try {
        e = jbig::Decode(in.data, in.size, &sink, KitLimits(), (unsigned)KitGetThreadCount());
    } catch (const std::exception&) {   // bad_alloc, length_error
        e = jbig::Error::kNoMemory;
    }
    if (e != jbig::Error::kOk) {
        if (bmp->Data)
            KitFreeBitmap(bmp);
        return KitCodeOf(e);
    }
    ReadResolution(in.data, in.size, bmp);
    return KIT_SUCCESS;
}

int __cdecl JbigSave(KITIO* io, KITBITMAP* bmp, int)
{
    const int bits = bmp->BitsPerPixel;
    if (bits < 1 || bits > 8)
        return KIT_ERR_DEPTH;
    const unsigned top = (1u << bits) - 1;
    BYTE q[256] = {};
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

    // Each plane's rows are made as the coder asks for them (on the plane's
    // own thread when there are several), straight from the pixels: bit
    // `bits - 1 - p` of an index's Gray-coded level, eight pixels a byte.
    const unsigned threads = (unsigned)KitGetThreadCount();
    int written = KIT_SUCCESS;
    jbig::Error e;
    try {
        std::vector<BYTE> planeBit((size_t)bits * 256);
        for (int p = 0; p < bits; ++p)
            for (unsigned i = 0; i <= top; ++i)
                planeBit[(size_t)p * 256 + i] = (BYTE)((q[i] >> (bits - 1 - p)) & 1);
        auto source = [&](unsigned plane, uint32_t y, uint8_t* row) {
            const BYTE* s = KitPictureRow(bmp, (int)y);
            const BYTE* b = &planeBit[(size_t)plane * 256];
            uint32_t x = 0;
            if (bits == 8) {
                for (; x + 8 <= w; x += 8, s += 8)
                    *row++ = (uint8_t)(b[s[0]] << 7 | b[s[1]] << 6 | b[s[2]] << 5 |
                                       b[s[3]] << 4 | b[s[4]] << 3 | b[s[5]] << 2 |
                                       b[s[6]] << 1 | b[s[7]]);
            } else {
                // Packed indices, most significant bits first: eight pixels
                // are `bits` whole bytes.
                for (; x + 8 <= w; x += 8, s += bits) {
                    uint64_t v = 0;
                    for (int i = 0; i < bits; ++i)
                        v = (v << 8) | s[i];
                    unsigned acc = 0;
                    for (int k = 7; k >= 0; --k)
                        acc = (acc << 1) | b[(v >> (bits * k)) & top];
                    *row++ = (uint8_t)acc;
                }
            }
            if (x < w) {
                const BYTE* r = KitPictureRow(bmp, (int)y);
                unsigned acc = 0;
                int k = 0;
                for (; x < w; ++x, ++k)
                    acc = (acc << 1) | b[bits == 8 ? r[x] : PixelIndex(r, (int)x, bits)];
                *row = (uint8_t)(acc << (8 - k));
            }
        };
        // Written as the stripes are coded; the resolution comment goes
        // right after the header.
        bool first = true;
        auto sink = [&](const uint8_t* data, size_t size) {
            if (first) {
                first = false;
                if (size != kHeaderBytes)
                    return false;
                BYTE res[kResSegment] = {0xFF, 0x07};
                PutBe32(res + 2, sizeof(kResTag) + 8);
                std::memcpy(res + 6, kResTag, sizeof(kResTag));
                PutBe32(res + 6 + sizeof(kResTag),
                        bmp->XResolution > 0 ? (DWORD)bmp->XResolution : 0);
                PutBe32(res + 10 + sizeof(kResTag),
                        bmp->YResolution > 0 ? (DWORD)bmp->YResolution : 0);
                written = KitIoWrite(io, data, (DWORD)size);
                if (written == KIT_SUCCESS)
                    written = KitIoWrite(io, res, (DWORD)sizeof(res));
                return written == KIT_SUCCESS;
            }
            written = KitIoWrite(io, data, (DWORD)size);
            return written == KIT_SUCCESS;
        };
        e = jbig::Encode(f, source, sink, threads);
    } catch (const std::bad_alloc&) {
        return KIT_ERR_NOMEMORY;
    }
    if (e == jbig::Error::kAborted)
        return written != KIT_SUCCESS ? written : KIT_ERR_INVALID;
    if (e == jbig::Error::kNoMemory)
        return KIT_ERR_NOMEMORY;
    return e == jbig::Error::kOk ? KIT_SUCCESS : KIT_ERR_INVALID;
}

const KITCODEC kJbig = {
    sizeof(KITCODEC), KIT_FORMAT_JBIG, "JBIG",
    KIT_DEPTH(1) | KIT_DEPTH(2) | KIT_DEPTH(3) | KIT_DEPTH(4) | KIT_DEPTH(5) | KIT_DEPTH(6) |
        KIT_DEPTH(7) | KIT_DEPTH(8),
    JbigProbe, JbigLoad, JbigSave};

} // namespace

bool kit::IsKitJbig(const KITCODEC* codec)
{
    return codec && codec->Load == JbigLoad;
}

int kit::JbigLoadRows(KITIO* io, KITROWSPROC proc, void* user)
{
    Buffer in;
    int rc = ReadStream(io, &in);
    if (rc != KIT_SUCCESS)
        return rc;
    KITBITMAP info = {};
    info.StructSize = sizeof(KITBITMAP);
    info.BitsPerPixel = 8;
    info.ColorOrder = KIT_ORDER_GRAY;
    info.RowOrder = KIT_ROWS_TOPDOWN;
    info.Colors = 256;
    for (int i = 0; i < 256; ++i)
        info.Palette[i].rgbRed = info.Palette[i].rgbGreen = info.Palette[i].rgbBlue = (BYTE)i;
    ReadResolution(in.data, in.size, &info);
    RowsSink sink(proc, user, info);
    jbig::Error e;
    try {
        e = jbig::Decode(in.data, in.size, &sink, KitLimits(), (unsigned)KitGetThreadCount());
    } catch (const std::exception&) {
        e = jbig::Error::kNoMemory;
    }
    if (e == jbig::Error::kOk)
        return KIT_SUCCESS;
    return sink.Result() != KIT_SUCCESS ? sink.Result() : KitCodeOf(e);
}

namespace {

// Registered when the kit is loaded: the codec needs nothing from outside.
struct Registrar {
    Registrar() { KitRegisterCodec(&kJbig); }
} g_registrar;

} // namespace
