// Fonts by face and style name against the installed Liberation faces: the
// match asked for, the fallbacks in their order, and no change on failure.
#include <gtest/gtest.h>
#include <ClassLib.h>
#include <string>

namespace {

const char kFace[] = "Liberation Sans";

// The first font the system enumerates for a face and character set.
int CALLBACK TakeFirst(const LOGFONT* plf, const TEXTMETRIC*, DWORD, LPARAM lParam)
{
    *(ENUMLOGFONTEX*)lParam = *(const ENUMLOGFONTEX*)plf;
    // Zero ends the enumeration, so a later font can't overwrite the first.
    return 0;
}

// If the system enumerates nothing, the result stays zeroed with an empty face name, which the
// tests' check of the name then reports.
ENUMLOGFONTEX FirstFont(HDC hDC, const char* pszFace, BYTE nCharSet)
{
    LOGFONT lf = {};
    lf.lfCharSet = nCharSet;
    lstrcpynA(lf.lfFaceName, pszFace, LF_FACESIZE);
    ENUMLOGFONTEX first = {};
    ::EnumFontFamiliesExA(hDC, &lf, TakeFirst, (LPARAM)&first, 0);
    return first;
}

class Fonts : public ::testing::Test
{
protected:
    // A memory device context compatible with the screen. A fatal failure in SetUp keeps the test
    // body from running with a null handle.
    void SetUp() override { ASSERT_TRUE(m_dc.CreateCompatibleDC(NULL)); }
    CDC m_dc;
};

struct Expected { LONG weight; BYTE italic; BYTE charset; };

// The cases follow the order of the fallbacks: style and script together, then the style in any
// script, then any font of the face. "Bold" with "Klingon" thus still gives bold, while "Heavy"
// with "Greek" loses the Greek as well, since no style of that name exists to be matched.
TEST_F(Fonts, ByScriptAndStyleWithFallbacks)
{
    ENUMLOGFONTEX first = FirstFont(m_dc, kFace, DEFAULT_CHARSET);
    ASSERT_STREQ(first.elfLogFont.lfFaceName, kFace) << "fonts-liberation missing";
    // The last fallback is expected to be the font the system lists first, so its weight, slant
    // and character set are read here. They depend on the installed fonts and can't be written as
    // constants.
    const Expected anyStyle = {first.elfLogFont.lfWeight, first.elfLogFont.lfItalic,
                               first.elfLogFont.lfCharSet};
    const struct { const char* style; const char* script; Expected expected; } cases[] = {
        {"Bold", "Cyrillic", {FW_BOLD, FALSE, RUSSIAN_CHARSET}},
        {"Italic", "Greek", {FW_NORMAL, TRUE, GREEK_CHARSET}},
        {"Bold Italic", "", {FW_BOLD, TRUE, anyStyle.charset}},
        {"Bold", "Klingon", {FW_BOLD, FALSE, anyStyle.charset}},   // any script
        {"Heavy", "Greek", anyStyle},                              // any script, any style
        {"", "", anyStyle},
        {NULL, NULL, anyStyle},
    };
    for (const auto& c : cases)
    {
        LOGFONT lf = {};
        // The last case streams a null style, which gtest prints as (null).
        ASSERT_TRUE(FillLogfont(&m_dc, kFace, c.style, c.script, 12, &lf)) << c.style;
        EXPECT_STREQ(lf.lfFaceName, kFace);
        EXPECT_EQ(lf.lfWeight, c.expected.weight) << c.style << "/" << c.script;
        // Any non-zero lfItalic means italic; fonts may report 255 where the table says TRUE, so
        // both sides are reduced to 0 or 1.
        EXPECT_EQ(!!lf.lfItalic, !!c.expected.italic) << c.style << "/" << c.script;
        EXPECT_EQ(lf.lfCharSet, c.expected.charset) << c.style << "/" << c.script;
        EXPECT_EQ(lf.lfHeight, GetFontHeight(&m_dc, 12));
        EXPECT_EQ(lf.lfWidth, 0);
    }
}

// The same order of fallbacks for the overload that takes a character set number. DEFAULT_CHARSET
// asks for no particular set, so the bold font is expected with the set of the first font listed.
TEST_F(Fonts, ByCharacterSetAndStyleWithFallbacks)
{
    ENUMLOGFONTEX first = FirstFont(m_dc, kFace, DEFAULT_CHARSET);
    const Expected anyStyle = {first.elfLogFont.lfWeight, first.elfLogFont.lfItalic,
                               first.elfLogFont.lfCharSet};
    const struct { const char* style; int charset; Expected expected; } cases[] = {
        {"Italic", GREEK_CHARSET, {FW_NORMAL, TRUE, GREEK_CHARSET}},
        {"Bold", DEFAULT_CHARSET, {FW_BOLD, FALSE, anyStyle.charset}},
        {"Bold", SHIFTJIS_CHARSET, {FW_BOLD, FALSE, anyStyle.charset}},   // any set
        {"Heavy", GREEK_CHARSET, anyStyle},                              // any set, any style
    };
    for (const auto& c : cases)
    {
        LOGFONT lf = {};
        ASSERT_TRUE(FillLogfont(&m_dc, kFace, c.style, c.charset, 9, &lf)) << c.style;
        EXPECT_EQ(lf.lfWeight, c.expected.weight) << c.style << "/" << c.charset;
        EXPECT_EQ(!!lf.lfItalic, !!c.expected.italic) << c.style << "/" << c.charset;
        EXPECT_EQ(lf.lfCharSet, c.expected.charset) << c.style << "/" << c.charset;
        // Worked out here without GetFontHeight: 9 points at 96 dots per inch are 9 * 96 / 72 =
        // 12, so the height is -12. The minus sign asks GDI for the character height rather than
        // the cell height.
        EXPECT_EQ(lf.lfHeight, -MulDiv(9, m_dc.GetDeviceCaps(LOGPIXELSY), 72));
    }
}

TEST_F(Fonts, NoMatchOrNoDeviceContextLeavesTheFontAlone)
{
    LOGFONT sentinel;
    // A pattern in all the bytes shows up a write to any field. LOGFONT has no padding, so memcmp
    // compares nothing but fields.
    memset(&sentinel, 0x5A, sizeof(sentinel));
    LOGFONT lf = sentinel;
    EXPECT_FALSE(FillLogfont(&m_dc, "No Such Face At All", "Bold", "Western", 10, &lf));
    EXPECT_FALSE(FillLogfont(&m_dc, "No Such Face At All", "Bold", ANSI_CHARSET, 10, &lf));
    // A CDC object that holds no handle, unlike the null pointer tried after it. Both must fail
    // even though the face exists.
    CDC noHandle;
    EXPECT_FALSE(FillLogfont(&noHandle, kFace, "Bold", "Western", 10, &lf));
    EXPECT_FALSE(FillLogfont((CDC*)NULL, kFace, "Bold", DEFAULT_CHARSET, 10, &lf));
    // One comparison serves the four failing calls above, since none of them may write to the
    // structure.
    EXPECT_EQ(memcmp(&lf, &sentinel, sizeof(lf)), 0);
    // A face name longer than a font's is cut, not overrun.
    std::string longFace(200, 'x');
    // 200 characters against the 32 of LF_FACESIZE, terminator included. The cut name matches no
    // font, so the call fails.
    EXPECT_FALSE(FillLogfont(&m_dc, longFace.c_str(), "", "", 10, &lf));
}

// The height is points * dpi / 72, rounded and negated. 10 points at 300 give 41.67, so -42; the
// way back gives 42 * 72 / 300 = 10.08, so 10 again. The table thus also checks that rounding
// doesn't lose the point size.
TEST(FontSizes, PointsAndHeightsAtAResolution)
{
    const struct { int dpi, points, height; } cases[] = {
        {96, 12, -16}, {72, 10, -10}, {300, 10, -42}, {600, 9, -75},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(GetFontHeight(c.dpi, c.points), c.height) << c.dpi << "/" << c.points;
        EXPECT_EQ(GetFontPointSize(c.dpi, c.height), c.points) << c.dpi << "/" << c.height;
        EXPECT_EQ(GetFontPointSize(c.dpi, -c.height), c.points);   // either sign
    }
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(NULL));
    // The overload with a device context must agree with the one that takes the resolution,
    // whatever the screen's resolution is.
    EXPECT_EQ(GetFontHeight(&dc, 12), GetFontHeight(dc.GetDeviceCaps(LOGPIXELSY), 12));
    EXPECT_EQ(GetFontPointSize(&dc, -16), GetFontPointSize(dc.GetDeviceCaps(LOGPIXELSY), -16));
    // Without a device context, the screen's resolution (96 in the test prefix).
    EXPECT_EQ(GetFontHeight((CDC*)NULL, 12), -16);
}

} // namespace

namespace {

// Without a device context: one of the main window (here none: the screen).
TEST(FontsOfTheMainWindow, SameAnswersAsWithADeviceContext)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(NULL));
    // Both start zeroed, because memcmp also looks at the bytes behind the end of the face name.
    LOGFONT withDC = {}, without = {};
    ASSERT_TRUE(FillLogfont(&dc, kFace, "Bold", "Greek", 11, &withDC));
    ASSERT_TRUE(FillLogfont(kFace, "Bold", "Greek", 11, &without));
    EXPECT_EQ(memcmp(&withDC, &without, sizeof(LOGFONT)), 0);
    ASSERT_TRUE(FillLogfont(&dc, kFace, "Italic", (int)GREEK_CHARSET, 11, &withDC));
    // The number's type matters here: the form without a device context takes the character set as
    // a BYTE, the other as an int.
    ASSERT_TRUE(FillLogfont(kFace, "Italic", (BYTE)GREEK_CHARSET, 11, &without));
    EXPECT_EQ(memcmp(&withDC, &without, sizeof(LOGFONT)), 0);
    ASSERT_TRUE(FillLogfont(&dc, kFace, "Bold Italic", (int)DEFAULT_CHARSET, 11, &withDC));
    // With neither script nor character set, the answer must be the one for DEFAULT_CHARSET.
    ASSERT_TRUE(FillLogfont(kFace, "Bold Italic", 11, &without));
    EXPECT_EQ(memcmp(&withDC, &without, sizeof(LOGFONT)), 0);
    EXPECT_FALSE(FillLogfont("No Such Face At All", "Bold", 11, &without));
}

// The way back, from a font's weight, slant and character set to the names. The output string is
// written only when a font matches; FW_BLACK, which the face lacks, has to leave it as it was.
TEST(FontsOfTheMainWindow, StyleAndScriptNames)
{
    const struct { LONG weight; BYTE italic; BYTE charset; const char* style; } cases[] = {
        {FW_BOLD, 255, ANSI_CHARSET, "Bold Italic"},
        {FW_BOLD, 1, ANSI_CHARSET, "Bold Italic"},   // any non-zero italic flag
        {FW_NORMAL, 0, GREEK_CHARSET, "Regular"},
        {FW_NORMAL, 1, RUSSIAN_CHARSET, "Italic"},
        {FW_BLACK, 0, ANSI_CHARSET, "unchanged"},     // no such weight
    };
    for (const auto& c : cases)
    {
        LOGFONT lf = {};
        lstrcpynA(lf.lfFaceName, kFace, LF_FACESIZE);
        lf.lfWeight = c.weight;
        lf.lfItalic = c.italic;
        lf.lfCharSet = c.charset;
        // A start value that no style has, so that a string left alone can be told from one that
        // was set.
        CString strStyle("unchanged");
        GetFontStyle(&lf, strStyle);
        EXPECT_STREQ(strStyle, c.style) << c.weight << "/" << (int)c.italic;
    }

    const struct { BYTE charset; const char* script; } scripts[] = {
        {RUSSIAN_CHARSET, "Cyrillic"}, {GREEK_CHARSET, "Greek"}, {ANSI_CHARSET, "Western"},
    };
    for (const auto& c : scripts)
    {
        LOGFONT lf = {};
        lstrcpynA(lf.lfFaceName, kFace, LF_FACESIZE);
        // The weight stays 0, so the script has to be found from the face and character set
        // without a valid weight.
        lf.lfCharSet = c.charset;
        CString strScript("unchanged");
        GetFontScript(&lf, strScript);
        EXPECT_STREQ(strScript, c.script);
    }
    // With an unknown face neither function may touch its string.
    LOGFONT none = {};
    lstrcpynA(none.lfFaceName, "No Such Face At All", LF_FACESIZE);
    CString strStyle("unchanged"), strScript("unchanged");
    GetFontStyle(&none, strStyle);
    GetFontScript(&none, strScript);
    EXPECT_STREQ(strStyle, "unchanged");
    EXPECT_STREQ(strScript, "unchanged");
}

} // namespace
