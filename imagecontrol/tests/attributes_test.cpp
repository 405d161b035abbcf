// Attribute records: merging, gathering from a selection, applying to it or
// to the defaults, the default record and its font description, the
// East-European charset rule.
#include "fixtures.h"
#include <cstring>

namespace {

// Fifteen lines in LOGFONT order, from height to face name; pitch and family take a line each
// although the structure packs them into one byte. Names are accepted in lower case as well as
// upper case.
const char* kExample = "-12\n0\n0\n0\nfw_bold\n0\n0\n0\nansi_charset\n0\n0\n0\nvariable_pitch\nff_swiss\nArial\n";

CDMergeState Defaults()
{
    // Zeroing first leaves the uniform masks empty; only the record itself gets default values.
    CDMergeState s = {};
    MakeDefaultRecord(s.record, false, kExample);
    return s;
}

} // namespace

TEST(Attributes, FontDescriptions)
{
    struct Case { const char* text; bool ok; LONG height, weight; BYTE charset, pitchFamily; const char* face; };
    // The accepted texts have exactly fifteen line breaks, with or without text after the last;
    // fourteen or sixteen are refused. An unknown name such as FW_BOLDISH reads as 0 and does not
    // fail the parse. The pitch byte combines two lines: 2 + 32 = 34 for variable and swiss, 1 +
    // 48 = 49 for fixed and modern.
    const Case cases[] = {
        {kExample, true, -12, 700, 0, 34, "Arial"},
        {"20\n0\n0\n0\n400\n1\n0\n0\nEASTEUROPE_CHARSET\n0\n0\n0\nFIXED_PITCH\nFF_MODERN\nCourier New\ntrailing",
         true, 20, 400, 238, 49, "Courier New"},
        {"10\n0\n0\n0\nFW_BOLDISH\n0\n0\n0\n0\n0\n0\n0\n0\n0\nX\n", true, 10, 0, 0, 0, "X"},
        {"10\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n", false, 0, 0, 0, 0, ""},            // 14 lines
        {"10\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\nA\n\n", false, 0, 0, 0, 0, ""},       // 16
        {"", false, 0, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        // Left uninitialised on purpose of the checks below: a refused text must still leave
        // height, weight, charset, pitch and face zeroed.
        LOGFONTA f;
        EXPECT_EQ(c.ok, ParseFontDescription(c.text, f)) << c.text;
        EXPECT_EQ(c.height, f.lfHeight);
        EXPECT_EQ(c.weight, f.lfWeight);
        EXPECT_EQ(c.charset, f.lfCharSet);
        EXPECT_EQ(c.pitchFamily, f.lfPitchAndFamily);
        EXPECT_STREQ(c.face, f.lfFaceName);
    }
    LOGFONTA f;
    std::string longFace = "1\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n" + std::string(40, 'F') + "\n";
    ASSERT_TRUE(ParseFontDescription(longFace.c_str(), f));
    // lfFaceName holds 32 characters including the terminator, so a face of 40 letters is cut to
    // 31.
    EXPECT_EQ(std::string(31, 'F'), f.lfFaceName);
}

TEST(Attributes, DefaultRecord)
{
    for (bool gray : {false, true}) {
        CDAttributeRecord r;
        MakeDefaultRecord(r, gray, kExample);
        // All 21 bits of the first mask and all 14 of the second are set, so a default record
        // offers a value for each attribute.
        EXPECT_EQ(0x1FFFFFu, r.maskA);
        EXPECT_EQ(0x3FFFu, r.maskB);
        EXPECT_EQ(-12, r.pointSize);
        // COLORREF keeps red in the low byte: 0x0000FF is a red line and 0xFF0000 a blue fill. The
        // gray variant uses black and a dark gray instead.
        EXPECT_EQ(gray ? 0x000000u : 0x0000FFu, r.lineColour);
        EXPECT_EQ(gray ? 0x323232u : 0xFF0000u, r.fillColour);
        EXPECT_EQ(1000, r.endHead.length);
        EXPECT_EQ(750, r.endHead.width);
        EXPECT_EQ(40332, r.effect);
        EXPECT_EQ(VT_I4, r.effectParameter.vt);
        EXPECT_EQ(10, r.effectParameter.lVal);
        EXPECT_EQ(4, r.shadowDirection);
    }
    CDAttributeRecord r;
    MakeDefaultRecord(r, false, "broken");
    EXPECT_EQ(0, r.pointSize);           // the font stays zero, the rest is set
    EXPECT_EQ(250, r.penWidth);
}

TEST(Attributes, MergeReportsChangeOnlyWhenBytesDiffer)
{
    LONG dst = 5, same = 5, other = 6;
    int changed = 0;
    // The result tells whether the field took part, not whether it changed: equal bytes return
    // true with changed still 0. When 32 meets 16 the field is skipped and dst keeps its 5. The
    // last argument is the byte count to compare and copy.
    EXPECT_TRUE(MergeField(16, 16, changed, &dst, &same, 4));
    EXPECT_EQ(0, changed);
    EXPECT_FALSE(MergeField(32, 16, changed, &dst, &other, 4));
    EXPECT_EQ(5, dst);
    EXPECT_TRUE(MergeField(16, 16, changed, &dst, &other, 4));
    EXPECT_EQ(1, changed);
    EXPECT_EQ(6, dst);
}

TEST(Attributes, CollectingFromTheSelection)
{
    std::unique_ptr<CDPageObject> page(NewPage());
    CDMergeState defaults = Defaults();
    CDRectObject* a = NewRect(0, 0, 1000, 1000);
    CDRectObject* b = NewRect(0, 0, 1000, 1000);
    a->attr.lineColour = RGB(1, 2, 3);
    b->attr.lineColour = RGB(9, 9, 9);
    CDTextObject* t = new CDTextObject;
    page->Insert(a, false, true);
    page->Insert(t, false, true);
    CDAttributeRecord out;
    CollectFromSelection(page.get(), true, defaults, out);
    // The result lacks the three bits 0x3800 of the full 0x1FFFFF, while the second mask is
    // complete.
    EXPECT_EQ(0x1FC7FFu, out.maskA);
    EXPECT_EQ(0x3FFFu, out.maskB);

    page->DeselectAll();
    page->Insert(b, false, false);
    page->Select(a);
    page->Select(b);
    CollectFromSelection(page.get(), true, defaults, out);
    // Where the selected objects disagree, the value of the first one is reported.
    EXPECT_EQ(RGB(1, 2, 3), out.lineColour);
    CDMergeState s = {};
    CDAttributeRecord ra, rb;
    a->GetAttributes(ra);
    b->GetAttributes(rb);
    Accumulate(s, ra);
    Accumulate(s, rb);
    // Accumulate keeps two facts apart: the record mask says that some object has the attribute,
    // the uniform mask that the objects agree on it. The line colours differ, so only the uniform
    // bit drops out; both fills are the same blue.
    EXPECT_TRUE(s.record.maskA & AM_LINECOLOUR);
    EXPECT_FALSE(s.uniformA & AM_LINECOLOUR);
    EXPECT_TRUE(s.uniformA & AM_FILLCOLOUR);
    // With false as second argument the selection is ignored and the defaults come back byte for
    // byte.
    CollectFromSelection(page.get(), false, defaults, out);
    EXPECT_EQ(0, std::memcmp(&out, &defaults.record, sizeof out));
}

TEST(Attributes, ApplyingGoesToTheDefaultsWhenNoSelectedObjectTakesIt)
{
    // Declared before the page so that it is destroyed after it; the page's image must release its
    // library object while COM is still initialised.
    ComInit com;
    std::unique_ptr<CDPageObject> page(NewPage());
    CDMergeState defaults = Defaults();
    CDImageObject* img = NewImage(0, 0, 5000, 5000);
    page->Insert(img, false, true);
    CDAttributeRecord r = {};
    r.maskA = AM_LINECOLOUR;
    r.lineColour = RGB(7, 8, 9);
    // An image takes no line colour, so no object counts as changed and the colour lands in the
    // defaults, whose full mask must survive the partial record.
    EXPECT_EQ(0, ApplyToSelection(page.get(), true, defaults, r));
    EXPECT_EQ(RGB(7, 8, 9), defaults.record.lineColour);
    EXPECT_EQ(0x1FFFFFu, defaults.record.maskA);

    CDRectObject* rect = NewRect(0, 0, 1000, 1000);
    page->Insert(rect, false, true);
    r.lineColour = RGB(1, 1, 1);
    EXPECT_EQ(1, ApplyToSelection(page.get(), true, defaults, r));
    EXPECT_EQ(RGB(1, 1, 1), rect->attr.lineColour);
    EXPECT_EQ(RGB(7, 8, 9), defaults.record.lineColour);   // the selection took it
    // The return value counts objects that changed, so applying the same record twice gives 1 and
    // then 0.
    EXPECT_EQ(0, ApplyToSelection(page.get(), true, defaults, r));   // nothing differs now
}

TEST(Attributes, OverwriteAndTheSummaryFlag)
{
    CDMergeState s = {};
    CDAttributeRecord r = {};
    // Only the detail bit is set here; Overwrite has to raise the summary bit AM_FONT in maskA by
    // itself.
    r.maskB = BM_WEIGHT;
    r.font.lfWeight = 700;
    Overwrite(s, r);
    EXPECT_EQ(700, s.record.font.lfWeight);
    EXPECT_EQ(AM_FONT, s.record.maskA);
    EXPECT_EQ(BM_WEIGHT, s.record.maskB);
}

TEST(Attributes, EastEuropeanCharsetRule)
{
    struct Case { const char* code; bool bit; BYTE recordCharset; BYTE current; BYTE result; };
    // A record that carries the charset bit with charset 0 becomes 238, EASTEUROPE_CHARSET, for
    // the codes HU, PO and CZ in either case. Other codes keep the 0, an explicit 204 stays as it
    // is, and without the bit the current charset is returned.
    const Case cases[] = {
        {"HU", true, 0, 0, 238}, {"hu", true, 0, 0, 238}, {"PO", true, 0, 0, 238}, {"CZ", true, 0, 0, 238},
        {"GE", true, 0, 0, 0}, {"EN", true, 0, 0, 0}, {"HU", true, 204, 204, 204}, {"HU", false, 0, 204, 204},
    };
    for (const Case& c : cases) {
        CDAttributeRecord r = {};
        r.maskB = c.bit ? DWORD(BM_CHARSET) : 0u;
        r.font.lfCharSet = c.recordCharset;
        EXPECT_EQ(c.result, CharsetForRecord(r, c.current, c.code)) << c.code << " " << c.bit;
    }
}
