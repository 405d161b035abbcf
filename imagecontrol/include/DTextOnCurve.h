// Text art: one line of TrueType glyph outlines laid along a circular arc.
#pragma once

#include <windows.h>
#include <vector>

class CDGlyph
{
public:
    CDGlyph();
    ~CDGlyph();
    CDGlyph(const CDGlyph&) = delete;
    CDGlyph& operator=(const CDGlyph&) = delete;

    void SetAngle(double degrees);
    bool Load(UINT character, HDC dc, const LOGFONTA& font);
    POINT MapPoint(LONG x, LONG y, LONG cx, LONG cy) const;
    RECT BlackBox(LONG cx, LONG cy) const;
    POINT BaselinePoint(LONG cx, LONG cy) const;
    void Draw(HDC dc, LONG cx, LONG cy, COLORREF colour) const;
    void Free();

    // The outline's contours as device points centred on (cx, cy). Records
    // of kinds the walker does not know (cubic splines of CFF fonts) are
    // joined to their last point; nothing is read past a contour's size.
    std::vector<std::vector<POINT>> Contours(LONG cx, LONG cy) const;
    // Contours of a raw outline buffer (for tests without a font).
    static std::vector<std::vector<POINT>> WalkOutline(const BYTE* outline, DWORD size,
                                                       const CDGlyph& mapper, LONG cx, LONG cy);

    double scale;
    bool loaded;
    DWORD outlineSize;
    double angle;
    GLYPHMETRICS metrics;
    BYTE* outline;
    MAT2 matrix;
    UINT character;
};

class CDTextOnCurve
{
public:
    CDTextOnCurve();
    virtual ~CDTextOnCurve();
    void SetFont(HDC dc, const LOGFONTA& font);
    void SetText(HDC dc, const char* text);
    void Draw(HDC dc, const RECT& rect, COLORREF colour, LONG dx, LONG dy, double startAngle,
              double endAngle, int direction);

    // Where each character goes on the arc (for tests): angle in degrees
    // and centre in device pixels, as Draw computes them.
    struct Placement { double angle; double glyphAngle; POINT centre; };
    std::vector<Placement> Layout(HDC dc, const RECT& rect, LONG dx, LONG dy, double start,
                                  double end, int direction, double* radius = nullptr) const;

    LOGFONTA font;
    int length;
    char text[256];
    CDGlyph glyphs[256];
    POINT origin[256];
    POINT centre[256];
    SIZE box[256];
    POINT baseline[256];
    LONG totalAdvanceX, totalAdvanceY;

private:
    void Relayout(HDC dc);
};

// The arc of each curve layout 1 to 4: start and end angle, direction.
bool CurveLayoutArc(int layout, double& start, double& end, int& direction);
