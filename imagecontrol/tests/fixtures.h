// Shared fixtures of the data-core tests: COM, memory canvases, pages built
// in code, and a message sink that records instead of showing.
#pragma once

#include <gtest/gtest.h>
#include "DObject.h"
#include "DLanguage.h"
#include <string>
#include <vector>

struct ComInit {
    ComInit() { CoInitialize(nullptr); }
    ~ComInit() { CoUninitialize(); }
};

// A 24-bit memory device context, white unless told otherwise.
class Canvas
{
public:
    Canvas(int w, int h, COLORREF fill = RGB(255, 255, 255));
    ~Canvas();
    HDC dc() const { return dc_; }
    COLORREF At(int x, int y) const;
    int Count(COLORREF c) const;   // pixels of exactly that colour
    int w, h;
private:
    HDC dc_;
    HBITMAP bmp_;
    HGDIOBJ old_;
    BYTE* bits_ = nullptr;
};

// Records messages; installed for the life of the object.
struct MessageLog
{
    MessageLog();
    ~MessageLog();
    static std::vector<std::string> texts, captions;
};

VARIANT I4(long v);

// A page of 100 x 100 points (25000 page units), mapped 1:1 onto a
// 100 x 100 canvas at 250 units a pixel.
CDPageObject* NewPage(LONG w = 25000, LONG h = 25000);
CDRectObject* NewRect(LONG l, LONG t, LONG r, LONG b, bool filled = true, COLORREF fill = RGB(0, 0, 255));
// A blank white image of the configured kind, w x h pixels at dpi.
IImageLibObject* NewLib(long w, long h, long dpi = 72, int kind = 3);
CDImageObject* NewImage(LONG l, LONG t, LONG r, LONG b, long pw = 20, long ph = 20, int kind = 3);
COLORREF PixelOfLib(IImageLibObject* o, int x, int y);
RECT R(LONG l, LONG t, LONG r, LONG b);
inline bool SameRect(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }
