// Geometry and bitmaps of the engine stand-in.
#include "zetabase.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
// Scales between two resolutions: 100 at 200 becomes 150 at 300. If either resolution is zero or
// negative, the value passes through unchanged, which also avoids a division by zero.
double Convert(double v, int from, int to)
{
    return from > 0 && to > 0 ? v * to / from : v;
}

// Rounds halves upwards, so 2.5 gives 3 and -2.5 gives -2. The limits are applied before the cast
// because converting an out-of-range double to int is undefined.
int Round(double v)
{
    double r = std::floor(v + 0.5);
    if (r > 2147483647.0)
        return 2147483647;
    if (r < -2147483648.0)
        return (int)-2147483647 - 1;
    return (int)r;
}

// Largest bitmap the stand-in holds in one block.
const size_t kMaxBitmapBytes = (size_t)1 << 30;
}

double ECOORDXLATOR::ToActiveX(double v) const { return Convert(v, m_native.x, m_active.x); }
double ECOORDXLATOR::ToActiveY(double v) const { return Convert(v, m_native.y, m_active.y); }
double ECOORDXLATOR::FromActiveX(double v) const { return Convert(v, m_active.x, m_native.x); }
double ECOORDXLATOR::FromActiveY(double v) const { return Convert(v, m_active.y, m_native.y); }

ERECTANGLE::ERECTANGLE() : m_left(0), m_top(0), m_right(0), m_bottom(0) {}

ERECTANGLE::ERECTANGLE(long left, long top, long right, long bottom)
    : m_left(left), m_top(top), m_right(right), m_bottom(bottom)
{
}

int ERECTANGLE::IntLeft() const { return Round(m_xlator.ToActiveX(m_left)); }
int ERECTANGLE::IntTop() const { return Round(m_xlator.ToActiveY(m_top)); }
int ERECTANGLE::IntRight() const { return Round(m_xlator.ToActiveX(m_right)); }
int ERECTANGLE::IntBottom() const { return Round(m_xlator.ToActiveY(m_bottom)); }
// Taken from the rounded edges, so left plus width always meets the right edge: 0.4 to 2.6 gives 3
// - 0 = 3, although the exact width 2.2 would round to 2.
int ERECTANGLE::IntWidth() const { return IntRight() - IntLeft(); }
int ERECTANGLE::IntHeight() const { return IntBottom() - IntTop(); }

void ERECTANGLE::SetHeight(int height)
{
    // The height is in active units but the edge is stored in native ones. With native 200, active
    // 300 and top 100, a height of 300 gives 150 + 300 = 450, stored as 300.
    m_bottom = m_xlator.FromActiveY(m_xlator.ToActiveY(m_top) + height);
}

// ---------------------------------------------------------------------------
// EBITMAP, EBITMAP_STRIP

EBITMAP::EBITMAP()
    : m_type(1), m_depth(3), m_bitsPerSample(8), m_width(0), m_height(0), m_xres(0), m_yres(0),
      m_data(NULL), m_size(0), m_locks(0)
{
}

EBITMAP::~EBITMAP() { std::free(m_data); }

BOOL EBITMAP::IsA(CLASS_ID id) const { return id == ZETA_CLASS_BITMAP || EHOLDER::IsA(id); }
CLASS_ID EBITMAP::ClassID() const { return ZETA_CLASS_BITMAP; }
const char* EBITMAP::Name() const { return "ID_EBITMAP"; }

int EBITMAP::GetBytesPerLine() const
{
    long long bits = (long long)m_width * GetBitsPerPixel();
    if (m_width <= 0 || bits <= 0 || bits > 0x7FFFFFFFLL)
        return 0;
    // Lines are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, giving 271 / 32 = 8 words or
    // 32 bytes.
    return (int)(((bits + 31) / 32) * 4);
}

size_t EBITMAP::BytesNeeded() const
{
    int line = GetBytesPerLine();
    if (line <= 0 || m_height <= 0)
        return 0;
    // Dividing the limit avoids a product that could overflow. Zero stands for a size that cannot
    // be allocated.
    if ((size_t)m_height > kMaxBitmapBytes / (size_t)line)
        return 0;
    return (size_t)line * (size_t)m_height;
}

ESTATUS EBITMAP::Allocate()
{
    size_t need = BytesNeeded();
    // A locked bitmap keeps its block, since its address may be in use.
    if (need == 0 || m_locks > 0)
        return ZETA_E_NOMEMORY;
    BYTE* data = (BYTE*)std::calloc(need, 1);
    if (data == NULL)
        return ZETA_E_NOMEMORY;
    // The old block is freed only once the new one exists, so a failed allocation leaves the
    // bitmap as it was.
    std::free(m_data);
    m_data = data;
    m_size = need;
    return ZETA_OK;
}

BOOL EBITMAP::IsAllocated() const
{
    size_t need = BytesNeeded();
    // Compares with the current geometry: after shrinking, the old block still serves, but after
    // growing past it the bitmap counts as unallocated until Allocate is called again.
    return m_data != NULL && need != 0 && need <= m_size;
}

ESTATUS EBITMAP::Lock()
{
    if (!IsAllocated())
        return ZETA_E_NOTHING;
    m_locks++;
    return ZETA_OK;
}

ESTATUS EBITMAP::Unlock()
{
    // The count stops at zero, so a surplus Unlock cannot cancel a later Lock.
    if (m_locks > 0)
        m_locks--;
    return ZETA_OK;
}

BYTE* EBITMAP::GetAddress() const { return IsAllocated() ? m_data : NULL; }

EBITMAP_STRIP::EBITMAP_STRIP() : m_firstRow(0), m_totalHeight(0) {}

BOOL EBITMAP_STRIP::IsA(CLASS_ID id) const
{
    // This answer depends on state, not only on type: a strip is a band only while its total
    // height is set.
    if (id == ZETA_CLASS_BITMAP_BAND)
        return m_totalHeight > 0;
    return id == ZETA_CLASS_BITMAP_STRIP || EBITMAP::IsA(id);
}

CLASS_ID EBITMAP_STRIP::ClassID() const { return ZETA_CLASS_BITMAP_STRIP; }
const char* EBITMAP_STRIP::Name() const { return "ID_EBITMAP_STRIP"; }
