// The hosted control for the tests of its dialogs and effects: the control
// tests' fixture (a page of 200 x 150 pixels at 100 %), with the page's
// pixels read back and the places of its objects.
#pragma once

#include "afxtest.h"
#include "host.h"

#include <gtest/gtest.h>

#include <string>

struct UiHost : ControlFixture
{
    // An image of `colour` at 72 dots per inch, selected, centred on the page.
    void AddImage(int width, int height, COLORREF colour) { ControlFixture::AddImage(width, height, colour, 72); }
    // The page's pixel at a point in page units, as SaveToDIB renders it at
    // 72 dots per inch (250 units a pixel).
    COLORREF PagePixel(LONG x, LONG y)
    {
        long out = 0;
        if (FAILED(im->SaveToDIB(72, 72, &out)) || !out) return CLR_INVALID;
        HGLOBAL dib = reinterpret_cast<HGLOBAL>(out);
        COLORREF c = DIBPixel(dib, x / 250, y / 250);
        GlobalFree(dib);
        return c;
    }
    // The device point of a page point: at 100 % in the 400 x 300 window
    // the page lies at (100, 75)-(300, 225).
    static POINT Device(LONG x, LONG y) { return POINT{100 + x / 250, 75 + y / 250}; }
    // The bounds of the page's first object of a type.
    RECT BoundsOf(LONG type)
    {
        for (const Record& r : Records(im))
            if (r.type == type) return r.bounds;
        return RECT{};
    }
};
