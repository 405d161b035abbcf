// Page-image decoding: the display decoding (with colour fringes in light
// areas attenuated), the plain decoding and the grey decoding.
//
// The luminance arrives from the kit a stripe at a time (its bit planes
// decoded on several threads ahead of us) and each stripe is turned into
// the rows of the result at once, split across threads: nothing but the
// result, the two colour-difference planes and a few stripes is ever held.
#include "PageImage.h"

#include "ParallelRows.h"
#include "Quire.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace
{
struct KitHolder
{
    KITBITMAP bmp;
    KitHolder() { std::memset(&bmp, 0, sizeof(bmp)); }
    ~KitHolder()
    {
        if (bmp.Data)
            KitFreeBitmap(&bmp);
    }
};

inline int Magnitude(BYTE pb, BYTE pr)
{
    return std::abs(pb - 128) + std::abs(pr - 128);
}

// The platform's multiply-divide for the attenuation: 64-bit product (here
// it fits 32 bits), rounded half away from zero; r > 0.
inline int MulDivRound(int a, int t, int r)
{
    int p = a * t;
    return p >= 0 ? (p + r / 2) / r : (p - r / 2) / r;
}

// Both colour-difference planes must be of one size.
bool SameSize(const KITBITMAP& a, const KITBITMAP& b)
{
    return a.Width == b.Width && a.Height == b.Height && a.Width > 0 && a.Height > 0;
}

// Receives the luminance stripes and makes the result's rows.
class CRowsDecoder
{
public:
    CRowsDecoder(BOOL display, CPageImageTarget* target, const KITBITMAP* pb,
                 const KITBITMAP* pr)
        : m_bDisplay(display), m_pTarget(target), m_pb(pb), m_pr(pr),
          m_pool(KitGetThreadCount())
    {
    }

    static int __cdecl Proc(void* user, const KITBITMAP* info, int first, int rows)
    {
        return static_cast<CRowsDecoder*>(user)->Block(info, first, rows);
    }

    BOOL m_bCheckOnly = FALSE;    // stop once the luminance's structure is known good
    BOOL m_bChecked = FALSE;
    UINT m_nCode = QUIRE_OK;      // set when the result could not be made

private:
    int Block(const KITBITMAP* info, int first, int rows)
    {
        if (rows == 0)
            return Begin(info);
        m_pool.Run(first, rows, [&](int b, int e) {
            Scratch scratch(m_pb->Width);
            for (int r = b; r < e; r++)
            {
                const BYTE* lum = info->Data + (size_t)(r - first) * (size_t)info->BytesPerLine;
                BYTE* out = m_pBits + (size_t)(m_nHeight - 1 - r) * m_nStride;
                if (m_bDisplay)
                    DisplayRow(r, lum, out, scratch);
                else
                    PlainRow(r, lum, out, scratch);
            }
        });
        return KIT_SUCCESS;
    }

    int Begin(const KITBITMAP* info)
    {
        if (m_bCheckOnly)
        {
            m_bChecked = TRUE;
            return KIT_ERR_INVALID;   // enough: the stream is readable
        }
        m_nWidth = info->Width;
        m_nHeight = info->Height;
        m_nStride = ((size_t)m_nWidth * 3 + 3) & ~(size_t)3;
        BITMAPINFOHEADER h;
        std::memset(&h, 0, sizeof(h));
        h.biSize = sizeof(h);
        h.biWidth = m_nWidth;
        h.biHeight = m_nHeight;
        h.biPlanes = 1;
        h.biBitCount = 24;
        h.biCompression = BI_RGB;
        h.biSizeImage = (DWORD)(m_nStride * (size_t)m_nHeight);
        // Pixels per metre as the bitmap stores them (CDIB::SetXRes).
        h.biXPelsPerMeter = (LONG)((info->XResolution > 0 ? info->XResolution : 0) * 39.3696 + 0.5);
        h.biYPelsPerMeter = (LONG)((info->YResolution > 0 ? info->YResolution : 0) * 39.3696 + 0.5);
        m_pBits = m_pTarget->Allocate(h);
        if (m_pBits == NULL)
        {
            m_nCode = QUIRE_NOMEMORY;
            return KIT_ERR_NOMEMORY;
        }
        return KIT_SUCCESS;
    }

    // Per thread: the inverse-conversion terms of one chroma row (blue,
    // green and red offsets per column), and the chroma spread of the last
    // odd row, which the even row below it uses again.
    struct Scratch
    {
        explicit Scratch(int cw) : terms(3 * (size_t)cw), mag(2 * (size_t)cw), spread((size_t)cw + 1) {}
        std::vector<int> terms, mag, spread;
        int termsRow = -1, spreadRow = -1;
    };

    void Terms(int k, Scratch& s) const
    {
        if (s.termsRow == k)
            return;
        s.termsRow = k;
        const BYTE* pb = KitPictureRow(m_pb, k);
        const BYTE* pr = KitPictureRow(m_pr, k);
        int* t = s.terms.data();
        for (int c = 0; c < m_pb->Width; c++, t += 3)
        {
            t[0] = CYPbPrTables::s_Inverse[CYPbPrTables::CbB][pb[c]];
            t[1] = (CYPbPrTables::s_Inverse[CYPbPrTables::CbG][pb[c]] +
                    CYPbPrTables::s_Inverse[CYPbPrTables::CrG][pr[c]]) >> 16;
            t[2] = CYPbPrTables::s_Inverse[CYPbPrTables::CrR][pr[c]];
        }
    }

    // The inverse formulas with the column's terms (CYPbPrTables::ToBGR).
    static void Put(BYTE y, const int* t, BYTE* out)
    {
        const BYTE* limit = CYPbPrTables::s_pLimit;
        out[0] = limit[y + t[0]];
        out[1] = limit[y + t[1]];
        out[2] = limit[y + t[2]];
    }

    void PlainRow(int r, const BYTE* lum, BYTE* out, Scratch& s) const
    {
        const int w = m_nWidth, cw = m_pb->Width, ch = m_pb->Height;
        const int k = r / 2 < ch ? r / 2 : ch - 1;
        Terms(k, s);
        const int* t = s.terms.data();
        const int pairs = w / 2 < cw ? w / 2 : cw;
        int j = 0;
        for (int c = 0; c < pairs; c++, j += 2, out += 6)
        {
            Put(lum[j], t + 3 * c, out);
            Put(lum[j + 1], t + 3 * c, out + 3);
        }
        for (; j < w; j++, out += 3)
            Put(lum[j], t + 3 * (j / 2 < cw ? j / 2 : cw - 1), out);
    }

    // Spread (max - min) of the chroma magnitude around the pixels of row r
    // by the display decoding's rule: pixel j's is spread[j / 2] (index cw
    // for columns past the plane). Row 0 spans chroma columns j / 2 - 1 and
    // j / 2 of its chroma row (0 for the first two pixels); odd rows span
    // columns j / 2 and j / 2 + 1 of chroma rows r / 2 and (r + 1) / 2 (at
    // the bottom edge the row above, r / 2 - 1); even rows take the odd row
    // above them.
    const int* Spread(int r, Scratch& s) const
    {
        const int cw = m_pb->Width, ch = m_pb->Height;
        const int odd = r == 0 ? 0 : (r & 1) ? r : r - 1;
        if (s.spreadRow == odd)
            return s.spread.data();
        s.spreadRow = odd;
        int* spread = s.spread.data();
        int* m0 = s.mag.data();
        int* m1 = m0 + cw;
        auto magnitudes = [&](int row, int* m) {
            const BYTE* pb = KitPictureRow(m_pb, row);
            const BYTE* pr = KitPictureRow(m_pr, row);
            for (int c = 0; c < cw; c++)
                m[c] = Magnitude(pb[c], pr[c]);
        };
        if (r == 0)
        {
            magnitudes(0, m0);
            spread[0] = 0;
            for (int c = 1; c <= cw; c++)
            {
                int a = m0[c - 1 < cw ? c - 1 : cw - 1], b = m0[c < cw ? c : cw - 1];
                spread[c] = a > b ? a - b : b - a;
            }
            return spread;
        }
        const int k1 = odd / 2 < ch ? odd / 2 : ch - 1;
        int k2 = (odd + 1) / 2;
        if (k2 >= ch)
            k2 = odd / 2 - 1;
        const bool second = k2 >= 0 && k2 < ch && k2 != k1;
        magnitudes(k1, m0);
        if (second)
            magnitudes(k2, m1);
        for (int c = 0; c < cw; c++)
        {
            const int c1 = c + 1 < cw ? c + 1 : cw - 1;
            int a = m0[c], b = m0[c1];
            int lo = a < b ? a : b, hi = a < b ? b : a;
            if (second)
            {
                int d = m1[c], e = m1[c1];
                if (d < lo) lo = d;
                if (d > hi) hi = d;
                if (e < lo) lo = e;
                if (e > hi) hi = e;
            }
            spread[c] = hi - lo;
        }
        spread[cw] = spread[cw - 1];
        return spread;
    }

    void DisplayRow(int r, const BYTE* lum, BYTE* out, Scratch& s) const
    {
        const int w = m_nWidth, cw = m_pb->Width, ch = m_pb->Height;
        const int k = r / 2 < ch ? r / 2 : ch - 1;
        const BYTE* pb = KitPictureRow(m_pb, k);
        const BYTE* pr = KitPictureRow(m_pr, k);
        const int* spread = Spread(r, s);
        Terms(k, s);
        const int* t = s.terms.data();
        for (int j = 0; j < w; j++, out += 3)
        {
            const int c = (j + 1) / 2 < cw ? (j + 1) / 2 : cw - 1;
            const BYTE y = lum[j];
            const int range = spread[j / 2 < cw ? j / 2 : cw];
            const int tone = (256 - y) >> 1;
            if (range > 20 && tone <= range)
            {
                // Light pixel at a colour edge: colour differences drawn in.
                const int vb = MulDivRound(pb[c] - 128, tone, range) + 128;
                const int vr = MulDivRound(pr[c] - 128, tone, range) + 128;
                CYPbPrTables::ToBGR(y, (BYTE)vb, (BYTE)vr, out);
            }
            else
            {
                Put(y, t + 3 * c, out);
            }
        }
    }

    BOOL m_bDisplay;
    CPageImageTarget* m_pTarget;
    const KITBITMAP* m_pb;
    const KITBITMAP* m_pr;
    CParallelRows m_pool;
    BYTE* m_pBits = NULL;
    int m_nWidth = 0, m_nHeight = 0;
    size_t m_nStride = 0;
};

// The result as a CDIB.
class CDibTarget : public CPageImageTarget
{
public:
    ~CDibTarget() { delete m_pDIB; }
    BYTE* Allocate(const BITMAPINFOHEADER& h) override
    {
        m_pDIB = new (std::nothrow) CDIB(h.biWidth, h.biHeight, 24);
        if (m_pDIB == NULL || m_pDIB->m_lpBits == NULL)
        {
            delete m_pDIB;
            m_pDIB = NULL;
            return NULL;
        }
        m_pDIB->m_lpBMIH->biXPelsPerMeter = h.biXPelsPerMeter;
        m_pDIB->m_lpBMIH->biYPelsPerMeter = h.biYPelsPerMeter;
        return m_pDIB->m_lpBits;
    }
    void Discard() override
    {
        delete m_pDIB;
        m_pDIB = NULL;
    }
    CDIB* Detach()
    {
        CDIB* d = m_pDIB;
        m_pDIB = NULL;
        return d;
    }

private:
    CDIB* m_pDIB = NULL;
};
}

UINT CPageImageCodec::ReadImageRows(int page, CString name, KITROWSPROC proc, void* user,
                                    int* kitResult)
{
    *kitResult = KIT_SUCCESS;
    UINT code = QUIRE_OK;
    IStream* pStream = m_pQuire->GetImageStream(page, STGM_READ, name, &code);
    if (pStream == NULL)
        return code != QUIRE_OK ? code : (UINT)QUIRE_STORAGE;
    code = CheckDeclaredSize(pStream, page, name);
    if (code != QUIRE_OK)
    {
        pStream->Release();
        return code;
    }
    KitRedirectIO(StreamOpen, StreamRead, StreamWrite, StreamSeek, StreamClose, pStream);
    *kitResult = KitLoadFileRows(name, proc, user);
    KitRedirectIO(NULL, NULL, NULL, NULL, NULL, NULL);
    pStream->Release();
    return QUIRE_OK;
}

UINT CPageImageCodec::Decode(int page, BOOL display, CPageImageTarget* target, BOOL* produced)
{
    *produced = FALSE;
    CYPbPrTables tables;
    KitHolder lpb, lpr;
    // The luminance's failure comes first: the stream must open.
    {
        UINT code = QUIRE_OK;
        IStream* pStream = m_pQuire->GetImageStream(page, STGM_READ, "Y.JBG", &code);
        if (pStream == NULL)
            return code != QUIRE_OK ? code : (UINT)QUIRE_STORAGE;
        pStream->Release();
    }
    const bool chroma = ReadImageStream(&lpb.bmp, page, "PB.JPG", 0) == QUIRE_OK &&
                        ReadImageStream(&lpr.bmp, page, "PR.JPG", 0) == QUIRE_OK &&
                        SameSize(lpb.bmp, lpr.bmp) &&
                        (lpb.bmp.ColorOrder == KIT_ORDER_GRAY || KitGrayScale(&lpb.bmp, 8) == KIT_SUCCESS) &&
                        (lpr.bmp.ColorOrder == KIT_ORDER_GRAY || KitGrayScale(&lpr.bmp, 8) == KIT_SUCCESS);
    CRowsDecoder rows(display, target, &lpb.bmp, &lpr.bmp);
    // A missing or unreadable colour-difference plane leaves no picture,
    // but it is not the luminance's failure: the caller falls back. The
    // luminance is still checked, so that its failure is the one reported.
    rows.m_bCheckOnly = !chroma;
    int rc = KIT_SUCCESS;
    UINT code = ReadImageRows(page, "Y.JBG", CRowsDecoder::Proc, &rows, &rc);
    if (code != QUIRE_OK)
        return code;
    if (!chroma)
        return rows.m_bChecked ? QUIRE_OK : QUIRE_STORAGE;
    if (rc != KIT_SUCCESS)
    {
        target->Discard();
        // The kit's failures are the stream's (4); our own allocation's is 2.
        return rows.m_nCode != QUIRE_OK ? rows.m_nCode : (UINT)QUIRE_STORAGE;
    }
    *produced = TRUE;
    return QUIRE_OK;
}

CDIB* CPageImageCodec::DecodeDisplay(int page, UINT* code)
{
    UINT dummy;
    if (code == NULL)
        code = &dummy;
    CDibTarget target;
    BOOL produced = FALSE;
    *code = Decode(page, TRUE, &target, &produced);
    return produced ? target.Detach() : NULL;
}

CDIB* CPageImageCodec::DecodePlain(int page)
{
    CDibTarget target;
    BOOL produced = FALSE;
    Decode(page, FALSE, &target, &produced);
    return produced ? target.Detach() : NULL;
}

CDIB* CPageImageCodec::DecodeGray(int page)
{
    // Straight into an 8-bit grey bitmap, a stripe at a time.
    struct Grey
    {
        CDIB* dib = NULL;
        static int __cdecl Proc(void* user, const KITBITMAP* info, int first, int rows)
        {
            Grey* g = static_cast<Grey*>(user);
            if (rows == 0)
            {
                g->dib = new (std::nothrow) CDIB(info->Width, info->Height, 8);
                if (g->dib == NULL || g->dib->m_lpBits == NULL)
                    return KIT_ERR_NOMEMORY;
                RGBQUAD* pal = reinterpret_cast<RGBQUAD*>(g->dib->m_lpBlock + 40);
                for (int i = 0; i < 256; i++)
                {
                    pal[i].rgbBlue = pal[i].rgbGreen = pal[i].rgbRed = (BYTE)i;
                    pal[i].rgbReserved = 0;
                }
                g->dib->SetXRes((UINT)(info->XResolution > 0 ? info->XResolution : 0));
                g->dib->SetYRes((UINT)(info->YResolution > 0 ? info->YResolution : 0));
                return KIT_SUCCESS;
            }
            const int h = g->dib->GetHeight();
            for (int r = 0; r < rows; r++)
                std::memcpy(g->dib->GetLine(h - 1 - (first + r)),
                            info->Data + (size_t)r * (size_t)info->BytesPerLine,
                            (size_t)info->Width);
            return KIT_SUCCESS;
        }
    } grey;
    int rc = KIT_SUCCESS;
    if (ReadImageRows(page, "Y.JBG", Grey::Proc, &grey, &rc) != QUIRE_OK || rc != KIT_SUCCESS)
    {
        delete grey.dib;
        return NULL;
    }
    return grey.dib;
}
