// Affine transforms of points and rectangles, and their inverses.
#include "ClassLib.h"

namespace {

// Truncated toward zero, as the conversion from floating point does.
void Transform(const XFORM& xform, LONG& x, LONG& y)
{
    double dx = (double)x * xform.eM11 + (double)y * xform.eM21 + xform.eDx;
    double dy = (double)x * xform.eM12 + (double)y * xform.eM22 + xform.eDy;
    // Both sums are complete before either coordinate is overwritten, since each needs the old x
    // and y.
    x = (LONG)dx;
    y = (LONG)dy;
}

} // namespace

void WINAPI ApplyXForm(XFORM& xform, POINT& point)
{
    Transform(xform, point.x, point.y);
}

void WINAPI ApplyXForm(XFORM& xform, RECT& rect)
{
    Transform(xform, rect.left, rect.top);
    Transform(xform, rect.right, rect.bottom);
    // A negative scale swaps edges: with eM11 = -1, left 10 and right 20 become -10 and -20,
    // reordered here to -20 and -10.
    CRect normal(rect);
    normal.NormalizeRect();
    rect = normal;
}

BOOL WINAPI GetInverseXForm(XFORM& out, const XFORM& in)
{
    double d = (double)in.eM11 * in.eM22 - (double)in.eM21 * in.eM12;
    // A zero determinant means no inverse exists, and out stays untouched.
    if (d == 0)
        return FALSE;
    XFORM inverse;
    inverse.eM11 = (FLOAT)(in.eM22 / d);
    inverse.eM12 = (FLOAT)(-in.eM12 / d);
    inverse.eM21 = (FLOAT)(-in.eM21 / d);
    inverse.eM22 = (FLOAT)(in.eM11 / d);
    // With eM11 = eM22 = 2, no shear and eDx = 10, d is 4 and this gives -20 / 4 = -5, so 3 maps
    // to 16 and back to 3.
    inverse.eDx = (FLOAT)(((double)in.eM21 * in.eDy - (double)in.eM22 * in.eDx) / d);
    inverse.eDy = (FLOAT)(((double)in.eDx * in.eM12 - (double)in.eDy * in.eM11) / d);
    out = inverse;   // out may be in
    return TRUE;
}

namespace {

template <class SHAPE>
BOOL ApplyInverse(const XFORM& xform, SHAPE& shape)
{
    XFORM inverse;
    // On failure shape keeps its value.
    if (!GetInverseXForm(inverse, xform))
        return FALSE;
    ApplyXForm(inverse, shape);
    return TRUE;
}

} // namespace

BOOL WINAPI InverseXForm(XFORM& xform, RECT& rect)
{
    return ApplyInverse(xform, rect);
}

BOOL WINAPI InverseXForm(XFORM& xform, POINT& point)
{
    return ApplyInverse(xform, point);
}
