// The two stores of the source: the page bitmap in strips, and a text
// division's paragraphs.
#include "QuireSource.h"

#include <DIB.h>

#include <climits>
#include <cstring>
#include <new>

namespace
{
// Grey of a pixel: its luminance (ITU-R BT.601 weights in 8.8 fixed
// point), so a grey pixel keeps its value.
inline BYTE Luminance(BYTE red, BYTE green, BYTE blue)
{
    // The weights add up to 256, so a grey of value v gives (256 * v + 128) >> 8 = v, and white
    // stays 255 without overflowing the byte. The 128 rounds to nearest.
    return (BYTE)((77 * red + 150 * green + 29 * blue + 128) >> 8);
}

// Counts the zero bits below the mask's lowest set bit: 0x7C00 gives 10. The test for zero ends
// the loop on an empty mask, which gives 0.
int Shift(DWORD mask)
{
    int s = 0;
    while (mask != 0 && (mask & 1) == 0)
    {
        mask >>= 1;
        s++;
    }
    return s;
}

// A channel of a masked pixel, widened to 8 bits.
BYTE Channel(DWORD pixel, DWORD mask)
{
    // An empty mask would make top 0 below and divide by zero.
    if (mask == 0)
        return 0;
    int shift = Shift(mask);
    DWORD top = mask >> shift;
    // Scales 0..top onto 0..255, rounding down. In a 5-bit channel top is 31, so 31 becomes 255
    // and 16 becomes 4080 / 31 = 131; an 8-bit channel is unchanged.
    return (BYTE)(((pixel & mask) >> shift) * 255 / top);
}

// The bitmap at 24 bits a pixel; NULL when its depth is not one a bitmap
// has or memory runs out.
CDIB* To24Bits(const CDIB& src)
{
    // The source is only read and stays the caller's; the result is a new bitmap the caller must
    // delete. A depth of 24 is refused too, because SetDIB converts other depths only.
    const BITMAPINFOHEADER* h = src.m_lpBMIH;
    const int bpp = h->biBitCount, w = src.GetWidth();
    const int rows = h->biHeight < 0 ? -h->biHeight : h->biHeight;
    if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 32)
        return NULL;
    CDIB* out = new (std::nothrow) CDIB(w, rows, 24);
    if (out == NULL || out->m_lpBits == NULL)
    {
        delete out;
        return NULL;
    }
    out->SetXRes(src.GetXRes());
    out->SetYRes(src.GetYRes());
    // The colour table starts right after the header, whose length is taken from biSize because
    // longer headers than BITMAPINFOHEADER exist.
    const RGBQUAD* palette = (const RGBQUAD*)(src.m_lpBlock + h->biSize);
    // Masks are in the order red, green, blue. These defaults, 5 bits a channel at 16 bits a pixel
    // and 8 bits at 32, hold unless the bitmap brings its own.
    DWORD masks[3] = { bpp == 16 ? 0x7C00u : 0xFF0000u, bpp == 16 ? 0x03E0u : 0x00FF00u,
                       bpp == 16 ? 0x001Fu : 0x0000FFu };
    if ((bpp == 16 || bpp == 32) && h->biCompression == BI_BITFIELDS)
        std::memcpy(masks, src.m_lpBlock + h->biSize, sizeof(masks));
    for (int y = 0; y < rows; y++)
    {
        const BYTE* in = (const BYTE*)src.GetLine(y);
        BYTE* o = (BYTE*)out->GetLine(y);
        for (int x = 0; x < w; x++, o += 3)
        {
            if (bpp <= 8)
            {
                int perByte = 8 / bpp;
                // The leftmost pixel sits in the highest bits of its byte. At 4 bits, x = 3 reads
                // byte 1 with a shift of 8 - 4 * 2 = 0, the low half; at 1 bit, x = 10 reads byte
                // 1 with a shift of 5.
                int index = (in[x / perByte] >> (8 - bpp * (x % perByte + 1))) & ((1 << bpp) - 1);
                o[0] = palette[index].rgbBlue;
                o[1] = palette[index].rgbGreen;
                o[2] = palette[index].rgbRed;
                continue;
            }
            // Pixels are put together from single bytes, lowest first. The cast on the top byte
            // keeps its shift by 24 out of the sign bit of an int.
            DWORD pixel = bpp == 16 ? (DWORD)(in[2 * x] | (in[2 * x + 1] << 8))
                                    : (DWORD)(in[4 * x] | (in[4 * x + 1] << 8)
                                              | (in[4 * x + 2] << 16) | ((DWORD)in[4 * x + 3] << 24));
            // Output bytes run blue, green, red, the reverse of the masks.
            o[0] = Channel(pixel, masks[2]);
            o[1] = Channel(pixel, masks[1]);
            o[2] = Channel(pixel, masks[0]);
        }
    }
    return out;
}
}

// ---------------------------------------------------------------------------
// EDIB_STORE

EDIB_STORE::EDIB_STORE() : m_nRowsDelivered(0), m_pDIB(NULL) {}

EDIB_STORE::~EDIB_STORE() { delete m_pDIB; }

BOOL EDIB_STORE::IsA(CLASS_ID id) const
{
    return id == QUIRE_CLASS_DIB_STORE || EMANAGED_STORE::IsA(id);
}

CLASS_ID EDIB_STORE::ClassID() const { return QUIRE_CLASS_DIB_STORE; }
const char* EDIB_STORE::Name() const { return "ID_EDIB_STORE"; }

// Cancel, Done and Setup just restart the row count. The bitmap stays, so the same page can be
// pulled again from its top.
ESTATUS EDIB_STORE::Cancel() { return Rewind(); }
ESTATUS EDIB_STORE::Done() { return Rewind(); }
ESTATUS EDIB_STORE::Setup() { return Rewind(); }
ESTATUS EDIB_STORE::Get(int, EVALUE*) { return ZETA_OK; }

ESTATUS EDIB_STORE::Rewind()
{
    m_nRowsDelivered = 0;
    return ZETA_OK;
}

// Takes ownership of dib in every outcome: it is kept, replaced by its 24-bit copy, or deleted on
// failure. The old bitmap goes first, so a failed call leaves the store empty, and dib must not be
// the bitmap already held.
ESTATUS EDIB_STORE::SetDIB(CDIB* dib)
{
    delete m_pDIB;
    m_pDIB = NULL;
    m_nRowsDelivered = 0;
    if (dib == NULL || dib->m_lpBMIH == NULL || dib->m_lpBits == NULL || dib->GetWidth() <= 0
        || dib->GetHeight() <= 0)
    {
        delete dib;
        return ZETA_E_NOTHING;
    }
    // Strips are cut from rows of three bytes a pixel.
    if (dib->m_lpBMIH->biBitCount != 24)
    {
        CDIB* converted = To24Bits(*dib);
        delete dib;
        if (converted == NULL)
            return ZETA_E_NOMEMORY;
        dib = converted;
    }
    m_pDIB = dib;
    // The area is the whole page in its own pixels. Pull takes its top and left offsets from
    // m_area[0].
    ERECTANGLE area(0, 0, dib->GetWidth(), dib->GetHeight());
    ERESOLUTION resolution((int)dib->GetXRes(), (int)dib->GetYRes());
    area.Translator().SetResolution(resolution);
    area.Translator().SetActiveResolution(resolution);
    m_area[0] = m_area[1] = area;
    m_resolution = (int)dib->GetXRes();
    return ZETA_OK;
}

// Offers a new strip that the caller then owns; the store keeps no pointer to it. Without a strip
// as request, it is the whole page in colour at the page's resolution.
ESTATUS EDIB_STORE::MatchHolder(EHOLDER* request, EHOLDER** out)
{
    if (out == NULL)
        return ZETA_E_NOTHING;
    *out = NULL;
    if (m_pDIB == NULL)
        return ZETA_E_NOTHING;
    EBITMAP_STRIP* strip = new (std::nothrow) EBITMAP_STRIP;
    if (strip == NULL)
        return zeta_err.log(ZETA_E_NOMEMORY, "edibstor", 162, 1, 2, 2, 1, "NoMemory");
    const int w = m_pDIB->GetWidth(), h = m_pDIB->GetHeight();
    const int xres = (int)m_pDIB->GetXRes(), yres = (int)m_pDIB->GetYRes();
    strip->SetBitmapType(1);
    strip->SetHeight(h);
    strip->SetWidth(w);
    strip->SetXResolution(xres);
    strip->SetYResolution(yres);
    strip->SetSampleDepth(3);
    strip->SetBitsPerSample(8);
    if (request != NULL && request->IsA(ZETA_CLASS_BITMAP_STRIP))
    {
        // The asked height counts rows at the request's resolution, so it is compared with the
        // page at a common 300 dpi and then turned into page rows. A request for 400 rows at 200
        // dpi is two inches, or 200 rows of a 100 dpi page. Width always stays the page's.
        const EBITMAP_STRIP* asked = static_cast<const EBITMAP_STRIP*>(request);
        ERECTANGLE page(0, 0, w, h);
        page.Translator().SetResolution(ERESOLUTION(xres));
        page.Translator().SetActiveResolution(ERESOLUTION(300));
        ERECTANGLE want(0, 0, asked->GetWidth(), asked->GetHeight());
        want.Translator().SetResolution(ERESOLUTION(asked->GetXResolution()));
        want.Translator().SetActiveResolution(ERESOLUTION(300));
        if (page.IntHeight() < want.IntBottom())
            want.SetHeight(page.IntHeight() - want.IntTop());
        want.Translator().SetActiveResolution(ERESOLUTION(xres));
        // Rounding between resolutions must not make the strip taller than
        // the page.
        int rows = want.IntHeight();
        strip->SetHeight(rows < 1 ? 1 : rows > h ? h : rows);
        // A grey strip is one sample a pixel, so that it is one the store
        // confirms.
        if (asked->GetBitmapType() == 0)
        {
            strip->SetBitmapType(0);
            strip->SetSampleDepth(1);
        }
    }
    strip->SetFirstRow(0);
    strip->SetTotalHeight(strip->GetHeight());
    *out = strip;
    return ZETA_OK;
}

ESTATUS EDIB_STORE::ConfirmHolder(EHOLDER* holder)
{
    if (m_pDIB == NULL || holder == NULL || !holder->IsA(ZETA_CLASS_BITMAP_STRIP))
        return ZETA_E_NOTHING;
    const EBITMAP_STRIP* strip = static_cast<const EBITMAP_STRIP*>(holder);
    // A band arrives in several strips, so its total height must fit the page; a plain strip is
    // measured by its own height.
    const int needed = strip->IsA(ZETA_CLASS_BITMAP_BAND) ? strip->GetTotalHeight()
                                                          : strip->GetHeight();
    // A strip without rows or columns would never finish a band.
    if (strip->GetHeight() <= 0 || strip->GetWidth() <= 0)
        return ZETA_E_NOTHING;
    if (m_pDIB->GetHeight() < needed || m_pDIB->GetWidth() < strip->GetWidth())
        return ZETA_E_NOTHING;
    // Pull copies pixel for pixel and never scales, so both resolutions have to be equal.
    if (strip->GetXResolution() != (int)m_pDIB->GetXRes()
        || strip->GetYResolution() != (int)m_pDIB->GetYRes())
        return ZETA_E_NOTHING;
    const int type = strip->GetBitmapType(), bpp = strip->GetBitsPerPixel();
    if (!((type == 0 && bpp == 8) || (type == 1 && bpp == 24)))
        return ZETA_E_NOTHING;
    return ZETA_OK;
}

ESTATUS EDIB_STORE::Pull(EHOLDER* holder)
{
    // Confirming first makes the cast below valid and guarantees a bitmap and positive strip sizes
    // for the arithmetic that follows.
    ESTATUS status = ConfirmHolder(holder);
    if (status != ZETA_OK)
        return status;
    EBITMAP_STRIP* strip = static_cast<EBITMAP_STRIP*>(holder);
    const bool grey = strip->GetBitmapType() != 1;
    if (!strip->IsAllocated())
    {
        status = strip->Allocate();
        if (status != ZETA_OK)
            return status;
    }
    const int w = m_pDIB->GetWidth(), h = m_pDIB->GetHeight();
    ERECTANGLE area = m_area[0];
    area.Translator().SetActiveResolution(ERESOLUTION((int)m_pDIB->GetXRes(), (int)m_pDIB->GetYRes()));
    // An area reaching outside the page reads none of it: what lies
    // outside comes out white.
    int top = area.IntTop(), left = area.IntLeft();
    top = top < 0 ? 0 : top > h ? h : top;
    left = left < 0 ? 0 : left > w ? w : left;
    const int width = strip->GetWidth(), rows = strip->GetHeight();
    // Since left is at most w, this is never negative. With w = 260, left = 200 and a strip 100
    // wide, 60 pixels are copied and 40 filled with white.
    const int inside = width < w - left ? width : w - left;
    const int channels = grey ? 1 : 3;

    strip->Lock();
    const int line = strip->GetBytesPerLine();
    BYTE* data = strip->GetAddress();
    for (int i = 0; i < rows; i++)
    {
        BYTE* d = data + (size_t)i * (size_t)line;
        int k = 0;
        // Computed in 64 bits because the delivered count may already stand at INT_MAX.
        const long long row = (long long)m_nRowsDelivered + i + top;
        if (row < h)
        {
            const BYTE* s = (const BYTE*)m_pDIB->GetLine(h - 1 - (int)row) + 3 * left;
            if (grey)
                for (; k < inside; k++, s += 3)
                    d[k] = Luminance(s[2], s[1], s[0]);
            else
                for (; k < inside; k++, s += 3, d += 3)
                {
                    d[0] = s[2];
                    d[1] = s[1];
                    d[2] = s[0];
                }
        }
        // In grey d stays at the row's start and k is the offset; in colour d itself has moved
        // past the copied pixels. For a row below the page neither has moved, so the whole row
        // turns white.
        if (grey)
            std::memset(d + k, 255, (size_t)(width - k));
        else
            std::memset(d, 255, (size_t)(width - k) * channels);
    }
    strip->Unlock();
    const bool band = strip->IsA(ZETA_CLASS_BITMAP_BAND) != FALSE;
    // Must come before the count advances, so that the band learns the row this strip began at.
    if (band)
        strip->SetFirstRow(m_nRowsDelivered);
    // Stops at INT_MAX instead of overflowing. For a band of 200 rows in strips of 37, five pulls
    // make 185 and return ZETA_S_MORE; the sixth makes 222 and returns ZETA_S_LASTSTRIP.
    m_nRowsDelivered = m_nRowsDelivered > INT_MAX - rows ? INT_MAX : m_nRowsDelivered + rows;
    if (band)
        return m_nRowsDelivered < strip->GetTotalHeight() ? (ESTATUS)ZETA_S_MORE
                                                          : (ESTATUS)ZETA_S_LASTSTRIP;
    return ZETA_S_LASTSTRIP;
}

// ---------------------------------------------------------------------------
// ETEXT_STORE

ETEXT_STORE::ETEXT_STORE() : m_pFirst(NULL), m_nLanguage(0) {}

ETEXT_STORE::~ETEXT_STORE() { ETEXTPAR::DeleteRing(m_pFirst); }

BOOL ETEXT_STORE::IsA(CLASS_ID id) const
{
    return id == QUIRE_CLASS_TEXT_STORE || ESTORE::IsA(id);
}

CLASS_ID ETEXT_STORE::ClassID() const { return QUIRE_CLASS_TEXT_STORE; }
const char* ETEXT_STORE::Name() const { return "ID_ETEXT_STORE"; }
ESTATUS ETEXT_STORE::Setup() { return ZETA_OK; }
ESTATUS ETEXT_STORE::Get(int, EVALUE*) { return ZETA_OK; }
ESTATUS ETEXT_STORE::ConfirmHolder(EHOLDER*) { return ZETA_OK; }
ESTATUS ETEXT_STORE::Rewind() { return ZETA_OK; }
ESTATUS ETEXT_STORE::Set(int, EVALUE&) { return ZETA_OK; }

// The caller receives a new array holding one text holder and a closing NULL, and owns both the
// array and the holder.
ESTATUS ETEXT_STORE::MatchHolder(EHOLDER*, EHOLDER*** out)
{
    if (out == NULL)
        return ZETA_E_NOTHING;
    *out = NULL;
    EOCRTEXT* holder = new (std::nothrow) EOCRTEXT;
    EHOLDER** list = new (std::nothrow) EHOLDER*[2];
    // Either allocation may have failed alone; deleting the NULL one does nothing.
    if (holder == NULL || list == NULL)
    {
        delete holder;
        delete[] list;
        return ZETA_E_NOMEMORY;
    }
    list[0] = holder;
    list[1] = NULL;
    *out = list;
    return ZETA_OK;
}

// The single-holder form always declines; text is offered through the list form above.
ESTATUS ETEXT_STORE::MatchHolder(EHOLDER*, EHOLDER** out)
{
    if (out != NULL)
        *out = NULL;
    return ZETA_E_NOTHING;
}

ESTATUS ETEXT_STORE::Pull(EHOLDER* holder)
{
    if (holder == NULL || !holder->IsA(ZETA_CLASS_OCRTEXT))
        return ZETA_E_NOTHING;
    EOCRTEXT* text = static_cast<EOCRTEXT*>(holder);
    text->SetParagraphs(m_pFirst);
    text->SetLanguage(m_nLanguage);
    return ZETA_OK;
}

// The store owns the paragraph from here on and frees the ring in its destructor. Inserting before
// the first paragraph of a ring appends at its end, so m_pFirst stays put and the order of adding
// is kept.
void ETEXT_STORE::AddParagraph(ETEXTPAR* paragraph)
{
    if (paragraph == NULL)
        return;
    if (m_pFirst == NULL)
        m_pFirst = paragraph;
    else
        m_pFirst->InsertBefore(paragraph);
}
