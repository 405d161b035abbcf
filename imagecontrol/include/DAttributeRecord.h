// Attribute records: every drawing attribute of the control in one fixed
// record of 52 32-bit words with two masks saying which fields are valid.
// The layout is exchanged with the property pages and the hosts.
#pragma once

#include <windows.h>
#include <oaidl.h>

// Mask A: general fields.
enum : DWORD
{
    AM_FONT = 0x1,             // summary flag: set exactly when mask B is non-zero
    AM_TEXTCOLOUR = 0x2, AM_TEXTBACK = 0x4, AM_TRANSPARENT = 0x8,
    AM_PENWIDTH = 0x10, AM_PENSTYLE = 0x20, AM_BRUSHSTYLE = 0x40, AM_HATCH = 0x80,
    AM_FILLED = 0x100, AM_LINECOLOUR = 0x200, AM_FILLCOLOUR = 0x400, AM_PAINT = 0x800,
    AM_STARTHEAD = 0x1000, AM_ENDHEAD = 0x2000, AM_SHADOWDIR = 0x4000, AM_SHADOWCOLOUR = 0x8000,
    AM_SHADOWOFFSET = 0x10000, AM_SHADOWINTENSITY = 0x20000, AM_CURVE = 0x40000,
    AM_SHADOWON = 0x80000, AM_ALIGNMENT = 0x100000,
    AM_ALL = 0x1FFFFF,
    AM_VECTOR = 0x7F0,                        // 16 to 1024
    AM_TEXT = 0x1FC00F
};
// Mask B: font fields.
enum : DWORD
{
    BM_POINTSIZE = 0x1, BM_WIDTH = 0x2, BM_ESCAPEMENT = 0x4, BM_ORIENTATION = 0x8,
    BM_WEIGHT = 0x10, BM_ITALIC = 0x20, BM_UNDERLINE = 0x40, BM_STRIKEOUT = 0x80,
    BM_CHARSET = 0x100, BM_OUTPRECISION = 0x200, BM_CLIPPRECISION = 0x400, BM_QUALITY = 0x800,
    BM_PITCHFAMILY = 0x1000, BM_FACENAME = 0x2000,
    BM_ALL = 0x3FFF
};

struct CDArrowHead
{
    LONG length;     // page units
    LONG width;
    LONG style;      // 0 none, 1 open, 2 triangle, 3 outlined dart, 4 filled dart
};

#pragma pack(push, 4)
struct CDAttributeRecord
{
    DWORD maskA;               // 0
    DWORD maskB;               // 1
    LOGFONTA font;             // 2..16
    LONG pointSize;            // 17
    COLORREF textColour;       // 18
    COLORREF textBack;         // 19
    LONG transparent;          // 20
    LONG alignment;            // 21: 0 left, 1 right, 2 centre
    LONG shadowOn;             // 22
    LONG shadowOffset;         // 23, page units
    LONG shadowDirection;      // 24, 0..7
    LONG shadowIntensity;      // 25
    COLORREF shadowColour;     // 26
    LONG curveLayout;          // 27, 0..4
    LONG penWidth;             // 28, page units; -1 no outline
    LONG penStyle;             // 29
    CDArrowHead startHead;     // 30..32
    CDArrowHead endHead;       // 33..35
    LONG brushStyle;           // 36
    LONG hatch;                // 37
    LONG filled;               // 38
    COLORREF lineColour;       // 39
    COLORREF fillColour;       // 40
    LONG unused41;             // 41
    LONG effect;               // 42
    LONG brushWidth;           // 43, device pixels
    LONG brushHeight;          // 44
    LONG unused45;             // 45
    VARIANT effectParameter;   // 46..49, held by value (integer parameters only)
    LONG brushShape;           // 50: 1 rectangle, 2 ellipse
    LONG unused51;             // 51
};
#pragma pack(pop)
static_assert(sizeof(CDAttributeRecord) == 52 * 4, "attribute record is 52 words");

// A record gathered from several objects: the uniform masks say which valid
// fields held one value in every object.
struct CDMergeState
{
    CDAttributeRecord record;
    DWORD uniformA;
    DWORD uniformB;
};

class CDPageObject;

// Copies `length` bytes when `bit` is in `mask`; changed becomes 1 when it
// was already or when the bytes differed. Returns whether the bit was in the mask.
bool MergeField(DWORD bit, DWORD mask, int& changed, void* dst, const void* src, size_t length);
void AccumulateField(DWORD bit, DWORD& valid, DWORD& uniform, DWORD mask, void* dst,
                     const void* src, size_t length);
void Accumulate(CDMergeState& state, const CDAttributeRecord& source);
void Overwrite(CDMergeState& state, const CDAttributeRecord& source);

// The defaults for new objects; the font description is string 1000 of the
// language resources.
void MakeDefaultRecord(CDAttributeRecord& record, bool grayscale);
void MakeDefaultRecord(CDAttributeRecord& record, bool grayscale, const char* fontDescription);
// Fifteen lines, each ended by a newline; false (and a zero font) otherwise.
bool ParseFontDescription(const char* text, LOGFONTA& font);

// Charset 0 arriving with the charset bit becomes 238 while the language
// code is HU, PO or CZ.
BYTE CharsetForRecord(const CDAttributeRecord& record, BYTE current, const char* languageCode);

// Selection and defaults.
int ApplyToSelection(CDPageObject* page, bool toSelection, CDMergeState& defaults,
                     const CDAttributeRecord& record);
void CollectFromSelection(CDPageObject* page, bool fromSelection, const CDMergeState& defaults,
                          CDAttributeRecord& out);
