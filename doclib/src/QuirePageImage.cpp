// CQuire: page images for display, print and export, storing them, and
// thumbnails.
#include "Quire.h"

#include "BGLookupTbl.h"
#include "CompressFile.h"
#include "DIB.h"
#include "PageImage.h"

#include <cstring>
#include <new>

namespace
{
// Side of the square thumbnail canvas in pixels. Both the stored thumbnails and the freshly
// computed ones are centred on it.
const int kCanvas = 100;

// Copies a top-down kit bitmap of 24 bits onto a 100 x 100 canvas, centred,
// cutting off whatever does not fit.
void PlaceOnCanvas(const KITBITMAP& thumb, CDIB& canvas)
{
    const int w = thumb.Width, h = thumb.Height;
    // A 60 x 40 thumbnail gets ox = 20 and oy = 30. One 120 wide would get ox = -10, which is
    // raised to 0, so its first 100 columns are kept and the right edge is lost.
    int ox = (kCanvas - w) / 2, oy = (kCanvas - h) / 2;
    if (ox < 0) ox = 0;
    if (oy < 0) oy = 0;
    const int cols = w < kCanvas - ox ? w : kCanvas - ox;
    for (int r = 0; r < h && oy + r < kCanvas; r++)
    {
        const BYTE* src = KitPictureRow(&thumb, r);
        BYTE* dst = (BYTE*)canvas.GetLine(kCanvas - 1 - (oy + r));
        if (src != NULL && dst != NULL)
            std::memcpy(dst + 3 * ox, src, 3 * (size_t)cols);
    }
}

// A black 24-bit canvas of 100 x 100, or NULL.
CDIB* NewCanvas()
{
    CDIB* canvas = new (std::nothrow) CDIB(kCanvas, kCanvas, 24);
    // The constructor can leave an object without pixel memory. That counts as a failed allocation
    // here, so callers need only test the pointer.
    if (canvas != NULL && canvas->m_lpBits == NULL)
    {
        delete canvas;
        return NULL;
    }
    if (canvas != NULL)
        std::memset(canvas->m_lpBits, 0, (size_t)canvas->GetBytesPerLine() * kCanvas);
    return canvas;
}

// The kit's results of a file save as the library's codes.
UINT SaveCode(int rc)
{
    switch (rc)
    {
    case KIT_SUCCESS: return QUIRE_OK;
    case KIT_ERR_NOMEMORY:
    case KIT_ERR_TOOBIG: return QUIRE_NOMEMORY;
    case KIT_ERR_FILEOPEN:
    case KIT_ERR_FILEIO: return QUIRE_STORAGE;
    default: return QUIRE_FAILED;
    }
}

// Brings a 24-bit kit bitmap to the depth of the export; 0 and 24 keep it.
int ExportDepth(KITBITMAP* bmp, int bitsPerPixel)
{
    switch (bitsPerPixel)
    {
    case 0:
    case 24:
        return KIT_SUCCESS;
    case 8:
        return KitGrayScale(bmp, 8);
    case 1:
    case 4:
    {
        RGBQUAD pal[16];
        int n = 1 << bitsPerPixel;
        for (int i = 0; i < n; i++)
        {
            // Evenly spaced greys from black to white: 0 and 255 for 1 bit, steps of 17 (0, 17,
            // ... 255) for 4 bits.
            BYTE v = (BYTE)(i * 255 / (n - 1));
            pal[i].rgbRed = pal[i].rgbGreen = pal[i].rgbBlue = v;
            pal[i].rgbReserved = 0;
        }
        return KitColorRes(bmp, bmp, bitsPerPixel, KIT_CRF_USERPALETTE, pal, NULL, n, NULL, NULL);
    }
    default:
        return KIT_SUCCESS;   // the writer refuses what it cannot store
    }
}

// Inflates the member into memory (never more than a bitmap may hold) and
// reads the BMP file from there; on any failure the bitmap stays empty.
void ReadStoredBMP(IStream* pStream, CDIB& dib)
{
    // Upper limit for the inflated file: the largest bitmap's pixels plus 1 MB of room for what
    // surrounds them.
    const DWORD kMaxBytes = KIT_MAX_IMAGE_BYTES + 0x100000u;
    // Declared outside the try block so that the delete[] at the end also frees the buffer when an
    // exception cuts the reading short.
    BYTE* data = NULL;
    DWORD size = 0, capacity = 0;
    try
    {
        CCompressFile file(pStream, CCompressFile::ModeRead, 0);
        for (;;)
        {
            // True on the first pass too (0 == 0), so the first buffer of 64 KB comes from the
            // same path as the later ones, which double until they reach kMaxBytes.
            if (size == capacity)
            {
                DWORD grown = capacity == 0 ? 0x10000u : capacity * 2;
                if (capacity >= kMaxBytes)
                    break;
                if (grown > kMaxBytes)
                    grown = kMaxBytes;
                BYTE* bigger = new (std::nothrow) BYTE[grown];
                if (bigger == NULL)
                    break;
                if (size)
                    std::memcpy(bigger, data, size);
                delete[] data;
                data = bigger;
                capacity = grown;
            }
            UINT got = file.Read(data + size, capacity - size);
            if (got == 0)
                break;
            size += got;
        }
        BOOL bad = file.Failed();
        file.Detach();
        if (!bad && size > 0)
        {
            // CMemFile only borrows a buffer handed to its constructor and does not free it, so
            // data stays owned by this function.
            CMemFile mem(data, size);
            dib.LoadImage(mem);
        }
    }
    catch (CException* e)
    {
        // MFC exceptions are caught by pointer and must be released with Delete().
        e->Delete();
    }
    delete[] data;
}
}

BOOL CQuire::ValidPage(int page) const
{
    // Pages count from 1. Testing the lower bound first keeps a negative number from turning into
    // a huge UINT in the second comparison.
    return page >= 1 && (UINT)page <= m_summary.GetNumPages();
}

// Decodes the page in grey and shrinks it if dpi asks for less than the stored resolution. With
// dpi 0, or one at or above that resolution, the decoded bitmap is returned as it is. The caller
// owns the result and must delete it; *ppDIB is NULL on every failure.
UINT CQuire::GetGrayDIB(int page, CDIB** ppDIB, int dpi)
{
    QUIRE_MODULE_STATE();
    if (ppDIB != NULL)
        *ppDIB = NULL;
    if (m_pRootStorage == NULL)
        return QUIRE_NODOC;
    if (ppDIB == NULL)
        return QUIRE_FAILED;
    // Puts the page's table into m_LUTList, where ExportToneMap looks for it; a page missing there
    // gets the identity map. The check keeps tables for page numbers outside the document off the
    // list.
    if (ValidPage(page))
        EnsureLUT(page);
    CPageImageCodec codec(this);
    CDIB* dib = codec.DecodeGray(page);
    if (dib == NULL)
        return QUIRE_STORAGE;
    // Only ever scales down: a 300 dpi page is reduced for dpi = 100 and left alone for dpi = 300
    // or 600.
    if (dpi > 0 && (UINT)dpi < dib->GetXRes())
    {
        BYTE map[256];
        dib->ScaleImage((UINT)dpi, (UINT)dpi);
        ExportToneMap(page, map);
        dib->EnhanceDispImage(0, map);
    }
    *ppDIB = dib;
    return QUIRE_OK;
}

// Tries the page image codec first and the stored BMP second. A positive dpi selects the display
// decoding, with shrinking and tone map; zero or less selects the plain decoding. The caller
// deletes the bitmap. QUIRE_OK does not promise pixels, because the fallback may hand back an
// empty bitmap.
UINT CQuire::GetDIB(int page, CDIB** ppDIB, int dpi, int)
{
    QUIRE_MODULE_STATE();
    if (ppDIB != NULL)
        *ppDIB = NULL;
    if (m_pRootStorage == NULL)
        return QUIRE_NODOC;
    if (ppDIB == NULL)
        return QUIRE_FAILED;
    if (ValidPage(page))
        EnsureLUT(page);
    CPageImageCodec codec(this);
    CDIB* dib = NULL;
    if (dpi > 0)
    {
        UINT code = QUIRE_OK;
        dib = codec.DecodeDisplay(page, &code);
        // A reported error ends the call here. Only a NULL bitmap with the code still QUIRE_OK
        // goes on to the BMP fallback.
        if (code != QUIRE_OK)
        {
            delete dib;
            return code;
        }
        if (dib != NULL && (UINT)dpi < dib->GetXRes())
        {
            BYTE map[256];
            dib->ScaleImage((UINT)dpi, (UINT)dpi);
            ExportToneMap(page, map);
            dib->EnhanceDispImage(1, map);
        }
    }
    else
    {
        dib = codec.DecodePlain(page);
    }
    if (dib != NULL)
    {
        *ppDIB = dib;
        return QUIRE_OK;
    }

    // The fallback: a gzip'd BMP file. Data that is no bitmap leaves an empty
    // one, which callers test for.
    IStream* pStream = GetImageStream(page, STGM_SHARE_EXCLUSIVE, "BMP");
    if (pStream == NULL)
        return QUIRE_STORAGE;
    CDIB* stored = new (std::nothrow) CDIB;
    if (stored == NULL)
    {
        pStream->Release();
        return QUIRE_NOMEMORY;
    }
    // The fallback bitmap is returned at its stored size: neither dpi nor the tone map is applied
    // to it.
    ReadStoredBMP(pStream, *stored);
    pStream->Release();
    *ppDIB = stored;
    return QUIRE_OK;
}

namespace
{
// The decoded page straight into a locked global block.
class CGlobalTarget : public CPageImageTarget
{
public:
    // Frees a block that was never detached, so a decode that stops halfway leaks nothing.
    ~CGlobalTarget() { Discard(); }
    // Reserves header and pixels as one packed DIB and returns the address just behind the header,
    // where the rows go. The header's biSizeImage must already be filled in, since it sets the
    // size of the block.
    BYTE* Allocate(const BITMAPINFOHEADER& h) override
    {
        m_hBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(h) + h.biSizeImage);
        if (m_hBlock == NULL)
            return NULL;
        BYTE* p = (BYTE*)GlobalLock(m_hBlock);
        if (p == NULL)
        {
            GlobalFree(m_hBlock);
            m_hBlock = NULL;
            return NULL;
        }
        m_bLocked = TRUE;
        std::memcpy(p, &h, sizeof(h));
        return p + sizeof(h);
    }
    void Discard() override
    {
        if (m_hBlock == NULL)
            return;
        if (m_bLocked)
            GlobalUnlock(m_hBlock);
        GlobalFree(m_hBlock);
        m_hBlock = NULL;
        m_bLocked = FALSE;
    }
    // Hands the block over unlocked, and the caller must free it. Clearing m_hBlock keeps the
    // destructor from freeing it as well.
    HGLOBAL Detach()
    {
        if (m_bLocked)
            GlobalUnlock(m_hBlock);
        HGLOBAL h = m_hBlock;
        m_hBlock = NULL;
        m_bLocked = FALSE;
        return h;
    }

private:
    HGLOBAL m_hBlock = NULL;
    BOOL m_bLocked = FALSE;
};
}

// Returns the page as a packed DIB in a movable global block that the caller frees. The codec
// decodes directly into the block; if it produces nothing, whatever code it returned is dropped
// and the bitmap from GetDIB is copied instead.
UINT CQuire::GetPageHandle(int page, HGLOBAL* pOut)
{
    QUIRE_MODULE_STATE();
    if (pOut == NULL)
        return QUIRE_FAILED;
    *pOut = NULL;
    if (m_pRootStorage == NULL)
        return QUIRE_NODOC;
    if (ValidPage(page))
        EnsureLUT(page);
    {
        // The inner scope destroys target, and with it any half-filled block, before the fallback
        // allocates its own memory.
        CPageImageCodec codec(this);
        CGlobalTarget target;
        BOOL produced = FALSE;
        codec.Decode(page, FALSE, &target, &produced);
        if (produced)
        {
            *pOut = target.Detach();
            return QUIRE_OK;
        }
    }
    // The stored fallback bitmap, copied once into the handle: header,
    // colour table and the rows as the block holds them (the padded stride).
    CDIB* dib = NULL;
    UINT code = GetDIB(page, &dib, 0);
    if (code != QUIRE_OK)
    {
        delete dib;
        return code;
    }
    // GetDIB can return QUIRE_OK with an empty bitmap, so header and bits are tested before they
    // are read.
    if (dib == NULL || dib->m_lpBMIH == NULL || dib->m_lpBits == NULL)
    {
        delete dib;
        return QUIRE_NOMEMORY;
    }
    // The height is negative for a top-down bitmap; the size needs its absolute value. A 24-bit
    // bitmap of 101 x 50 has a stride of 304 bytes, so rows = 15200.
    const int height = dib->GetHeight() < 0 ? -dib->GetHeight() : dib->GetHeight();
    const DWORD rows = (DWORD)dib->GetBytesPerLine() * (DWORD)height;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + dib->m_nColorSize + rows);
    BYTE* p = block != NULL ? (BYTE*)GlobalLock(block) : NULL;
    if (p == NULL)
    {
        if (block != NULL)
            GlobalFree(block);
        delete dib;
        return QUIRE_NOMEMORY;
    }
    std::memcpy(p, dib->m_lpBMIH, 40);
    // The colour table is found through the source's own biSize, which may exceed 40. The copy
    // keeps just the first 40 header bytes, so biSize is reset below to match.
    std::memcpy(p + 40, (BYTE*)dib->m_lpBMIH + dib->m_lpBMIH->biSize, dib->m_nColorSize);
    std::memcpy(p + 40 + dib->m_nColorSize, dib->m_lpBits, rows);
    BITMAPINFOHEADER* h = (BITMAPINFOHEADER*)p;
    h->biSize = 40;
    h->biSizeImage = rows;
    GlobalUnlock(block);
    delete dib;
    *pOut = block;
    return QUIRE_OK;
}

// Decodes the page at its full resolution and always applies the tone map, without the BMP
// fallback of GetDIB. The caller deletes the bitmap.
UINT CQuire::GetPrintDIB(CDC*, int page, CDIB** ppDIB)
{
    QUIRE_MODULE_STATE();
    if (ppDIB != NULL)
        *ppDIB = NULL;
    if (m_pRootStorage == NULL)
        return QUIRE_NODOC;
    if (ppDIB == NULL)
        return QUIRE_FAILED;
    if (ValidPage(page))
        EnsureLUT(page);
    CPageImageCodec codec(this);
    UINT code = QUIRE_OK;
    CDIB* dib = codec.DecodeDisplay(page, &code);
    // The codec may return NULL without setting an error; that becomes QUIRE_STORAGE so that
    // failure is never reported as QUIRE_OK.
    if (dib == NULL)
        return code != QUIRE_OK ? code : (UINT)QUIRE_STORAGE;
    BYTE map[256];
    ExportToneMap(page, map);
    dib->EnhancePrintImage(1, map);
    *ppDIB = dib;
    return QUIRE_OK;
}

UINT CQuire::SaveDIB(int page, CDIB* pDIB, int, int, RECT* pArea)
{
    QUIRE_MODULE_STATE();
    if (m_pRootStorage == NULL || pDIB == NULL || pDIB->m_lpBits == NULL)
        return QUIRE_NODOC;
    if (m_bReadOnly)
        return QUIRE_STORAGE;
    // The result is not used: SaveLUT also returns FALSE when no table has been loaded, which says
    // nothing about the image.
    SaveLUT(page);
    CPageImageCodec codec(this);
    return codec.SaveDIB(pDIB, page, pArea);
}

// Begins a save row by row: the returned handle goes to SavePageLine for the rows and then to
// FinishSavePageImage. Each of the three calls builds its own codec, so what must last between
// them has to be reached through the handle.
void* CQuire::StartSavePageImage(int page, int width, int height, int dpi, int, RECT* pArea)
{
    QUIRE_MODULE_STATE();
    CPageImageCodec codec(this);
    return codec.StartSave(page, width, height, dpi, 24, pArea, PAGEIMAGE_YPBPR, NULL);
}

UINT CQuire::SavePageLine(int row, BYTE* data, void* handle)
{
    QUIRE_MODULE_STATE();
    CPageImageCodec codec(this);
    return codec.SaveLine(row, data, static_cast<CPageImageWriter*>(handle));
}

UINT CQuire::FinishSavePageImage(void* handle, int page)
{
    QUIRE_MODULE_STATE();
    CPageImageCodec codec(this);
    // From here on the handle is only compared with NULL, not used again. The code returned is the
    // codec's; the result of CreateLUT does not change it.
    UINT code = codec.FinishSave(static_cast<CPageImageWriter*>(handle));
    // After a failed start there is no page image: making its table would
    // create the page (and every page before it) with nothing in it.
    if (handle != NULL)
        CreateLUT(page);
    return code;
}

// Returns the stored thumbnail at its own size, without the 100 x 100 canvas that GetThumbnail
// uses. The caller owns the global block.
UINT CQuire::GetThumbnailHDIB(HGLOBAL* pOut, int page)
{
    QUIRE_MODULE_STATE();
    if (pOut == NULL)
        return QUIRE_FAILED;
    *pOut = NULL;
    if (m_pRootStorage == NULL)
        return QUIRE_NODOC;
    CPageImageCodec codec(this);
    KITBITMAP thumb;
    UINT code = codec.ReadImageStream(&thumb, page, "THUMBNAIL.JPG", 24);
    if (code != QUIRE_OK)
        return code;
    *pOut = KitBitmapToHandle(&thumb);
    KitFreeBitmap(&thumb);
    return *pOut != NULL ? QUIRE_OK : QUIRE_NOMEMORY;
}

// Centres the stored thumbnail on a black canvas and converts it to a bitmap for pDC. The caller
// deletes the result; NULL means that some step failed.
CBitmap* CQuire::GetThumbnail(CDC* pDC, int page)
{
    QUIRE_MODULE_STATE();
    if (m_pRootStorage == NULL || pDC == NULL)
        return NULL;
    CPageImageCodec codec(this);
    KITBITMAP thumb;
    if (codec.ReadImageStream(&thumb, page, "THUMBNAIL.JPG", 24) != QUIRE_OK)
        return NULL;
    CDIB* canvas = NewCanvas();
    CBitmap* bitmap = NULL;
    if (canvas != NULL)
    {
        PlaceOnCanvas(thumb, *canvas);
        bitmap = canvas->CreateDDB(pDC);
    }
    delete canvas;
    KitFreeBitmap(&thumb);
    return bitmap;
}

// Computes a thumbnail from a 24-bit bitmap by averaging groups of pixels, and returns it centred
// on a black canvas as a global block. Other depths are refused, because the loop reads three
// bytes per pixel. The caller frees the block with GlobalFree, as CreateThumbnailDDB does.
HGLOBAL CQuire::CreateThumbnailHDIB(CDIB* pDIB, CRect* pArea)
{
    QUIRE_MODULE_STATE();
    if (pDIB == NULL || pDIB->m_lpBMIH == NULL || pDIB->m_lpBits == NULL ||
        pDIB->m_lpBMIH->biBitCount != 24)
        return NULL;
    const BITMAPINFOHEADER* bih = pDIB->m_lpBMIH;
    const int W = bih->biWidth, H = bih->biHeight < 0 ? -bih->biHeight : bih->biHeight;
    const BOOL topDown = bih->biHeight < 0;
    const int xdpi = (int)pDIB->GetXRes(), ydpi = (int)pDIB->GetYRes();

    // The area in pixels, top-down, clipped to the bitmap; an area with
    // nothing inside stands for the whole bitmap.
    RECT r = {0, 0, W, H};
    if (pArea != NULL)
    {
        RECT a;
        // The area comes in 1/1440 inch: at 300 dpi, 720 becomes pixel 150.
        a.left = MulDiv(pArea->left, xdpi, 1440);
        a.right = MulDiv(pArea->right, xdpi, 1440);
        a.top = MulDiv(pArea->top, ydpi, 1440);
        a.bottom = MulDiv(pArea->bottom, ydpi, 1440);
        if (a.left < 0) a.left = 0;
        if (a.top < 0) a.top = 0;
        if (a.right > W) a.right = W;
        if (a.bottom > H) a.bottom = H;
        if (a.left < a.right && a.top < a.bottom)
            r = a;
    }
    const int areaW = r.right - r.left, areaH = r.bottom - r.top;
    const int f = CPageImageCodec::ThumbnailFactor(xdpi, areaW, areaH);
    // Columns round down and rows round up. An area of 1000 x 1000 with f = 12 gives 83 columns
    // and 84 rows, so ox and oy are both 8.
    int cols = areaW / f;
    if (cols < 1)
        cols = 1;
    const int rows = (areaH + f - 1) / f;
    int ox = (kCanvas - cols) / 2, oy = (kCanvas - rows) / 2;
    if (ox < 0) ox = 0;
    if (oy < 0) oy = 0;

    CDIB* canvas = NewCanvas();
    // Four counters per thumbnail column: three colour sums and the number of pixels added. The
    // trailing () sets them to zero, which the first additions rely on.
    DWORD* sums = new (std::nothrow) DWORD[4 * (size_t)cols]();
    if (canvas == NULL || sums == NULL)
    {
        delete canvas;
        delete[] sums;
        return NULL;
    }
    // Shrinking by f divides the resolution as well, so the thumbnail keeps roughly the physical
    // size of the area.
    canvas->SetXRes((UINT)(xdpi / f));
    canvas->SetYRes((UINT)(ydpi / f));

    // From the area's bottom row upward, as the page writer does.
    for (int i = 0; i < areaH; i++)
    {
        const int picture = r.bottom - 1 - i;
        const BYTE* line = (const BYTE*)pDIB->GetLine(topDown ? picture : H - 1 - picture);
        if (line == NULL)
            break;
        // Keeps xs / f below cols, and so inside sums. With 83 columns and f = 12 the limit is
        // 996, and the last 4 pixels of a 1000 wide area are left out.
        const int limit = cols * f < areaW ? cols * f : areaW;
        for (int xs = 0; xs < limit; xs++)
        {
            const BYTE* px = line + 3 * (size_t)(r.left + xs);
            DWORD* s = sums + 4 * (xs / f);
            s[0] += px[0];
            s[1] += px[1];
            s[2] += px[2];
            s[3]++;
        }
        if (i % f == 0 || i == areaH - 1)
        {
            // Counts from the bottom, as i does, so no flip is needed here, unlike in
            // PlaceOnCanvas.
            const int canvasRow = oy + i / f;
            BYTE* dst = i / f < rows && canvasRow < kCanvas ? (BYTE*)canvas->GetLine(canvasRow)
                                                            : NULL;
            for (int c = 0; c < cols; c++)
            {
                DWORD* s = sums + 4 * c;
                if (dst != NULL && ox + c < kCanvas)
                {
                    BYTE* p = dst + 3 * (ox + c);
                    for (int k = 0; k < 3; k++)
                        p[k] = s[3] ? (BYTE)(s[k] / s[3]) : 255;
                }
                s[0] = s[1] = s[2] = s[3] = 0;
            }
        }
    }
    delete[] sums;
    HGLOBAL handle = (HGLOBAL)canvas->CreateHandle();
    delete canvas;
    return handle;
}

CBitmap* CQuire::CreateThumbnailDDB(CDC* pDC, CDIB* pDIB, CRect* pArea)
{
    QUIRE_MODULE_STATE();
    if (pDC == NULL)
        return NULL;
    HGLOBAL handle = CreateThumbnailHDIB(pDIB, pArea);
    if (handle == NULL)
        return NULL;
    CBitmap* bitmap = NULL;
    {
        // The inner scope ends the life of thumb before the block it was built on is freed.
        CDIB thumb((void*)handle);
        bitmap = thumb.CreateDDB(pDC);
    }
    GlobalFree(handle);
    return bitmap;
}

// Exports the page as a TIFF file: decode, convert to a kit bitmap, optionally raise the contrast,
// reduce the depth, write. Each step runs only if rc is still KIT_SUCCESS, so the first failure is
// the one SaveCode translates.
UINT CQuire::GetTIFF(int page, int dpi, int bitsPerPixel, const char* path, int adjust)
{
    QUIRE_MODULE_STATE();
    if (path == NULL || path[0] == 0 || m_pRootStorage == NULL)
        return QUIRE_NODOC;
    CPageImageCodec codec(this);
    CDIB* dib = codec.DecodeDisplay(page, NULL);
    if (dib == NULL)
        return QUIRE_NODOC;
    KITBITMAP kit;
    int rc = KitBitmapFromDIB(&kit, dib->m_lpBMI, dib->m_lpBits);
    delete dib;
    if (rc != KIT_SUCCESS)
        return QUIRE_FAILED;
    // Changes only the recorded resolution; no pixel is resampled. A page 2550 pixels wide
    // measures 8.5 inches at 300 dpi and 17 inches when exported with dpi = 150.
    if (dpi > 0)
        kit.XResolution = kit.YResolution = dpi;
    if (adjust)
        rc = KitContrast(&kit, PAGEIMAGE_EXPORT_CONTRAST);
    if (rc == KIT_SUCCESS)
        rc = ExportDepth(&kit, bitsPerPixel);
    if (rc == KIT_SUCCESS)
        rc = KitSaveFile(path, &kit, KIT_FORMAT_TIFF, bitsPerPixel, 0, 0);
    // Reached after failed steps too, so the kit bitmap is released on every path that created it.
    KitFreeBitmap(&kit);
    return SaveCode(rc);
}
