// The page's pictures: the page bitmap (turning, adjusting, painting,
// committing, the caches of the bitmap adaptor), picture regions and line
// art (format, paint, join).
#include "content_test_support.h"

#include <MediaAdaptorNLM.h>
#include <MessageBoxProbe.h>

#include <fstream>

namespace
{
// A page with a page-bitmap adaptor, a picture region and line art.
const char* const kPage =
    "<NETLEAF><PAGE><RECT X=\"0\" Y=\"0\" WIDTH=\"12240\" HEIGHT=\"15840\"/>"
    "<IMG TYPE=\"3104\"><RECT X=\"2000\" Y=\"5000\" WIDTH=\"4000\" HEIGHT=\"3000\"/></IMG>"
    "<MEDIAADAPTOR>CMediaAdaptorDIB</MEDIAADAPTOR>"
    "<MEDIAADAPTOR>CMediaAdaptorLineArt<RECT X=\"7200\" Y=\"11160\" WIDTH=\"1440\" HEIGHT=\"1440\"/>"
    "<OPTIONS><NAME>STREAM</NAME><VALUE>LineArt0.zip</VALUE></OPTIONS></MEDIAADAPTOR>"
    "</PAGE></NETLEAF>";

// A filled square of line art over the line art's rectangle, in red.
std::string SquareArchive()
{
    CListBezier list;
    // Four straight segments (each control point on its segment's end).
    POINT a = { 7200, 11160 }, b = { 8640, 11160 }, c = { 8640, 12600 }, d = { 7200, 12600 };
    list.AddTail(content::Stroke(0x0000FF, { a, a, b, b, b, c, c, c, d, d, d, a, a }));
    std::string bytes = content::ArchiveOf(list);
    content::DeleteStrokes(list);
    return bytes;
}

// Two pages of that kind at path.
void MakeDocument(const char* path)
{
    CQuire q;
    CDIB* pImage = content::PageImage(850, 1100, 100);
    content::PageSpec page;
    page.xml = kPage;
    page.pImage = pImage;
    page.streams.push_back({ "LineArt0.zip", SquareArchive() });
    content::WriteDocument(q, path, { page, page });
    delete pImage;
    q.Close();
}

CIDEGLeafDIB* BitmapLeaf(CIDEGINodePage* pPage)
{
    return dynamic_cast<CIDEGLeafDIB*>(pPage->GetChild(1));
}

// Every pixel of two bitmaps the same.
bool SamePixels(CDIB* a, CDIB* b)
{
    if (a == NULL || b == NULL || a->GetWidth() != b->GetWidth() ||
        a->GetHeight() != b->GetHeight())
        return false;
    for (int y = 0; y < a->GetHeight(); y++)
        if (memcmp(a->GetLine(y), b->GetLine(y), (size_t)a->GetWidth() * 3) != 0)
            return false;
    return true;
}

// A 2 x 3 bitmap whose every pixel differs.
CDIB* Marked()
{
    CDIB* pDIB = new CDIB(2, 3, 24);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 2; x++)
        {
            BYTE* p = (BYTE*)pDIB->GetLine(y) + 3 * x;
            p[0] = p[1] = p[2] = (BYTE)(10 * (y + 1) + x);
        }
    return pDIB;
}

bool FileExists(const CString& path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}
}

// Turning from any code to any other through TurnCode ends where turning
// the upright image to the second code does.
TEST(PageBitmapTurns, FromAnyCodeToAnyOther)
{
    EXPECT_EQ(2, CIDEGLeafDIB::TurnCode(1, 3));
    EXPECT_EQ(3, CIDEGLeafDIB::TurnCode(4, 5));
    for (int a = 0; a < 8; a++)
        for (int b = 0; b < 8; b++)
        {
            CDIB* pVia = Marked();
            TurnImage(pVia, CIDEGLeafDIB::TurnCode(0, a));
            TurnImage(pVia, CIDEGLeafDIB::TurnCode(a, b));
            CDIB* pDirect = Marked();
            TurnImage(pDirect, b);
            EXPECT_TRUE(SamePixels(pVia, pDirect)) << a << " to " << b;
            delete pVia;
            delete pDirect;
        }
}

// Adjustments follow the context's list: the same list applies nothing
// again, a longer one only what was added, a list that takes one back (or
// all) starts again from the page as stored.
TEST(PageBitmapAdjustments, TheScreenFollowsTheContextsList)
{
    MakeDocument("adjust.quire");
    OpenedDocument doc("adjust.quire");
    ASSERT_EQ(0u, doc.nRestore);
    CIDEGLeafDIB* pLeaf = BitmapLeaf(doc.Page(1));
    ASSERT_NE(nullptr, pLeaf);
    ASSERT_NE(nullptr, pLeaf->GetScreenDIB());
    CMediaAdaptorDIB* pAdaptor = pLeaf->GetAdaptor();
    ASSERT_NE(nullptr, pAdaptor);

    struct Op
    {
        int nCode, nValue;
    };
    // What the page looks like with exactly these adjustments.
    auto Expected = [&](std::vector<Op> ops) {
        CDIB* p = pAdaptor->GetDIB(96, 24);
        for (const Op& op : ops)
            AdjustImage(p, CGraphicsOp(op.nCode, op.nValue));
        return p;
    };
    Op bright = { GOP_BRIGHTNESS, 30 }, contrast = { GOP_CONTRAST, 20 },
       colour = { GOP_COLOR, 0x708090 };
    struct Step
    {
        std::vector<Op> ops;
        size_t nApplied;
    } steps[] = {
        { { bright, contrast }, 2 },
        { { bright, contrast }, 2 },            // the same again: nothing more
        { { bright, contrast, colour }, 3 },    // only the third
        { { contrast, colour }, 2 },            // the first taken back
        { {}, 0 },                              // all taken back
    };
    for (const Step& s : steps)
    {
        CGraphicsContext context;
        SetupContext(context);
        for (const Op& op : s.ops)
            context.PushOp(op.nCode, op.nValue);
        pLeaf->FormatNodeContent(&context);
        EXPECT_EQ(s.nApplied, (size_t)pLeaf->GetAppliedOps().GetCount());
        CDIB* pWant = Expected(s.ops);
        EXPECT_TRUE(SamePixels(pWant, pLeaf->GetScreenDIB())) << s.ops.size();
        delete pWant;
    }
}

// What the display mode shows: bit 0 the page bitmap, bit 3 the bitmap in
// picture regions when bit 0 is clear, bit 2 the line art; the bitmap is
// never the node hit by a point.
TEST(PageBitmapPainting, WhatEachDisplayModeShows)
{
    MakeDocument("paint.quire");
    OpenedDocument doc("paint.quire");
    ASSERT_EQ(0u, doc.nRestore);
    doc.Format();
    CIDEGINodePage* pPage = doc.Page(1);
    // The dark bar of the page image, in device pixels at 96 dpi, and a point
    // of the grey square inside the picture region; the line art's square.
    CPoint bar(100, 30);
    CPoint inPicture(300, 420);
    CPoint outsidePicture(500, 420);
    CRect art = pPage->GetChild(2)->GetBoundingBox();
    ASSERT_EQ(CRect(480, 744, 576, 840), art);

    struct Case
    {
        int nDisplay;
        bool bBar, bPicture, bOutside, bArt;
    } cases[] = {
        { 1, true, true, true, false },
        { 1 | 4, true, true, true, true },
        { -2, false, true, false, true },
        { 2, false, false, false, false },
        { 2 | 8, false, true, false, false },
    };
    for (const Case& c : cases)
    {
        CMemoryCanvas canvas(900, 1100);
        CGraphicsContext context;
        SetupContext(context);
        context.m_nDisplay = c.nDisplay;
        CRect area(0, 0, 900, 1100);
        CRect update = area;
        doc.pDoc->GetRoot()->Paint(area, update, canvas.DC(), &context);
        COLORREF white = RGB(255, 255, 255);
        EXPECT_EQ(c.bBar, canvas.Pixel(bar.x, bar.y) != white) << c.nDisplay;
        EXPECT_EQ(c.bPicture, canvas.Pixel(inPicture.x, inPicture.y) != white) << c.nDisplay;
        EXPECT_EQ(c.bOutside, canvas.Pixel(outsidePicture.x, outsidePicture.y) != white)
            << c.nDisplay;
        int nRed = canvas.Count(art, RGB(255, 0, 0));
        if (c.bArt)
            EXPECT_GT(nRed, art.Width() * art.Height() * 9 / 10) << c.nDisplay;
        else
            EXPECT_EQ(0, nRed) << c.nDisplay;
        // Nothing beyond the square's outline is painted red.
        CRect around = art;
        around.InflateRect(4, 4);
        EXPECT_GE((art.Width() + 2) * (art.Height() + 2), canvas.Count(around, RGB(255, 0, 0)));
    }
    CPoint point(bar);
    EXPECT_NE(pPage->GetChild(1), pPage->FindNode(&point, 0));
    EXPECT_EQ(nullptr, pPage->GetChild(1)->FindNode(&point, 0));
}

// A commit with a turn and an adjustment writes them into the stored page
// image and starts the screen again from it; without an image to commit
// nothing changes.
TEST(PageBitmapCommit, EditsReachTheStoredImage)
{
    MakeDocument("commit.quire");
    OpenedDocument doc("commit.quire");
    ASSERT_EQ(0u, doc.nRestore);
    CIDEGLeafDIB* pLeaf = BitmapLeaf(doc.Page(1));
    CMediaAdaptorDIB* pAdaptor = pLeaf->GetAdaptor();
    CDIB* pBefore = pAdaptor->GetDIB(0, 0);
    ASSERT_NE(nullptr, pBefore);
    // A cache of the page as it was.
    doc.pDoc->GetRoot()->Move(2);
    doc.pDoc->GetRoot()->Move(1);
    ASSERT_NE(nullptr, pAdaptor->GetTmpFile());

    CGraphicsContext format;
    SetupContext(format);
    format.m_nOrientation = 1;
    format.PushOp(GOP_BRIGHTNESS, 40);
    pLeaf->FormatNodeContent(&format);
    EXPECT_EQ(1, pLeaf->GetScreenOrientation());

    // Without a working copy there is no image to commit.
    doc.pDoc->m_pCopy = NULL;
    CGraphicsContext commit;
    SetupContext(commit);
    commit.m_nOrientation = 1;
    commit.PushOp(GOP_BRIGHTNESS, 40);
    EXPECT_EQ(0, pLeaf->CommitNodeContent(&commit));
    EXPECT_EQ(1, pLeaf->GetScreenOrientation());
    EXPECT_EQ(1, (int)pLeaf->GetAppliedOps().GetCount());
    doc.pDoc->m_pCopy = doc.pCopy;

    EXPECT_EQ(0, pLeaf->CommitNodeContent(&commit));
    EXPECT_EQ(0, pLeaf->GetScreenOrientation());
    EXPECT_TRUE(pLeaf->GetAppliedOps().IsEmpty());
    EXPECT_EQ(1u, pAdaptor->GetWord());
    // No cache shows the page as it was before.
    EXPECT_EQ(nullptr, pAdaptor->GetTmpFile());
    EXPECT_EQ(nullptr, pAdaptor->GetBKRemovedTmpFile());
    CDIB* pAfter = pAdaptor->GetDIB(0, 0);
    ASSERT_NE(nullptr, pAfter);
    EXPECT_EQ(pBefore->GetHeight(), pAfter->GetWidth());
    EXPECT_EQ(pBefore->GetWidth(), pAfter->GetHeight());
    ASSERT_NE(nullptr, pLeaf->GetScreenDIB());
    EXPECT_EQ(pAfter->GetWidth() * 96 / (int)pAfter->GetXRes(), pLeaf->GetScreenDIB()->GetWidth());
    delete pBefore;
    delete pAfter;
}

// Only the page in view holds its bitmap; a page that is left waits in a
// cache and is read back from there; switching the background reads each
// option's cache once it exists; the caches are gone with the adaptor.
TEST(PageBitmapCaches, PagesWaitInTheirCaches)
{
    MakeDocument("cache.quire");
    CString unfilteredPath, removedPath;
    {
        OpenedDocument doc("cache.quire");
        ASSERT_EQ(0u, doc.nRestore);
        CIDEGLeafDIB* pLeaf = BitmapLeaf(doc.Page(1));
        CMediaAdaptorDIB* pAdaptor = pLeaf->GetAdaptor();
        ASSERT_NE(nullptr, pLeaf->GetScreenDIB());
        EXPECT_EQ(nullptr, BitmapLeaf(doc.Page(2))->GetScreenDIB());

        // Page 2 shown: page 1's bitmap goes to its cache.
        doc.pDoc->GetRoot()->Move(2);
        EXPECT_EQ(nullptr, pLeaf->GetScreenDIB());
        ASSERT_NE(nullptr, BitmapLeaf(doc.Page(2))->GetScreenDIB());
        CFile* pCache = pAdaptor->GetTmpFile();
        ASSERT_NE(nullptr, pCache);
        unfilteredPath = pCache->GetFilePath();
        EXPECT_TRUE(FileExists(unfilteredPath));

        // What page 1 shows when it comes back is the cache's: a bitmap put
        // there stands for it.
        CDIB* pMarker = content::PageImage(40, 50, 96);
        pCache->SeekToBegin();
        ASSERT_TRUE(pMarker->SaveImage(*pCache));
        doc.pDoc->GetRoot()->Move(1);
        ASSERT_NE(nullptr, pLeaf->GetScreenDIB());
        EXPECT_TRUE(SamePixels(pMarker, pLeaf->GetScreenDIB()));
        EXPECT_EQ(CRect(0, 0, 600, 750), pLeaf->GetDocumentRect());

        // Background removed: decoded, as its cache is not there yet;
        // back: the unfiltered cache; removed again: the removed cache.
        pAdaptor->RemoveBkGrnd(1, BKGRND_REMOVED);
        EXPECT_EQ(BKGRND_REMOVED, pAdaptor->GetBkGrndOption(1));
        EXPECT_FALSE(SamePixels(pMarker, pLeaf->GetScreenDIB()));
        pAdaptor->RemoveBkGrnd(1, BKGRND_UNFILTERED);
        EXPECT_TRUE(SamePixels(pMarker, pLeaf->GetScreenDIB()));
        ASSERT_NE(nullptr, pAdaptor->GetBKRemovedTmpFile());
        removedPath = pAdaptor->GetBKRemovedTmpFile()->GetFilePath();
        CDIB* pOther = content::PageImage(30, 20, 96);
        pAdaptor->GetBKRemovedTmpFile()->SeekToBegin();
        ASSERT_TRUE(pOther->SaveImage(*pAdaptor->GetBKRemovedTmpFile()));
        pAdaptor->RemoveBkGrnd(1, BKGRND_REMOVED);
        EXPECT_TRUE(SamePixels(pOther, pLeaf->GetScreenDIB()));
        delete pMarker;
        delete pOther;

        // A turned bitmap is not what a cache keeps.
        CGraphicsContext context;
        SetupContext(context);
        context.m_nOrientation = 2;
        pLeaf->FormatNodeContent(&context);
        pAdaptor->GetBKRemovedTmpFile()->SeekToBegin();
        CDIB kept(*pAdaptor->GetBKRemovedTmpFile());
        pAdaptor->SaveScreenDIB();
        pAdaptor->GetBKRemovedTmpFile()->SeekToBegin();
        CDIB still(*pAdaptor->GetBKRemovedTmpFile());
        EXPECT_TRUE(SamePixels(&kept, &still));
    }
    EXPECT_FALSE(FileExists(unfilteredPath));
    EXPECT_FALSE(FileExists(removedPath));
}

// No temporary folder: the page is decoded again when shown and no cache is
// made; a document restored without a view opens, its bitmap waiting for
// its page to be shown.
TEST(PageBitmapCaches, NoFolderAndNoView)
{
    MakeDocument("noview.quire");
    {
        OpenedDocument doc("noview.quire", 0);
        ASSERT_EQ(0u, doc.nRestore);
        CIDEGLeafDIB* pLeaf = BitmapLeaf(doc.Page(1));
        EXPECT_EQ(nullptr, pLeaf->GetScreenDIB());
        EXPECT_TRUE(pLeaf->GetDocumentRect().IsRectEmpty());
        // Line art formats against the screen.
        doc.Format();
        EXPECT_NE(nullptr, ((CIDEGLeafLineArt*)doc.Page(1)->GetChild(2))->GetPicture());
        doc.pDoc->m_nPage = 1;
        doc.pDoc->GetRoot()->Move(1);
        ASSERT_NE(nullptr, pLeaf->GetScreenDIB());
        EXPECT_EQ(CRect(0, 0, 12240, 15840), pLeaf->GetDocumentRect());
    }
    // A page whose image does not decode, shown: no bitmap, nothing else.
    {
        CQuire q;
        content::PageSpec page;
        page.xml = kPage;
        page.streams.push_back({ "LineArt0.zip", SquareArchive() });
        content::WriteDocument(q, "noimage.quire", { page });
        q.Close();
        OpenedDocument doc("noimage.quire", 0);
        ASSERT_EQ(0u, doc.nRestore);
        doc.pDoc->m_nPage = 1;
        doc.pDoc->GetRoot()->Move(1);
        EXPECT_EQ(nullptr, BitmapLeaf(doc.Page(1))->GetScreenDIB());
        EXPECT_TRUE(BitmapLeaf(doc.Page(1))->GetDocumentRect().IsRectEmpty());
    }
    {
        OpenedDocument doc("noview.quire");
        CIDEGLeafDIB* pLeaf = BitmapLeaf(doc.Page(1));
        // The temporary folder goes missing once the document is open.
        struct TempFolder
        {
            char tmp[MAX_PATH] = "", temp[MAX_PATH] = "";
            TempFolder()
            {
                GetEnvironmentVariableA("TMP", tmp, MAX_PATH);
                GetEnvironmentVariableA("TEMP", temp, MAX_PATH);
                SetEnvironmentVariableA("TMP", "C:\\no\\such\\folder");
                SetEnvironmentVariableA("TEMP", "C:\\no\\such\\folder");
            }
            ~TempFolder()
            {
                SetEnvironmentVariableA("TMP", tmp);
                SetEnvironmentVariableA("TEMP", temp);
            }
        } missing;
        CMessageBoxProbe probe(IDOK);
        doc.pDoc->GetRoot()->Move(2);
        EXPECT_EQ(nullptr, pLeaf->GetAdaptor()->GetTmpFile());
        // The system's text for what went wrong.
        ASSERT_EQ(1u, probe.Seen().size());
        EXPECT_FALSE(probe.Seen()[0].text.empty());
        doc.pDoc->GetRoot()->Move(1);
        EXPECT_NE(nullptr, pLeaf->GetScreenDIB());
    }
}

// The child of the next test: makes its caches, says where, and ends
// without closing anything.
TEST(PageBitmapCaches, DISABLED_EndsAbnormally)
{
    MakeDocument("abnormal.quire");
    OpenedDocument* pDoc = new OpenedDocument("abnormal.quire");
    CIDEGLeafDIB* pLeaf = BitmapLeaf(pDoc->Page(1));
    pDoc->pDoc->GetRoot()->Move(2);
    CFile* pCache = pLeaf->GetAdaptor()->GetTmpFile();
    std::ofstream("abnormal.txt") << (pCache != NULL ? (LPCSTR)pCache->GetFilePath() : "");
    TerminateProcess(GetCurrentProcess(), 3);
}

// Page images of a document do not stay in the temporary folder after the
// program ends abnormally.
TEST(PageBitmapCaches, NoPageImageOutlivesAnAbnormalEnd)
{
    DeleteFileA("abnormal.txt");
    char exe[MAX_PATH];
    GetModuleFileNameA(NULL, exe, MAX_PATH);
    std::string command = std::string("\"") + exe +
        "\" --gtest_also_run_disabled_tests --gtest_filter=PageBitmapCaches.DISABLED_EndsAbnormally";
    std::vector<char> line(command.begin(), command.end());
    line.push_back(0);
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(CreateProcessA(exe, line.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi));
    WaitForSingleObject(pi.hProcess, 60000);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(3u, code);
    std::ifstream in("abnormal.txt");
    std::string path;
    std::getline(in, path);
    ASSERT_FALSE(path.empty());
    EXPECT_FALSE(FileExists(path.c_str())) << path;
}

// Line art joined in front of another leaf's strokes or behind them keeps
// both orders.
TEST(LineArtLeaf, JoinKeepsTheOrderOfTheStrokes)
{
    for (int nFront : { 1, 0 })
    {
        CIDEGINode parent("LINE", NULL);
        CIDEGLeafLineArt* pThis = new CIDEGLeafLineArt("IDEGMEDIAADAPTOR", NULL);
        CIDEGLeafLineArt* pOther = new CIDEGLeafLineArt("IDEGMEDIAADAPTOR", NULL);
        parent.AddChild(pThis);
        parent.AddChild(pOther);
        pThis->GetStrokes().AddTail(content::Stroke(3, {}));    // C
        pOther->GetStrokes().AddTail(content::Stroke(1, {}));   // A
        pOther->GetStrokes().AddTail(content::Stroke(2, {}));   // B
        pThis->JoinNodeContent(pOther, nFront);
        std::vector<DWORD> order;
        for (POSITION pos = pThis->GetStrokes().GetHeadPosition(); pos != NULL;)
            order.push_back(pThis->GetStrokes().GetNext(pos)->GetAttribute());
        EXPECT_EQ(nFront ? std::vector<DWORD>({ 1, 2, 3 }) : std::vector<DWORD>({ 3, 1, 2 }), order);
        EXPECT_TRUE(pOther->GetStrokes().IsEmpty());
        // A copy holds none of the strokes.
        CIDEGLeafLineArt copy(*pThis);
        EXPECT_TRUE(copy.GetStrokes().IsEmpty());
        EXPECT_EQ(nullptr, copy.GetAdaptor());
    }
}

namespace
{
// A device context that says it prints, over another one's handle.
class CPrintingDC : public CDC
{
public:
    explicit CPrintingDC(CDC* pOver)
    {
        Attach(pOver->GetSafeHdc());
        m_bPrinting = TRUE;
    }
    ~CPrintingDC() { Detach(); }
};

// A working copy that refuses every write, as one of a read-only file.
class CReadOnlyCopy : public CQuire
{
public:
    explicit CReadOnlyCopy(CQuire* pSource) : CQuire(pSource, NULL) { m_bReadOnly = TRUE; }
};
}

// Printing takes the adaptor's print bitmap, turned and adjusted as the
// screen bitmap is, and leaves no bitmap behind.
TEST(PageBitmapPainting, PrintingTurnsThePrintBitmap)
{
    MakeDocument("print.quire");
    OpenedDocument doc("print.quire");
    ASSERT_EQ(0u, doc.nRestore);
    doc.Format();
    CIDEGLeafDIB* pLeaf = BitmapLeaf(doc.Page(1));
    CGraphicsContext turn;
    SetupContext(turn);
    turn.m_nOrientation = 2;
    pLeaf->FormatNodeContent(&turn);
    ASSERT_EQ(2, pLeaf->GetScreenOrientation());
    CRect sheet = doc.Page(1)->GetBoundingBox();
    CMemoryCanvas canvas(sheet.Width(), sheet.Height());
    CPrintingDC printer(canvas.DC());
    ASSERT_TRUE(printer.IsPrinting());
    CGraphicsContext context;
    SetupContext(context);
    CRect area = sheet, update = sheet;
    pLeaf->PaintNode(area, update, &printer, &context);
    // Upside down: the dark bar of the top left is at the bottom right.
    COLORREF white = RGB(255, 255, 255);
    EXPECT_NE(white, canvas.Pixel(sheet.Width() - 100, sheet.Height() - 30));
    EXPECT_EQ(white, canvas.Pixel(100, 30));
}

// A line art copied to the clipboard draws itself into the copy's metafile
// when the selection is a span or covers it; the selection ends unattached
// as it came.
TEST(LineArtLeaf, ClipboardCopyDrawsIntoTheMetafile)
{
    MakeDocument("copy.quire");
    OpenedDocument doc("copy.quire");
    ASSERT_EQ(0u, doc.nRestore);
    doc.Format();
    CIDEGLeafLineArt* pArt = (CIDEGLeafLineArt*)doc.Page(1)->GetChild(2);
    CRect art = pArt->GetBoundingBox();
    for (bool bCovers : { true, false })
    {
        CRgn rgn;
        CRect area = bCovers ? CRect(art.left - 5, art.top - 5, art.right + 5, art.bottom + 5)
                             : CRect(0, 0, 10, 10);
        rgn.CreateRectRgnIndirect(&area);
        CRegion selection(rgn, *doc.pPersonal);
        selection.SetParentPage(doc.Page(1));
        CMetaFileDC metafile;
        ASSERT_TRUE(metafile.CreateEnhanced(NULL, NULL, NULL, ""));
        CMemoryCanvas canvas(900, 1100);
        CGraphicsContext context;
        SetupContext(context);
        context.m_nDisplay = 4;
        CString text;
        CRect whole(0, 0, 900, 1100);
        pArt->CBCopyNodeContent(whole, whole, text, metafile, canvas.DC(), &context, &selection);
        EXPECT_FALSE(selection.IsAttached());
        HENHMETAFILE hCopy = metafile.CloseEnhanced();
        ASSERT_NE(nullptr, hCopy);
        ENHMETAHEADER header;
        GetEnhMetaFileHeader(hCopy, sizeof(header), &header);
        // The strokes' path: well over the header and the end record.
        EXPECT_EQ(bCovers, header.nRecords > 8) << header.nRecords;
        DeleteEnhMetaFile(hCopy);
        EXPECT_GT(canvas.Count(art, RGB(255, 0, 0)), 0);
        EXPECT_FALSE(doc.pPersonal->GetBehaviors()->Find(&selection) != NULL);
    }
}

// Storing an edited image into a read-only document says so, with the
// document's name, and answers the document library's code.
TEST(PageBitmapCommit, AReadOnlyDocumentRefusesTheImage)
{
    MakeDocument("readonly.quire");
    OpenedDocument doc("readonly.quire");
    ASSERT_EQ(0u, doc.nRestore);
    CReadOnlyCopy readOnly(doc.pCopy);
    doc.pDoc->m_pCopy = &readOnly;
    CIDEGLeafDIB* pLeaf = BitmapLeaf(doc.Page(1));
    CDIB* pImage = content::PageImage(85, 110, 10);
    CMessageBoxProbe probe(IDOK);
    EXPECT_EQ((UINT)QUIRE_STORAGE, pLeaf->GetAdaptor()->SaveDIB(pImage, 0, 0));
    ASSERT_EQ(1u, probe.Seen().size());
    EXPECT_NE(std::string::npos, probe.Seen()[0].caption.find("readonly.quire"));
    EXPECT_FALSE(probe.Seen()[0].text.empty());
    delete pImage;
    doc.pDoc->m_pCopy = doc.pCopy;
}
