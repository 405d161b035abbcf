// Page-image decoding: the display decoding (with colour fringes in light
// areas attenuated), the plain decoding and the grey decoding.
#include "PageImage.h"

#include "Quire.h"

#include <cstdlib>
#include <cstring>
#include <new>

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

inline int Magnitude(const BYTE* pb, const BYTE* pr, int c)
{
    return std::abs(pb[c] - 128) + std::abs(pr[c] - 128);
}

// Spread (max - min) of the chroma magnitude over two columns of up to two
// chroma rows.
int Spread(const BYTE* pb0, const BYTE* pr0, const BYTE* pb1, const BYTE* pr1, int c0, int c1)
{
    int a = Magnitude(pb0, pr0, c0), b = Magnitude(pb0, pr0, c1);
    int lo = a < b ? a : b, hi = a < b ? b : a;
    if (pb1 != NULL)
    {
        int d = Magnitude(pb1, pr1, c0), e = Magnitude(pb1, pr1, c1);
        if (d < lo) lo = d;
        if (d > hi) hi = d;
        if (e < lo) lo = e;
        if (e > hi) hi = e;
    }
    return hi - lo;
}

CDIB* NewColourBitmap(const KITBITMAP& y)
{
    CDIB* dib = new (std::nothrow) CDIB(y.Width, y.Height, 24);
    if (dib == NULL)
        return NULL;
    if (dib->m_lpBits == NULL)
    {
        delete dib;
        return NULL;
    }
    dib->SetXRes((UINT)(y.XResolution > 0 ? y.XResolution : 0));
    dib->SetYRes((UINT)(y.YResolution > 0 ? y.YResolution : 0));
    return dib;
}

// Both colour-difference planes must be of one size.
bool SameSize(const KITBITMAP& a, const KITBITMAP& b)
{
    return a.Width == b.Width && a.Height == b.Height && a.Width > 0 && a.Height > 0;
}
}

UINT CPageImageCodec::ReadPlanes(int page, KITBITMAP* y, KITBITMAP* pb, KITBITMAP* pr)
{
    UINT code = ReadImageStream(y, page, "Y.JBG", 0);
    if (code != QUIRE_OK)
        return code;
    // A missing or unreadable colour-difference plane leaves no picture,
    // but it is not the luminance's failure: the caller falls back.
    if (ReadImageStream(pb, page, "PB.JPG", 0) != QUIRE_OK ||
        ReadImageStream(pr, page, "PR.JPG", 0) != QUIRE_OK || !SameSize(*pb, *pr) ||
        KitGrayScale(y, 8) != KIT_SUCCESS || KitGrayScale(pb, 8) != KIT_SUCCESS ||
        KitGrayScale(pr, 8) != KIT_SUCCESS)
    {
        KitFreeBitmap(y);
        if (pb->Data)
            KitFreeBitmap(pb);
        if (pr->Data)
            KitFreeBitmap(pr);
        return QUIRE_OK;
    }
    return QUIRE_OK;
}

CDIB* CPageImageCodec::DecodeDisplay(int page, UINT* code)
{
    UINT dummy;
    if (code == NULL)
        code = &dummy;
    CYPbPrTables tables;
    KitHolder ly, lpb, lpr;
    *code = ReadPlanes(page, &ly.bmp, &lpb.bmp, &lpr.bmp);
    if (*code != QUIRE_OK || ly.bmp.Data == NULL)
        return NULL;
    CDIB* dib = NewColourBitmap(ly.bmp);
    const int w = ly.bmp.Width, h = ly.bmp.Height;
    const int cw = lpb.bmp.Width, ch = lpb.bmp.Height;
    int* range = new (std::nothrow) int[w];
    if (dib == NULL || range == NULL)
    {
        delete dib;
        delete[] range;
        *code = QUIRE_NOMEMORY;
        return NULL;
    }
    const int stride = dib->GetBytesPerLine();
    for (int r = 0; r < h; r++)
    {
        const BYTE* lum = KitPictureRow(&ly.bmp, r);
        int k = r / 2 < ch ? r / 2 : ch - 1;
        const BYTE* pb = KitPictureRow(&lpb.bmp, k);
        const BYTE* pr = KitPictureRow(&lpr.bmp, k);
        if (r == 0)
        {
            for (int j = 0; j < w; j++)
            {
                int c = j / 2;
                if (c == 0)
                {
                    range[j] = 0;
                    continue;
                }
                int c0 = c - 1 < cw ? c - 1 : cw - 1, c1 = c < cw ? c : cw - 1;
                range[j] = Spread(pb, pr, NULL, NULL, c0, c1);
            }
        }
        else if (r & 1)
        {
            // The chroma row below this pair, or the one above it at the
            // bottom edge; a plane of one row has only itself.
            int k2 = (r + 1) / 2;
            if (k2 >= ch)
                k2 = r / 2 - 1;
            const BYTE* pb2 = NULL;
            const BYTE* pr2 = NULL;
            if (k2 >= 0 && k2 < ch && k2 != k)
            {
                pb2 = KitPictureRow(&lpb.bmp, k2);
                pr2 = KitPictureRow(&lpr.bmp, k2);
            }
            for (int j = 0; j < w; j++)
            {
                int c0 = j / 2 < cw ? j / 2 : cw - 1;
                int c1 = j / 2 + 1 < cw ? j / 2 + 1 : cw - 1;
                range[j] = Spread(pb, pr, pb2, pr2, c0, c1);
            }
        }
        BYTE* out = dib->m_lpBits + (size_t)(h - 1 - r) * (size_t)stride;
        for (int j = 0; j < w; j++, out += 3)
        {
            int c = (j + 1) / 2 < cw ? (j + 1) / 2 : cw - 1;
            BYTE Y = lum[j];
            int vb = pb[c], vr = pr[c];
            int R = range[j];
            if (R > 20)
            {
                int t = (256 - Y) >> 1;
                if (t <= R)
                {
                    vb = MulDiv(vb - 128, t, R) + 128;
                    vr = MulDiv(vr - 128, t, R) + 128;
                }
            }
            CYPbPrTables::ToBGR(Y, (BYTE)vb, (BYTE)vr, out);
        }
    }
    delete[] range;
    return dib;
}

CDIB* CPageImageCodec::DecodePlain(int page)
{
    CYPbPrTables tables;
    KitHolder ly, lpb, lpr;
    if (ReadPlanes(page, &ly.bmp, &lpb.bmp, &lpr.bmp) != QUIRE_OK || ly.bmp.Data == NULL)
        return NULL;
    CDIB* dib = NewColourBitmap(ly.bmp);
    if (dib == NULL)
        return NULL;
    const int w = ly.bmp.Width, h = ly.bmp.Height;
    const int cw = lpb.bmp.Width, ch = lpb.bmp.Height;
    const int stride = dib->GetBytesPerLine();
    for (int r = 0; r < h; r++)
    {
        const BYTE* lum = KitPictureRow(&ly.bmp, r);
        int k = r / 2 < ch ? r / 2 : ch - 1;
        const BYTE* pb = KitPictureRow(&lpb.bmp, k);
        const BYTE* pr = KitPictureRow(&lpr.bmp, k);
        BYTE* out = dib->m_lpBits + (size_t)(h - 1 - r) * (size_t)stride;
        for (int j = 0; j < w; j++, out += 3)
        {
            int c = j / 2 < cw ? j / 2 : cw - 1;
            CYPbPrTables::ToBGR(lum[j], pb[c], pr[c], out);
        }
    }
    return dib;
}

CDIB* CPageImageCodec::DecodeGray(int page)
{
    KitHolder ly;
    if (ReadImageStream(&ly.bmp, page, "Y.JBG", 0) != QUIRE_OK ||
        KitGrayScale(&ly.bmp, 8) != KIT_SUCCESS)
        return NULL;
    HGLOBAL handle = KitBitmapToHandle(&ly.bmp);
    if (handle == NULL)
        return NULL;
    CDIB* dib = new (std::nothrow) CDIB((void*)handle);
    GlobalFree(handle);
    if (dib != NULL && dib->m_lpBits == NULL)
    {
        delete dib;
        dib = NULL;
    }
    if (dib != NULL)
    {
        dib->SetXRes((UINT)(ly.bmp.XResolution > 0 ? ly.bmp.XResolution : 0));
        dib->SetYRes((UINT)(ly.bmp.YResolution > 0 ? ly.bmp.YResolution : 0));
    }
    return dib;
}
