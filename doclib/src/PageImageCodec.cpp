// Page-image coding: conversion tables, colour planes, the image streams
// and the writer that turns bitmap rows into the five codings.
#include "PageImage.h"

#include "ParallelRows.h"
#include "Quire.h"

#include <cstring>
#include <new>

// ---------------------------------------------------------------------------
// Conversion tables

int CYPbPrTables::s_Forward[CYPbPrTables::FORWARD_COUNT][256];
int CYPbPrTables::s_Inverse[CYPbPrTables::INVERSE_COUNT][256];
// Clamping table for sums of a level and an offset. It is read through s_pLimit, which points 256
// bytes in, so indexes from -256 to 511 are valid: negative ones give 0 and those above 255 give
// 255.
BYTE CYPbPrTables::s_Limit[768];
const BYTE* CYPbPrTables::s_pLimit = CYPbPrTables::s_Limit + 256;
bool CYPbPrTables::s_bBuilt = false;

// The tables are static and shared by all instances. The first construction fills them and later
// ones return at once, so an instance must have been constructed before the static conversions are
// used.
CYPbPrTables::CYPbPrTables()
{
    if (s_bBuilt)
        return;
    // Factors scaled by 65536. The first three add up to 65536, so white keeps its full level. The
    // other two sets each add up to 0 (-7833 - 24935 + 32768, and 32768 - 29765 - 3003), so a grey
    // pixel gets no colour difference. The 32768 entry serves both sets.
    static const int forward[FORWARD_COUNT] = {14549, 46314, 4673, -7833, -24935,
                                               32768, -29765, -3003};
    for (int t = 0; t < FORWARD_COUNT; t++)
        for (int v = 0; v < 256; v++)
            s_Forward[t][v] = forward[t] * v;
    for (int v = 0; v < 256; v++)
    {
        // Level 128 stands for no colour difference, so c runs from -128 to 127.
        int c = v - 128;
        // Right shifts of negative numbers are arithmetic (toward minus
        // infinity) with this compiler, as the rounding terms expect.
        s_Inverse[CrR][v] = (101974 * c + 32768) >> 16;
        // This is the widest offset: it runs from -238 at v = 0 to 236 at v = 255. Added to a
        // level of 0 to 255 it stays within -238 to 491, inside the range s_pLimit covers.
        s_Inverse[CbB][v] = (121727 * c + 32768) >> 16;
        // The two green tables stay scaled by 65536, because green needs one entry from each. The
        // half for rounding is in this table alone, so their sum carries it once and needs a
        // single shift.
        s_Inverse[CbG][v] = -12281 * c + 32768;
        s_Inverse[CrG][v] = -32034 * c;
    }
    for (int i = 0; i < 768; i++)
        s_Limit[i] = (BYTE)(i < 256 ? 0 : i < 512 ? i - 256 : 255);
    s_bBuilt = true;
}

// ---------------------------------------------------------------------------
// Colour planes

CColorPlane::CColorPlane(int width, int factor, int imageHeight)
    : CDIB(width, factor, 8), m_nRow(0), m_nFactor(factor), m_ppWindow(NULL), m_ppRing(NULL),
      m_nImageHeight(imageHeight)
{
    // A plane without memory or with a bad factor keeps both pointer arrays NULL. StartSave asks
    // IsValid before it uses a plane.
    if (m_lpBits == NULL || factor < 1)
        return;
    m_ppWindow = new (std::nothrow) BYTE*[factor];
    m_ppRing = new (std::nothrow) BYTE*[factor];
    if (m_ppWindow == NULL || m_ppRing == NULL)
    {
        // One of the two may have been allocated. Both are freed and set to NULL, so the
        // destructor does not free them again.
        delete[] m_ppWindow;
        delete[] m_ppRing;
        m_ppWindow = m_ppRing = NULL;
        return;
    }
    // Zeroed, so the bytes past the width that the halving may read are
    // defined.
    std::memset(m_lpBits, 0, (size_t)GetBytesPerLine() * (size_t)factor);
    for (int k = 0; k < factor; k++)
    {
        // The ring holds the fixed row buffers and the window holds the order in which they are
        // read. The whole window starts on buffer 0, so an image of one row is averaged with
        // itself and not with an unfilled buffer.
        m_ppRing[k] = (BYTE*)GetLine(k);
        m_ppWindow[k] = m_ppRing[0];
    }
}

CColorPlane::~CColorPlane()
{
    delete[] m_ppWindow;
    delete[] m_ppRing;
}

// Moves the window on by one row without copying pixels. With factor 2, the window is buffers 0, 1
// after row 0 and buffers 1, 0 after row 1. SaveLine calls it last, once the window has been read
// for the current row.
void CColorPlane::Advance()
{
    for (int k = 0; k + 1 < m_nFactor; k++)
        m_ppWindow[k] = m_ppWindow[k + 1];
    m_nRow++;
    // After the last image row no buffer is taken for reuse, so the newest entry stays on that
    // row.
    if (m_nRow < m_nImageHeight)
        m_ppWindow[m_nFactor - 1] = m_ppRing[m_nRow % m_nFactor];
}

// ---------------------------------------------------------------------------
// Writer state

CPageImageWriter::CPageImageWriter()
    : m_bStarted(FALSE), m_nPhase(0), m_nKind(0), m_nPage(0), m_nWidth(0), m_nHeight(0),
      m_nAreaWidth(0), m_nAreaHeight(0), m_nSignatureFactor(1), m_nThumbnailFactor(1),
      m_pRow(NULL), m_nAreaLeft(0), m_nAreaBottomRow(0), m_nAreaRight(0), m_nAreaTopRow(0),
      m_pThumbCount(NULL), m_pSigSum(NULL), m_pSigCount(NULL), m_pSigColumn(NULL),
      m_pThumbColumn(NULL), m_pAhead(NULL)
{
    // Plane 0, the luminance, is kept at full size. Planes 1 and 2 are halved in both directions.
    m_nFactor[0] = 1;
    m_nFactor[1] = m_nFactor[2] = 2;
    // A zero Data pointer marks a bitmap that does not exist. The destructor, SaveLine and
    // FinishSave test it, so a writer that was only partly set up can be deleted.
    std::memset(m_Kit, 0, sizeof(m_Kit));
    for (int i = 0; i < 3; i++)
    {
        m_pPlane[i] = NULL;
        m_pThumbSum[i] = NULL;
        m_Mask[i] = 0;
        m_nRightShift[i] = m_nLeftShift[i] = 0;
    }
}

// The luminance stored as "Y.JBG" (brought to 5 bits and coded as JBIG,
// written as its stripes are coded) on a thread of its own while the writer
// takes the rows. Until Wait, that thread is the only one using the
// document: the rows touch no storage, and FinishSave codes the other
// streams into memory before it waits.
class CLumaAhead
{
public:
    KITBITMAP m_Y;
    CLumaAhead(CPageImageCodec* codec, int page) : m_pCodec(codec), m_nPage(page)
    {
        std::memset(&m_Y, 0, sizeof(m_Y));
    }
    // The thread works on this object's members, so it must have ended before they go away. The
    // bitmap is still here when the thread was never started; otherwise Run has freed it.
    ~CLumaAhead()
    {
        Wait();
        if (m_Y.Data)
            KitFreeBitmap(&m_Y);
    }
    BOOL Start()
    {
        // The flag makes the 256 KB the reserved stack size and not the amount committed at the
        // start.
        m_hThread = CreateThread(NULL, 256 * 1024, Run, this, STACK_SIZE_PARAM_IS_A_RESERVATION, NULL);
        return m_hThread != NULL;
    }
    // The stream's code once stored.
    UINT Wait()
    {
        // Clearing the handle lets Wait be called again: FinishSave calls it for the code and the
        // destructor calls it once more.
        if (m_hThread != NULL)
        {
            WaitForSingleObject(m_hThread, INFINITE);
            CloseHandle(m_hThread);
            m_hThread = NULL;
        }
        return m_nCode;
    }

private:
    static DWORD WINAPI Run(void* self)
    {
        // m_Y already has 5 bits per pixel, so CodeInto skips its depth step and the stream is
        // coded straight away. The bitmap is freed here, on the thread, as soon as it is stored.
        CLumaAhead* a = static_cast<CLumaAhead*>(self);
        a->m_nCode = a->m_pCodec->WriteImageStream(&a->m_Y, a->m_nPage, "Y.JBG", 5,
                                                   KIT_FORMAT_JBIG, 100);
        KitFreeBitmap(&a->m_Y);
        return 0;
    }

    CPageImageCodec* m_pCodec;
    int m_nPage;
    HANDLE m_hThread = NULL;
    // This failure code stands until Run replaces it, so a thread that could not be created counts
    // as a failed stream.
    UINT m_nCode = QUIRE_STORAGE;
};

CPageImageWriter::~CPageImageWriter()
{
    // Goes first, because deleting it waits for the coding thread to end.
    delete m_pAhead;
    for (int i = 0; i < KIT_COUNT; i++)
        if (m_Kit[i].Data)
            KitFreeBitmap(&m_Kit[i]);
    for (int i = 0; i < 3; i++)
    {
        delete m_pPlane[i];
        delete[] m_pThumbSum[i];
    }
    delete[] m_pRow;
    delete[] m_pThumbCount;
    delete[] m_pSigSum;
    delete[] m_pSigCount;
    delete[] m_pSigColumn;
    delete[] m_pThumbColumn;
}

// ---------------------------------------------------------------------------
// Streams

namespace
{
// Returned by StreamOpen as its success value. The other callbacks ignore the handle and find
// their stream through the user pointer.
const int kStreamHandle = 317;

// The luminance palette of n entries: level q sits at the index whose Gray
// code is q.
void LuminancePalette(RGBQUAD* pal, int n)
{
    for (int i = 0; i < n; i++)
    {
        BYTE v = PageImagePaletteLevel(i, n);
        pal[i].rgbRed = pal[i].rgbGreen = pal[i].rgbBlue = v;
        pal[i].rgbReserved = 0;
    }
}

// The nearest palette entry of each grey level (the lowest index on a tie),
// as the kit's colour-resolution change picks it.
void GreyToPaletteMap(const RGBQUAD* pal, int n, BYTE* map)
{
    for (int v = 0; v < 256; v++)
    {
        int best = 0, bestd = 1 << 30;
        for (int i = 0; i < n; i++)
        {
            // Comparing green alone is enough, since LuminancePalette gives the three components
            // the same value.
            int d = (v - pal[i].rgbGreen) * (v - pal[i].rgbGreen);
            if (d < bestd)
            {
                bestd = d;
                best = i;
            }
        }
        map[v] = (BYTE)best;
    }
}

// A row of `width` grey levels as packed palette indices of `bits` bits.
void PackGreyRow(const BYTE* s, int width, int bits, const BYTE* map, BYTE* d)
{
    // The first pixel goes into the highest bits of the first byte. The map holds one index per
    // grey level, so the palette is not searched again for each pixel.
    int x = 0;
    // Eight pixels make `bits` whole bytes.
    for (; x + 8 <= width; x += 8, s += 8)
    {
        // Eight indices of at most 7 bits take 56 bits and fit this accumulator. With 5 bits they
        // make 40, written as five bytes with shifts of 32, 24, 16, 8 and 0.
        unsigned long long v = 0;
        for (int k = 0; k < 8; k++)
            v = (v << bits) | map[s[k]];
        for (int k = bits - 1; k >= 0; k--)
            *d++ = (BYTE)(v >> (8 * k));
    }
    // The last one to seven pixels go through a bit accumulator. Three pixels of 5 bits: after the
    // second, 10 bits are held, one byte goes out and 2 stay; the third makes 7, which the final
    // step shifts left by 1. Bits already written may remain above and are cut off by the cast to
    // BYTE.
    unsigned acc = 0;
    int have = 0;
    for (; x < width; x++, s++)
    {
        acc = (acc << bits) | map[*s];
        have += bits;
        if (have >= 8)
        {
            have -= 8;
            *d++ = (BYTE)(acc >> have);
        }
    }
    if (have > 0)
        *d = (BYTE)(acc << (8 - have));
}

// The kit's colour-resolution change for the common case of an 8-bit grey
// plane, with one decision per grey level and the rows packed a byte at a
// time. FALSE leaves the bitmap to the kit.
BOOL ToGreyPalette(KITBITMAP* bmp, int bits, const RGBQUAD* pal, int n)
{
    // The limit of 7 bits is what PackGreyRow's 64-bit accumulator can take. On each FALSE return
    // the source bitmap is untouched, so CodeInto can still hand it to KitColorRes.
    if (bmp->BitsPerPixel != 8 || bmp->ColorOrder != KIT_ORDER_GRAY || bits < 1 || bits > 7)
        return FALSE;
    BYTE map[256];
    GreyToPaletteMap(pal, n, map);
    KITBITMAP out;
    if (KitCreateBitmap(&out, KIT_MEMORY_CONVENTIONAL, bmp->Width, bmp->Height, bits,
                        KIT_ORDER_BGR, pal, bmp->RowOrder, NULL, 0) != KIT_SUCCESS)
        return FALSE;
    out.XResolution = bmp->XResolution;
    out.YResolution = bmp->YResolution;
    out.Colors = n;
    // The threads share only the map and the source, which they read. Each band of rows writes its
    // own output rows, so no lock is needed.
    CParallelRows pool(KitGetThreadCount());
    pool.Run(0, bmp->Height, [&](int y0, int y1) {
        for (int y = y0; y < y1; y++)
            PackGreyRow(KitRowPointer(bmp, y), bmp->Width, bits, map, KitRowPointer(&out, y));
    });
    // The packed bitmap takes the place of the source in the caller's structure, and the caller
    // frees it as it would have freed the original.
    KitFreeBitmap(bmp);
    *bmp = out;
    return TRUE;
}

int BitCount(DWORD v)
{
    // Each v &= v - 1 clears the lowest set bit, so the loop runs once for each bit that is set.
    int n = 0;
    for (; v; v &= v - 1)
        n++;
    return n;
}

int LowestBit(DWORD v)
{
    // Without this test a zero mask would keep the loop below running for ever.
    if (v == 0)
        return 0;
    int i = 0;
    while (!(v & 1))
    {
        v >>= 1;
        i++;
    }
    return i;
}

int CeilDiv(int a, int b)
{
    // Meant for positive arguments: 101 over 100 gives 2, and 100 over 100 gives 1.
    return (a + b - 1) / b;
}
}

CPageImageCodec::CPageImageCodec(CQuire* pQuire) : m_pQuire(pQuire)
{
}

CPageImageCodec::~CPageImageCodec()
{
}

int __cdecl CPageImageCodec::StreamOpen(const char*, int, int, void* user)
{
    // The name and modes are ignored: the stream is already open and arrives as the user pointer.
    // It is put back to its start, because CheckDeclaredSize may have moved it.
    IStream* s = static_cast<IStream*>(user);
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    ULARGE_INTEGER pos;
    if (s == NULL || FAILED(s->Seek(zero, STREAM_SEEK_SET, &pos)) || pos.QuadPart != 0)
        return -1;
    return kStreamHandle;
}

int __cdecl CPageImageCodec::StreamRead(int, void* buffer, int count, void* user)
{
    IStream* s = static_cast<IStream*>(user);
    ULONG done = 0;
    if (s == NULL || count < 0 || FAILED(s->Read(buffer, (ULONG)count, &done)))
        return -1;
    // A short count is passed on as it is, so the end of the stream shows as fewer bytes than
    // asked for; -1 is kept for failures.
    return (int)done;
}

int __cdecl CPageImageCodec::StreamWrite(int, const void* buffer, int count, void* user)
{
    IStream* s = static_cast<IStream*>(user);
    ULONG done = 0;
    if (s == NULL || count < 0 || FAILED(s->Write(buffer, (ULONG)count, &done)))
        return -1;
    return (int)done;
}

int __cdecl CPageImageCodec::StreamSeek(int, long offset, int origin, void* user)
{
    IStream* s = static_cast<IStream*>(user);
    // Indexed by the C library's origins 0, 1 and 2 for start, current position and end. Other
    // values are refused before the table is read.
    static const DWORD origins[3] = {STREAM_SEEK_SET, STREAM_SEEK_CUR, STREAM_SEEK_END};
    if (s == NULL || origin < 0 || origin > 2)
        return -1;
    LARGE_INTEGER d;
    d.QuadPart = (LONGLONG)offset;
    ULARGE_INTEGER pos;
    if (FAILED(s->Seek(d, origins[origin], &pos)))
        return -1;
    return (int)(DWORD)pos.QuadPart;
}

int __cdecl CPageImageCodec::StreamClose(int, void* user)
{
    // Commits but does not release: the stream belongs to the function that set up the
    // redirection, which still uses it after the kit has closed it.
    IStream* s = static_cast<IStream*>(user);
    if (s != NULL)
        s->Commit(STGC_DEFAULT);
    return 0;
}

// Steps 2 and 3 of writing an image stream: the depth, then the kit's
// save into the stream; the kit's result.
int CPageImageCodec::CodeInto(IStream* pStream, KITBITMAP* bmp, CString name, int bitsPerPixel,
                              int format, int quality)
{
    // A bitmap made at the stored depth (SaveDIB's luminance) goes as it is.
    if (bitsPerPixel < 8 && bmp->BitsPerPixel != bitsPerPixel)
    {
        // The depth change works on the caller's bitmap itself, so after this call the bitmap
        // holds palette indices and no longer grey levels.
        RGBQUAD pal[256];
        int n = 1 << bitsPerPixel;
        LuminancePalette(pal, n);
        if (!ToGreyPalette(bmp, bitsPerPixel, pal, n) &&
            KitColorRes(bmp, bmp, bitsPerPixel, KIT_CRF_USERPALETTE, pal, NULL, n, NULL,
                        NULL) < 1)
            return KIT_ERR_DEPTH;
    }
    // The redirection is set just around the save and removed whatever the result, so that later
    // kit calls do not reach a stream that has been released.
    KitRedirectIO(StreamOpen, StreamRead, StreamWrite, StreamSeek, StreamClose, pStream);
    int rc = KitSaveFile(name, bmp, format, bitsPerPixel, quality, 0);
    KitRedirectIO(NULL, NULL, NULL, NULL, NULL, NULL);
    return rc;
}

UINT CPageImageCodec::WriteImageStream(KITBITMAP* bmp, int page, CString name,
                                       int bitsPerPixel, int format, int quality)
{
    // STGM_CREATE replaces a stream of the same name, so saving a page again does not leave the
    // tail of a longer old image.
    IStream* pStream = m_pQuire->GetImageStream(
        page, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, name);
    if (pStream == NULL)
        return QUIRE_STORAGE;
    int rc = CodeInto(pStream, bmp, name, bitsPerPixel, format, quality);
    pStream->Commit(STGC_DEFAULT);
    pStream->Release();
    return rc < 0 ? QUIRE_STORAGE : QUIRE_OK;
}

// Codes as WriteImageStream does, but without touching the document, so it can run while the
// luminance thread is using the storage. The caller owns the returned stream; NULL means that
// coding failed.
IStream* CPageImageCodec::CodeToMemory(KITBITMAP* bmp, CString name, int bitsPerPixel,
                                       int format, int quality)
{
    IStream* pMemory = NULL;
    // TRUE ties the global memory to the stream: it is freed with the last Release.
    if (FAILED(CreateStreamOnHGlobal(NULL, TRUE, &pMemory)))
        return NULL;
    if (CodeInto(pMemory, bmp, name, bitsPerPixel, format, quality) < 0)
    {
        pMemory->Release();
        return NULL;
    }
    return pMemory;
}

// A stream coded beforehand (into memory) stored under its name.
UINT CPageImageCodec::WriteCodedStream(IStream* pCoded, int page, CString name)
{
    // CodeToMemory's NULL arrives here, which turns a failed coding into this stream's result
    // code.
    if (pCoded == NULL)
        return QUIRE_STORAGE;
    IStream* pStream = m_pQuire->GetImageStream(
        page, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, name);
    if (pStream == NULL)
        return QUIRE_STORAGE;
    HGLOBAL mem = NULL;
    STATSTG st;
    // The length comes from Stat, because the global block may be larger than the data written to
    // it. STATFLAG_NONAME avoids a name string that would have to be freed. The block still
    // belongs to pCoded and is only locked here.
    BOOL ok = SUCCEEDED(pCoded->Stat(&st, STATFLAG_NONAME)) &&
              SUCCEEDED(GetHGlobalFromStream(pCoded, &mem)) && st.cbSize.QuadPart > 0 &&
              st.cbSize.QuadPart <= GlobalSize(mem);
    const BYTE* bytes = ok ? (const BYTE*)GlobalLock(mem) : NULL;
    // Sized first: the storage then lays out the stream's chain once
    // instead of growing it sector by sector.
    ULARGE_INTEGER size;
    size.QuadPart = ok ? st.cbSize.QuadPart : 0;
    // The result can be ignored, since Write extends the stream itself if the size was not set.
    if (bytes != NULL)
        pStream->SetSize(size);
    ULONG done = 0;
    // A short write counts as a failure even when the call itself succeeds.
    ok = bytes != NULL &&
         SUCCEEDED(pStream->Write(bytes, (ULONG)st.cbSize.QuadPart, &done)) &&
         done == (ULONG)st.cbSize.QuadPart;
    if (bytes != NULL)
        GlobalUnlock(mem);
    pStream->Commit(STGC_DEFAULT);
    pStream->Release();
    return ok ? QUIRE_OK : QUIRE_STORAGE;
}

namespace
{
// Returns the number of bytes read, with 0 for a failed seek or read, so callers need just one
// comparison. Near the end of the stream it can be less than n.
ULONG ReadAt(IStream* s, ULONGLONG at, BYTE* out, ULONG n)
{
    LARGE_INTEGER pos;
    pos.QuadPart = (LONGLONG)at;
    ULONG got = 0;
    if (FAILED(s->Seek(pos, STREAM_SEEK_SET, NULL)) || FAILED(s->Read(out, n, &got)))
        return 0;
    return got;
}

// The frame size an image stream declares in its JBIG header or JPEG frame
// header, read without decoding; false for anything else.
bool DeclaredSize(IStream* s, ULONGLONG* w, ULONGLONG* h)
{
    // A JBIG header is 20 bytes long and holds width and height as big-endian 32-bit numbers from
    // bytes 4 and 8. A JPEG stream begins with FF D8, so the zero first byte tells the two apart.
    BYTE b[20];
    ULONG n = ReadAt(s, 0, b, sizeof(b));
    if (n == 20 && b[0] == 0 && b[3] == 0)
    {
        *w = ((ULONGLONG)b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7];
        *h = ((ULONGLONG)b[8] << 24) | (b[9] << 16) | (b[10] << 8) | b[11];
        return true;
    }
    if (n < 4 || b[0] != 0xFF || b[1] != 0xD8)
        return false;
    ULONGLONG at = 2;
    // Walks the JPEG segments from just behind the start marker. The step limit ends the search in
    // a stream that goes on without a frame header.
    for (int markers = 0; markers < 4096; markers++)
    {
        // Nine bytes reach to the end of the frame size: marker 2, length 2, precision 1, height
        // 2, width 2.
        if (ReadAt(s, at, b, 9) < 4 || b[0] != 0xFF)
            return false;
        BYTE m = b[1];
        if (m == 0xFF)   // fill byte
        {
            at += 1;
            continue;
        }
        // These markers stand alone. They have no length field, so just their two bytes are
        // skipped.
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7))
        {
            at += 2;
            continue;
        }
        // C0 to CF are frame headers except C4, C8 and CC, which mark Huffman tables, a reserved
        // extension and arithmetic coding settings.
        if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC)
        {
            *h = (b[5] << 8) | b[6];
            *w = (b[7] << 8) | b[8];
            return true;
        }
        // At the end of the image or the start of the scan data there is no frame header left to
        // find.
        if (m == 0xD9 || m == 0xDA)
            return false;
        // The stored length counts its own two bytes but not the marker. A segment at 2 with
        // length 16 is followed by the next one at 20.
        at += 2 + ((b[2] << 8) | b[3]);
    }
    return false;
}

// Largest side in pixels a page's own rectangle (1/1440 inch) allows: twice
// what a 1200 dpi scan of it holds. 0 when the page does not say.
ULONGLONG PageAllows(CQuire* doc, int page, bool wide)
{
    CQuireXMLRoot* tree = NULL;
    if (doc->GetPage(page, &tree) != QUIRE_OK || tree == NULL)
        return 0;
    ULONGLONG allowed = 0;
    CQuireXMLNode* rect = tree->FindFromXPath("/NETLEAF/PAGE/RECT");
    int twips = 0;
    // A page 12240 units wide (8.5 inches) allows 12240 * 2400 / 1440 + 1 = 20401 pixels. The
    // product is formed in 64 bits, so a large attribute does not overflow.
    if (rect != NULL && rect->GetAttr(wide ? "WIDTH" : "HEIGHT", twips) && twips > 0)
        allowed = (ULONGLONG)twips * 2400 / 1440 + 1;
    // The rectangle node is part of the tree, so its attribute has to be read before this.
    delete tree;
    return allowed;
}
} // namespace

UINT CPageImageCodec::CheckDeclaredSize(IStream* pStream, int page, const CString& name)
{
    ULONGLONG w = 0, h = 0;
    // A stream whose size cannot be read here is not refused.
    if (!DeclaredSize(pStream, &w, &h))
        return QUIRE_OK;   // the codec judges it
    LARGE_INTEGER start;
    start.QuadPart = 0;
    pStream->Seek(start, STREAM_SEEK_SET, NULL);
    // Both sides are below 2^32, so their product fits 64 bits and the comparison is exact.
    if (w > QUIRE_MAX_PAGE_SIDE || h > QUIRE_MAX_PAGE_SIDE || w * h > QUIRE_MAX_PAGE_PIXELS)
        return QUIRE_STORAGE;
    // The page's XML is loaded just for large luminance streams, which spares ordinary pages the
    // parsing.
    if (w * h > QUIRE_CHECKED_PAGE_PIXELS && name.CompareNoCase("Y.JBG") == 0)
    {
        ULONGLONG maxW = PageAllows(m_pQuire, page, true);
        ULONGLONG maxH = PageAllows(m_pQuire, page, false);
        // A limit of 0 means the page gives no size, and that side is then not compared.
        if ((maxW != 0 && w > maxW) || (maxH != 0 && h > maxH))
            return QUIRE_STORAGE;
    }
    return QUIRE_OK;
}

UINT CPageImageCodec::ReadImageStream(KITBITMAP* bmp, int page, CString name, int bitsPerPixel)
{
    // Cleared first, so that after a failed load the Data test below tells whether the kit had
    // already made a bitmap.
    std::memset(bmp, 0, sizeof(*bmp));
    UINT code = QUIRE_OK;
    IStream* pStream = m_pQuire->GetImageStream(page, STGM_READ, name, &code);
    // The stream's own error code is passed on where there is one; a missing stream without a code
    // becomes a storage error.
    if (pStream == NULL)
        return code != QUIRE_OK ? code : (UINT)QUIRE_STORAGE;
    // Done before KitLoadFile, so a declared size beyond the limits is turned down without
    // decoding the image.
    code = CheckDeclaredSize(pStream, page, name);
    if (code != QUIRE_OK)
    {
        pStream->Release();
        return code;
    }
    KitRedirectIO(StreamOpen, StreamRead, StreamWrite, StreamSeek, StreamClose, pStream);
    int rc = KitLoadFile(name, bmp, bitsPerPixel, KIT_ORDER_BGRORGRAY, NULL);
    KitRedirectIO(NULL, NULL, NULL, NULL, NULL, NULL);
    pStream->Release();
    if (rc < 0)
    {
        if (bmp->Data)
            KitFreeBitmap(bmp);
        return QUIRE_STORAGE;
    }
    return QUIRE_OK;
}

// ---------------------------------------------------------------------------
// Writing

int CPageImageCodec::SignatureFactor(int dpi)
{
    // Gives a signature of about 5 dots per inch: 300 dpi makes a factor of 60. Below 5 dpi the
    // division gives 0, which is raised to 1.
    int s = dpi / 5;
    return s < 1 ? 1 : s;
}

int CPageImageCodec::ThumbnailFactor(int dpi, int areaWidth, int areaHeight)
{
    // Below 12 dpi (an unset resolution reads as 0) the factor would be 0.
    int f = dpi / 12;
    if (f < 1)
        f = 1;
    // Keeps both sides of the thumbnail within 100 pixels. An area of 2550 by 3300 at 300 dpi
    // starts with 25; the width raises it to 26 and the height to 33, giving 77 by 100. The second
    // test can only raise the factor, so the width stays within its limit.
    if (areaWidth / f > 100)
        f = CeilDiv(areaWidth, 100);
    if (areaHeight / f > 100)
        f = CeilDiv(areaHeight, 100);
    return f;
}

CPageImageWriter* CPageImageCodec::StartSave(int page, int width, int height, int dpi, int,
                                             RECT* area, int kind, DWORD* masks)
{
    // The signs are dropped for the sizes; the sign of height is used again further down to choose
    // the row order of the bitmaps.
    int w = width < 0 ? -width : width;
    int h = height < 0 ? -height : height;
    if (w == 0 || h == 0 || w > QUIRE_MAX_PAGE_SIDE || h > QUIRE_MAX_PAGE_SIDE ||
        (ULONGLONG)w * (ULONGLONG)h > QUIRE_MAX_PAGE_PIXELS)
        return NULL;
    CPageImageWriter* p = new (std::nothrow) CPageImageWriter;
    if (p == NULL)
        return NULL;
    p->m_nKind = kind;
    p->m_nPage = page;
    p->m_nWidth = w;
    p->m_nHeight = h;

    // W1: the planes and the page area. An area is clipped to the image; one
    // with nothing left inside stands for the whole image.
    BOOL ok = TRUE;
    // From here on failures are collected in ok, and a single place below deletes the writer with
    // whatever it holds by then.
    for (int i = 0; i < 3; i++)
    {
        p->m_pPlane[i] = new (std::nothrow) CColorPlane(w, p->m_nFactor[i], h);
        if (p->m_pPlane[i] == NULL || !p->m_pPlane[i]->IsValid())
            ok = FALSE;
    }
    RECT r = {0, 0, w, h};
    if (area != NULL)
    {
        RECT c = *area;
        if (c.left < 0) c.left = 0;
        if (c.top < 0) c.top = 0;
        if (c.right > w) c.right = w;
        if (c.bottom > h) c.bottom = h;
        if (c.left < c.right && c.top < c.bottom)
            r = c;
    }
    p->m_nAreaLeft = r.left;
    p->m_nAreaRight = r.right;
    // The rectangle counts from the top, the rows from the bottom. With a height of 100, top 10
    // and bottom 40 become rows 60 to 89; m_nAreaTopRow is 90, one past the last.
    p->m_nAreaBottomRow = h - r.bottom;
    p->m_nAreaTopRow = h - r.top;
    p->m_nAreaWidth = r.right - r.left;
    p->m_nAreaHeight = r.bottom - r.top;

    // W2
    p->m_nSignatureFactor = SignatureFactor(dpi);
    p->m_nThumbnailFactor = ThumbnailFactor(dpi, p->m_nAreaWidth, p->m_nAreaHeight);
    const int s = p->m_nSignatureFactor, f = p->m_nThumbnailFactor;
    // An area narrower than a factor still gets one column.
    int thumbW = p->m_nAreaWidth / f, sigW = p->m_nAreaWidth / s;
    if (thumbW < 1) thumbW = 1;
    if (sigW < 1) sigW = 1;
    // Heights are rounded up, so a last incomplete group of rows has a row to go to. Widths were
    // rounded down, and the leftover columns at the right are left out by the column maps below.
    int thumbH = CeilDiv(p->m_nAreaHeight, f), sigH = CeilDiv(p->m_nAreaHeight, s);

    // W3
    p->m_pRow = new (std::nothrow) BYTE[3 * (size_t)w];
    // The empty parentheses zero the arrays; SaveLine adds to them from the first row on.
    p->m_pThumbCount = new (std::nothrow) DWORD[thumbW]();
    p->m_pSigSum = new (std::nothrow) DWORD[sigW]();
    p->m_pSigCount = new (std::nothrow) DWORD[sigW]();
    for (int i = 0; i < 3; i++)
    {
        p->m_pThumbSum[i] = new (std::nothrow) DWORD[thumbW]();
        if (p->m_pThumbSum[i] == NULL)
            ok = FALSE;
    }
    p->m_pSigColumn = new (std::nothrow) int[w];
    p->m_pThumbColumn = new (std::nothrow) int[w];
    if (!p->m_pRow || !p->m_pThumbCount || !p->m_pSigSum || !p->m_pSigCount ||
        !p->m_pSigColumn || !p->m_pThumbColumn)
        ok = FALSE;
    else
        for (int x = 0; x < w; x++)
        {
            // The target column of each pixel is worked out once, which saves two divisions per
            // pixel in SaveLine. With an area 130 wide and a factor of 60 there are two columns:
            // offsets 0 to 59 give 0, 60 to 119 give 1, and 120 to 129 give -1, as do pixels
            // outside the area.
            int xs = x - r.left;
            bool in = x >= r.left && x < r.right;
            p->m_pSigColumn[x] = in && xs / s < sigW ? xs / s : -1;
            p->m_pThumbColumn[x] = in && xs / f < thumbW ? xs / f : -1;
        }

    // W4
    if (kind == PAGEIMAGE_MASK16 || kind == PAGEIMAGE_MASK32)
    {
        static const DWORD def16[3] = {0x7C00, 0x03E0, 0x001F};
        static const DWORD def32[3] = {0xFF0000, 0x00FF00, 0x0000FF};
        // Without masks from the caller, 16-bit pixels are read as 5-5-5 and 32-bit pixels as
        // 8-8-8.
        const DWORD* m = masks != NULL ? masks : kind == PAGEIMAGE_MASK16 ? def16 : def32;
        for (int i = 0; i < 3; i++)
        {
            DWORD v = m[i];
            // A component must fit a byte, so wider masks lose their lowest bits. The 10-bit mask
            // 0x3FF00000 becomes 0x3FC00000, with a right shift of 22 and a left shift of 0.
            while (BitCount(v) > 8)
                v &= v - 1;
            p->m_Mask[i] = v;
            p->m_nRightShift[i] = LowestBit(v);
            p->m_nLeftShift[i] = 8 - BitCount(v);
        }
    }

    // W5
    if (ok)
    {
        const int order = height > 0 ? KIT_ROWS_BOTTOMUP : KIT_ROWS_TOPDOWN;
        int cw = w / 2 < 1 ? 1 : w / 2;
        // The entries follow the KIT_ index order: luminance, the two halved colour planes,
        // thumbnail, signature. FinishSave's stream table uses the same order, so a change in one
        // needs the same change in the other.
        struct { int w, h, bpp, res; } geo[CPageImageWriter::KIT_COUNT] = {
            {w, h, 0, dpi},
            {cw, CeilDiv(h, 2), 0, dpi / 2},
            {cw, CeilDiv(h, 2), 0, dpi / 2},
            {thumbW, thumbH, 24, dpi / f},
            {sigW, sigH, 0, 5}};
        for (int i = 0; i < CPageImageWriter::KIT_COUNT && ok; i++)
        {
            if (KitCreateBitmap(&p->m_Kit[i], KIT_MEMORY_CONVENTIONAL, geo[i].w, geo[i].h,
                                geo[i].bpp, KIT_ORDER_BGR, NULL, order, NULL, 0) != KIT_SUCCESS)
            {
                ok = FALSE;
                break;
            }
            p->m_Kit[i].XResolution = p->m_Kit[i].YResolution = geo[i].res;
        }
    }
    if (!ok)
    {
        // The destructor copes with a writer at each stage of the setup above, so nothing has to
        // be freed one by one.
        delete p;
        return NULL;
    }
    // Row access stays open while the rows come in. FinishSave ends it before coding, and SaveDIB
    // ends it for a luminance bitmap it drops.
    for (int i = 0; i < CPageImageWriter::KIT_COUNT; i++)
        KitAccessBitmap(&p->m_Kit[i]);
    return p;
}

// Takes one row through the whole chain: planes, area sums, signature and thumbnail, then the
// stored planes. Rows must come one after another in rising order and from one thread at a time,
// because the planes' windows and the sums carry over from row to row.
UINT CPageImageCodec::SaveLine(int y, BYTE* row, CPageImageWriter* p)
{
    if (p == NULL)
        return QUIRE_NOMEMORY;
    if (row == NULL || y < 0 || y >= p->m_nHeight)
        return QUIRE_FAILED;
    const int w = p->m_nWidth;
    if (!p->m_bStarted)
    {
        p->m_bStarted = TRUE;
        // Set once, by the number of the first row handed over. It shifts the rows on which the
        // sums are flushed: with a factor of 4, phase 0 flushes on area rows 0, 4, 8 and phase 1
        // on 3, 7, 11.
        p->m_nPhase = y > 0 ? 1 : 0;
    }
    const BOOL inside = y >= p->m_nAreaBottomRow && y < p->m_nAreaTopRow;
    const int s = p->m_nSignatureFactor, f = p->m_nThumbnailFactor;
    const int sigW = p->m_Kit[CPageImageWriter::KIT_SIGNATURE].Width;
    const int thumbW = p->m_Kit[CPageImageWriter::KIT_THUMBNAIL].Width;
    BYTE* py = p->m_pPlane[0]->Newest();
    BYTE* ppb = p->m_pPlane[1]->Newest();
    BYTE* ppr = p->m_pPlane[2]->Newest();

    // W6.3: the pixels into the planes.
    const BYTE* in = row;
    switch (p->m_nKind)
    {
    case PAGEIMAGE_YPBPR:
        for (int x = 0; x < w; x++, in += 3)
        {
            py[x] = in[0];
            ppb[x] = in[1];
            ppr[x] = in[2];
        }
        break;
    case PAGEIMAGE_RGB:
        for (int x = 0; x < w; x++, in += 3)
            CYPbPrTables::ToYPbPr(in[0], in[1], in[2], py[x], ppb[x], ppr[x]);
        break;
    case PAGEIMAGE_BGR:
        for (int x = 0; x < w; x++, in += 3)
            CYPbPrTables::ToYPbPr(in[2], in[1], in[0], py[x], ppb[x], ppr[x]);
        break;
    case PAGEIMAGE_MASK16:
    case PAGEIMAGE_MASK32:
    {
        const int step = p->m_nKind == PAGEIMAGE_MASK16 ? 2 : 4;
        for (int x = 0; x < w; x++, in += step)
        {
            // The bytes are put together by hand as little-endian, so the row needs no particular
            // alignment.
            DWORD v = step == 2 ? (DWORD)(in[0] | (in[1] << 8))
                                : (DWORD)in[0] | ((DWORD)in[1] << 8) | ((DWORD)in[2] << 16) |
                                      ((DWORD)in[3] << 24);
            BYTE c[3];
            // Moves the component to the top of its byte. A 5-bit red of 31 under mask 0x7C00 is
            // shifted right by 10 and left by 3 and becomes 248.
            for (int i = 0; i < 3; i++)
                c[i] = (BYTE)(((v & p->m_Mask[i]) >> p->m_nRightShift[i]) << p->m_nLeftShift[i]);
            CYPbPrTables::ToYPbPr(c[0], c[1], c[2], py[x], ppb[x], ppr[x]);
        }
        break;
    }
    default:
        break;   // nothing converted
    }
    if (inside)
    {
        const int* sigCol = p->m_pSigColumn;
        const int* thumbCol = p->m_pThumbColumn;
        DWORD* sy = p->m_pThumbSum[0];
        DWORD* spb = p->m_pThumbSum[1];
        DWORD* spr = p->m_pThumbSum[2];
        for (int x = p->m_nAreaLeft; x < p->m_nAreaRight; x++)
        {
            int c = sigCol[x];
            if (c >= 0)
            {
                p->m_pSigSum[c] += py[x];
                p->m_pSigCount[c]++;
            }
            c = thumbCol[x];
            if (c >= 0)
            {
                sy[c] += py[x];
                spb[c] += ppb[x];
                spr[c] += ppr[x];
                p->m_pThumbCount[c]++;
            }
        }

        // W6.4: flush the accumulators into the signature and the thumbnail.
        const int ys = y - p->m_nAreaBottomRow;
        const BOOL last = ys == p->m_nAreaHeight - 1;
        // The signature, the thumbnail and the halved planes use this one buffer in turn; each is
        // put into its bitmap before the next one overwrites it.
        BYTE* buf = p->m_pRow;
        if ((p->m_nPhase + ys) % s == 0 || last)
        {
            for (int c = 0; c < sigW; c++)
            {
                DWORD n = p->m_pSigCount[c];
                // A column that received no pixels becomes white, which also avoids a division by
                // zero.
                buf[c] = n ? (BYTE)(p->m_pSigSum[c] / n) : 255;
                p->m_pSigSum[c] = p->m_pSigCount[c] = 0;
            }
            if (ys / s < p->m_Kit[CPageImageWriter::KIT_SIGNATURE].Height)
                KitPutRow(&p->m_Kit[CPageImageWriter::KIT_SIGNATURE], buf, ys / s, (DWORD)sigW);
        }
        if ((p->m_nPhase + ys) % f == 0 || last)
        {
            for (int c = 0; c < thumbW; c++)
            {
                DWORD n = p->m_pThumbCount[c];
                // The averages are taken in Y, Pb, Pr and converted once per thumbnail pixel, not
                // once per source pixel.
                if (n)
                    CYPbPrTables::ToBGR((BYTE)(p->m_pThumbSum[0][c] / n),
                                        (BYTE)(p->m_pThumbSum[1][c] / n),
                                        (BYTE)(p->m_pThumbSum[2][c] / n), buf + 3 * c);
                else
                    buf[3 * c] = buf[3 * c + 1] = buf[3 * c + 2] = 255;
                p->m_pThumbSum[0][c] = p->m_pThumbSum[1][c] = p->m_pThumbSum[2][c] = 0;
                p->m_pThumbCount[c] = 0;
            }
            if (ys / f < p->m_Kit[CPageImageWriter::KIT_THUMBNAIL].Height)
                KitPutRow(&p->m_Kit[CPageImageWriter::KIT_THUMBNAIL], buf, ys / f,
                          (DWORD)(3 * thumbW));
        }
    }

    // W6.5: the planes' rows, halved where the plane is subsampled.
    const BOOL lastLine = y == p->m_nHeight - 1;
    for (int i = 0; i < 3; i++)
    {
        CColorPlane* plane = p->m_pPlane[i];
        KITBITMAP* kit = &p->m_Kit[i];
        const int k = plane->GetFactor();
        // SaveDIB freed this bitmap when it gave the luminance to the thread. The plane itself is
        // still filled, as the signature and thumbnail sums need it.
        if (kit->Data == NULL)
            continue;   // coded ahead (m_pAhead)
        if (k == 1)
        {
            KitPutRow(kit, plane->Newest(), y, (DWORD)w);
            continue;
        }
        // A halved row is due after each second image row, and after the last one if the height is
        // odd. With a height of 3, rows 0 and 1 make output row 0, and rows 1 and 2 make output
        // row 1.
        if (!lastLine && (y + 1) % k != 0)
            continue;
        const BYTE* a = plane->Window(0);
        const BYTE* b = plane->Window(1);
        BYTE* out = p->m_pRow;
        const int kw = kit->Width;
        for (int c = 0; c < kw; c++)
        {
            // The limit on x1 matters for an image one pixel wide, where the single column is used
            // twice.
            int x0 = 2 * c, x1 = 2 * c + 1 < w ? 2 * c + 1 : w - 1;
            // The 2 rounds to nearest: 10, 11, 12 and 13 add up to 46, and 48 >> 2 gives 12.
            out[c] = (BYTE)((a[x0] + a[x1] + b[x0] + b[x1] + 2) >> 2);
        }
        if (y / 2 < kit->Height)
            KitPutRow(kit, out, y / 2, (DWORD)kw);
    }

    // W6.6
    for (int i = 0; i < 3; i++)
        p->m_pPlane[i]->Advance();
    return QUIRE_OK;
}

// Takes over the writer and deletes it, whatever the result, so the caller must not use it
// afterwards. One failed stream does not stop the others from being stored.
UINT CPageImageCodec::FinishSave(CPageImageWriter* p)
{
    // A writer that never started (StartSave failed) has nothing to store.
    if (p == NULL)
        return QUIRE_NOMEMORY;
    for (int i = 0; i < CPageImageWriter::KIT_COUNT; i++)
        if (p->m_Kit[i].Data)
            KitReleaseBitmap(&p->m_Kit[i]);
    static const struct { const char* name; int bpp, format, quality; } streams[] = {
        {"Y.JBG", 5, KIT_FORMAT_JBIG, 100},
        {"PB.JPG", 8, KIT_FORMAT_JPEG, 30},
        {"PR.JPG", 8, KIT_FORMAT_JPEG, 30},
        {"THUMBNAIL.JPG", 24, KIT_FORMAT_JPEG, 100},
        {"SIGNATURE.JPG", 8, KIT_FORMAT_JPEG, 100}};
    UINT codes[CPageImageWriter::KIT_COUNT];
    // With the luminance coded ahead, the other four are coded into memory
    // while it finishes; all five are then stored in the order above.
    IStream* coded[CPageImageWriter::KIT_COUNT] = {};
    if (p->m_pAhead != NULL)
        for (int i = CPageImageWriter::KIT_Y + 1; i < CPageImageWriter::KIT_COUNT; i++)
        {
            // This writes to memory because the thread may still be using the document's storage.
            // Each bitmap is freed right after its coding, to keep the memory in use down.
            coded[i] = CodeToMemory(&p->m_Kit[i], streams[i].name, streams[i].bpp,
                                    streams[i].format, streams[i].quality);
            KitFreeBitmap(&p->m_Kit[i]);
        }
    for (int i = 0; i < CPageImageWriter::KIT_COUNT; i++)
    {
        if (p->m_pAhead != NULL)
        {
            if (i == CPageImageWriter::KIT_Y)
            {
                // The luminance comes first in the loop, so the thread has ended before this one
                // touches the document for the other four streams.
                codes[i] = p->m_pAhead->Wait();
            }
            else
            {
                codes[i] = WriteCodedStream(coded[i], p->m_nPage, streams[i].name);
                if (coded[i] != NULL)
                    coded[i]->Release();
            }
            continue;
        }
        codes[i] = WriteImageStream(&p->m_Kit[i], p->m_nPage, streams[i].name, streams[i].bpp,
                                    streams[i].format, streams[i].quality);
        // Each coding goes as soon as it is stored.
        KitFreeBitmap(&p->m_Kit[i]);
    }
    delete p;
    // A failed signature decides the result; otherwise the last failure among the other four is
    // returned.
    if (codes[CPageImageWriter::KIT_SIGNATURE] != QUIRE_OK)
        return codes[CPageImageWriter::KIT_SIGNATURE];
    UINT result = QUIRE_OK;
    for (int i = 0; i < CPageImageWriter::KIT_SIGNATURE; i++)
        if (codes[i] != QUIRE_OK)
            result = codes[i];
    return result;
}

UINT CPageImageCodec::SaveDIB(CDIB* dib, int page, RECT* area)
{
    if (dib == NULL || dib->m_lpBMIH == NULL || dib->m_lpBits == NULL)
        return QUIRE_NODOC;
    BITMAPINFOHEADER* bih = dib->m_lpBMIH;
    const int bpp = bih->biBitCount;
    const int w = bih->biWidth;
    // A negative height marks a bitmap stored from the top down. The plain count is used for the
    // loops here, while StartSave gets the signed value.
    const int h = bih->biHeight < 0 ? -bih->biHeight : bih->biHeight;
    int kind;
    DWORD masks[3];
    DWORD* pMasks = NULL;
    switch (bpp)
    {
    case 24: kind = PAGEIMAGE_BGR; break;
    case 16: kind = PAGEIMAGE_MASK16; break;
    case 32: kind = PAGEIMAGE_MASK32; break;
    case 1: case 2: case 4: case 8: kind = PAGEIMAGE_BGR; break;  // expanded below
    default: return QUIRE_FAILED;
    }
    if ((bpp == 16 || bpp == 32) && bih->biCompression == BI_BITFIELDS)
    {
        // With BI_BITFIELDS the three masks follow the header. In the other cases pMasks stays
        // NULL and StartSave uses its defaults.
        std::memcpy(masks, dib->m_lpBlock + bih->biSize, sizeof(masks));
        pMasks = masks;
    }
    // Palette bitmaps have no pixel kind of their own: their rows go in as
    // the colours of their palette.
    BYTE* expanded = NULL;
    const RGBQUAD* pal = NULL;
    if (bpp <= 8)
    {
        expanded = new (std::nothrow) BYTE[3 * (size_t)w];
        if (expanded == NULL)
            return QUIRE_NOMEMORY;
        pal = reinterpret_cast<const RGBQUAD*>(dib->m_lpBlock + bih->biSize);
    }
    // 24-bit rows are converted to Y, Pb, Pr a block at a time on several
    // threads and handed over as such: the same values as the writer's
    // own conversion of blue, green, red rows.
    const bool convertHere = bpp == 24;
    const int kBlock = 64;
    const size_t rowBytes = 3 * (size_t)w;
    // Just 64 converted rows are held at a time, so this buffer does not grow with the height of
    // the image.
    BYTE* block = convertHere ? new (std::nothrow) BYTE[rowBytes * kBlock] : NULL;
    if (convertHere && block == NULL)
        return QUIRE_NOMEMORY;
    CPageImageWriter* p = StartSave(page, w, bih->biHeight, (int)dib->GetXRes(), bpp, area,
                                    convertHere ? PAGEIMAGE_YPBPR : kind, pMasks);
    if (p == NULL)
    {
        delete[] expanded;
        delete[] block;
        return QUIRE_NOMEMORY;
    }
    if (convertHere)
    {
        CParallelRows pool(KitGetThreadCount());
        // The luminance first, whole, so that its coding (the longest part)
        // runs beside the rest of the work.
        CLumaAhead* ahead = new (std::nothrow) CLumaAhead(this, page);
        // If the object, its bitmap or its thread cannot be had, this bitmap stays in place and
        // SaveLine and FinishSave treat the luminance like the other planes.
        KITBITMAP& ky = p->m_Kit[CPageImageWriter::KIT_Y];
        // Made straight at the stored depth: the grey levels of a row go to
        // the nearest entry of the luminance palette and are packed at once.
        const int yBits = 5;
        RGBQUAD yPal[1 << yBits];
        LuminancePalette(yPal, 1 << yBits);
        BYTE yMap[256];
        GreyToPaletteMap(yPal, 1 << yBits, yMap);
        if (ahead != NULL &&
            KitCreateBitmap(&ahead->m_Y, KIT_MEMORY_CONVENTIONAL, w, h, yBits, KIT_ORDER_BGR,
                            yPal, ky.RowOrder, NULL, 0) == KIT_SUCCESS)
        {
            ahead->m_Y.XResolution = ky.XResolution;
            ahead->m_Y.YResolution = ky.YResolution;
            ahead->m_Y.Colors = 1 << yBits;
            // Each band has its own grey row and writes its own rows of m_Y, so the threads do not
            // disturb each other.
            pool.Run(0, h, [&](int b, int e) {
                std::vector<BYTE> grey((size_t)w);
                for (int y = b; y < e; y++)
                {
                    const BYTE* in = (const BYTE*)dib->GetLine(y);
                    for (int x = 0; x < w; x++, in += 3)
                        grey[(size_t)x] = CYPbPrTables::Luma(in[2], in[1], in[0]);
                    PackGreyRow(grey.data(), w, yBits, yMap, KitRowPointer(&ahead->m_Y, y));
                }
            });
            if (ahead->Start())
            {
                // From here the writer owns the object. Freeing ky makes SaveLine skip the
                // luminance, and m_pAhead makes FinishSave wait for the thread.
                p->m_pAhead = ahead;
                KitReleaseBitmap(&ky);
                KitFreeBitmap(&ky);
                ahead = NULL;
            }
        }
        // Does nothing after a successful start, since ahead is NULL then. Otherwise it frees the
        // bitmap that was made for the thread.
        delete ahead;
        for (int y0 = 0; y0 < h; y0 += kBlock)
        {
            // The last block may be shorter: 150 rows go as 64, 64 and 22.
            const int n = h - y0 < kBlock ? h - y0 : kBlock;
            pool.Run(0, n, [&](int b, int e) {
                for (int r = b; r < e; r++)
                {
                    const BYTE* in = (const BYTE*)dib->GetLine(y0 + r);
                    BYTE* out = block + (size_t)r * rowBytes;
                    for (int x = 0; x < w; x++, in += 3, out += 3)
                        CYPbPrTables::ToYPbPr(in[2], in[1], in[0], out[0], out[1], out[2]);
                }
            });
            // The conversion may run in bands, but the rows are handed over here one by one in
            // order, as SaveLine requires. Run has to be finished with the block first.
            for (int r = 0; r < n; r++)
                SaveLine(y0 + r, block + (size_t)r * rowBytes, p);
        }
        delete[] block;
        return FinishSave(p);
    }
    for (int y = 0; y < h; y++)
    {
        BYTE* line = (BYTE*)dib->GetLine(y);
        if (expanded != NULL)
        {
            const int mask = (1 << bpp) - 1;
            for (int x = 0; x < w; x++)
            {
                // The leftmost pixel sits in the highest bits of a byte. With 4 bits, pixel 3
                // starts at bit 12: byte 1, shift 8 - 4 - 4 = 0, so it is the low half. With 8
                // bits the shift is 0 throughout.
                int bit = x * bpp;
                int idx = (line[bit >> 3] >> (8 - bpp - (bit & 7))) & mask;
                // Written as blue, green, red to match the PAGEIMAGE_BGR kind chosen above for
                // palette bitmaps.
                expanded[3 * x] = pal[idx].rgbBlue;
                expanded[3 * x + 1] = pal[idx].rgbGreen;
                expanded[3 * x + 2] = pal[idx].rgbRed;
            }
            line = expanded;
        }
        SaveLine(y, line, p);
    }
    delete[] expanded;
    return FinishSave(p);
}
