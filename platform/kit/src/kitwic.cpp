// TIFF through the platform's imaging component (WIC).
//
// The codec moves whole files between the kit's KITIO and a memory stream:
// WIC reads and writes that stream, so the caller's stream (an OLE stream
// behind KitRedirectIO, or a file) sees one plain read or one plain write,
// and nothing is written to it when the encoder fails half-way.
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
    // A copy would hold the same reference and release it a second time, so copying is off.
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    T* operator->() const { return p_; }
    T* Get() const { return p_; }
    // Releases what it holds before giving out the slot, so a COM call that fills the slot can't
    // leak an earlier pointer.
    T** Out()
    {
        Reset();
        return &p_;
    }
    // Clears the pointer after the release, so the destructor, or a later Out, finds null and does
    // not release again.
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
    // RPC_E_CHANGED_MODE counts as usable but not as success, so the destructor leaves the other
    // owner's initialisation alone.
    bool Usable() const { return SUCCEEDED(hr_) || hr_ == RPC_E_CHANGED_MODE; }

private:
    HRESULT hr_;
};

// Running out of memory is reported as such at whatever step it happens; for other failures the
// caller picks the code that fits its step.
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
    // An expected size of 0 accepts any size; a nonzero one must match exactly.
    if ((expectWidth && (int)w != expectWidth) || (expectHeight && (int)h != expectHeight))
        return KIT_ERR_BADDATA;
    if (w > KIT_MAX_DIMENSION || h > KIT_MAX_DIMENSION)
        return KIT_ERR_TOOBIG;

    WICPixelFormatGUID fmt;
    if (FAILED(frame->GetPixelFormat(&fmt)))
        return KIT_ERR_BADDATA;
    // The default is conversion to 24-bit BGR. Each branch below sets `want` to the frame's own
    // format instead, which later skips the converter and keeps the stored samples.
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
    // The product is 64-bit, so a large width and height can't wrap round and slip under the
    // limits below.
    uint64_t bytes = Stride(w, bpp) * (uint64_t)h;
    if (bytes > KIT_MAX_IMAGE_BYTES)
        return KIT_ERR_TOOBIG;
    // Unlike the fixed limit above, this one is the caller's, set from the size of the input: an
    // image far larger than its data could describe is taken as damaged, not as too big.
    if (bytes > maxBytes)
        return KIT_ERR_BADDATA;

    // Zeroed, so indices beyond the colours the file supplies show as black instead of stack
    // contents.
    RGBQUAD palette[256] = {};
    if (indexed) {
        Com<IWICPalette> pal;
        UINT count = 0;
        WICColor colors[256];
        if (FAILED(factory->CreatePalette(pal.Out())) || FAILED(frame->CopyPalette(pal.Get())) ||
            FAILED(pal->GetColors(256, colors, &count)))
            return KIT_ERR_BADDATA;
        // A WICColor is alpha, red, green, blue from the top byte down: 0xFF102030 gives red 0x10,
        // green 0x20, blue 0x30, and the alpha is dropped.
        for (UINT i = 0; i < count && i < 256; ++i) {
            palette[i].rgbRed = (BYTE)(colors[i] >> 16);
            palette[i].rgbGreen = (BYTE)(colors[i] >> 8);
            palette[i].rgbBlue = (BYTE)colors[i];
        }
    }

    // Declared outside the branch because `source` only borrows the pointer, and CopyPixels below
    // still needs the converter alive.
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

    // 8-bit grey is requested as depth 0, other depths by their number. Top-down rows match the
    // order in which CopyPixels delivers them, so it can fill Data directly.
    int rc = KitCreateBitmap(bmp, KIT_MEMORY_CONVENTIONAL, (int)w, (int)h,
                             bpp == 8 && grey ? 0 : bpp, KIT_ORDER_BGR,
                             indexed ? palette : nullptr, KIT_ROWS_TOPDOWN, nullptr, 0);
    if (rc != KIT_SUCCESS)
        return rc;
    // A null rectangle means the whole frame. If the copy fails the new bitmap is freed here, so
    // the caller has nothing to release after an error.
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
    // Declared before the COM pointers, so it is destroyed after them: each interface is released
    // while COM is still initialised on this thread.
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
    // The WIC stream reads the caller's buffer in place without copying it, so `in` must stay
    // alive and unchanged until this function returns.
    HRESULT hr = factory->CreateStream(stream.Out());
    if (SUCCEEDED(hr))
        hr = stream->InitializeFromMemory(in.data, in.size);
    if (FAILED(hr))
        return KitCode(hr, KIT_ERR_NOCODEC);
    // The decoder is created by class rather than chosen by WIC from the contents, so data in some
    // other image format fails here instead of being loaded.
    hr = CoCreateInstance(decoderClass, nullptr, CLSCTX_INPROC_SERVER, IID_IWICBitmapDecoder,
                          reinterpret_cast<void**>(decoder.Out()));
    if (FAILED(hr))
        return KitCode(hr, KIT_ERR_NOCODEC);
    hr = decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand);
    // Only the first frame is read; further pages of a file are ignored.
    if (SUCCEEDED(hr))
        hr = decoder->GetFrame(0, frame.Out());
    if (FAILED(hr))
        return KitCode(hr, KIT_ERR_BADDATA);
    rc = BitmapFromFrame(factory.Get(), frame.Get(), bmp, expectWidth, expectHeight, maxBytes);
    // A missing or odd resolution doesn't fail the load; the bitmap then keeps the values it was
    // created with. Values are rounded to the nearest integer, 299.6 to 300, and the upper limit
    // keeps the conversion to int in range.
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

// True when the palette is full and runs evenly from black to white, so the indices can be stored
// as grey samples with no palette. Levels are rounded: with 16 entries, index 1 must be (255 + 7)
// / 15 = 17 and index 15 must be 255; with 256 entries each level equals its index. A grey palette
// with fewer entries than the depth allows does not count.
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
    // Rows already in the encoder's order and format go out in one call without a copy.
    if (!layout.mapGrey && bmp->RowOrder == KIT_ROWS_TOPDOWN)
        return frame->WritePixels((UINT)bmp->Height, stride, bmp->Size, bmp->Data);
    BYTE* row = static_cast<BYTE*>(std::malloc(stride));
    if (!row)
        return E_OUTOFMEMORY;
    HRESULT hr = S_OK;
    // WritePixels appends below the rows already written, so y has to rise from the top of the
    // picture. The first failure ends the loop, and the row buffer is still freed.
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
    // PROPBAG2 declares the name as a non-const pointer although Write only reads it, hence the
    // cast.
    option.pstrName = const_cast<LPOLESTR>(name);
    return bag->Write(1, &option, value);
}

struct EncodeRequest {
    // Only the address is kept, so it must point to something that outlives the call to Encode,
    // such as the CLSID constants.
    const CLSID* encoderClass;
    Layout layout;
    // A negative value means that no compression option is written.
    int tiffCompression = -1;   // WICTiffCompressionOption, TIFF only
};

// Encodes into a memory stream and hands the bytes to `finish`.
template <class Finish>
int Encode(const KITBITMAP* bmp, const EncodeRequest& req, Finish finish)
{
    // First, as in Decode, so that COM is shut down only after the interfaces below are released.
    ComApartment apartment;
    if (!apartment.Usable())
        return KIT_ERR_NOCODEC;
    Com<IWICImagingFactory> factory;
    int rc = CreateFactory(factory);
    if (rc != KIT_SUCCESS)
        return rc;
    Com<IStream> memory;
    // TRUE makes the stream own its global memory and free it on the last release, so the handle
    // fetched further down must not be freed here.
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
    // The option has to be in the bag before the frame's Initialize, which is what reads it. The
    // encoder expects this one as a single unsigned byte, VT_UI1.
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
    // Without a resolution in both directions the encoder is left to its own default.
    if (SUCCEEDED(hr) && bmp->XResolution > 0 && bmp->YResolution > 0)
        hr = frame->SetResolution(bmp->XResolution, bmp->YResolution);
    // SetPixelFormat overwrites its argument with the nearest format the encoder supports, so it
    // gets a copy, which is then compared with the request. The rows are written unconverted and
    // would be misread under another format.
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
        // The count is capped by the depth, which also keeps it within `colors`: a 4-bit bitmap
        // that claims 200 colours writes 16, one with 10 writes 10. None at all is an error, as
        // the pixels would have nothing to index.
        int n = bmp->Colors < (1 << bmp->BitsPerPixel) ? bmp->Colors : (1 << bmp->BitsPerPixel);
        if (n < 1)
            return KIT_ERR_INVALID;
        // Packs opaque colours in WIC's order: red 0x10, green 0x20, blue 0x30 become 0xFF102030.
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
    // The palette must be set before the rows are written, and the frame committed before the
    // encoder. Only after both commits does the memory stream hold a complete file.
    hr = WriteRows(frame.Get(), bmp, req.layout);
    if (SUCCEEDED(hr))
        hr = frame->Commit();
    if (SUCCEEDED(hr))
        hr = encoder->Commit();
    if (FAILED(hr))
        return KitCode(hr, KIT_ERR_FILEIO);

    // The length comes from the stream, since the global block behind it may be larger than what
    // was written. It must fit the DWORD that `finish` takes, so anything above 0xFFFFFFFF bytes
    // is refused.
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
    // The bytes are valid only while the block is locked, so `finish` must use them before it
    // returns. Its result becomes the result of the whole encode.
    rc = finish(bytes, size);
    GlobalUnlock(global);
    return rc;
}

// --- the TIFF codec --------------------------------------------------------------

int __cdecl TiffProbe(const BYTE* head, DWORD count)
{
    // Accepts both byte orders: "II" with 42 stored low byte first, or "MM" with 42 stored high
    // byte first. Shorter input is rejected before any byte is read.
    return count >= 4 && ((head[0] == 'I' && head[1] == 'I' && head[2] == 42 && head[3] == 0) ||
                          (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && head[3] == 42));
}

// Whether the first image directory has a resolution: without one the
// decoder reports a default of its own, which the file never said.
bool TiffHasResolution(const BYTE* d, DWORD n)
{
    // The caller must already have checked for 8 bytes and a valid signature: the byte order and
    // the directory offset at byte 4 are read here without a test.
    bool le = d[0] == 'I';
    auto u16 = [&](DWORD at) { return le ? d[at] | (d[at + 1] << 8) : Be16(d + at); };
    auto u32 = [&](DWORD at) {
        return le ? (DWORD)u16(at) | ((DWORD)u16(at + 2) << 16)
                  : ((DWORD)u16(at) << 16) | (DWORD)u16(at + 2);
    };
    DWORD ifd = u32(4);
    // Comparing the remainder, after ruling out an offset beyond the end, avoids an unsigned wrap
    // that adding to a huge offset could cause.
    if (ifd > n || n - ifd < 2)
        return false;
    DWORD count = u16(ifd);
    // Each entry takes 12 bytes after the 2-byte count. With 100 bytes and a directory at 8, 90 /
    // 12 = 7 entries fit; a count of 8 is a cut directory and reports no resolution, though the
    // decoder may still load the image.
    if ((n - ifd - 2) / 12 < count)
        return false;
    // Tag 282 is TIFF's XResolution; its presence alone decides, and its value is left to the
    // decoder.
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
    // Eight bytes is the full TIFF header, which TiffHasResolution relies on being there.
    if (in.size < 8 || !TiffProbe(in.data, in.size))
        return KIT_ERR_BADDATA;
    // Fax and deflate coding pack a page into very few bytes, so the bound
    // is generous: 64 MiB of pixels, plus 4096 pixel bytes per byte of data.
    uint64_t maxBytes = (64u << 20) + (uint64_t)in.size * 4096;
    // Zero for both sizes accepts whatever the file declares. A 1000-byte file may unpack to
    // 67108864 + 4096000 = 71204864 bytes.
    return Decode(CLSID_WICTiffDecoder, in, bmp, 0, 0, maxBytes,
                  TiffHasResolution(in.data, in.size));
}

int __cdecl TiffSave(KITIO* io, KITBITMAP* bmp, int quality)
{
    // Quality is only range-checked: both compressions used below are lossless.
    if (quality < 0 || quality > 255)
        return KIT_ERR_INVALID;
    EncodeRequest req;
    req.encoderClass = &CLSID_WICTiffEncoder;
    // CCITT group 4 codes two-level images only, so deeper bitmaps use LZW.
    req.tiffCompression = bmp->BitsPerPixel == 1 ? WICTiffCompressionCCITT4 : WICTiffCompressionLZW;
    switch (bmp->BitsPerPixel) {
    case 1: {
        const RGBQUAD* p = bmp->Palette;
        // Only index 0 black and index 1 white can go without a palette. The reverse order, or any
        // other pair of colours, is stored as indexed with its palette, so the bits never need
        // inverting.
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
    // A 2-bit bitmap ends up here too, although loading can produce one.
    default:
        return KIT_ERR_DEPTH;
    }
    // Runs inside Encode once the file is complete, so `io` can be captured by reference and gets
    // a single write.
    return Encode(bmp, req, [&](const BYTE* data, DWORD size) {
        return KitIoWrite(io, data, size);
    });
}

// The depth mask has to agree with the switch in TiffSave: a depth added to one needs the other.
const KITCODEC kTiff = {
    sizeof(KITCODEC), KIT_FORMAT_TIFF, "TIFF",
    KIT_DEPTH(1) | KIT_DEPTH(4) | KIT_DEPTH(8) | KIT_DEPTH(24),
    TiffProbe, TiffLoad, TiffSave,
};

// Registered when the kit is loaded, so callers only ever see the formats.
// The registry is constant-initialised, so the order of start-up code in
// the kit does not matter.
struct Registrar {
    // Passes the address of a static object, which stays valid for as long as the module is
    // loaded.
    Registrar()
    {
        KitRegisterCodec(&kTiff);
    }
} g_registrar;

} // namespace
