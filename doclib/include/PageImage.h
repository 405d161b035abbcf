// Page-image coding: a page's scanned image is kept as a luminance plane
// ("Y.JBG", 32 grey levels, JBIG), two colour-difference planes at half
// resolution ("PB.JPG", "PR.JPG", JPEG), a colour thumbnail and a small
// luminance signature, all streams of the page's "IMAGE" storage.
//
// Colour space (16-bit fixed point, the weights of each row sum to 65536):
//   Y  = ( 14549 R + 46314 G +  4673 B) >> 16
//   Pb = ( -7833 R - 24935 G + 32768 B + 128 * 65536) >> 16
//   Pr = ( 32768 R - 29765 G -  3003 B + 128 * 65536) >> 16
// and back, with c = value - 128 and limit() clamping to 0..255:
//   R = limit(Y + ((101974 c(Pr) + 32768) >> 16))
//   G = limit(Y + ((-12281 c(Pb) + 32768 - 32034 c(Pr)) >> 16))
//   B = limit(Y + ((121727 c(Pb) + 32768) >> 16))
#pragma once

#include "DIB.h"
#include "QuireDExport.h"

#include <quirekit.h>

class CQuire;

// The adjustment that TIFF export applies when asked: a contrast stretch of
// 45 on the kit's -1000..1000 scale (KitContrast), a slope of 1000 / 955
// about mid-grey. It makes the paper of a scanned page a little whiter and
// its ink a little darker for programs that show the file as it is.
enum { PAGEIMAGE_EXPORT_CONTRAST = 45 };

// The conversion tables: one process-wide set, built by the first object
// constructed and never rebuilt.
class QUIRED_API CYPbPrTables
{
public:
    CYPbPrTables();

    enum { RY, GY, BY, RPb, GPb, BPbRPr, GPr, BPr, FORWARD_COUNT };
    enum { CrR, CbB, CbG, CrG, INVERSE_COUNT };

    static int s_Forward[FORWARD_COUNT][256];
    static int s_Inverse[INVERSE_COUNT][256];
    // 768 bytes; s_pLimit points at the middle third, so indices -256..511
    // give 0, the index itself, or 255.
    static BYTE s_Limit[768];
    static const BYTE* s_pLimit;

    static void ToYPbPr(BYTE r, BYTE g, BYTE b, BYTE& y, BYTE& pb, BYTE& pr)
    {
        y = (BYTE)((s_Forward[RY][r] + s_Forward[GY][g] + s_Forward[BY][b]) >> 16);
        pb = (BYTE)((s_Forward[RPb][r] + s_Forward[GPb][g] + s_Forward[BPbRPr][b] + (128 << 16)) >> 16);
        pr = (BYTE)((s_Forward[BPbRPr][r] + s_Forward[GPr][g] + s_Forward[BPr][b] + (128 << 16)) >> 16);
    }
    static BYTE Luma(BYTE r, BYTE g, BYTE b)
    {
        return (BYTE)((s_Forward[RY][r] + s_Forward[GY][g] + s_Forward[BY][b]) >> 16);
    }
    static void ToBGR(BYTE y, BYTE pb, BYTE pr, BYTE* bgr)
    {
        bgr[0] = s_pLimit[y + s_Inverse[CbB][pb]];
        bgr[1] = s_pLimit[y + ((s_Inverse[CbG][pb] + s_Inverse[CrG][pr]) >> 16)];
        bgr[2] = s_pLimit[y + s_Inverse[CrR][pr]];
    }

private:
    static bool s_bBuilt;
};

// The newest rows of one plane at full width: a ring of `factor` rows and a
// window onto them, oldest first, whose last entry is the row being filled.
class QUIRED_API CColorPlane : public CDIB
{
public:
    CColorPlane(int width, int factor, int imageHeight);
    virtual ~CColorPlane();

    BOOL IsValid() const { return m_lpBits != NULL && m_ppWindow != NULL; }
    int GetFactor() const { return m_nFactor; }
    int GetRow() const { return m_nRow; }
    BYTE* Newest() const { return m_ppWindow[m_nFactor - 1]; }
    BYTE* Window(int i) const { return m_ppWindow[i]; }
    void Advance();

protected:
    int m_nRow;
    int m_nFactor;
    BYTE** m_ppWindow;
    BYTE** m_ppRing;
    int m_nImageHeight;   // rows of the whole plane; the bitmap holds `factor`
};

// Pixel kinds of the rows handed to the writer.
enum
{
    PAGEIMAGE_YPBPR = 0,  // Y, Pb, Pr bytes
    PAGEIMAGE_RGB = 1,    // R, G, B bytes
    PAGEIMAGE_BGR = 2,    // B, G, R bytes (24-bit bitmap rows)
    PAGEIMAGE_MASK16 = 3, // 16-bit pixels with masks
    PAGEIMAGE_MASK32 = 4  // 32-bit pixels with masks
};

class CLumaAhead;

// State of one page image being written, from StartSave to FinishSave.
class QUIRED_API CPageImageWriter
{
public:
    CPageImageWriter();
    ~CPageImageWriter();

    BOOL m_bStarted;
    int m_nPhase;
    int m_nKind;
    int m_nPage;
    int m_nWidth, m_nHeight;
    int m_nAreaWidth, m_nAreaHeight;
    int m_nFactor[3];           // Y, Pb, Pr
    int m_nSignatureFactor, m_nThumbnailFactor;
    KITBITMAP m_Kit[5];         // Y, Pb, Pr, thumbnail, signature
    CColorPlane* m_pPlane[3];
    BYTE* m_pRow;               // 3 x width bytes
    int m_nAreaLeft, m_nAreaBottomRow, m_nAreaRight, m_nAreaTopRow;
    DWORD* m_pThumbSum[3];      // Y, Pb, Pr
    DWORD* m_pThumbCount;
    DWORD* m_pSigSum;
    DWORD* m_pSigCount;
    CYPbPrTables m_Tables;
    DWORD m_Mask[3];            // red, green, blue
    int m_nRightShift[3], m_nLeftShift[3];
    // Per image column: the signature and thumbnail columns it adds to, or
    // -1 outside the area (saves two divisions per pixel).
    int* m_pSigColumn;
    int* m_pThumbColumn;
    // When the whole luminance was known at the start (SaveDIB), it is
    // coded on a thread of its own while the rows come in; the writer then
    // keeps no luminance bitmap.
    CLumaAhead* m_pAhead;

    enum { KIT_Y, KIT_PB, KIT_PR, KIT_THUMBNAIL, KIT_SIGNATURE, KIT_COUNT };
};

// Where a decoding puts its 24-bit bitmap: Allocate gets the header once
// the size is known and gives the pixel rows (bottom-up, padded stride), or
// NULL; Discard drops a bitmap whose decoding failed after all.
class QUIRED_API CPageImageTarget
{
public:
    virtual ~CPageImageTarget() {}
    virtual BYTE* Allocate(const BITMAPINFOHEADER& header) = 0;
    virtual void Discard() = 0;
};

// The coder of one document's page images; lives for one call.
class QUIRED_API CPageImageCodec
{
public:
    explicit CPageImageCodec(CQuire* pQuire);
    virtual ~CPageImageCodec();

    UINT WriteImageStream(KITBITMAP* bmp, int page, CString name, int bitsPerPixel,
                          int format, int quality);
    // Refuses a stream whose declared frame is beyond the library's page
    // limits (Quire.h) before the kit allocates anything.
    UINT ReadImageStream(KITBITMAP* bmp, int page, CString name, int bitsPerPixel);
    // Stores a stream coded beforehand into memory (the luminance coded ahead).
    UINT WriteCodedStream(IStream* pCoded, int page, CString name);
    // The coding steps of WriteImageStream into a stream given, or into a
    // new memory stream (NULL when coding fails); the kit's result.
    static int CodeInto(IStream* pStream, KITBITMAP* bmp, CString name, int bitsPerPixel,
                        int format, int quality);
    static IStream* CodeToMemory(KITBITMAP* bmp, CString name, int bitsPerPixel, int format,
                                 int quality);

    CPageImageWriter* StartSave(int page, int width, int height, int dpi, int bitsPerPixel,
                                RECT* area, int kind, DWORD* masks);
    UINT SaveLine(int y, BYTE* row, CPageImageWriter* writer);
    UINT FinishSave(CPageImageWriter* writer);
    UINT SaveDIB(CDIB* dib, int page, RECT* area);

    // Display (attenuated) or plain decoding into a target; *produced tells
    // whether the target holds a finished bitmap. Codes as DecodeDisplay.
    UINT Decode(int page, BOOL display, CPageImageTarget* target, BOOL* produced);
    CDIB* DecodeDisplay(int page, UINT* code);
    CDIB* DecodePlain(int page);
    CDIB* DecodeGray(int page);

protected:
    UINT CheckDeclaredSize(IStream* pStream, int page, const CString& name);

public:

    // Kit file input and output on an OLE stream (the stream is the user data).
    static int __cdecl StreamOpen(const char* name, int mode, int share, void* user);
    static int __cdecl StreamRead(int handle, void* buffer, int count, void* user);
    static int __cdecl StreamWrite(int handle, const void* buffer, int count, void* user);
    static int __cdecl StreamSeek(int handle, long offset, int origin, void* user);
    static int __cdecl StreamClose(int handle, void* user);

    // Factors of the thumbnail (f) and signature (s) for a page area; both
    // at least 1 whatever the resolution.
    static int ThumbnailFactor(int dpi, int areaWidth, int areaHeight);
    static int SignatureFactor(int dpi);

protected:
    // An image stream as 8-bit grey rows, a block at a time (KitLoadFileRows);
    // the stream's code when it does not open, else 0 with the kit's result.
    UINT ReadImageRows(int page, CString name, KITROWSPROC proc, void* user, int* kitResult);

    CQuire* m_pQuire;
};

// Level of palette index i of the luminance palette of n entries (n >= 2):
// the grey level of the Gray code of i on an even ramp.
inline BYTE PageImagePaletteLevel(int i, int n)
{
    int g = i ^ (i >> 1);
    return (BYTE)((255 * g + (n - 1) / 2) / (n - 1));
}
