/*
 * Moves text, line, fill and font attributes between records whose two masks tell which fields
 * hold a value. One table gives the mask bit, offset and length of the mergeable fields, so
 * merging works on bytes without knowing their types. CollectFromSelection gathers the selected
 * objects' attributes into one record; ApplyToSelection sends a record to those objects or, when
 * none takes it, into the defaults. The defaults start from a font description of fifteen lines
 * plus fixed values. After a merge, the font summary bit in maskA is brought back in line with
 * maskB.
 */
#include "DAttributeRecord.h"
#include "DLanguage.h"
#include "DObject.h"
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

// fontMask tells which mask the bit belongs to: maskB for font fields, maskA for the rest. The
// same bit value can occur in both masks, so the flag has to be looked at before the bit.
struct Field { bool fontMask; DWORD bit; size_t offset; size_t length; };

#define RF(mask, bit, member) {mask, bit, offsetof(CDAttributeRecord, member), sizeof(CDAttributeRecord::member)}
#define LF(bit, member) {true, bit, offsetof(CDAttributeRecord, font) + offsetof(LOGFONTA, member), sizeof(LOGFONTA::member)}
// A new attribute needs a row here, or both merges pass over it. The last row moves 40 bytes
// starting at effect under one bit, so changing the order or size of the members there changes
// what AM_PAINT carries.
const Field kFields[] = {
    RF(true, BM_POINTSIZE, pointSize),
    LF(BM_WIDTH, lfWidth), LF(BM_ESCAPEMENT, lfEscapement), LF(BM_ORIENTATION, lfOrientation),
    LF(BM_WEIGHT, lfWeight), LF(BM_ITALIC, lfItalic), LF(BM_UNDERLINE, lfUnderline),
    LF(BM_STRIKEOUT, lfStrikeOut), LF(BM_CHARSET, lfCharSet), LF(BM_OUTPRECISION, lfOutPrecision),
    LF(BM_CLIPPRECISION, lfClipPrecision), LF(BM_QUALITY, lfQuality),
    LF(BM_PITCHFAMILY, lfPitchAndFamily), LF(BM_FACENAME, lfFaceName),
    RF(false, AM_TEXTCOLOUR, textColour), RF(false, AM_TEXTBACK, textBack),
    RF(false, AM_TRANSPARENT, transparent), RF(false, AM_ALIGNMENT, alignment),
    RF(false, AM_SHADOWON, shadowOn), RF(false, AM_SHADOWOFFSET, shadowOffset),
    RF(false, AM_SHADOWDIR, shadowDirection), RF(false, AM_SHADOWINTENSITY, shadowIntensity),
    RF(false, AM_SHADOWCOLOUR, shadowColour), RF(false, AM_CURVE, curveLayout),
    RF(false, AM_PENWIDTH, penWidth), RF(false, AM_PENSTYLE, penStyle),
    RF(false, AM_STARTHEAD, startHead), RF(false, AM_ENDHEAD, endHead),
    RF(false, AM_BRUSHSTYLE, brushStyle), RF(false, AM_HATCH, hatch), RF(false, AM_FILLED, filled),
    RF(false, AM_LINECOLOUR, lineColour), RF(false, AM_FILLCOLOUR, fillColour),
    {false, AM_PAINT, offsetof(CDAttributeRecord, effect), 40},
};
#undef RF
#undef LF

// Sets AM_FONT in maskA exactly when maskB is not zero. It has to run after the masks change,
// because copying maskA bits alone can leave a summary that disagrees with maskB.
void Summary(CDAttributeRecord& r)
{
    if (r.maskB) r.maskA |= AM_FONT; else r.maskA &= ~DWORD(AM_FONT);
}

struct Named { const char* name; int value; };
const Named kWeights[] = {
    {"FW_DONTCARE", 0}, {"FW_THIN", 100}, {"FW_EXTRALIGHT", 200}, {"FW_ULTRALIGHT", 200},
    {"FW_LIGHT", 300}, {"FW_NORMAL", 400}, {"FW_REGULAR", 400}, {"FW_MEDIUM", 500},
    {"FW_SEMIBOLD", 600}, {"FW_DEMIBOLD", 600}, {"FW_BOLD", 700}, {"FW_EXTRABOLD", 800},
    {"FW_ULTRABOLD", 800}, {"FW_HEAVY", 900}, {"FW_BLACK", 900}, {nullptr, 0}};
const Named kCharsets[] = {
    {"ANSI_CHARSET", 0}, {"BALTIC_CHARSET", 186}, {"CHINESEBIG5_CHARSET", 136},
    {"DEFAULT_CHARSET", 1}, {"EASTEUROPE_CHARSET", 238}, {"GB2312_CHARSET", 134},
    {"GREEK_CHARSET", 161}, {"HANGUL_CHARSET", 129}, {"MAC_CHARSET", 77}, {"OEM_CHARSET", 255},
    {"RUSSIAN_CHARSET", 204}, {"SHIFTJIS_CHARSET", 128}, {"SYMBOL_CHARSET", 2},
    {"TURKISH_CHARSET", 162}, {nullptr, 0}};
const Named kOutPrecision[] = {
    {"OUT_CHARACTER_PRECIS", 2}, {"OUT_DEFAULT_PRECIS", 0}, {"OUT_DEVICE_PRECIS", 5},
    {"OUT_OUTLINE_PRECIS", 8}, {"OUT_RASTER_PRECIS", 6}, {"OUT_STRING_PRECIS", 1},
    {"OUT_STROKE_PRECIS", 3}, {"OUT_TT_ONLY_PRECIS", 7}, {"OUT_TT_PRECIS", 4}, {nullptr, 0}};
const Named kClipPrecision[] = {
    {"CLIP_CHARACTER_PRECIS", 1}, {"CLIP_DEFAULT_PRECIS", 0}, {"CLIP_MASK", 15},
    {"CLIP_EMBEDDED", 128}, {"CLIP_LH_ANGLES", 16}, {"CLIP_TT_ALWAYS", 32},
    {"CLIP_STROKE_PRECIS", 2}, {nullptr, 0}};
const Named kQuality[] = {
    {"ANTIALIASED_QUALITY", 4}, {"DEFAULT_QUALITY", 0}, {"DRAFT_QUALITY", 1},
    {"NONANTIALIASED_QUALITY", 3}, {"PROOF_QUALITY", 2}, {nullptr, 0}};
const Named kPitch[] = {{"DEFAULT_PITCH", 0}, {"FIXED_PITCH", 1}, {"VARIABLE_PITCH", 2}, {nullptr, 0}};
const Named kFamily[] = {
    {"FF_DECORATIVE", 80}, {"FF_DONTCARE", 0}, {"FF_MODERN", 48}, {"FF_ROMAN", 16},
    {"FF_SCRIPT", 64}, {"FF_SWISS", 32}, {nullptr, 0}};

// Names match without regard to case; other text is read as a number. With kWeights, "fw_bold"
// gives 700, "650" gives 650, and an unknown word gives 0 through atoi.
int Value(const std::string& line, const Named* names)
{
    for (const Named* n = names; n && n->name; ++n)
        if (!lstrcmpiA(line.c_str(), n->name)) return n->value;
    return std::atoi(line.c_str());
}

} // namespace

// Returns whether the mask selects the field, not whether its value differed; the difference goes
// into changed. That flag is only ever raised here, so one variable can collect the result over
// many fields and objects.
bool MergeField(DWORD bit, DWORD mask, int& changed, void* dst, const void* src, size_t length)
{
    if (!(bit & mask)) return false;
    // The comparison has to come before the copy, which would make both sides equal.
    if (changed != 1 && std::memcmp(dst, src, length) != 0) changed = 1;
    std::memmove(dst, src, length);
    return true;
}

// The first source to supply a field sets its value and marks it valid and uniform. A later,
// different value clears the uniform bit but leaves the first value in place: weights 400, 400,
// 700 end as 400, valid, not uniform. Once cleared, the bit stays cleared.
void AccumulateField(DWORD bit, DWORD& valid, DWORD& uniform, DWORD mask, void* dst,
                     const void* src, size_t length)
{
    if (!(bit & mask)) return;
    if (!(valid & bit)) {
        std::memmove(dst, src, length);
        valid |= bit;
        uniform |= bit;
    } else if ((uniform & bit) && std::memcmp(dst, src, length) != 0) {
        uniform &= ~bit;
    }
}

void Accumulate(CDMergeState& state, const CDAttributeRecord& source)
{
    BYTE* dst = reinterpret_cast<BYTE*>(&state.record);
    const BYTE* src = reinterpret_cast<const BYTE*>(&source);
    for (const Field& f : kFields) {
        if (f.fontMask)
            AccumulateField(f.bit, state.record.maskB, state.uniformB, source.maskB,
                            dst + f.offset, src + f.offset, f.length);
        else
            AccumulateField(f.bit, state.record.maskA, state.uniformA, source.maskA,
                            dst + f.offset, src + f.offset, f.length);
    }
    Summary(state.record);
}

// Unlike Accumulate, the newest value wins, and the uniform masks are left as they are. Fields
// whose bit is missing in the source keep their old value and mask bit.
void Overwrite(CDMergeState& state, const CDAttributeRecord& source)
{
    BYTE* dst = reinterpret_cast<BYTE*>(&state.record);
    const BYTE* src = reinterpret_cast<const BYTE*>(&source);
    for (const Field& f : kFields)
        if ((f.fontMask ? source.maskB : source.maskA) & f.bit)
            std::memmove(dst + f.offset, src + f.offset, f.length);
    state.record.maskA |= source.maskA;
    state.record.maskB |= source.maskB;
    Summary(state.record);
}

bool ParseFontDescription(const char* text, LOGFONTA& font)
{
    std::memset(&font, 0, sizeof font);
    if (!text) return false;
    int newlines = 0;
    for (const char* p = text; *p; ++p)
        if (*p == '\n') ++newlines;
    // Each of the 15 lines must end in a newline, the last one too. This exact count also
    // guarantees that strchr below finds a newline for each line. On failure the font stays
    // zeroed.
    if (newlines != 15) return false;
    std::string lines[15];
    const char* p = text;
    for (std::string& line : lines) {
        const char* e = std::strchr(p, '\n');
        line.assign(p, e);
        p = e + 1;
    }
    font.lfHeight = std::atoi(lines[0].c_str());
    font.lfWidth = std::atoi(lines[1].c_str());
    font.lfEscapement = std::atoi(lines[2].c_str());
    font.lfOrientation = std::atoi(lines[3].c_str());
    font.lfWeight = Value(lines[4], kWeights);
    font.lfItalic = BYTE(std::atoi(lines[5].c_str()));
    font.lfUnderline = BYTE(std::atoi(lines[6].c_str()));
    font.lfStrikeOut = BYTE(std::atoi(lines[7].c_str()));
    font.lfCharSet = BYTE(Value(lines[8], kCharsets));
    font.lfOutPrecision = BYTE(Value(lines[9], kOutPrecision));
    font.lfClipPrecision = BYTE(Value(lines[10], kClipPrecision));
    font.lfQuality = BYTE(Value(lines[11], kQuality));
    // Family and pitch share one byte: FF_SWISS (32) and VARIABLE_PITCH (2) give 34. The
    // description lists pitch first, then family.
    font.lfPitchAndFamily = BYTE(Value(lines[13], kFamily) | Value(lines[12], kPitch));
    lstrcpynA(font.lfFaceName, lines[14].c_str(), LF_FACESIZE);
    return true;
}

// Overwrites the record bytewise, so it must not hold anything that needs releasing. A description
// that cannot be parsed leaves a zeroed font and a point size of 0, while the masks still mark the
// record as complete.
void MakeDefaultRecord(CDAttributeRecord& r, bool grayscale, const char* fontDescription)
{
    std::memset(&r, 0, sizeof r);
    ParseFontDescription(fontDescription, r.font);
    r.pointSize = r.font.lfHeight;
    r.textColour = 0;
    r.textBack = 0xFFFFFF;
    r.shadowOffset = 750;
    r.shadowDirection = 4;
    r.shadowColour = 0xC8C8C8;
    r.penWidth = 250;
    r.startHead = {0, 0, 4};
    r.endHead = {1000, 750, 4};
    r.hatch = HS_CROSS;
    r.lineColour = grayscale ? 0 : 0x0000FF;
    r.fillColour = grayscale ? 0x323232 : 0xFF0000;
    r.effect = 40332;
    r.brushWidth = 50;
    r.brushHeight = 50;
    r.effectParameter.vt = VT_I4;
    r.effectParameter.lVal = 10;
    r.brushShape = 2;
    r.maskA = AM_ALL;
    r.maskB = BM_ALL;
}

void MakeDefaultRecord(CDAttributeRecord& r, bool grayscale)
{
    MakeDefaultRecord(r, grayscale, LoadResString(1000).c_str());
}

// Changes the charset only when the record explicitly carries ANSI_CHARSET and the code is one of
// the three listed. Otherwise the current charset comes back, even if the record names another.
BYTE CharsetForRecord(const CDAttributeRecord& rec, BYTE current, const char* code)
{
    if (!(rec.maskB & BM_CHARSET) || rec.font.lfCharSet != ANSI_CHARSET) return current;
    if (!lstrcmpiA(code, "HU") || !lstrcmpiA(code, "PO") || !lstrcmpiA(code, "CZ"))
        return EASTEUROPE_CHARSET;
    return current;
}

// The defaults change only if no selected object accepts the record, which includes an empty
// selection or a null page. In that case the result is 0, since changed reports on objects alone.
int ApplyToSelection(CDPageObject* page, bool toSelection, CDMergeState& defaults,
                     const CDAttributeRecord& record)
{
    int changed = 0;
    bool any = false;
    if (toSelection && page)
        for (CDObject* o : page->selection)
            if (o->SetAttributes(record, changed)) any = true;
    if (!any) Overwrite(defaults, record);
    return changed;
}

void CollectFromSelection(CDPageObject* page, bool fromSelection, const CDMergeState& defaults,
                          CDAttributeRecord& out)
{
    if (!fromSelection || !page) {
        out = defaults.record;
        return;
    }
    // Starts from the default values but with empty masks. Attributes that no object supplies thus
    // keep a usable default value, while their missing mask bit shows that it did not come from
    // the selection.
    CDMergeState state = defaults;
    state.record.maskA = state.record.maskB = state.uniformA = state.uniformB = 0;
    for (CDObject* o : page->selection) {
        CDAttributeRecord r = {};
        if (o->GetAttributes(r)) Accumulate(state, r);
    }
    out = state.record;
}
