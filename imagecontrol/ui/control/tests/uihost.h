// The hosted control for the tests of its dialogs and effects: a page of
// 200 x 150 pixels at 100 %, images inserted from packed bitmaps, the
// page's pixels read back at the images' resolution, and the undo state.
#pragma once

#include "afxtest.h"
#include "host.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

struct UiHost
{
    Host h;
    UiHost()
    {
        if (!h.Ok()) throw std::runtime_error("the control could not be created and hosted");
        h.image->SetPageSize(50000, 37500);
        h.Command(40205);
        h.Take();
    }
    IDImage* im() { return h.image; }
    // An image of `colour`, selected, centred on the page.
    void AddImage(int width, int height, COLORREF colour, int dpi = 72, bool pattern = false)
    {
        HGLOBAL dib = MakeDIB(width, height, colour, dpi, pattern);
        ASSERT_EQ(S_OK, h.image->InsertImage(reinterpret_cast<long>(dib), 0, 0));
        GlobalFree(dib);
        h.Pump();
    }
    bool Undoable()
    {
        long time = 0, undo = 0;
        h.image->IsUndoAvailable(&time, &undo);
        return undo != 0;
    }
    // The page's pixel at a point in page units, as SaveToDIB renders it at
    // 72 dots per inch (250 units a pixel).
    COLORREF PagePixel(LONG x, LONG y)
    {
        long out = 0;
        if (FAILED(h.image->SaveToDIB(72, 72, &out)) || !out) return CLR_INVALID;
        HGLOBAL dib = reinterpret_cast<HGLOBAL>(out);
        COLORREF c = DIBPixel(dib, x / 250, y / 250);
        GlobalFree(dib);
        return c;
    }
    long Tool()
    {
        long t = 0;
        h.image->GetTool(&t);
        return t;
    }
    // The device point of a page point: at 100 % in the 400 x 300 window
    // the page lies at (100, 75)-(300, 225).
    static POINT Device(LONG x, LONG y) { return POINT{100 + x / 250, 75 + y / 250}; }
    // The bounds of the page's first object of a type.
    RECT BoundsOf(LONG type)
    {
        for (const Record& r : Records(h.image))
            if (r.type == type) return r.bounds;
        return RECT{};
    }
};
