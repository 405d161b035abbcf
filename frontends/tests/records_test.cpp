// The adapter's pages as the image-editing control reads them: its own
// record reader builds a page holding one image from them, draws it as the
// page bitmap, and writes the same records back.
#include "HostSupport.h"

#include <DGems.h>
#include <DObject.h>
#include <QuireFlat.h>

#include <memory>

using namespace fetest;

namespace {

std::vector<HGLOBAL> HandlesOf(const VARIANT& v)
{
    std::vector<HGLOBAL> out;
    LONG upper = -1;
    SafeArrayGetUBound(v.parray, 1, &upper);
    for (LONG i = 0; i <= upper; i++) {
        LONG h = 0;
        SafeArrayGetElement(v.parray, &i, &h);
        out.push_back((HGLOBAL)(LONG_PTR)h);
    }
    return out;
}

std::vector<LONG> WordsOf(HGLOBAL h)
{
    const LONG* w = (const LONG*)GlobalLock(h);
    std::vector<LONG> out(w, w + GlobalSize(h) / 4);
    GlobalUnlock(h);
    return out;
}

TEST(AdapterRecords, TheImageControlReadsThemAsAPageWithItsImage)
{
    ComScope com;
    ASSERT_HRESULT_SUCCEEDED(com.hr);
    std::string doc = FullPath("records.quire");
    MakeDocument(doc, {{300, 150}});
    Ptr<IDDocFile> adapter;
    ASSERT_EQ(S_OK, CreateByProgID(L"Quireadapter.DDocFile", IID_IDDocFile, adapter.OutVoid()));
    ASSERT_EQ(S_OK, adapter->OpenDocument(Bstr(doc), 0, 0));
    long count = 0;
    VARIANT gems;
    ASSERT_EQ(S_OK, adapter->GetPage(1, &count, &gems));
    std::vector<std::vector<LONG>> sent;
    for (HGLOBAL h : HandlesOf(gems))
        sent.push_back(WordsOf(h));

    // The reader takes the image's reference over; the host frees the rest.
    std::unique_ptr<CDPageObject> page(GemsToPage(gems, (int)count));
    EXPECT_TRUE(FreeGems(gems));
    ASSERT_NE(nullptr, page.get());
    ASSERT_EQ(1u, page->children.size());
    CDObject* image = page->children[0];
    EXPECT_EQ(DOT_IMAGE, image->GetType());
    RECT expected = {0, 0, 36000, 18000};
    EXPECT_TRUE(EqualRect(&expected, &page->bounds));
    EXPECT_TRUE(EqualRect(&expected, &image->bounds));
    EXPECT_EQ(RGB(255, 255, 255), page->background);

    // Drawn at 150 dpi it is the page bitmap again, give or take a pixel:
    // the control's drawing maps the 300 columns onto 299 (its last column
    // and row are left out here).
    HDC screen = GetDC(NULL);
    HGLOBAL drawn = NULL;
    ASSERT_TRUE(RenderToDIB(page.get(), screen, &expected, true, RGB(255, 255, 255), 150, 150, 300, 150, drawn));
    ReleaseDC(NULL, screen);
    ASSERT_EQ(0u, Load(doc.c_str()));
    HGLOBAL direct = NULL;
    ASSERT_EQ(0u, GetPageDIB(1, &direct));
    Close();
    Packed a = ReadPacked(drawn), b = ReadPacked(direct);
    ASSERT_TRUE(a.valid && b.valid);
    ASSERT_EQ(b.header.biWidth, a.header.biWidth);
    int unmatched = 0;
    for (int y = 0; y < 149; y++)
        for (int x = 0; x < 299; x++) {
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; dy++)
                for (int dx = -1; dx <= 1 && !found; dx++) {
                    int sx = x + dx, sy = y + dy;
                    found = sx >= 0 && sx < 300 && sy >= 0 && sy < 150
                            && memcmp(a.Pixel(x, y), b.Pixel(sx, sy), 3) == 0;
                }
            unmatched += found ? 0 : 1;
        }
    EXPECT_EQ(0, unmatched);
    GlobalFree(drawn);
    GlobalFree(direct);

    // Written back, the records are the adapter's (the image record holds
    // a reference of its own on the same object).
    VARIANT back;
    int n = 0;
    ASSERT_TRUE(PageToGems(page.get(), back, n));
    ASSERT_EQ(2, n);
    std::vector<HGLOBAL> handles = HandlesOf(back);
    for (int i = 0; i < 2; i++) {
        std::vector<LONG> words = WordsOf(handles[i]);
        ASSERT_EQ(sent[i].size(), words.size());
        // Word 28 of the page: the adapter writes no child count.
        for (size_t w = 0; w < words.size(); w++) {
            bool own = (i == 1 && w == 33) || (i == 0 && w == 28);
            if (!own) {
                EXPECT_EQ(sent[i][w], words[w]) << "record " << i << " word " << w;
            }
        }
    }
    EXPECT_EQ(0, sent[0][28]);
    EXPECT_EQ(1, WordsOf(handles[0])[28]);
    EXPECT_EQ(sent[1][33], WordsOf(handles[1])[33]);
    ((IUnknown*)(LONG_PTR)WordsOf(handles[1])[33])->Release();
    FreeGems(back);
}

}  // namespace
