// The pixels an image-library object holds: top-down rows of 1, 8 or 24
// bits, a palette for the first two, and the resolution.
#pragma once

#include <windows.h>
#include <vector>
#include <quirekit.h>

struct Picture
{
    int width = 0, height = 0, bits = 0;   // bits 0 while empty
    int stride = 0;
    int xdpi = 0, ydpi = 0;
    std::vector<RGBQUAD> palette;          // 2 or 256 entries below 24 bits
    std::vector<BYTE> data;                // stride x height, top row first

    bool Empty() const { return bits == 0; }
    BYTE* Row(int y) { return data.data() + size_t(y) * stride; }
    const BYTE* Row(int y) const { return data.data() + size_t(y) * stride; }

    // False when the sizes are beyond what a packed bitmap can hold.
    bool Create(int w, int h, int bpp);
    COLORREF Get(int x, int y) const;                 // as a colour
    void Set(int x, int y, COLORREF c);               // nearest entry below 24 bits
    bool IsGray() const;

    // Conversions; false when out of memory.
    bool To24();
    bool ToGray();
    bool To1Bit();
    bool To8BitColour();
    bool ToDepth(int bpp);

    // Packed bitmap: header, colour table and rows bottom-up.
    HGLOBAL ToHandle() const;
    // Reads a packed bitmap, checking every size against the block.
    bool FromHandle(HGLOBAL handle);
    // Through the imaging kit.
    int LoadFile(const char* path);
    int SaveFile(const char* path, int format, int quality) const;
    bool FromKit(const KITBITMAP& kit);
};

// Quarter turns and mirrors, exact at every depth.
bool RotateQuarter(Picture& p, int quarters);   // clockwise
void FlipH(Picture& p);
void FlipV(Picture& p);
// Any angle (degrees clockwise); uncovered corners are white. 24 bits.
bool RotateAny(Picture& p, double degrees);
bool Crop(Picture& p, const RECT& r);
