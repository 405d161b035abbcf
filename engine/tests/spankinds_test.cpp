// Span kinds: their stored forms, painting by display mode, hyperlink clicks
// (and which links reach the shell), font fitting, metadata without text of
// the page, and what survives a save.
#include "content_test_support.h"

#include <MediaAdaptorNLM.h>
#include <SpanKinds.h>

#include <map>

namespace
{
// One line of words: "alpha beta gamma delta".
const std::vector<std::string> kWords = { "alpha", "beta", "gamma", "delta" };

void MakeDocument(const char* path, const std::string& xml)
{
    CQuire q;
    content::PageSpec page;
    page.xml = xml;
    content::WriteDocument(q, path, { page });
    q.Close();
}

std::map<std::string, std::string> OptionsOf(CQuireXMLNode* pElement)
{
    std::map<std::string, std::string> options;
    std::string name;
    for (CQuireXMLNode* p = pElement->GetHead(); p != NULL; p = pElement->GetNext(p))
    {
        if (p->GetTag() != "OPTIONS")
            continue;
        for (CQuireXMLNode* o = p->GetHead(); o != NULL; o = p->GetNext(o))
        {
            if (o->GetTag() == "NAME")
                options[name = content::Trimmed(o->GetContent())] = "";
            else
                options[name] = content::Trimmed(o->GetContent());
        }
    }
    return options;
}

// A mouse message at a point, with key state.
struct Mouse
{
    MSG msg = {};
    CPoint point;
    CCodexEvent event;
    Mouse(UINT message, CPoint at, WPARAM keys = 0) : point(at), event(&msg)
    {
        msg.message = message;
        msg.wParam = keys;
        event.m_pPoint = &point;
    }
};

CPoint CentreOf(CIDEG* pNode)
{
    return pNode->GetBoundingBox().CenterPoint();
}
}

// Stored forms: a highlight stores only its colour, a hyperlink its link,
// colour and underline, metadata its name, linking and (unlinked) text; a
// font span its size and style, the escapement only when there is one.
TEST(SpanKindsStorage, EachKindStoresExactlyItsOwn)
{
    MakeDocument("forms.quire", content::WordsPage(kWords));
    OpenedDocument doc("forms.quire");
    ASSERT_EQ(0u, doc.nRestore);
    CLayer* pLayer = doc.pPersonal;
    CSpan range;
    range.Move(Word(doc, 0), 0, Word(doc, 1), 4);

    CSpanHighlight* pHighlight = new CSpanHighlight(&range);
    pHighlight->SetAttr("FOO", "bar");
    pHighlight->SetAttr("PAGE", 1);
    CSpanHyperlink* pLink = new CSpanHyperlink(&range, "http://example.org/");
    CSpanMetaData* pLinked = new CSpanMetaData(&range, "Subject");
    CSpanMetaData* pUnlinked = new CSpanMetaData("Author", "Someone");
    CSpanFont* pFont = new CSpanFont(*pLayer);
    pFont->Move(Word(doc, 2), 0, Word(doc, 3), 5);
    pFont->SetAttr("ID", 3);
    pFont->SetAttr("BOLD", "0");
    pFont->SetAttr("SIZE", 12);
    LOGFONT description = {};
    pFont->LoadFont(&description);
    for (CSpan* p : std::initializer_list<CSpan*>{ pHighlight, pLink, pLinked, pUnlinked })
    {
        p->SetLayer(pLayer);
        p->Attach();
    }
    pFont->Attach();

    CQuireXMLNode parent;
    for (CSpan* p : std::initializer_list<CSpan*>{ pHighlight, pLink, pLinked, pUnlinked, pFont })
        p->Save(&parent);
    ASSERT_EQ(5, parent.CountChildren());
    CQuireXMLNode* e = parent.GetHead();
    EXPECT_EQ("CSpanHighlight", content::Trimmed(e->GetContent()));
    EXPECT_EQ((std::map<std::string, std::string>{ { "BKCOLOR", "65535" } }), OptionsOf(e));
    ASSERT_NE(nullptr, content::Find(e, "MARK"));
    CString type;
    EXPECT_TRUE(content::Find(e, "MARK")->GetAttr("TYPE", type));
    EXPECT_STREQ("START", type);
    e = parent.GetNext(e);
    EXPECT_EQ((std::map<std::string, std::string>{ { "URL", "http://example.org/" },
                                                   { "FGCOLOR", "16711680" },
                                                   { "UNDERLINE", "1" } }),
              OptionsOf(e));
    e = parent.GetNext(e);
    EXPECT_EQ((std::map<std::string, std::string>{ { "LINKED", "1" }, { "NAME", "Subject" } }),
              OptionsOf(e));
    e = parent.GetNext(e);
    EXPECT_EQ((std::map<std::string, std::string>{ { "LINKED", "0" }, { "NAME", "Author" },
                                                   { "TEXT", "Someone" } }),
              OptionsOf(e));
    EXPECT_EQ(nullptr, content::Find(e, "MARK"));
    e = parent.GetNext(e);
    EXPECT_EQ("SPANFONT", std::string((LPCSTR)e->GetTag()));
    CString value;
    EXPECT_TRUE(e->GetAttr("BOLD", value));
    EXPECT_STREQ("1", value);
    EXPECT_TRUE(e->GetAttr("ID", value));
    EXPECT_STREQ("3", value);
    EXPECT_FALSE(e->GetAttr("ESCAPEMENT", value));
    EXPECT_FALSE(e->GetAttr("ITALIC", value));

    pFont->SetEscapement(900);
    CGraphicsContext context;
    SetupContext(context);
    pFont->FormatAfter(NULL, &context);
    CQuireXMLNode second;
    pFont->Save(&second);
    EXPECT_TRUE(second.GetHead()->GetAttr("ESCAPEMENT", value));
    EXPECT_STREQ("900", value);

    // The pressed colour of a link: each colour byte's high bit set.
    EXPECT_EQ(0xFF0000u, pLink->GetColor());
    EXPECT_EQ(0xFF8080u, pLink->GetPressedColor());
}

// Painting by display mode on a black canvas: the highlight under the text
// (PATCOPY) in the text display and over the image (AND) in the image
// display; a link ORs its colour over the image; a selection paints while
// hidden.
TEST(SpanKindsPainting, ColoursByDisplayMode)
{
    MakeDocument("paint.quire", content::WordsPage(kWords));
    OpenedDocument doc("paint.quire");
    ASSERT_EQ(0u, doc.nRestore);
    doc.Format();
    CIDEGLeafTextNLM* pWord = Word(doc, 1);
    CPoint at = CentreOf(pWord);
    COLORREF black = RGB(0, 0, 0);
    struct Case
    {
        const char* kind;
        int nDisplay;
        bool bBefore;      // PaintBefore, else PaintAfter
        bool bHidden;
        COLORREF want;
    } cases[] = {
        { "highlight", -2, true, false, RGB(0xFF, 0xFF, 0) },
        { "highlight", 1, false, false, black },
        { "highlight", -2, true, true, black },
        { "link", 1, true, false, RGB(0, 0, 0xFF) },
        { "link", -2, true, false, black },
        { "selection", -2, true, true, RGB(0, 0xFF, 0xFF) },
        { "selection", 1, false, false, black },
        { "metadata", 1, false, false, RGB(0, 0xFF, 0) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.nDisplay));
        CSpan range;
    range.Move(pWord, 0, pWord, 4);
        CSpan* pSpan = NULL;
        std::string kind = c.kind;
        if (kind == "highlight")
            pSpan = new CSpanHighlight(&range);
        else if (kind == "link")
        {
            CSpanHyperlink* pLink = new CSpanHyperlink(&range, "http://example.org/");
            pLink->SetLink("http://example.org/", 0xFF0000, FALSE);
            pSpan = pLink;
        }
        else if (kind == "selection")
            pSpan = new CSpanSelection(&range);
        else
            pSpan = new CSpanMetaData(&range, "Subject");
        pSpan->SetLayer(doc.pPersonal);
        pSpan->Attach();
        pSpan->Show(!c.bHidden);
        CMemoryCanvas canvas(900, 300, black);
        CGraphicsContext context;
        SetupContext(context);
        context.m_nDisplay = c.nDisplay;
        if (c.bBefore)
            pSpan->PaintBefore(canvas.DC(), &context, pWord);
        else
            pSpan->PaintAfter(canvas.DC(), &context, pWord);
        EXPECT_EQ(c.want, canvas.Pixel(at.x, at.y));
        EXPECT_EQ(black, canvas.Pixel(CentreOf(Word(doc, 3)).x, at.y));
        pSpan->Remove();
        delete pSpan;
    }
}

// A link opens through the shell on a press and a release inside it, once;
// not with Shift, not released outside; a link that leads anywhere but to
// a browser or a mail program never reaches the shell.
TEST(SpanKindsHyperlink, ClicksAndWhatReachesTheShell)
{
    MakeDocument("link.quire", content::WordsPage(kWords));
    OpenedDocument doc("link.quire");
    ASSERT_EQ(0u, doc.nRestore);
    doc.Format();
    CIDEGLeafTextNLM* pWord = Word(doc, 2);
    CPoint inside = CentreOf(pWord);
    CPoint outside = CentreOf(Word(doc, 0));
    struct Case
    {
        const char* url;
        bool bOpens;
    } urls[] = {
        { "http://example.org/a", true },
        { "HTTPS://example.org/b", true },
        { "mailto:clerk@example.org", true },
        { "file:///C:/windows/system32/calc.exe", false },
        { "C:\\windows\\system32\\calc.exe", false },
        { "\\\\server\\share\\run.exe", false },
        { "javascript:alert(1)", false },
        { " http://example.org/", false },
        { "http://", false },
        { "http://example.org/\nrun", false },
    };
    for (const Case& c : urls)
    {
        SCOPED_TRACE(c.url);
        ShellRecorder shell;
        CSpan range;
    range.Move(pWord, 0, pWord, 5);
        CSpanHyperlink* pLink = new CSpanHyperlink(&range, c.url);
        pLink->SetLayer(doc.pPersonal);
        pLink->Attach();
        EXPECT_EQ(2, pLink->GetPriority());

        // Over the link: its address in the status bar and the link pointer.
        Mouse move(WM_MOUSEMOVE, inside);
        EXPECT_TRUE(pLink->OnMouseMove(&move.event));
        ASSERT_FALSE(doc.pDoc->m_status.empty());
        EXPECT_EQ(c.url, doc.pDoc->m_status.back());
        EXPECT_NE(nullptr, doc.pDoc->m_hCursor);

        Mouse down(WM_LBUTTONDOWN, inside);
        EXPECT_TRUE(pLink->OnLButtonDown(&down.event));
        EXPECT_TRUE(pLink->IsPressed());
        Mouse up(WM_LBUTTONUP, inside);
        EXPECT_TRUE(pLink->OnLButtonUp(&up.event));
        EXPECT_FALSE(pLink->IsPressed());
        if (c.bOpens)
        {
            ASSERT_EQ(1u, ShellCalls().size());
            EXPECT_EQ(std::string("open ") + c.url + " " + std::to_string(SW_SHOWNORMAL),
                      ShellCalls()[0]);
        }
        else
            EXPECT_TRUE(ShellCalls().empty());
        pLink->Remove();
        delete pLink;
    }

    ShellRecorder shell;
    CSpan range;
    range.Move(pWord, 0, pWord, 5);
    CSpanHyperlink* pLink = new CSpanHyperlink(&range, "http://example.org/");
    pLink->SetLayer(doc.pPersonal);
    pLink->Attach();
    Mouse shiftDown(WM_LBUTTONDOWN, inside, MK_SHIFT);
    EXPECT_FALSE(pLink->OnLButtonDown(&shiftDown.event));
    Mouse down(WM_LBUTTONDOWN, inside);
    EXPECT_TRUE(pLink->OnLButtonDown(&down.event));
    Mouse upOutside(WM_LBUTTONUP, outside);
    EXPECT_FALSE(pLink->OnLButtonUp(&upOutside.event));
    Mouse shiftUp(WM_LBUTTONUP, inside, MK_SHIFT);
    EXPECT_FALSE(pLink->OnLButtonUp(&shiftUp.event));
    EXPECT_TRUE(ShellCalls().empty());
    Mouse twice(WM_LBUTTONDBLCLK, inside);
    EXPECT_TRUE(pLink->OnLButtonDblClk(&twice.event));
    EXPECT_EQ(1u, ShellCalls().size());
    EXPECT_FALSE(pLink->IsPressed());
    pLink->Remove();
    delete pLink;
}

// Fitting a font to its words: the size where the widest word still fits
// and one point more overflows; kept per zoom, so formatting again at a
// fitted zoom measures nothing; a box that never fills stops at the largest
// size.
TEST(SpanKindsFont, TheSizeFitsTheWordBoxes)
{
    std::string xml =
        "<NETLEAF><PAGE><RECT X=\"0\" Y=\"0\" WIDTH=\"12240\" HEIGHT=\"15840\"/>"
        "<LINE><RECT X=\"0\" Y=\"0\" WIDTH=\"12240\" HEIGHT=\"1440\"/>"
        "<WORD>Ledger<RECT X=\"0\" Y=\"0\" WIDTH=\"2880\" HEIGHT=\"720\"/></WORD>"
        "<WORD>i<RECT X=\"3000\" Y=\"0\" WIDTH=\"400\" HEIGHT=\"720\"/></WORD>"
        "</LINE>"
        "<FONTTABLE><FONTDEF><FONT_ID>0</FONT_ID><FONT_NAME>Arial</FONT_NAME></FONTDEF></FONTTABLE>"
        "<SPANFONT ID=\"0\" SIZE=\"6\"><MARK>/NETLEAF/PAGE[0]/LINE[0]/WORD[0]</MARK>"
        "<MARK OFFSET=\"6\">/NETLEAF/PAGE[0]/LINE[0]/WORD[0]</MARK></SPANFONT>"
        "<SPANFONT ID=\"0\" SIZE=\"6\"><MARK>/NETLEAF/PAGE[0]/LINE[0]/WORD[1]</MARK>"
        "<MARK OFFSET=\"1\">/NETLEAF/PAGE[0]/LINE[0]/WORD[1]</MARK></SPANFONT>"
        "</PAGE></NETLEAF>";
    MakeDocument("fit.quire", xml);
    OpenedDocument doc("fit.quire");
    ASSERT_EQ(0u, doc.nRestore);
    doc.Format();
    CIDEGINode* pLine = (CIDEGINode*)doc.Page(1)->GetChild(0);
    CIDEGLeafTextNLM* pWord = (CIDEGLeafTextNLM*)pLine->GetChild(0);
    CSpanFont* pFont = pWord->GetSpanFont();
    ASSERT_NE(nullptr, pFont);
    int nSize = pFont->GetSize();
    // The width of the word at a size, measured as the fitting measures.
    auto Width = [&](int nPoints) {
        LOGFONT font = pFont->GetLogFont();
        font.lfHeight = -MulDiv(nPoints, 96, 72);
        CFont f;
        f.CreateFontIndirect(&font);
        HDC hDC = ::GetDC(NULL);
        HGDIOBJ old = ::SelectObject(hDC, f.GetSafeHandle());
        SIZE extent;
        GetTextExtentPoint32A(hDC, "Ledger", 6, &extent);
        ::SelectObject(hDC, old);
        ::ReleaseDC(NULL, hDC);
        return (int)extent.cx;
    };
    int nBox = pWord->GetBoundingBox().Width();
    EXPECT_GT(nSize, 6);
    EXPECT_LE(Width(nSize), nBox);
    // Stopped where the word overflows one point up, or fills nine tenths.
    EXPECT_TRUE(Width(nSize + 1) > nBox || Width(nSize) >= 0.9 * nBox);
    int nCached = 0;
    EXPECT_TRUE(pFont->LookupSize(CSize(100, 100), nCached));
    EXPECT_EQ(nSize, nCached);

    // Formatted again at the same zoom: the cached size, whatever the box.
    CRect box = pWord->GetDocumentRect();
    pWord->SetDocumentRect(CRect(box.left, box.top, box.left + 200, box.bottom));
    doc.Format();
    EXPECT_EQ(nSize, pFont->GetSize());
    // At another zoom it is fitted again.
    doc.Format(200);
    EXPECT_TRUE(pFont->LookupSize(CSize(200, 200), nCached));

    // A one-letter word in a box no size fills: the fitting stops.
    CIDEGLeafTextNLM* pThin = (CIDEGLeafTextNLM*)pLine->GetChild(1);
    CSpanFont* pWide = pThin->GetSpanFont();
    ASSERT_NE(nullptr, pWide);
    ASSERT_NE(pFont, pWide);
    pThin->SetDocumentRect(CRect(3000, 0, 3000 + 1440 * 400, 1440 * 60));
    doc.Page(1)->MarkDirtyDown();
    doc.Format(300);
    EXPECT_EQ((int)CSpanFont::MaxPoints, pWide->GetSize());
}

// Metadata that covers no text of the page lives in the root's list: it is
// saved with the hub and restored from there without marks.
TEST(SpanKindsMetaData, UnlinkedMetadataSurvivesSaving)
{
    std::string xml = content::WordsPage(kWords);
    xml.insert(xml.find("</PAGE>"),
               "<BEHAVIOR>CSpanMetaData<OPTIONS><NAME>LINKED</NAME><VALUE>0</VALUE>"
               "<NAME>NAME</NAME><VALUE>Author</VALUE><NAME>TEXT</NAME><VALUE>Someone</VALUE>"
               "</OPTIONS></BEHAVIOR>"
               "<BEHAVIOR>CSpanHyperlink<MARK>/NETLEAF/PAGE[0]/DIV[0]/P[0]/LINE[0]/WORD[1]</MARK>"
               "<MARK OFFSET=\"4\">/NETLEAF/PAGE[0]/DIV[0]/P[0]/LINE[0]/WORD[1]</MARK>"
               "<OPTIONS><NAME>URL</NAME><VALUE>http://example.org/</VALUE></OPTIONS></BEHAVIOR>");
    MakeDocument("meta.quire", xml);
    {
        OpenedDocument doc("meta.quire");
        ASSERT_EQ(0u, doc.nRestore);
        CSpanMetaData* pMeta = NULL;
        CBehaviorWalk walk(doc.pDoc->GetRoot()->GetActive());
        for (int i = 0; i < walk.GetCount(); i++)
            if (walk[i] != NULL && walk[i]->IsKindOf(RUNTIME_CLASS(CSpanMetaData)))
                pMeta = (CSpanMetaData*)walk[i];
        ASSERT_NE(nullptr, pMeta);
        EXPECT_TRUE(pMeta->IsAttached());
        EXPECT_FALSE(pMeta->IsLinked());
        EXPECT_STREQ("Someone", pMeta->GetText());
        // The link's own underline choice, against the profile's default.
        CSpanHyperlink* pLink = dynamic_cast<CSpanHyperlink*>(Word(doc, 1)->GetActive().GetHead());
        ASSERT_NE(nullptr, pLink);
        EXPECT_TRUE(pLink->GetUnderline());
        pLink->SetLink(pLink->GetURL(), 0x0000FF, FALSE);
        EXPECT_EQ(0x8080FFu, pLink->GetPressedColor());
        ASSERT_EQ(0u, doc.Save("meta-saved.quire"));
    }
    OpenedDocument doc("meta-saved.quire");
    ASSERT_EQ(0u, doc.nRestore);
    int nMeta = 0;
    CBehaviorWalk walk(doc.pDoc->GetRoot()->GetActive());
    for (int i = 0; i < walk.GetCount(); i++)
        if (walk[i] != NULL && walk[i]->IsKindOf(RUNTIME_CLASS(CSpanMetaData)))
        {
            nMeta++;
            EXPECT_STREQ("Someone", ((CSpanMetaData*)walk[i])->GetText());
        }
    EXPECT_EQ(1, nMeta);
    CSpanHyperlink* pLink = dynamic_cast<CSpanHyperlink*>(Word(doc, 1)->GetActive().GetHead());
    ASSERT_NE(nullptr, pLink);
    EXPECT_FALSE(pLink->GetUnderline());
    EXPECT_EQ(0x0000FFu, pLink->GetColor());
}

// A split span keeps its kind's values on both sides.
TEST(SpanKindsSplit, BothPartsKeepTheirValues)
{
    MakeDocument("split.quire", content::WordsPage(kWords));
    OpenedDocument doc("split.quire");
    ASSERT_EQ(0u, doc.nRestore);
    CSpan range;
    range.Move(Word(doc, 0), 0, Word(doc, 3), 5);
    CSpanHighlight* pHighlight = new CSpanHighlight(&range);
    pHighlight->SetLayer(doc.pPersonal);
    pHighlight->Attach();
    pHighlight->SetColor(0x123456);
    CSpanHighlight* pFront = dynamic_cast<CSpanHighlight*>(pHighlight->Split(Word(doc, 2), TRUE));
    ASSERT_NE(nullptr, pFront);
    EXPECT_EQ(0x123456u, pFront->GetColor());
    EXPECT_EQ(Word(doc, 1), pFront->GetEnd()->GetNode());
    EXPECT_EQ(Word(doc, 2), pHighlight->GetStart()->GetNode());

    CSpanFont* pFont = new CSpanFont(*doc.pPersonal);
    pFont->Move(Word(doc, 0), 0, Word(doc, 3), 5);
    pFont->SetSize(17);
    pFont->SetEscapement(2700);
    pFont->Attach();
    EXPECT_EQ(nullptr, pFont->Split(Word(doc, 1), TRUE));
    CSpanFont* pFirst = Word(doc, 0)->GetSpanFont();
    ASSERT_NE(nullptr, pFirst);
    ASSERT_NE(pFont, pFirst);
    EXPECT_EQ(17, pFirst->GetSize());
    EXPECT_EQ(2700, pFirst->GetEscapement());
    EXPECT_EQ(pFont, Word(doc, 1)->GetSpanFont());
}
