// CDIB: one device-independent bitmap held as a single packed block
// (BITMAPINFOHEADER, colour area, pixel rows) in the layout GDI uses, and
// the image operations on it.
//
// Every block this class holds has a 40-byte header, a colour area of
// ColorSize(biBitCount) bytes (the full table of 2^n colours up to 8 bits,
// three colour masks at 16 and 32 bits) and then the rows, so the block is
// also a valid packed DIB for everybody else. Bitmaps read from outside
// (BMP files, packed handles) are brought into that form when read: larger
// header versions, short colour tables, top-down rows and run-length coding
// are accepted and normalised; data that does not hold what its header
// claims is refused and leaves the bitmap empty.
#pragma once

#include "QuireDExport.h"
#include <afxwin.h>
#include <objidl.h>

class QUIRED_API CDIB : public CObject
{
    DECLARE_SERIAL(CDIB)
public:
    CDIB();
    CDIB(int width, int height, int bitsPerPixel, int unused = 0);
    explicit CDIB(CFile& file);
    explicit CDIB(IStream& stream);
    CDIB(HDC dc, HBITMAP bitmap);
    explicit CDIB(void* handle);
    virtual ~CDIB();

    virtual void Serialize(CArchive& ar);

    void Initialize();

    // Geometry
    CSize GetSize() const;
    int GetWidth() const;
    int GetHeight() const;
    int GetBytesPerLine() const;
    void* GetLine(int y) const;

    // Resolution in dots per inch
    UINT GetXRes() const;
    UINT GetYRes() const;
    static UINT GetXRes(BITMAPINFOHEADER* header);
    static UINT GetYRes(BITMAPINFOHEADER* header);
    void SetXRes(UINT dpi);
    void SetYRes(UINT dpi);

    // Helpers over headers
    static int ColorSize(int bitsPerPixel);
    static WORD DIBNumColors(BITMAPINFOHEADER* header);
    static WORD PaletteSize(BITMAPINFOHEADER* header);
    static DWORD DIBSizeBytes(BITMAPINFOHEADER* header);
    static int BytesPerLine(int width, int bitsPerPixel);

    // Files and streams (BMP)
    BOOL LoadImage(CFile& file);
    BOOL LoadImage(IStream& stream);
    BOOL SaveImage(CFile& file);
    BOOL SaveImage(IStream& stream);

    // Packed bitmap handles, device bitmaps, display
    void* CreateHandle();
    BOOL FromHandle(void* handle);
    CBitmap* CreateDDB(CDC* dc);
    void Display(CDC* dc, CRect& dest, CRect& src, UINT colourUse, DWORD rasterOp);

    // Image operations
    BOOL ScaleImage(UINT xdpi, UINT ydpi);
    BOOL SmoothImage(double sigma);
    BOOL BgRemoveImage(BYTE map[256]);
    BOOL EnhanceDispImage(int mode, BYTE map[256]);
    BOOL EnhancePrintImage(int mode, BYTE map[256]);
    BOOL CutImage(CRgn& region, int units);
    BOOL CropImage(RECT& rect, int units);
    CDIB* GetSubImage(RECT& rect, int units);
    BOOL ReplaceSubImage(RECT& rect, CDIB* source, int units);
    BOOL HorizFlipImage();
    BOOL VertFlipImage();
    BOOL Rotate90Image(int direction, int mirror);
    BOOL Rotate180Image();
    BOOL AdjustColorsImage(COLORREF after, COLORREF before);
    BOOL BrightnessImage(int after, int before);
    BOOL ContrastImage(int after, int before);

    // The block, as the fields of the bitmap
    BYTE* m_lpBlock;              // owned; null when empty
    BITMAPINFO* m_lpBMI;          // start of the block
    BITMAPINFOHEADER* m_lpBMIH;   // same address
    UINT m_nColorSize;            // bytes between the header and the rows
    BYTE* m_lpBits;               // first stored row

protected:
    void Release();
    // Installs a new block laid out as described above.
    void Install(BYTE* block);
    // Allocates a block of header + colour area + rows for a new size, with
    // this bitmap's header and colour area copied; null when out of memory.
    BYTE* NewBlockLike(int width, int height) const;
    // Rectangle conventions shared by the cutting operations: to stored
    // rows and intersected with the bitmap; FALSE when nothing is left.
    BOOL ToStoredRect(const RECT& in, int units, RECT& out) const;
    BOOL IsEightBitsAndUp() const;
    BOOL IsUncompressed() const;
};
