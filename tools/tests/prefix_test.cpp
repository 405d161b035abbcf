// The test prefix pins what Wine would otherwise take from the machine;
// text and geometry tests elsewhere rely on these settings.
#include <windows.h>
#include <gtest/gtest.h>
#include <string>

TEST(Prefix, AnsiCodePageIsWesternEuropean) { EXPECT_EQ(1252u, GetACP()); }

TEST(Prefix, ScreenIsNinetySixDpi) {
  HDC dc = GetDC(nullptr);
  ASSERT_NE(nullptr, dc);
  EXPECT_EQ(96, GetDeviceCaps(dc, LOGPIXELSX));
  EXPECT_EQ(96, GetDeviceCaps(dc, LOGPIXELSY));
  ReleaseDC(nullptr, dc);
}

TEST(Prefix, CommonFacesMapToInstalledFonts) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(nullptr, dc);
  for (const char* face : {"Arial", "Times New Roman", "Courier New"}) {
    HFONT f = CreateFontA(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, face);
    ASSERT_NE(nullptr, f);
    HGDIOBJ old = SelectObject(dc, f);
    // GetTextFace echoes the requested name; the metrics name the real face.
    alignas(OUTLINETEXTMETRICA) char buf[1024];
    auto* otm = reinterpret_cast<OUTLINETEXTMETRICA*>(buf);
    ASSERT_NE(0u, GetOutlineTextMetricsA(dc, sizeof buf, otm)) << face;
    std::string family = buf + reinterpret_cast<size_t>(otm->otmpFamilyName);
    EXPECT_EQ(0u, family.find("Liberation")) << face << " -> " << family;
    SIZE sz{};
    EXPECT_TRUE(GetTextExtentPoint32A(dc, "Quire", 5, &sz));
    EXPECT_GT(sz.cx, 20);
    SelectObject(dc, old);
    DeleteObject(f);
  }
  DeleteDC(dc);
}

TEST(Prefix, WindowsWorkWithoutDisplay) {
  HWND w = CreateWindowExA(0, "STATIC", "probe", WS_POPUP, 0, 0, 50, 20, nullptr,
                           nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(nullptr, w);
  char text[16] = {};
  GetWindowTextA(w, text, sizeof text);
  EXPECT_STREQ("probe", text);
  DestroyWindow(w);
}
