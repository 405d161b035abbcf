// CDIB: construction, geometry, resolution, BMP files and streams, packed
// bitmap handles, device bitmaps and display.
#include "DIB.h"

#include <afxole.h>
#include <quirekit.h>

#include <cstdint>
#include <cstring>
#include <new>

// Keeps a bitmap as one heap block, a header followed by a colour area (palette or three masks)
// and the pixel rows, with cached pointers into it. Constructors and loaders build a complete
// block first, from dimensions, a device bitmap, BMP data or a global memory handle, and then pass
// it to Install, which frees the old block and derives the pointers again. BMP data and handles go
// through KitParseDIB and KitCopyDIB on the way. An object whose pointers are null is empty: that
// is how a constructor shows failure, and the size and row accessors answer it with 0 or NULL.
IMPLEMENT_SERIAL(CDIB, CObject, 1)

namespace {

// Red, green and blue masks in the order BI_BITFIELDS stores them; here five bits per channel,
// with the top bit unused.
const DWORD kMask16[3] = {0x7C00, 0x03E0, 0x001F};
const DWORD kMask32[3] = {0xFF0000, 0x00FF00, 0x0000FF};

bool ValidDepth(int bpp)
{
    return bpp == 1 || bpp == 2 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
}

// Bytes per stored row, padded to a multiple of four. Ten pixels at 24 bits are 240 bits; (240 +
// 31) / 32 gives 8 words, so 32 bytes. The 64-bit width keeps the product from wrapping.
uint64_t Stride(int64_t width, int bpp)
{
    return (uint64_t)((width * bpp + 31) / 32) * 4;
}

int AbsHeight(const BITMAPINFOHEADER* h)
{
    return h->biHeight < 0 ? -h->biHeight : h->biHeight;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

CDIB::CDIB()
{
    Initialize();
}

// A refused argument or a failed allocation leaves the object empty, so callers must test
// m_lpBits, as GetSubImage does. Only the header and the masks are written: the palette and the
// rows are uninitialised until the caller fills them. A negative height makes a top-down bitmap.
CDIB::CDIB(int width, int height, int bitsPerPixel, int)
{
    // Has to come first: Install releases the current block, and the destructor does so after an
    // early return, so m_lpBlock must already be null.
    Initialize();
    if (width <= 0 || height == 0 || height < -KIT_MAX_DIMENSION || height > KIT_MAX_DIMENSION ||
        width > KIT_MAX_DIMENSION || !ValidDepth(bitsPerPixel))
        return;
    int h = height < 0 ? -height : height;
    // Computed in 64 bits so that the limit is tested against the true size and not a wrapped one.
    uint64_t image = Stride(width, bitsPerPixel) * (uint64_t)h;
    if (image > KIT_MAX_IMAGE_BYTES)
        return;
    UINT area = (UINT)ColorSize(bitsPerPixel);
    BYTE* block = new (std::nothrow) BYTE[40 + area + (size_t)image];
    if (!block)
        return;
    BITMAPINFOHEADER* bih = reinterpret_cast<BITMAPINFOHEADER*>(block);
    std::memset(bih, 0, sizeof(*bih));
    bih->biSize = 40;
    bih->biWidth = width;
    bih->biHeight = height;
    bih->biPlanes = 1;
    bih->biBitCount = (WORD)bitsPerPixel;
    bih->biCompression = BI_RGB;
    bih->biSizeImage = (DWORD)image;
    if (bitsPerPixel == 16 || bitsPerPixel == 32) {
        // The masks make the block a packed DIB that every reader lays out
        // the same way (rows after the 12 mask bytes).
        bih->biCompression = BI_BITFIELDS;
        std::memcpy(block + 40, bitsPerPixel == 16 ? kMask16 : kMask32, 12);
    }
    // biClrUsed is still zero from the memset, so the count comes from the depth: 256 at 8 bits, 0
    // at 24.
    bih->biClrUsed = bih->biClrImportant = DIBNumColors(bih);
    Install(block);
}

CDIB::CDIB(CFile& file)
{
    Initialize();
    LoadImage(file);
}

CDIB::CDIB(IStream& stream)
{
    Initialize();
    LoadImage(stream);
}

// Asks GDI twice: once for the dimensions and depth, then for the colours and rows once a block of
// the right size exists. A failure at either step leaves the object empty.
CDIB::CDIB(HDC dc, HBITMAP bitmap)
{
    Initialize();
    BITMAPINFOHEADER query;
    std::memset(&query, 0, sizeof(query));
    query.biSize = 40;
    // A zero bit count makes GetDIBits fill in the header only, without colours or pixels.
    query.biBitCount = 0;
    if (!GetDIBits(dc, bitmap, 0, 0, NULL, reinterpret_cast<BITMAPINFO*>(&query), DIB_RGB_COLORS))
        return;
    int bpp = query.biBitCount;
    if (!ValidDepth(bpp) || query.biWidth <= 0 || query.biHeight == 0)
        return;
    int h = AbsHeight(&query);
    uint64_t image = Stride(query.biWidth, bpp) * (uint64_t)h;
    if (image > KIT_MAX_IMAGE_BYTES)
        return;
    UINT area = (UINT)ColorSize(bpp);
    BYTE* block = new (std::nothrow) BYTE[40 + area + (size_t)image];
    if (!block)
        return;
    std::memset(block, 0, 40 + area);
    BITMAPINFOHEADER* bih = reinterpret_cast<BITMAPINFOHEADER*>(block);
    *bih = query;
    // A positive height asks GDI for bottom-up rows, whatever sign the query returned.
    bih->biHeight = h;
    bih->biSizeImage = (DWORD)image;
    bih->biCompression = (bpp == 16 || bpp == 32) ? BI_BITFIELDS : BI_RGB;
    bih->biClrUsed = bpp <= 8 ? (1u << bpp) : 0;
    bih->biClrImportant = 0;
    if (!GetDIBits(dc, bitmap, 0, h, block + 40 + area, reinterpret_cast<BITMAPINFO*>(block),
                   DIB_RGB_COLORS)) {
        // The block belongs to the object only after Install, so it must be freed here.
        delete[] block;
        return;
    }
    // GDI may rewrite the header; keep the block's own layout.
    bih->biSize = 40;
    bih->biHeight = h;
    bih->biSizeImage = (DWORD)image;
    if (bpp == 16 || bpp == 32) {
        // If GDI switched the format away from bit fields, the colour area need not hold masks, so
        // the standard ones are written before the header claims them.
        if (bih->biCompression != BI_BITFIELDS)
            std::memcpy(block + 40, bpp == 16 ? kMask16 : kMask32, 12);
        bih->biCompression = BI_BITFIELDS;
    }
    bih->biClrUsed = bpp <= 8 ? (1u << bpp) : 0;
    // Install finds the rows from biSize and biBitCount, so the header has to be settled before
    // this call.
    Install(block);
}

CDIB::CDIB(void* handle)
{
    Initialize();
    FromHandle(handle);
}

CDIB::~CDIB()
{
    Release();
}

void CDIB::Serialize(CArchive&)
{
    // Bitmaps travel as BMP data or handles, never through archives.
}

void CDIB::Initialize()
{
    m_lpBlock = NULL;
    m_lpBMI = NULL;
    m_lpBMIH = NULL;
    m_nColorSize = 0;
    m_lpBits = NULL;
}

// Can be called repeatedly: the pointers are null afterwards, and deleting null does nothing.
void CDIB::Release()
{
    delete[] m_lpBlock;
    Initialize();
}

// Takes ownership of a block allocated with new BYTE[], whose header must already be filled in.
// The old block is freed first, so pointers into it, including those from GetLine, are dead after
// the call, and the new block must not be the current one.
void CDIB::Install(BYTE* block)
{
    Release();
    m_lpBlock = block;
    m_lpBMI = reinterpret_cast<BITMAPINFO*>(block);
    m_lpBMIH = reinterpret_cast<BITMAPINFOHEADER*>(block);
    m_nColorSize = (UINT)ColorSize(m_lpBMIH->biBitCount);
    // At 8 bits with a 40-byte header the rows start at 40 + 1024 = 1064.
    m_lpBits = block + m_lpBMIH->biSize + m_nColorSize;
}

// ---------------------------------------------------------------------------
// Geometry and resolution

CSize CDIB::GetSize() const
{
    return m_lpBMIH ? CSize(m_lpBMIH->biWidth, m_lpBMIH->biHeight) : CSize(0, 0);
}

int CDIB::GetWidth() const
{
    return m_lpBMIH ? m_lpBMIH->biWidth : 0;
}

// Keeps the sign: a top-down bitmap of 100 rows gives -100, so code that counts rows needs the
// absolute value.
int CDIB::GetHeight() const
{
    return m_lpBMIH ? m_lpBMIH->biHeight : 0;
}

int CDIB::GetBytesPerLine() const
{
    if (!m_lpBMIH)
        return 0;
    // Rounds up to a multiple of four, the same padding as Stride: 33 pixels at 1 bit need 5 bytes
    // and take 8.
    return (BytesPerLine(m_lpBMIH->biWidth, m_lpBMIH->biBitCount) + 3) & ~3;
}

// y counts rows as stored, so row 0 is the bottom of the picture when biHeight is positive.
void* CDIB::GetLine(int y) const
{
    // Top-down bitmaps have as many rows as bottom-up ones.
    if (!m_lpBits || !m_lpBMIH || y < 0 || y >= AbsHeight(m_lpBMIH))
        return NULL;
    return m_lpBits + (size_t)y * (size_t)GetBytesPerLine();
}

// Returns 0 when the header carries no usable resolution; ScaleImage refuses to work from that.
UINT CDIB::GetXRes(BITMAPINFOHEADER* header)
{
    if (!header || header->biXPelsPerMeter <= 0)
        return 0;
    // An inch is 0.0254 m. 11811 pixels per metre gives 299.9994, and adding 0.5 before truncating
    // makes it 300.
    return (UINT)(int)(header->biXPelsPerMeter * 0.0254 + 0.5);
}

UINT CDIB::GetYRes(BITMAPINFOHEADER* header)
{
    if (!header || header->biYPelsPerMeter <= 0)
        return 0;
    return (UINT)(int)(header->biYPelsPerMeter * 0.0254 + 0.5);
}

UINT CDIB::GetXRes() const
{
    return GetXRes(m_lpBMIH);
}

UINT CDIB::GetYRes() const
{
    return GetYRes(m_lpBMIH);
}

void CDIB::SetXRes(UINT dpi)
{
    // 300 dpi gives 11810.88 and is stored as 11811, which GetXRes reads back as 300.
    if (m_lpBMIH)
        m_lpBMIH->biXPelsPerMeter = (LONG)(dpi * 39.3696 + 0.5);
}

void CDIB::SetYRes(UINT dpi)
{
    if (m_lpBMIH)
        m_lpBMIH->biYPelsPerMeter = (LONG)(dpi * 39.3696 + 0.5);
}

// ---------------------------------------------------------------------------
// Header helpers

int CDIB::ColorSize(int bitsPerPixel)
{
    // Room for three 4-byte masks, which the block carries in place of a palette at these depths.
    if (bitsPerPixel == 16 || bitsPerPixel == 32)
        return 12;
    if (bitsPerPixel == 24 || bitsPerPixel < 0 || bitsPerPixel > 8)
        return 0;
    // One 4-byte entry for each possible pixel value, whatever biClrUsed says: 4 << 8 = 1024 bytes
    // at 8 bits.
    return 4 << bitsPerPixel;
}

WORD CDIB::DIBNumColors(BITMAPINFOHEADER* header)
{
    if (!header)
        return 0;
    int bits;
    // Anything shorter than 40 bytes is read as a BITMAPCOREHEADER, which has its bit count at
    // another offset and no biClrUsed.
    if (header->biSize >= 40) {
        if (header->biClrUsed)
            return (WORD)header->biClrUsed;
        bits = header->biBitCount;
    } else {
        bits = reinterpret_cast<BITMAPCOREHEADER*>(header)->bcBitCount;
    }
    switch (bits) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

WORD CDIB::PaletteSize(BITMAPINFOHEADER* header)
{
    if (!header)
        return 0;
    // Core headers are followed by 3-byte entries, later ones by 4-byte entries: 256 colours take
    // 768 or 1024 bytes.
    return (WORD)(DIBNumColors(header) * (header->biSize >= 40 ? 4 : 3));
}

DWORD CDIB::DIBSizeBytes(BITMAPINFOHEADER* header)
{
    if (!header)
        return 0;
    uint64_t pixels;
    // The length of run-length data cannot be worked out from the dimensions, so the header's own
    // figure is used.
    if (header->biCompression == BI_RLE8 || header->biCompression == BI_RLE4) {
        pixels = header->biSizeImage;
    } else {
        pixels = Stride(header->biWidth, header->biBitCount) * (uint64_t)AbsHeight(header);
        // Also updates the caller's header, so the argument must be writable.
        header->biSizeImage = (DWORD)pixels;
    }
    return (DWORD)(header->biSize + PaletteSize(header) + pixels);
}

// Bytes that hold pixels, without the row padding; a partly used byte counts whole, so 10 pixels
// at 1 bit take 2.
int CDIB::BytesPerLine(int width, int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 1: return (width + 7) / 8;
    case 2: return (width + 3) / 4;
    case 4: return (width + 1) / 2;
    case 8: return width;
    case 24: return 3 * width;
    default: return (int)(((int64_t)width * bitsPerPixel + 7) / 8);
    }
}

// ---------------------------------------------------------------------------
// Files and streams

BOOL CDIB::LoadImage(CFile& file)
{
    // The old bitmap goes before anything is read, so a failed load leaves the object empty.
    Release();
    // Declared outside the try, so the delete at the end also covers a read that throws.
    BYTE* data = NULL;
    BOOL ok = FALSE;
    try {
        DWORD length = file.GetLength();
        DWORD pos = file.GetPosition();
        // Reading starts at the current position, so the BMP data need not begin the file, but
        // everything from there to the end is read.
        DWORD remaining = length > pos ? length - pos : 0;
        BITMAPFILEHEADER bfh;
        if (remaining < sizeof(bfh) || file.Read(&bfh, sizeof(bfh)) != sizeof(bfh))
            return FALSE;
        if (bfh.bfType != 0x4D42)
            return FALSE;
        DWORD rest = remaining - sizeof(bfh);
        if (rest < 12 || rest > KIT_MAX_IMAGE_BYTES + 0x100000u)
            return FALSE;
        data = new (std::nothrow) BYTE[rest];
        if (!data)
            return FALSE;
        if (file.Read(data, rest) != rest) {
            delete[] data;
            return FALSE;
        }
        // The pixel offset counts from the start of the file header; 0 (some
        // writers) means the rows follow the colour table.
        DWORD offset = bfh.bfOffBits == 0 ? KIT_PACKED_OFFSET
                       : bfh.bfOffBits >= sizeof(bfh) ? bfh.bfOffBits - (DWORD)sizeof(bfh) : 0;
        // data begins after the 14-byte file header, so the offset has been reduced to match: a
        // bfOffBits of 54 becomes 40.
        KITDIBINFO info;
        if (KitParseDIB(data, rest, offset, &info) == KIT_SUCCESS) {
            BYTE* block = new (std::nothrow) BYTE[info.BlockSize];
            if (block && KitCopyDIB(data, &info, block) == KIT_SUCCESS) {
                Install(block);
                ok = TRUE;
            } else {
                delete[] block;
            }
        }
    } catch (CException* e) {
        e->Delete();
        ok = FALSE;
    }
    delete[] data;
    return ok;
}

BOOL CDIB::LoadImage(IStream& stream)
{
    COleStreamFile file;
    // This reference pairs with the Release below, leaving the caller's count unchanged.
    stream.AddRef();
    file.Attach(&stream);
    BOOL ok = LoadImage(file);
    // Detaching before the file object is destroyed keeps its destructor from closing the caller's
    // stream.
    IStream* s = file.Detach();
    if (s)
        s->Release();
    return ok;
}

BOOL CDIB::SaveImage(CFile& file)
{
    if (!m_lpBMIH || !m_lpBits)
        return FALSE;
    // Changes are made on a copy, so a block with a longer header can be written with a 40-byte
    // one while its own layout stays as it is.
    BITMAPINFOHEADER header = *m_lpBMIH;
    header.biSize = 40;
    int bpp = header.biBitCount;
    DWORD table;      // bytes between the header and the rows in the file
    const BYTE* area = m_lpBlock + m_lpBMIH->biSize;
    DWORD masks[3];
    if (bpp == 16 || bpp == 32) {
        // Written with their masks, so every reader finds the rows.
        if (m_lpBMIH->biCompression == BI_BITFIELDS)
            std::memcpy(masks, area, 12);
        else
            std::memcpy(masks, bpp == 16 ? kMask16 : kMask32, 12);
        header.biCompression = BI_BITFIELDS;
        header.biClrUsed = 0;
        table = 12;
        area = reinterpret_cast<const BYTE*>(masks);
    } else {
        table = PaletteSize(&header);
        // biClrUsed may ask for more entries than the colour area holds. The cap stops the write
        // from running on into the pixel rows.
        if (table > m_nColorSize)
            table = m_nColorSize;
    }
    DWORD pixels;
    if (header.biCompression == BI_RLE8 || header.biCompression == BI_RLE4) {
        pixels = header.biSizeImage;
    } else {
        pixels = (DWORD)(Stride(header.biWidth, bpp) * (uint64_t)AbsHeight(&header));
        header.biSizeImage = pixels;
        // Saving also refreshes the object's own size field, which CreateHandle uses to decide how
        // much to copy.
        m_lpBMIH->biSizeImage = pixels;
    }
    BITMAPFILEHEADER bfh;
    bfh.bfType = 0x4D42;
    bfh.bfSize = (DWORD)sizeof(bfh) + 40 + table + pixels;
    bfh.bfReserved1 = 0;
    bfh.bfReserved2 = 0;
    // With 256 colours the rows start at 14 + 40 + 1024 = 1078; with masks, at 14 + 40 + 12 = 66.
    bfh.bfOffBits = (DWORD)sizeof(bfh) + 40 + table;
    try {
        file.Write(&bfh, sizeof(bfh));
        file.Write(&header, 40);
        if (table)
            file.Write(area, table);
        file.Write(m_lpBits, pixels);
    } catch (CException* e) {
        // Whatever was written before the exception stays in the file.
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

BOOL CDIB::SaveImage(IStream& stream)
{
    COleStreamFile file;
    stream.AddRef();
    file.Attach(&stream);
    BOOL ok = SaveImage(file);
    IStream* s = file.Detach();
    if (s)
        s->Release();
    return ok;
}

// ---------------------------------------------------------------------------
// Handles, device bitmaps, display

void* CDIB::CreateHandle()
{
    if (!m_lpBMIH || !m_lpBits)
        return NULL;
    // Relies on biSizeImage being current, since the rows are counted by it and not by the
    // dimensions.
    SIZE_T size = 40 + m_nColorSize + m_lpBMIH->biSizeImage;
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, size);
    if (!handle)
        return NULL;
    void* p = GlobalLock(handle);
    if (!p) {
        GlobalFree(handle);
        return NULL;
    }
    // Header, colour area and rows lie next to each other, so one copy makes a packed bitmap. The
    // caller owns the returned handle.
    std::memcpy(p, m_lpBlock, size);
    GlobalUnlock(handle);
    return handle;
}

// Copies the bitmap out of the handle, which stays the caller's and can be freed afterwards.
BOOL CDIB::FromHandle(void* handle)
{
    if (!handle)
        return FALSE;
    HGLOBAL h = static_cast<HGLOBAL>(handle);
    SIZE_T size = GlobalSize(h);
    const void* p = GlobalLock(h);
    if (!p)
        return FALSE;
    KITDIBINFO info;
    // The parser takes a 32-bit length, so a larger allocation is capped instead of being cut to
    // its low bits.
    int rc = KitParseDIB(p, size > 0xFFFFFFF0u ? 0xFFFFFFF0u : (DWORD)size, KIT_PACKED_OFFSET, &info);
    BOOL ok = FALSE;
    if (rc != KIT_SUCCESS) {
        Release();                  // not a bitmap we can read: nothing of it is kept
    } else {
        BYTE* block = new (std::nothrow) BYTE[info.BlockSize];
        if (block) {               // out of memory leaves the previous contents
            if (KitCopyDIB(p, &info, block) == KIT_SUCCESS) {
                Install(block);
                ok = TRUE;
            } else {
                delete[] block;
                Release();
            }
        }
    }
    GlobalUnlock(h);
    return ok;
}

// Returns a new CBitmap that the caller must delete, or NULL.
CBitmap* CDIB::CreateDDB(CDC* dc)
{
    if (!m_lpBMIH || !m_lpBits || !dc || !dc->GetSafeHdc())
        return NULL;
    CBitmap* bitmap = new (std::nothrow) CBitmap;
    if (!bitmap)
        return NULL;
    // The new bitmap needs a positive height; SetDIBits still learns the row order from the signed
    // height in m_lpBMI.
    int h = AbsHeight(m_lpBMIH);
    if (!bitmap->CreateCompatibleBitmap(dc, m_lpBMIH->biWidth, h)) {
        delete bitmap;
        return NULL;
    }
    SetDIBits(dc->GetSafeHdc(), (HBITMAP)bitmap->GetSafeHandle(), 0, h, m_lpBits, m_lpBMI,
              DIB_RGB_COLORS);
    return bitmap;
}

void CDIB::Display(CDC* dc, CRect& dest, CRect& src, UINT colourUse, DWORD rasterOp)
{
    if (!m_lpBMIH || !m_lpBits)
        return;
    // src is measured from the top of the picture, while a bottom-up bitmap is addressed from its
    // bottom edge. With 100 rows and src from 10 to 30, y becomes 70.
    int y = m_lpBMIH->biHeight > 0 ? m_lpBMIH->biHeight - src.bottom : src.top;
    StretchDIBits(dc ? dc->GetSafeHdc() : NULL, dest.left, dest.top, dest.Width(), dest.Height(),
                  src.left, y, src.Width(), src.Height(), m_lpBits, m_lpBMI, colourUse, rasterOp);
}
