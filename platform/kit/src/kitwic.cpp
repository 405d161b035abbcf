// JPEG and TIFF through the platform's imaging component (WIC).
//
// Both codecs move whole files between the kit's KITIO and a memory stream:
// WIC reads and writes that stream, so the caller's stream (an OLE stream
// behind KitRedirectIO, or a file) sees one plain read or one plain write,
// and nothing is written to it when the encoder fails half-way.
//
// JPEG input is walked marker by marker before WIC sees it: the frame size
// is checked against the kit's limits and against what the data can hold,
// so a damaged or hostile header never makes anyone allocate for a picture
// that is not there, and a file cut short is refused instead of padded.
#include "kitinternal.h"

#include <objbase.h>
#include <ocidl.h>
#include <wincodec.h>

#include <cstdlib>

using namespace kit;

namespace {

// --- small COM helpers ----------------------------------------------------

template <class T>
class Com {
public:
    Com() = default;
    ~Com() { Reset(); }
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    T* operator->() const { return p_; }
    T* Get() const { return p_; }
    T** Out()
    {
        Reset();
        return &p_;
    }
    void Reset()
    {
        if (p_)
            p_->Release();
        p_ = nullptr;
    }

private:
    T* p_ = nullptr;
};

// WIC needs COM on the calling thread. A thread that already runs COM in
// another apartment kind (RPC_E_CHANGED_MODE) can use WIC as it is; every
// successful initialisation here, S_FALSE included, is balanced.
class ComApartment {
public:
    ComApartment() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComApartment()
    {
        if (SUCCEEDED(hr_))
            CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    bool Usable() const { return SUCCEEDED(hr_) || hr_ == RPC_E_CHANGED_MODE; }

private:
    HRESULT hr_;
};

int KitCode(HRESULT hr, int otherwise)
{
    return hr == E_OUTOFMEMORY ? KIT_ERR_NOMEMORY : otherwise;
}

int CreateFactory(Com<IWICImagingFactory>& factory)
{
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IWICImagingFactory, reinterpret_cast<void**>(factory.Out()));
    return SUCCEEDED(hr) ? KIT_SUCCESS : KitCode(hr, KIT_ERR_NOCODEC);
}

// --- reading the whole input -----------------------------------------------

struct Buffer {
    BYTE* data = nullptr;
    DWORD size = 0;
    ~Buffer() { std::free(data); }
};

// Compressed data never needs to be larger than the largest picture.
const DWORD kMaxInputBytes = KIT_MAX_IMAGE_BYTES;

int ReadAll(KITIO* io, Buffer* buf)
{
    LONGLONG length = KitIoLength(io);
    if (length < 0)
        return KIT_ERR_FILEIO;
    if (length == 0)
        return KIT_ERR_BADDATA;
    if (length > (LONGLONG)kMaxInputBytes)
        return KIT_ERR_TOOBIG;
    if (KitIoSeek(io, 0, KIT_SEEK_SET) != 0)
        return KIT_ERR_FILEIO;
    buf->data = static_cast<BYTE*>(std::malloc((size_t)length));
    if (!buf->data)
        return KIT_ERR_NOMEMORY;
    int got = KitIoRead(io, buf->data, (DWORD)length);
    if (got < 0)
        return got;
    if ((LONGLONG)got != length)
        return KIT_ERR_BADDATA;
    buf->size = (DWORD)got;
    return KIT_SUCCESS;
}

unsigned Be16(const BYTE* p) { return (p[0] << 8) | p[1]; }

// --- JPEG structure ------------------------------------------------------------

struct JpegInfo {
    int width = 0;
    int height = 0;
    int components = 0;
    bool jfif = false;
    int densityUnit = 0;
    int xDensity = 0;
    int yDensity = 0;
};

// Walks the markers from SOI to EOI: one supported frame header, at least
// one scan, every segment inside the data, and the end marker really there.
int ScanJpeg(const BYTE* d, DWORD n, JpegInfo* info)
{
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return KIT_ERR_BADDATA;
    bool frame = false, scan = false;
    DWORD pos = 2;
    for (;;) {
        if (pos >= n || d[pos] != 0xFF)
            return KIT_ERR_BADDATA;
        while (pos < n && d[pos] == 0xFF)   // fill bytes
            ++pos;
        if (pos >= n)
            return KIT_ERR_BADDATA;
        BYTE m = d[pos++];
        if (m == 0xD9)
            return frame && scan ? KIT_SUCCESS : KIT_ERR_BADDATA;
        if (m == 0x00 || m == 0xD8)
            return KIT_ERR_BADDATA;
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7))
            continue;
        if (n - pos < 2)
            return KIT_ERR_BADDATA;
        DWORD len = Be16(d + pos);
        if (len < 2 || len > n - pos)
            return KIT_ERR_BADDATA;
        const BYTE* seg = d + pos + 2;
        DWORD segLen = len - 2;
        pos += len;
        if (m == 0xE0 && !info->jfif && segLen >= 12 && !std::memcmp(seg, "JFIF", 5)) {
            info->jfif = true;
            info->densityUnit = seg[7];
            info->xDensity = (int)Be16(seg + 8);
            info->yDensity = (int)Be16(seg + 10);
        } else if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
            // Baseline, extended and progressive, Huffman or arithmetic; the
            // lossless and hierarchical processes are beyond the decoder.
            bool supported = m == 0xC0 || m == 0xC1 || m == 0xC2 || m == 0xC9 || m == 0xCA;
            if (frame || !supported || segLen < 6)
                return KIT_ERR_BADDATA;
            int comps = seg[5];
            if (seg[0] != 8 || (comps != 1 && comps != 3 && comps != 4) ||
                segLen < 6 + 3 * (DWORD)comps)
                return KIT_ERR_BADDATA;
            info->height = (int)Be16(seg + 1);
            info->width = (int)Be16(seg + 3);
            info->components = comps;
            if (info->width == 0 || info->height == 0)   // height by DNL: not taken
                return KIT_ERR_BADDATA;
            frame = true;
        } else if (m == 0xDA) {
            if (!frame)
                return KIT_ERR_BADDATA;
            scan = true;
            // Entropy-coded data runs to the next marker that is neither a
            // stuffed zero nor a restart marker.
            for (;;) {
                const void* ff = std::memchr(d + pos, 0xFF, n - pos);
                if (!ff)
                    return KIT_ERR_BADDATA;   // cut short inside a scan
                pos = (DWORD)(static_cast<const BYTE*>(ff) - d);
                DWORD next = pos + 1;
                while (next < n && d[next] == 0xFF)
                    ++next;
                if (next >= n)
                    return KIT_ERR_BADDATA;
                BYTE c = d[next];
                if (c == 0x00 || (c >= 0xD0 && c <= 0xD7)) {
                    pos = next + 1;
                    continue;
                }
                pos = next - 1;   // at the 0xFF before the marker
                break;
            }
        }
    }
}

int DpiOfJfif(int unit, int density)
{
    if (unit == 1)
        return density;
    if (unit == 2)
        return (int)(density * 2.54 + 0.5);
    return 0;
}

// The header's mapping of the kit's quality factor onto the encoder's.
int JpegQualityPercent(int factor)
{
    if (factor == 0)
        factor = 20;
    int q = 100 - (factor * 100 + 127) / 255;
    return q < 1 ? 1 : q > 100 ? 100 : q;
}

// --- decoding ------------------------------------------------------------------

bool Same(const GUID& a, const GUID& b) { return IsEqualGUID(a, b) != 0; }

// Frame 0 of a decoder into a new top-down kit bitmap at the nearest kit
// depth: grey stays grey, palettes stay palettes, everything else becomes
// 24-bit blue, green, red.
int BitmapFromFrame(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, KITBITMAP* bmp,
                    int expectWidth, int expectHeight, uint64_t maxBytes)
{
    UINT w = 0, h = 0;
    HRESULT hr = frame->GetSize(&w, &h);
    if (FAILED(hr) || w == 0 || h == 0)
        return KIT_ERR_BADDATA;
    if ((expectWidth && (int)w != expectWidth) || (expectHeight && (int)h != expectHeight))
        return KIT_ERR_BADDATA;
    if (w > KIT_MAX_DIMENSION || h > KIT_MAX_DIMENSION)
        return KIT_ERR_TOOBIG;

    WICPixelFormatGUID fmt;
    if (FAILED(frame->GetPixelFormat(&fmt)))
        return KIT_ERR_BADDATA;
    int bpp = 24;
    bool grey = false, indexed = false;
    GUID want = GUID_WICPixelFormat24bppBGR;
    if (Same(fmt, GUID_WICPixelFormat8bppGray)) {
        bpp = 8, grey = true, want = fmt;
    } else if (Same(fmt, GUID_WICPixelFormatBlackWhite)) {
        bpp = 1, grey = true, want = fmt;
    } else if (Same(fmt, GUID_WICPixelFormat2bppGray) || Same(fmt, GUID_WICPixelFormat4bppGray)) {
        bpp = Same(fmt, GUID_WICPixelFormat2bppGray) ? 2 : 4, grey = true, want = fmt;
    } else if (Same(fmt, GUID_WICPixelFormat1bppIndexed) ||
               Same(fmt, GUID_WICPixelFormat2bppIndexed) ||
               Same(fmt, GUID_WICPixelFormat4bppIndexed) ||
               Same(fmt, GUID_WICPixelFormat8bppIndexed)) {
        bpp = Same(fmt, GUID_WICPixelFormat1bppIndexed)   ? 1
              : Same(fmt, GUID_WICPixelFormat2bppIndexed) ? 2
              : Same(fmt, GUID_WICPixelFormat4bppIndexed) ? 4
                                                          : 8;
        indexed = true, want = fmt;
    }
    uint64_t bytes = Stride(w, bpp) * (uint64_t)h;
    if (bytes > KIT_MAX_IMAGE_BYTES)
        return KIT_ERR_TOOBIG;
    if (bytes > maxBytes)
        return KIT_ERR_BADDATA;

    RGBQUAD palette[256] = {};
    if (indexed) {
        Com<IWICPalette> pal;
        UINT count = 0;
        WICColor colors[256];
        if (FAILED(factory->CreatePalette(pal.Out())) || FAILED(frame->CopyPalette(pal.Get())) ||
            FAILED(pal->GetColors(256, colors, &count)))
            return KIT_ERR_BADDATA;
        for (UINT i = 0; i < count && i < 256; ++i) {
            palette[i].rgbRed = (BYTE)(colors[i] >> 16);
            palette[i].rgbGreen = (BYTE)(colors[i] >> 8);
            palette[i].rgbBlue = (BYTE)colors[i];
        }
    }

    Com<IWICFormatConverter> converter;
    IWICBitmapSource* source = frame;
    if (!Same(fmt, want)) {
        hr = factory->CreateFormatConverter(converter.Out());
        if (SUCCEEDED(hr))
            hr = converter->Initialize(frame, want, WICBitmapDitherTypeNone, nullptr, 0.0,
                                       WICBitmapPaletteTypeCustom);
        if (FAILED(hr))
            return KitCode(hr, KIT_ERR_BADDATA);
        source = converter.Get();
    }

    int rc = KitCreateBitmap(bmp, KIT_MEMORY_CONVENTIONAL, (int)w, (int)h,
                             bpp == 8 && grey ? 0 : bpp, KIT_ORDER_BGR,
                             indexed ? palette : nullptr, KIT_ROWS_TOPDOWN, nullptr, 0);
    if (rc != KIT_SUCCESS)
        return rc;
    hr = source->CopyPixels(nullptr, (UINT)bmp->BytesPerLine, bmp->Size, bmp->Data);
    if (FAILED(hr)) {
        KitFreeBitmap(bmp);
        return KitCode(hr, KIT_ERR_BADDATA);
    }
    return KIT_SUCCESS;
}

int Decode(const CLSID& decoderClass, const Buffer& in, KITBITMAP* bmp, int expectWidth,
           int expectHeight, uint64_t maxBytes, bool wicResolution)
{
    ComApartment apartment;
    if (!apartment.Usable())
        return KIT_ERR_NOCODEC;
    Com<IWICImagingFactory> factory;
    int rc = CreateFactory(factory);
    if (rc != KIT_SUCCESS)
        return rc;
    Com<IWICStream> stream;
    Com<IWICBitmapDecoder> decoder;
    Com<IWICBitmapFrameDecode> frame;
    HRESULT hr = factory->CreateStream(stream.Out());
    if (SUCCEEDED(hr))
        hr = stream->InitializeFromMemory(in.data, in.size);
    if (FAILED(hr))
        return KitCode(hr, KIT_ERR_NOCODEC);
    hr = CoCreateInstance(decoderClass, nullptr, CLSCTX_INPROC_SERVER, IID_IWICBitmapDecoder,
                          reinterpret_cast<void**>(decoder.Out()));
    if (FAILED(hr))
        return KitCode(hr, KIT_ERR_NOCODEC);
    hr = decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand);
    if (SUCCEEDED(hr))
        hr = decoder->GetFrame(0, frame.Out());
    if (FAILED(hr))
        return KitCode(hr, KIT_ERR_BADDATA);
    rc = BitmapFromFrame(factory.Get(), frame.Get(), bmp, expectWidth, expectHeight, maxBytes);
    if (rc == KIT_SUCCESS && wicResolution) {
        double dx = 0, dy = 0;
        if (SUCCEEDED(frame->GetResolution(&dx, &dy)) && dx > 0 && dy > 0 && dx < 1e6 &&
            dy < 1e6) {
            bmp->XResolution = (int)(dx + 0.5);
            bmp->YResolution = (int)(dy + 0.5);
        }
    }
    return rc;
}

// --- encoding ------------------------------------------------------------------

// How a kit bitmap is handed to the encoder.
struct Layout {
    GUID format;
    bool mapGrey = false;        // 8-bit rows go through the palette's grey levels
    BYTE greyOf[256] = {};
    bool usePalette = false;     // the bitmap's palette travels with the pixels
};

void GreyLevels(const KITBITMAP* bmp, BYTE* lut, bool* identity, bool* pureGrey)
{
    *identity = true;
    *pureGrey = true;
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD& q = bmp->Palette[i];
        lut[i] = i < bmp->Colors ? GreyOf(q.rgbRed, q.rgbGreen, q.rgbBlue) : 0;
        if (lut[i] != i)
            *identity = false;
        if (i < bmp->Colors && (q.rgbRed != q.rgbGreen || q.rgbGreen != q.rgbBlue))
            *pureGrey = false;
    }
}

bool IsGreyRamp(const KITBITMAP* bmp)
{
    int n = 1 << bmp->BitsPerPixel;
    if (bmp->Colors != n)
        return false;
    for (int i = 0; i < n; ++i) {
        const RGBQUAD& q = bmp->Palette[i];
        BYTE v = (BYTE)((i * 255 + (n - 1) / 2) / (n - 1));
        if (q.rgbRed != v || q.rgbGreen != v || q.rgbBlue != v)
            return false;
    }
    return true;
}

// Writes every row, top row first, through a row buffer when the layout
// needs one or the rows are stored bottom-up.
HRESULT WriteRows(IWICBitmapFrameEncode* frame, const KITBITMAP* bmp, const Layout& layout)
{
    UINT stride = (UINT)bmp->BytesPerLine;
    if (!layout.mapGrey && bmp->RowOrder == KIT_ROWS_TOPDOWN)
        return frame->WritePixels((UINT)bmp->Height, stride, bmp->Size, bmp->Data);
    BYTE* row = static_cast<BYTE*>(std::malloc(stride));
    if (!row)
        return E_OUTOFMEMORY;
    HRESULT hr = S_OK;
    for (int y = 0; y < bmp->Height && SUCCEEDED(hr); ++y) {
        const BYTE* src = KitPictureRow(bmp, y);
        if (layout.mapGrey) {
            for (int x = 0; x < bmp->Width; ++x)
                row[x] = layout.greyOf[src[x]];
        } else {
            std::memcpy(row, src, stride);
        }
        hr = frame->WritePixels(1, stride, stride, row);
    }
    std::free(row);
    return hr;
}

HRESULT WriteOption(IPropertyBag2* bag, const wchar_t* name, VARIANT* value)
{
    PROPBAG2 option = {};
    option.pstrName = const_cast<LPOLESTR>(name);
    return bag->Write(1, &option, value);
}

struct EncodeRequest {
    const CLSID* encoderClass;
    Layout layout;
    int jpegQuality = 0;        // percent, JPEG only
    int tiffCompression = -1;   // WICTiffCompressionOption, TIFF only
};

// Encodes into a memory stream and hands the bytes to `finish`.
template <class Finish>
int Encode(const KITBITMAP* bmp, const EncodeRequest& req, Finish finish)
{
    ComApartment apartment;
    if (!apartment.Usable())
        return KIT_ERR_NOCODEC;
    Com<IWICImagingFactory> factory;
    int rc = CreateFactory(factory);
    if (rc != KIT_SUCCESS)
        return rc;
    Com<IStream> memory;
    HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, memory.Out());
    if (FAILED(hr))
        return KIT_ERR_NOMEMORY;
    Com<IWICBitmapEncoder> encoder;
    hr = CoCreateInstance(*req.encoderClass, nullptr, CLSCTX_INPROC_SERVER, IID_IWICBitmapEncoder,
                          reinterpret_cast<void**>(encoder.Out()));
    if (FAILED(hr))
        return KitCode(hr, KIT_ERR_NOCODEC);
    Com<IWICBitmapFrameEncode> frame;
    Com<IPropertyBag2> options;
    hr = encoder->Initialize(memory.Get(), WICBitmapEncoderNoCache);
    if (SUCCEEDED(hr))
        hr = encoder->CreateNewFrame(frame.Out(), options.Out());
    if (FAILED(hr))
        return KitCode(hr, KIT_ERR_FILEIO);
    if (options.Get() && req.jpegQuality > 0) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_R4;
        v.fltVal = (float)req.jpegQuality / 100.0f;
        if (FAILED(WriteOption(options.Get(), L"ImageQuality", &v)))
            return KIT_ERR_NOCODEC;   // a quality we could not set is not silently dropped
    }
    if (options.Get() && req.tiffCompression >= 0) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_UI1;
        v.bVal = (BYTE)req.tiffCompression;
        WriteOption(options.Get(), L"TiffCompressionMethod", &v);
    }
    hr = frame->Initialize(options.Get());
    if (SUCCEEDED(hr))
        hr = frame->SetSize((UINT)bmp->Width, (UINT)bmp->Height);
    if (SUCCEEDED(hr) && bmp->XResolution > 0 && bmp->YResolution > 0)
        hr = frame->SetResolution(bmp->XResolution, bmp->YResolution);
    WICPixelFormatGUID fmt = req.layout.format;
    if (SUCCEEDED(hr))
        hr = frame->SetPixelFormat(&fmt);
    if (FAILED(hr))
        return KitCode(hr, KIT_ERR_FILEIO);
    if (!Same(fmt, req.layout.format))
        return KIT_ERR_DEPTH;   // the encoder would store something else
    if (req.layout.usePalette) {
        Com<IWICPalette> pal;
        WICColor colors[256];
        int n = bmp->Colors < (1 << bmp->BitsPerPixel) ? bmp->Colors : (1 << bmp->BitsPerPixel);
        if (n < 1)
            return KIT_ERR_INVALID;
        for (int i = 0; i < n; ++i)
            colors[i] = 0xFF000000u | ((DWORD)bmp->Palette[i].rgbRed << 16) |
                        ((DWORD)bmp->Palette[i].rgbGreen << 8) | bmp->Palette[i].rgbBlue;
        hr = factory->CreatePalette(pal.Out());
        if (SUCCEEDED(hr))
            hr = pal->InitializeCustom(colors, (UINT)n);
        if (SUCCEEDED(hr))
            hr = frame->SetPalette(pal.Get());
        if (FAILED(hr))
            return KitCode(hr, KIT_ERR_DEPTH);
    }
    hr = WriteRows(frame.Get(), bmp, req.layout);
    if (SUCCEEDED(hr))
        hr = frame->Commit();
    if (SUCCEEDED(hr))
        hr = encoder->Commit();
    if (FAILED(hr))
        return KitCode(hr, KIT_ERR_FILEIO);

    STATSTG st = {};
    HGLOBAL global = nullptr;
    if (FAILED(memory->Stat(&st, STATFLAG_NONAME)) || st.cbSize.QuadPart > 0xFFFFFFFFull ||
        FAILED(GetHGlobalFromStream(memory.Get(), &global)))
        return KIT_ERR_FILEIO;
    DWORD size = (DWORD)st.cbSize.QuadPart;
    if (size == 0 || GlobalSize(global) < size)
        return KIT_ERR_FILEIO;
    const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(global));
    if (!bytes)
        return KIT_ERR_FILEIO;
    rc = finish(bytes, size);
    GlobalUnlock(global);
    return rc;
}

// --- the JPEG codec --------------------------------------------------------------

int __cdecl JpegProbe(const BYTE* head, DWORD count)
{
    return count >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

int __cdecl JpegLoad(KITIO* io, KITBITMAP* bmp)
{
    Buffer in;
    int rc = ReadAll(io, &in);
    if (rc != KIT_SUCCESS)
        return rc;
    JpegInfo info;
    rc = ScanJpeg(in.data, in.size, &info);
    if (rc != KIT_SUCCESS)
        return rc;
    uint64_t pixels = (uint64_t)info.width * (uint64_t)info.height;
    if (Stride(info.width, info.components == 1 ? 8 : 24) * info.height > KIT_MAX_IMAGE_BYTES)
        return KIT_ERR_TOOBIG;
    // Huffman coding spends at least one bit on every 8 x 8 block, so no
    // real file holds more than 512 pixels per byte; twice that, plus a
    // megapixel for headers alone, still refuses the damaged ones.
    if (pixels > (1u << 20) + (uint64_t)in.size * 1024)
        return KIT_ERR_BADDATA;
    rc = Decode(CLSID_WICJpegDecoder, in, bmp, info.width, info.height, KIT_MAX_IMAGE_BYTES,
                false);
    if (rc == KIT_SUCCESS && info.jfif) {
        bmp->XResolution = DpiOfJfif(info.densityUnit, info.xDensity);
        bmp->YResolution = DpiOfJfif(info.densityUnit, info.yDensity);
    }
    return rc;
}

// The JFIF header says what the bitmap says: dots per inch, or no unit
// (aspect 1:1) when the bitmap has no resolution.
int WriteJpeg(KITIO* io, const BYTE* data, DWORD size, const KITBITMAP* bmp)
{
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return KIT_ERR_FILEIO;
    BYTE density[5] = {0, 0, 1, 0, 1};   // unit, x, y
    int x = bmp->XResolution > 0 ? bmp->XResolution : bmp->YResolution;
    int y = bmp->YResolution > 0 ? bmp->YResolution : bmp->XResolution;
    if (x > 0) {
        x = x > 65535 ? 65535 : x;
        y = y > 65535 ? 65535 : y;
        density[0] = 1;
        density[1] = (BYTE)(x >> 8), density[2] = (BYTE)x;
        density[3] = (BYTE)(y >> 8), density[4] = (BYTE)y;
    }
    int rc;
    if (size >= 20 && data[2] == 0xFF && data[3] == 0xE0 && Be16(data + 4) >= 16 &&
        !std::memcmp(data + 6, "JFIF", 5)) {
        // The encoder's JFIF segment: only its density fields change.
        rc = KitIoWrite(io, data, 13);
        if (rc == KIT_SUCCESS)
            rc = KitIoWrite(io, density, sizeof(density));
        if (rc == KIT_SUCCESS)
            rc = KitIoWrite(io, data + 18, size - 18);
        return rc;
    }
    BYTE app0[18] = {0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1};
    std::memcpy(app0 + 11, density, sizeof(density));
    rc = KitIoWrite(io, data, 2);
    if (rc == KIT_SUCCESS)
        rc = KitIoWrite(io, app0, sizeof(app0));
    if (rc == KIT_SUCCESS)
        rc = KitIoWrite(io, data + 2, size - 2);
    return rc;
}

int __cdecl JpegSave(KITIO* io, KITBITMAP* bmp, int quality)
{
    if (quality < 0 || quality > 255)
        return KIT_ERR_INVALID;
    EncodeRequest req;
    req.encoderClass = &CLSID_WICJpegEncoder;
    req.jpegQuality = JpegQualityPercent(quality);
    if (bmp->BitsPerPixel == 8) {
        bool identity, pureGrey;
        GreyLevels(bmp, req.layout.greyOf, &identity, &pureGrey);
        req.layout.format = GUID_WICPixelFormat8bppGray;
        req.layout.mapGrey = !identity;
    } else if (bmp->BitsPerPixel == 24) {
        req.layout.format = GUID_WICPixelFormat24bppBGR;
    } else {
        return KIT_ERR_DEPTH;
    }
    return Encode(bmp, req, [&](const BYTE* data, DWORD size) {
        return WriteJpeg(io, data, size, bmp);
    });
}

// --- the TIFF codec --------------------------------------------------------------

int __cdecl TiffProbe(const BYTE* head, DWORD count)
{
    return count >= 4 && ((head[0] == 'I' && head[1] == 'I' && head[2] == 42 && head[3] == 0) ||
                          (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && head[3] == 42));
}

// Whether the first image directory has a resolution: without one the
// decoder reports a default of its own, which the file never said.
bool TiffHasResolution(const BYTE* d, DWORD n)
{
    bool le = d[0] == 'I';
    auto u16 = [&](DWORD at) { return le ? d[at] | (d[at + 1] << 8) : Be16(d + at); };
    auto u32 = [&](DWORD at) {
        return le ? (DWORD)u16(at) | ((DWORD)u16(at + 2) << 16)
                  : ((DWORD)u16(at) << 16) | (DWORD)u16(at + 2);
    };
    DWORD ifd = u32(4);
    if (ifd > n || n - ifd < 2)
        return false;
    DWORD count = u16(ifd);
    if ((n - ifd - 2) / 12 < count)
        return false;
    for (DWORD i = 0; i < count; ++i)
        if (u16(ifd + 2 + 12 * i) == 282)
            return true;
    return false;
}

int __cdecl TiffLoad(KITIO* io, KITBITMAP* bmp)
{
    Buffer in;
    int rc = ReadAll(io, &in);
    if (rc != KIT_SUCCESS)
        return rc;
    if (in.size < 8 || !TiffProbe(in.data, in.size))
        return KIT_ERR_BADDATA;
    // Fax and deflate coding pack a page into very few bytes, so the bound
    // is generous: 64 MiB of pixels, plus 4096 pixel bytes per byte of data.
    uint64_t maxBytes = (64u << 20) + (uint64_t)in.size * 4096;
    return Decode(CLSID_WICTiffDecoder, in, bmp, 0, 0, maxBytes,
                  TiffHasResolution(in.data, in.size));
}

int __cdecl TiffSave(KITIO* io, KITBITMAP* bmp, int quality)
{
    if (quality < 0 || quality > 255)
        return KIT_ERR_INVALID;
    EncodeRequest req;
    req.encoderClass = &CLSID_WICTiffEncoder;
    req.tiffCompression = bmp->BitsPerPixel == 1 ? WICTiffCompressionCCITT4 : WICTiffCompressionLZW;
    switch (bmp->BitsPerPixel) {
    case 1: {
        const RGBQUAD* p = bmp->Palette;
        bool blackWhite = bmp->Colors == 2 && !p[0].rgbRed && !p[0].rgbGreen && !p[0].rgbBlue &&
                          p[1].rgbRed == 255 && p[1].rgbGreen == 255 && p[1].rgbBlue == 255;
        req.layout.format = blackWhite ? GUID_WICPixelFormatBlackWhite : GUID_WICPixelFormat1bppIndexed;
        req.layout.usePalette = !blackWhite;
        break;
    }
    case 4:
    case 8: {
        bool grey = IsGreyRamp(bmp);
        if (bmp->BitsPerPixel == 4)
            req.layout.format = grey ? GUID_WICPixelFormat4bppGray : GUID_WICPixelFormat4bppIndexed;
        else
            req.layout.format = grey ? GUID_WICPixelFormat8bppGray : GUID_WICPixelFormat8bppIndexed;
        req.layout.usePalette = !grey;
        break;
    }
    case 24:
        req.layout.format = GUID_WICPixelFormat24bppBGR;
        break;
    default:
        return KIT_ERR_DEPTH;
    }
    return Encode(bmp, req, [&](const BYTE* data, DWORD size) {
        return KitIoWrite(io, data, size);
    });
}

const KITCODEC kJpeg = {
    sizeof(KITCODEC), KIT_FORMAT_JPEG, "JPEG", KIT_DEPTH(8) | KIT_DEPTH(24),
    JpegProbe, JpegLoad, JpegSave,
};

const KITCODEC kTiff = {
    sizeof(KITCODEC), KIT_FORMAT_TIFF, "TIFF",
    KIT_DEPTH(1) | KIT_DEPTH(4) | KIT_DEPTH(8) | KIT_DEPTH(24),
    TiffProbe, TiffLoad, TiffSave,
};

// Registered when the kit is loaded, so callers only ever see the formats.
// The registry is constant-initialised, so the order of start-up code in
// the kit does not matter.
struct Registrar {
    Registrar()
    {
        KitRegisterCodec(&kJpeg);
        KitRegisterCodec(&kTiff);
    }
} g_registrar;

} // namespace
