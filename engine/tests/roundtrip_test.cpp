// Documents made by others, through the engine and back: a document built
// with the document library's building interface and one made by the sample
// maker are restored into the tree, formatted at two zooms, painted, saved;
// the document library reads the saved file with the same words, fonts,
// regions, media and annotations.
#include "content_test_support.h"

#include <MediaAdaptorNLM.h>
#include <QuireFlat.h>

namespace
{
LOGFONTA Font(const char* face, int height, int weight, bool italic = false)
{
    LOGFONTA f = {};
    f.lfHeight = height;
    f.lfWeight = weight;
    f.lfItalic = italic;
    f.lfCharSet = ANSI_CHARSET;
    f.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    lstrcpynA(f.lfFaceName, face, LF_FACESIZE);
    return f;
}

RECT Rect(int l, int t, int r, int b)
{
    RECT rc = { l, t, r, b };
    return rc;
}

std::string Bytes(HGLOBAL h)
{
    std::string out;
    if (h == NULL)
        return out;
    const char* p = (const char*)GlobalLock(h);
    out.assign(p, GlobalSize(h));
    GlobalUnlock(h);
    return out;
}

// What the document library hands out of a document: its words, its
// annotations' words and each page's bitmap and thumbnail.
struct Reading
{
    std::string words, notes;
    std::vector<std::string> pages, thumbnails;
};

Reading Read(const char* path)
{
    Reading r;
    EXPECT_EQ(0u, Load(path));
    HGLOBAL h = NULL;
    DWORD n = 0;
    EXPECT_EQ(0u, GetWords(&h, &n));
    r.words = Bytes(h);
    if (h != NULL)
        GlobalFree(h);
    h = NULL;
    GetAnnotationWords(&h, &n);
    r.notes = Bytes(h);
    if (h != NULL)
        GlobalFree(h);
    long nPages = 0;
    GetNumPages(&nPages);
    for (int p = 1; p <= nPages; p++)
    {
        h = NULL;
        EXPECT_EQ(0u, GetPageDIB(p, &h));
        r.pages.push_back(Bytes(h));
        if (h != NULL)
            GlobalFree(h);
        h = NULL;
        EXPECT_EQ(0u, GetThumbnailHDIB(&h, p));
        r.thumbnails.push_back(Bytes(h));
        if (h != NULL)
            GlobalFree(h);
    }
    Close();
    return r;
}

// An element as a reader takes it: its rectangle is its last RECT child
// (the building interface writes a paragraph's once for each of its lines).
std::string Effective(CQuireXMLNode* pNode)
{
    std::string out = content::CanonicalHead(pNode);
    CQuireXMLNode* pRect = NULL;
    for (CQuireXMLNode* p = pNode->GetHead(); p != NULL; p = pNode->GetNext(p))
        if (p->GetTag() == "RECT")
            pRect = p;
    if (pRect != NULL)
        out += content::Canonical(pRect);
    for (CQuireXMLNode* p = pNode->GetHead(); p != NULL; p = pNode->GetNext(p))
        if (p->GetTag() != "RECT")
            out += Effective(p);
    return out + "</>";
}

// Elements of a page's PAGE element, by tag, in order.
std::vector<std::string> Canonicals(CQuireXMLRoot* pTree, const char* tag)
{
    std::vector<std::string> out;
    CQuireXMLNode* pPage = content::Find(pTree->GetDocument(), "PAGE");
    for (CQuireXMLNode* p = pPage->GetHead(); p != NULL; p = pPage->GetNext(p))
        if (p->GetTag() == tag)
            out.push_back(Effective(p));
    return out;
}

// The engine's round trip of a document: open, format at two zooms, paint
// the first page, save.
void ThroughTheEngine(const char* path, const char* saved)
{
    OpenedDocument doc(path);
    ASSERT_EQ(0u, doc.nRestore);
    for (int nZoom : { 100, 200, 100 })
    {
        doc.Format(nZoom);
        CIDEGINodePage* pPage = doc.Page(1);
        ASSERT_NE(nullptr, pPage);
        CRect sheet = pPage->GetBoundingBox();
        EXPECT_EQ(MulDiv(pPage->GetDocumentRect().Width(), nZoom * 96, 144000), sheet.Width());
        CMemoryCanvas canvas(sheet.Width() + 8, sheet.Height() + 8, RGB(0, 0, 0));
        CGraphicsContext context;
        SetupContext(context, nZoom);
        context.m_nDisplay = 1;
        CRect area = sheet;
        CRect update = sheet;
        doc.pDoc->GetRoot()->Paint(area, update, canvas.DC(), &context);
        // The page image shows: ink somewhere, paper mostly.
        int nDark = 0, nLight = 0;
        for (int y = 0; y < sheet.Height(); y += 7)
            for (int x = 0; x < sheet.Width(); x += 7)
            {
                COLORREF c = canvas.Pixel(x, y);
                (GetGValue(c) < 96 ? nDark : nLight)++;
            }
        EXPECT_GT(nDark, 0) << nZoom;
        EXPECT_GT(nLight, nDark) << nZoom;
    }
    EXPECT_EQ(0u, doc.Save(saved));
}

// Everything the library reads of both files is the same, and each page's
// content (regions, words and their boxes) and fonts.
void ExpectSameDocument(const char* path, const char* saved, int nPages)
{
    Reading before = Read(path);
    Reading after = Read(saved);
    EXPECT_FALSE(before.words.empty());
    EXPECT_EQ(before.words, after.words);
    EXPECT_EQ(before.notes, after.notes);
    EXPECT_EQ(before.pages, after.pages);
    EXPECT_EQ(before.thumbnails, after.thumbnails);
    for (int p = 1; p <= nPages; p++)
    {
        SCOPED_TRACE(p);
        CQuireXMLRoot* pOld = ReadPage(path, p);
        CQuireXMLRoot* pNew = ReadPage(saved, p);
        ASSERT_NE(nullptr, pOld);
        ASSERT_NE(nullptr, pNew);
        for (const char* tag : { "RECT", "DIV", "IMG" })
            EXPECT_EQ(Canonicals(pOld, tag), Canonicals(pNew, tag)) << tag;
        EXPECT_EQ(content::Canonical(content::Find(pOld->GetDocument(), "FONTTABLE")),
                  content::Canonical(content::Find(pNew->GetDocument(), "FONTTABLE")));
        std::vector<std::string> styles = content::WordStyles(pOld);
        EXPECT_EQ(styles, content::WordStyles(pNew));
        EXPECT_EQ(styles.end(), std::find(styles.begin(), styles.end(), std::string()));
        // Picture regions of the page bitmap: the same place, the type now
        // an option of the adaptor.
        std::vector<CQuireXMLNode*> was, now;
        content::FindAll(pOld->GetDocument(), "MEDIAADAPTOR", was);
        content::FindAll(pNew->GetDocument(), "MEDIAADAPTOR", now);
        ASSERT_EQ(was.size(), now.size());
        for (size_t i = 0; i < was.size(); i++)
        {
            EXPECT_EQ(content::Trimmed(was[i]->GetContent()), content::Trimmed(now[i]->GetContent()));
            CString type;
            if (was[i]->GetAttr("TYPE", type))
            {
                CQuireXMLNode* pOptions = content::Find(now[i], "OPTIONS");
                ASSERT_NE(nullptr, pOptions);
                EXPECT_EQ("TYPE", content::Trimmed(pOptions->GetHead()->GetContent()));
                EXPECT_EQ(std::string((LPCSTR)type),
                          content::Trimmed(pOptions->GetNext(pOptions->GetHead())->GetContent()));
            }
        }
        delete pOld;
        delete pNew;
    }
}
}

// A document of the building interface: two pages of paragraphs whose lines
// switch fonts, picture regions of both kinds, a sticky note.
TEST(RoundTrip, ABuiltDocumentComesBackAsItWas)
{
    DeleteFileA("built.quire");
    ASSERT_EQ(0u, Create("built.quire"));
    ASSERT_EQ(0u, BeginQuireDoc());
    LOGFONTA fonts[3] = { Font("Times New Roman", 11, 400), Font("Arial", 14, 701),
                          Font("Courier New", 9, 400, true) };
    for (int p = 1; p <= 2; p++)
    {
        RECT page = Rect(0, 0, 12240, 15840);
        ASSERT_EQ(0u, BeginQuirePage(p, &page));
        CDIB* pImage = content::PageImage(425, 550, 50);
        CFile file("built.bmp", CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
        ASSERT_TRUE(pImage->SaveImage(file));
        file.Close();
        delete pImage;
        ASSERT_EQ(0u, PageDIB("built.bmp"));
        for (int para = 0; para < 2; para++)
        {
            RECT pr = Rect(1440, 1440 + 3000 * para, 10800, 4000 + 3000 * para);
            ASSERT_EQ(0u, RegionParagraph(&pr));
            for (int line = 0; line < 2; line++)
            {
                RECT lr = Rect(1440, pr.top + 400 * line, 10800, pr.top + 400 * line + 300);
                for (int half = 0; half < 2; half++)
                {
                    ASSERT_EQ(0u, RegionTextLine(&lr, &fonts[(p + para + line + half) % 3]));
                    for (int w = 0; w < 2; w++)
                    {
                        std::string text = "w" + std::to_string(p) + std::to_string(para) +
                                           std::to_string(line) + std::to_string(half) +
                                           std::to_string(w);
                        RECT wr = Rect(1440 + 2000 * (2 * half + w), lr.top,
                                       1440 + 2000 * (2 * half + w) + 1500, lr.bottom);
                        ASSERT_EQ(0u, RegionText(&wr, text.c_str()));
                    }
                }
            }
        }
        RECT picture = Rect(1440, 9000, 6000, 12000);
        ASSERT_EQ(0u, RegionImage(&picture, 0));
        RECT photo = Rect(7000, 9000, 10000, 12000);
        ASSERT_EQ(0u, RegionPhoto(&photo, 1));
        ASSERT_EQ(0u, EndQuirePage());
    }
    ASSERT_EQ(0u, EndQuireDoc());
    Close();
    {
        CQuire q;
        ASSERT_EQ(0u, q.Load("built.quire"));
        CQuireXMLRoot* pTree = NULL;
        ASSERT_EQ(0u, q.GetPage(2, &pTree));
        CQuireXMLNode* pPage = content::Find(pTree->GetDocument(), "PAGE");
        CQuireXMLNode* pNote = new CQuireXMLNode("BEHAVIOR", "CStickyNote", pPage);
        new CQuireXMLNode("RECT", NULL, pNote);
        CQuireXMLNode* pOptions = new CQuireXMLNode("OPTIONS", NULL, pNote);
        new CQuireXMLNode("NAME", "TEXT", pOptions);
        new CQuireXMLNode("VALUE", "hello note", pOptions);
        ASSERT_EQ(0u, q.SavePage(2, pTree));
        delete pTree;
        ASSERT_EQ(0u, q.Close());
    }

    ThroughTheEngine("built.quire", "built-saved.quire");
    ExpectSameDocument("built.quire", "built-saved.quire", 2);
    Reading after = Read("built-saved.quire");
    std::wstring notes((const wchar_t*)after.notes.data(), after.notes.size() / 2);
    EXPECT_NE(std::wstring::npos, notes.find(L"hello note"));
}

// A document of the sample maker: scanned-looking pages, skewed word boxes,
// three faces, a captioned picture.
TEST(RoundTrip, ASampleDocumentComesBackAsItWas)
{
    DeleteFileA("sample.quire");
    ASSERT_TRUE(content::MakeSample("sample.quire", 1, 5));
    ThroughTheEngine("sample.quire", "sample-saved.quire");
    ExpectSameDocument("sample.quire", "sample-saved.quire", 1);
}
