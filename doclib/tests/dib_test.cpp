/*
 * Exercises CDIB through its row geometry, its resolution fields, and the ways a bitmap leaves and
 * re-enters memory: files, streams, global handles and device contexts. Most round trips fill a
 * bitmap with Pattern, send it out, read it into a second CDIB and compare the two with SamePixels
 * or memcmp. HandBmp builds BMP files byte by byte, so that loading is also checked without
 * relying on saving. Two row orders are in use: At counts picture rows from the top, while GetLine
 * counts rows as they are stored.
 */
#include "DIB.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Pixel (x, y) of a picture counted from the top.
BYTE* At(CDIB& d, int x, int y)
{
    // The sign of the height gives the stored order. With height 7 picture row 0 is stored row 6;
    // with height -7 it is stored row 0. Below 8 bits the byte count per pixel divides down to 0,
    // so x has no effect and the result is the start of the row.
    int H = d.GetHeight() < 0 ? -d.GetHeight() : d.GetHeight();
    int row = d.GetHeight() > 0 ? H - 1 - y : y;
    return static_cast<BYTE*>(d.GetLine(row)) + x * (d.m_lpBMIH->biBitCount / 8);
}

// Mixes row and byte index so that shifted, swapped or mirrored rows show up: row 1, byte 2 gets
// 37 + 22 = 59. Values wrap at 256, and the padding at the end of each row is filled too.
void Pattern(CDIB& d)
{
    int H = d.GetHeight() < 0 ? -d.GetHeight() : d.GetHeight();
    for (int y = 0; y < H; ++y) {
        BYTE* row = static_cast<BYTE*>(d.GetLine(y));
        for (int i = 0; i < d.GetBytesPerLine(); ++i)
            row[i] = (BYTE)(y * 37 + i * 11);
    }
    // The colour table starts right after the 40-byte header, and each fourth byte is the reserved
    // one, kept at 0. The depth test keeps this away from the 12 bytes that 16 and 32-bit bitmaps
    // have there, which are no palette.
    for (UINT i = 0; i < d.m_nColorSize && d.m_lpBMIH->biBitCount <= 8; ++i)
        d.m_lpBlock[40 + i] = (BYTE)(i % 4 == 3 ? 0 : i * 3);
}

std::vector<BYTE> Bytes(CMemFile& f)
{
    std::vector<BYTE> v(f.GetLength());
    // Writing leaves the position at the end of the file, so without this the read would return
    // nothing.
    f.SeekToBegin();
    f.Read(v.data(), (UINT)v.size());
    return v;
}

BOOL LoadFrom(CDIB& d, const std::vector<BYTE>& bytes)
{
    CMemFile f;
    f.Write(bytes.data(), (UINT)bytes.size());
    f.SeekToBegin();
    return d.LoadImage(f);
}

// Compares picture rows, so a bottom-up and a top-down bitmap can match. Only the used bytes
// count: 13 pixels at 4 bits are 7 bytes, and the eighth byte of the row is ignored. The byte
// count comes from a alone, so both bitmaps must have the same depth.
bool SamePixels(CDIB& a, CDIB& b)
{
    if (a.GetWidth() != b.GetWidth() || std::abs(a.GetHeight()) != std::abs(b.GetHeight()))
        return false;
    int H = std::abs(a.GetHeight());
    int n = CDIB::BytesPerLine(a.GetWidth(), a.m_lpBMIH->biBitCount);
    for (int y = 0; y < H; ++y)
        if (std::memcmp(At(a, 0, y), At(b, 0, y), n))
            return false;
    return true;
}

TEST(DibGeometry, RowsStridesAndHelpers)
{
    CDIB empty;
    EXPECT_EQ(0, empty.GetWidth());
    EXPECT_EQ(0, empty.GetBytesPerLine());
    EXPECT_EQ(nullptr, empty.GetLine(0));
    EXPECT_EQ(CSize(0, 0), empty.GetSize());

    // Three 8-bit pixels are padded to a 4-byte row, so two rows take 8 bytes. The rows follow the
    // 40-byte header and 256 colours of 4 bytes each.
    CDIB d(3, 2, 8);
    ASSERT_NE(nullptr, d.m_lpBits);
    EXPECT_EQ(8u, d.m_lpBMIH->biSizeImage);
    EXPECT_EQ(256u, d.m_lpBMIH->biClrUsed);
    EXPECT_EQ(40 + 1024, d.m_lpBits - d.m_lpBlock);
    EXPECT_EQ(nullptr, d.GetLine(-1));
    EXPECT_EQ(nullptr, d.GetLine(2));
    EXPECT_EQ(d.m_lpBits, d.GetLine(0));
    EXPECT_EQ(d.m_lpBits + 4, d.GetLine(1));

    // The static BytesPerLine counts used bytes without padding, the member gives the distance
    // between rows: 10 one-bit pixels need 2 bytes but occupy 4.
    EXPECT_EQ(2, CDIB::BytesPerLine(10, 1));
    EXPECT_EQ(4, CDIB(10, 1, 1).GetBytesPerLine());
    EXPECT_EQ(3, CDIB::BytesPerLine(1, 24));
    EXPECT_EQ(4, CDIB(1, 1, 24).GetBytesPerLine());
    const int depth[] = {1, 2, 4, 8, 16, 24, 32}, size[] = {8, 16, 64, 1024, 12, 0, 12};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(size[i], CDIB::ColorSize(depth[i])) << depth[i];

    BITMAPINFOHEADER h = {};
    h.biSize = 40;
    h.biBitCount = 8;
    h.biClrUsed = 20;
    EXPECT_EQ(20, CDIB::DIBNumColors(&h));
    EXPECT_EQ(80, CDIB::PaletteSize(&h));
    // A colour count of 0 stands for the full table of the depth, here 2 to the power 8.
    h.biClrUsed = 0;
    EXPECT_EQ(256, CDIB::DIBNumColors(&h));

    // Bad sizes and depths make empty bitmaps.
    EXPECT_EQ(nullptr, CDIB(0, 5, 8).m_lpBlock);
    EXPECT_EQ(nullptr, CDIB(5, 5, 7).m_lpBlock);
    // This would need 60000 x 4 x 60000 = 14,400,000,000 bytes, more than 32 bits can count, so a
    // wrapped product must not pass for a small size.
    EXPECT_EQ(nullptr, CDIB(60000, 60000, 32).m_lpBlock);

    // Top-down bitmaps have rows too.
    CDIB td(4, -3, 24);
    // The negative height is kept as given, and row numbers still run from 0 to 2.
    EXPECT_EQ(-3, td.GetHeight());
    EXPECT_NE(nullptr, td.GetLine(2));
}

TEST(DibGeometry, ResolutionConversion)
{
    CDIB d(2, 2, 24);
    const UINT dpi[] = {300, 150, 72, 600, 0};
    // Pixels per metre are whole numbers, so reading back has to round: 150 dpi is stored as 5905,
    // which is 149.987 dpi, and must come out as 150.
    const LONG ppm[] = {11811, 5905, 2835, 23622, 0};
    for (int i = 0; i < 5; ++i) {
        d.SetXRes(dpi[i]);
        d.SetYRes(dpi[i]);
        EXPECT_EQ(ppm[i], d.m_lpBMIH->biXPelsPerMeter);
        EXPECT_EQ(dpi[i], d.GetXRes());
        EXPECT_EQ(dpi[i], CDIB::GetYRes(d.m_lpBMIH));
    }
    // The getter returns an unsigned value, so a negative field must become 0 and not a huge
    // resolution.
    d.m_lpBMIH->biXPelsPerMeter = -5;
    EXPECT_EQ(0u, d.GetXRes());
}

TEST(DibFile, SaveWritesHeaderOffsetsAndLoadsBack)
{
    // Each offset is 14 + 40 bytes of headers plus the colour area: 54 + 1024 = 1078 at 8 bits, 54
    // + 12 = 66 at 16 and 32 bits.
    struct Case { int bpp; DWORD offBits; } cases[] = {{24, 54}, {8, 1078}, {4, 118}, {1, 62}, {32, 66}, {16, 66}};
    for (const Case& c : cases) {
        CDIB d(13, 7, c.bpp);
        Pattern(d);
        d.SetXRes(300);
        d.SetYRes(200);
        CMemFile f;
        ASSERT_TRUE(d.SaveImage(f));
        std::vector<BYTE> v = Bytes(f);
        ASSERT_GE(v.size(), 54u);
        BITMAPFILEHEADER bfh;
        std::memcpy(&bfh, v.data(), sizeof(bfh));
        EXPECT_EQ(0x4D42, bfh.bfType);
        EXPECT_EQ(c.offBits, bfh.bfOffBits) << c.bpp;
        EXPECT_EQ(v.size(), bfh.bfSize);
        // The file ends right after the rows, with nothing appended.
        EXPECT_EQ(bfh.bfOffBits + d.m_lpBMIH->biSizeImage, bfh.bfSize);
        CDIB e;
        ASSERT_TRUE(LoadFrom(e, v)) << c.bpp;
        EXPECT_TRUE(SamePixels(d, e)) << c.bpp;
        EXPECT_EQ(300u, e.GetXRes());
        EXPECT_EQ(200u, e.GetYRes());
        // SamePixels looks at rows only, so a lost or shifted palette would go unnoticed without
        // this comparison.
        EXPECT_EQ(0, std::memcmp(d.m_lpBlock + 40, e.m_lpBlock + 40, d.m_nColorSize)) << c.bpp;
    }
    CDIB empty;
    CMemFile f;
    EXPECT_FALSE(empty.SaveImage(f));
}

TEST(DibFile, StreamsRoundTrip)
{
    IStream* s = nullptr;
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(NULL, TRUE, &s));
    CDIB d(9, 4, 24);
    Pattern(d);
    ASSERT_TRUE(d.SaveImage(*s));
    LARGE_INTEGER zero = {};
    // Saving leaves the stream at its end, and the constructor below reads from the current
    // position.
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    CDIB e(*s);
    EXPECT_TRUE(SamePixels(d, e));
    EXPECT_EQ(0u, s->Release());   // the caller's reference was all that was left
}

// A BMP file built by hand, with the oddities other writers use.
std::vector<BYTE> HandBmp(int hs, int w, int h, int bpp, int colours, DWORD clrUsed, int gap,
                          DWORD sizeImage, const std::vector<BYTE>& rows)
{
    // The layout is file header, info header, colours, gap, rows. With hs 124 and 6 colours the
    // rows start at 14 + 124 + 24 = 162. The vector starts zeroed, so the gap and the part of a
    // longer header past 40 bytes stay 0; hs must be at least 40 for the copy below.
    std::vector<BYTE> v(14 + hs + colours * 4 + gap);
    BITMAPINFOHEADER bih = {};
    bih.biSize = hs;
    bih.biWidth = w;
    bih.biHeight = h;
    bih.biPlanes = 1;
    bih.biBitCount = (WORD)bpp;
    bih.biSizeImage = sizeImage;
    bih.biClrUsed = clrUsed;
    std::memcpy(&v[14], &bih, 40);
    // Entry i is the grey i x 40, so entry 5 is 200, which the loading test looks for.
    for (int i = 0; i < colours; ++i)
        v[14 + hs + 4 * i] = v[14 + hs + 4 * i + 1] = v[14 + hs + 4 * i + 2] = (BYTE)(i * 40);
    v.insert(v.end(), rows.begin(), rows.end());
    // Must follow the insertion of the rows, because the file size is taken from the vector.
    BITMAPFILEHEADER bfh = {0x4D42, (DWORD)v.size(), 0, 0, (DWORD)(14 + hs + colours * 4 + gap)};
    std::memcpy(v.data(), &bfh, 14);
    return v;
}

TEST(DibFile, ReadsWhatOtherWritersMake)
{
    // 3 x 2 pixels, 8 bits: rows bottom-up "0 1 2" then "3 4 5".
    const std::vector<BYTE> up = {0, 1, 2, 0, 3, 4, 5, 0};
    // The same picture with its top row stored first, to go with a negative height.
    const std::vector<BYTE> down = {3, 4, 5, 0, 0, 1, 2, 0};
    struct Case { const char* what; std::vector<BYTE> file; } cases[] = {
        {"plain", HandBmp(40, 3, 2, 8, 256, 0, 0, 8, up)},
        {"short colour table", HandBmp(40, 3, 2, 8, 6, 6, 0, 8, up)},
        {"gap before the rows", HandBmp(40, 3, 2, 8, 6, 6, 32, 8, up)},
        {"version 5 header", HandBmp(124, 3, 2, 8, 6, 6, 0, 8, up)},
        {"top-down", HandBmp(40, 3, -2, 8, 6, 6, 0, 8, down)},
        {"zero image size", HandBmp(40, 3, 2, 8, 6, 6, 0, 0, up)},
    };
    for (Case& c : cases) {
        CDIB d;
        ASSERT_TRUE(LoadFrom(d, c.file)) << c.what;
        EXPECT_EQ(3, d.GetWidth()) << c.what;
        // The top-down file has height -2, yet must arrive as 2 with its rows turned round to
        // match up.
        EXPECT_EQ(2, d.GetHeight()) << c.what;
        // The 124-byte header has to shrink to 40 bytes in memory, while its full length still
        // counts for finding the colours in the file.
        EXPECT_EQ(40u, d.m_lpBMIH->biSize) << c.what;
        EXPECT_EQ(0, std::memcmp(d.m_lpBits, up.data(), 8)) << c.what;
        EXPECT_EQ(200, d.m_lpBMI->bmiColors[5].rgbRed) << c.what;
        // The block is a packed DIB for everybody else.
        EXPECT_EQ(d.m_lpBlock + 40 + 1024, d.m_lpBits) << c.what;
    }
}

TEST(DibFile, RefusesWhatCannotBeRead)
{
    const std::vector<BYTE> rows(8, 1);
    // A valid file of 14 + 40 + 1024 + 8 = 1086 bytes. Each case below spoils one thing in a copy
    // of it, so a refusal can be traced to that one thing.
    std::vector<BYTE> good = HandBmp(40, 3, 2, 8, 256, 0, 0, 8, rows);
    auto cut = good;
    cut.resize(good.size() - 1);
    auto notBm = good;
    notBm[0] = 'X';
    auto farOffset = good;
    DWORD off = 0x10000000;
    std::memcpy(&farOffset[10], &off, 4);
    auto hugeWidth = good;
    LONG w = 0x7FFFFFFF;
    // The info header starts at byte 14 of the file, which puts its size at 14, the width at 18
    // and the height at 22.
    std::memcpy(&hugeWidth[18], &w, 4);
    auto zeroHeight = good;
    LONG h0 = 0;
    std::memcpy(&zeroHeight[22], &h0, 4);
    auto badHeader = good;
    DWORD hs = 9;
    std::memcpy(&badHeader[14], &hs, 4);
    struct Case { const char* what; std::vector<BYTE> file; } cases[] = {
        {"13 bytes", std::vector<BYTE>(good.begin(), good.begin() + 13)},
        {"not BM", notBm},
        {"one byte short", cut},
        {"offset beyond the file", farOffset},
        {"huge width", hugeWidth},
        {"zero height", zeroHeight},
        {"bad header size", badHeader},
    };
    for (Case& c : cases) {
        CDIB d(4, 4, 24);   // whatever it held goes
        EXPECT_FALSE(LoadFrom(d, c.file)) << c.what;
        EXPECT_EQ(nullptr, d.m_lpBlock) << c.what;
        EXPECT_EQ(nullptr, d.m_lpBits) << c.what;
        EXPECT_EQ(0, d.GetWidth()) << c.what;
    }
}

TEST(DibHandle, RoundTripAndDamagedHandles)
{
    CDIB empty;
    EXPECT_EQ(nullptr, empty.CreateHandle());

    CDIB d(11, 5, 8);
    Pattern(d);
    d.SetXRes(300);
    HGLOBAL h = static_cast<HGLOBAL>(d.CreateHandle());
    ASSERT_NE(nullptr, h);
    // Eleven 8-bit pixels are padded to 12 bytes, and 5 rows make 60.
    EXPECT_EQ(40u + 1024 + 60, GlobalSize(h));
    CDIB e(h);
    EXPECT_EQ(0, std::memcmp(d.m_lpBlock, e.m_lpBlock, 40 + 1024 + 60));
    EXPECT_NE(nullptr, GlobalLock(h));   // still the caller's
    GlobalUnlock(h);

    // A handle whose rows are cut short is refused.
    HGLOBAL small = GlobalAlloc(GMEM_MOVEABLE, 40 + 1024 + 30);
    // Header and palette are complete and only 30 of the 60 row bytes are there, so the fault
    // shows only when the header is held against the size of the memory.
    std::memcpy(GlobalLock(small), GlobalLock(h), 40 + 1024 + 30);
    GlobalUnlock(small);
    GlobalUnlock(h);
    EXPECT_FALSE(e.FromHandle(small));
    // The bitmap held a good picture until now; a refused handle leaves it empty.
    EXPECT_EQ(nullptr, e.m_lpBlock);
    GlobalFree(small);
    GlobalFree(h);
    EXPECT_FALSE(e.FromHandle(nullptr));
}

TEST(DibDevice, DeviceBitmapsAndDisplay)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    // A 24-bit section as the target, so pixels read back exactly.
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = 40;
    bi.bmiHeader.biWidth = 8;
    bi.bmiHeader.biHeight = 8;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, NULL, 0);
    ASSERT_NE(nullptr, section);
    HGDIOBJ old = SelectObject(dc, section);

    CDIB d(4, 4, 24);
    std::memset(d.m_lpBits, 0, d.m_lpBMIH->biSizeImage);
    // Pixel bytes are stored blue, green, red, so index 2 is red.
    At(d, 1, 0)[2] = 255;   // a red pixel in the top row, second column
    CRect dest(0, 0, 4, 4), src(0, 0, 4, 4);
    d.Display(&dc, dest, src, DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(RGB(255, 0, 0), GetPixel(dc, 1, 0));
    EXPECT_EQ(RGB(0, 0, 0), GetPixel(dc, 1, 3));
    // Source rectangles are top-down too.
    CRect dest2(4, 4, 5, 5), src2(1, 0, 2, 1);
    d.Display(&dc, dest2, src2, DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(RGB(255, 0, 0), GetPixel(dc, 4, 4));

    CBitmap* ddb = d.CreateDDB(&dc);
    // The caller owns the new CBitmap and deletes it below.
    ASSERT_NE(nullptr, ddb);
    BITMAP bm;
    ddb->GetBitmap(&bm);
    EXPECT_EQ(4, bm.bmWidth);
    // The section has to leave the device context first, as GDI does not delete a bitmap that is
    // still selected.
    SelectObject(dc, old);
    CDIB back(dc, (HBITMAP)ddb->GetSafeHandle());
    ASSERT_NE(nullptr, back.m_lpBits);
    EXPECT_EQ(4, back.GetWidth());
    EXPECT_EQ(4, back.GetHeight());
    EXPECT_EQ(d.m_lpBlock + 40 + d.m_nColorSize, d.m_lpBits);
    delete ddb;
    DeleteObject(section);

    CDIB none;
    EXPECT_EQ(nullptr, none.CreateDDB(&dc));
}

TEST(DibClass, CreatableByName)
{
    CRuntimeClass* rc = RUNTIME_CLASS(CDIB);
    EXPECT_STREQ("CDIB", rc->m_lpszClassName);
    EXPECT_EQ(1u, rc->m_wSchema);
    // Creation through the runtime class takes no arguments, so the result must be an empty
    // bitmap. The caller owns it.
    CObject* o = rc->CreateObject();
    ASSERT_NE(nullptr, o);
    EXPECT_TRUE(o->IsKindOf(RUNTIME_CLASS(CDIB)));
    EXPECT_EQ(0, static_cast<CDIB*>(o)->GetWidth());
    delete o;
}

} // namespace
