// The page adaptor: page XML into the tree and back, what it accepts and
// refuses of outside content, the font table, thumbnails and the splitting
// of font spans.
#include "content_test_support.h"

#include <MediaAdaptorNLM.h>
#include <SpanKinds.h>
#include <MessageBoxProbe.h>

#include <map>
#include <set>

namespace
{
// Line art of the fixture page: two strokes.
CListBezier* FixtureStrokes()
{
    CListBezier* pList = new CListBezier();
    pList->AddTail(content::Stroke(0x0000FF, { { 7200, 11200 }, { 7600, 11400 }, { 8000, 11600 },
                                               { 9000, 12000 } }));
    pList->AddTail(content::Stroke(0x0000FF, { { 7000, 12400 }, { 8000, 12200 }, { 9000, 12300 },
                                               { 9800, 12400 } }));
    return pList;
}

std::string FixtureArchive()
{
    CListBezier* pList = FixtureStrokes();
    std::string bytes = content::ArchiveOf(*pList);
    content::DeleteStrokes(*pList);
    delete pList;
    return bytes;
}

// A one-page document of that page XML at path, with a page image and the
// fixture's line art in LineArt0.zip.
void MakeDocument(const char* path, const std::string& xml)
{
    CQuire q;
    content::PageSpec page;
    page.xml = xml;
    CDIB* pImage = content::PageImage(850, 1100, 100);
    page.pImage = pImage;
    page.streams.push_back({ "LineArt0.zip", FixtureArchive() });
    content::WriteDocument(q, path, { page });
    delete pImage;
    q.Close();
}

// The names of a node's children.
std::vector<std::string> ChildNames(CIDEGINode* pNode)
{
    std::vector<std::string> names;
    for (int i = 0; i < pNode->CountChildren(); i++)
        names.push_back((LPCSTR)pNode->GetChild(i)->GetElementName());
    return names;
}

template <class T>
std::vector<T*> InLayer(CLayer* pLayer)
{
    std::vector<T*> found;
    CListBehavior* pList = pLayer->GetBehaviors();
    for (POSITION pos = pList->GetHeadPosition(); pos != NULL;)
    {
        CBehavior* p = pList->GetNext(pos);
        if (p->IsKindOf(T::GetThisClass()))
            found.push_back((T*)p);
    }
    return found;
}

// A child element by tag and, for BEHAVIOR and MEDIAADAPTOR, class name.
CQuireXMLNode* Child(CQuireXMLNode* pNode, const char* tag, const char* content = NULL)
{
    for (CQuireXMLNode* p = pNode->GetHead(); p != NULL; p = pNode->GetNext(p))
        if (p->GetTag() == tag &&
            (content == NULL || content::Trimmed(p->GetContent()) == content))
            return p;
    return NULL;
}

// The options of a stored behaviour as name=value.
std::map<std::string, std::string> Options(CQuireXMLNode* pElement)
{
    std::map<std::string, std::string> options;
    CQuireXMLNode* pOptions = Child(pElement, "OPTIONS");
    std::string name;
    for (CQuireXMLNode* p = pOptions != NULL ? pOptions->GetHead() : NULL; p != NULL;
         p = pOptions->GetNext(p))
    {
        if (p->GetTag() == "NAME")
            options[name = content::Trimmed(p->GetContent())] = "";
        else
            options[name] = content::Trimmed(p->GetContent());
    }
    return options;
}

}

// Every element kind is read into its node or behaviour and written back
// where it was: content in place, behaviours after it, unknown content
// verbatim, the page's and the font table's own attributes kept; the line
// art keeps its archive's bytes, and saving twice leaves one stream.
TEST(PageAdaptorRoundTrip, EveryElementKindComesBack)
{
    MakeDocument("full.quire", content::FullPage());
    {
        OpenedDocument doc("full.quire");
        ASSERT_EQ(0u, doc.nRestore);
        CIDEGINodePage* pPage = doc.Page(1);
        ASSERT_NE(nullptr, pPage);
        EXPECT_EQ(pPage, doc.Adaptor(1)->GetPageNode());
        std::vector<std::string> want = { "DIV", "DIV", "IMG", "IDEGMEDIAADAPTOR",
                                          "IDEGMEDIAADAPTOR", "IDEGMEDIAADAPTOR",
                                          "IDEGMEDIAADAPTOR" };
        EXPECT_EQ(want, ChildNames(pPage));
        EXPECT_NE(nullptr, dynamic_cast<CIDEGLeafImage*>(pPage->GetChild(2)));
        EXPECT_NE(nullptr, dynamic_cast<CIDEGLeafDIB*>(pPage->GetChild(3)));
        CIDEGLeafLineArt* pArt = dynamic_cast<CIDEGLeafLineArt*>(pPage->GetChild(4));
        ASSERT_NE(nullptr, pArt);
        EXPECT_EQ(2, (int)pArt->GetStrokes().GetCount());
        // Rectangles are relative to the parent in the XML, absolute here.
        CIDEGINode* pLine = (CIDEGINode*)((CIDEGINode*)((CIDEGINode*)pPage->GetChild(0))->GetChild(0))
                                ->GetChild(0);
        EXPECT_EQ(CRect(3040, 1440, 4040, 1800), pLine->GetChild(1)->GetDocumentRect());
        EXPECT_STREQ("ledger", ((CIDEGLeafText*)pLine->GetChild(1))->GetText());
        EXPECT_EQ(CRect(7000, 11000, 9880, 12440), pArt->GetDocumentRect());
        // The page in view shows its bitmap: its leaf takes the page's size.
        EXPECT_EQ(CRect(0, 0, 12240, 15840), pPage->GetChild(3)->GetDocumentRect());
        EXPECT_EQ(3101, CMediaAdaptorNLM::GetRegionType(pPage->GetChild(0)));
        EXPECT_EQ(3101, CMediaAdaptorNLM::GetRegionType(pPage->GetChild(1)));
        EXPECT_EQ(3104, CMediaAdaptorNLM::GetRegionType(pPage->GetChild(2)));

        EXPECT_EQ(1u, InLayer<CMediaAdaptorNLM>(doc.pBase).size());
        EXPECT_EQ(1u, InLayer<CMediaAdaptorDIB>(doc.pBase).size());
        EXPECT_EQ(1u, InLayer<CMediaAdaptorLineArt>(doc.pBase).size());
        EXPECT_EQ(2u, InLayer<CMediaAdaptorUnknown>(doc.pBase).size());
        EXPECT_EQ(1u, InLayer<CSpanHighlight>(doc.pBase).size());
        EXPECT_EQ(1u, InLayer<CSpanHyperlink>(doc.pBase).size());
        EXPECT_EQ(1u, InLayer<CSpanMetaData>(doc.pBase).size());
        for (CSpan* pSpan : InLayer<CSpan>(doc.pBase))
            EXPECT_TRUE(pSpan->IsAttached()) << pSpan->GetRuntimeClass()->m_lpszClassName;
        EXPECT_EQ(2, doc.Adaptor(1)->GetFontCount());

        // Built again from the working copy: the same page, line art
        // included, and nothing of the first build left over.
        int nBehaviors = (int)doc.pBase->GetBehaviors()->GetCount();
        CMediaAdaptorNLM* pAdaptor = doc.Adaptor(1);
        doc.pDoc->SetCurrentLayer(doc.pBase);
        ASSERT_EQ(0u, pAdaptor->Restore());
        doc.pDoc->SetCurrentLayer(doc.pPersonal);
        doc.pBase->BuildBefore(doc.pDoc->GetRoot());
        doc.pBase->BuildAfter(doc.pDoc->GetRoot());
        EXPECT_EQ(nBehaviors, (int)doc.pBase->GetBehaviors()->GetCount());
        EXPECT_EQ(1, doc.pDoc->GetRoot()->CountChildren());
        pPage = doc.Page(1);
        ASSERT_NE(nullptr, pPage);
        pArt = dynamic_cast<CIDEGLeafLineArt*>(pPage->GetChild(4));
        ASSERT_NE(nullptr, pArt);
        EXPECT_EQ(2, (int)pArt->GetStrokes().GetCount());

        doc.Format();
        ASSERT_EQ(0u, doc.Save("full-saved.quire"));
    }
    CQuireXMLRoot* pBefore = content::ParseXML(content::FullPage());
    CQuireXMLRoot* pAfter = ReadPage("full-saved.quire", 1);
    ASSERT_NE(nullptr, pAfter);
    CQuireXMLNode* pOld = Child(pBefore->GetDocument(), "PAGE");
    CQuireXMLNode* pNew = Child(pAfter->GetDocument(), "PAGE");
    ASSERT_NE(nullptr, pNew);
    CString source;
    EXPECT_TRUE(pNew->GetAttr("SOURCE", source));
    EXPECT_STREQ("scanner", source);
    EXPECT_EQ(content::Canonical(Child(pBefore->GetDocument(), "FONTTABLE")),
              content::Canonical(Child(pAfter->GetDocument(), "FONTTABLE")));
    // The content, element by element.
    for (const char* tag : { "RECT", "DIV", "IMG", "TABLE" })
    {
        std::vector<CQuireXMLNode*> was, now;
        for (CQuireXMLNode* p = pOld->GetHead(); p != NULL; p = pOld->GetNext(p))
            if (p->GetTag() == tag)
                was.push_back(p);
        for (CQuireXMLNode* p = pNew->GetHead(); p != NULL; p = pNew->GetNext(p))
            if (p->GetTag() == tag)
                now.push_back(p);
        ASSERT_EQ(was.size(), now.size()) << tag;
        for (size_t i = 0; i < was.size(); i++)
            EXPECT_EQ(content::Canonical(was[i]), content::Canonical(now[i])) << tag;
    }
    EXPECT_EQ(content::Canonical(Child(pOld, "BEHAVIOR", "CNoSuchAnnotation")),
              content::Canonical(Child(pNew, "BEHAVIOR", "CNoSuchAnnotation")));
    // The adaptors: RECT and options; the DIB adaptor's attribute comes back
    // as an option.
    CQuireXMLNode* pDIB = Child(pNew, "MEDIAADAPTOR", "CMediaAdaptorDIB");
    ASSERT_NE(nullptr, pDIB);
    EXPECT_EQ("3104", Options(pDIB)["TYPE"]);
    CQuireXMLNode* pLineArt = Child(pNew, "MEDIAADAPTOR", "CMediaAdaptorLineArt");
    ASSERT_NE(nullptr, pLineArt);
    EXPECT_EQ("LineArt0.zip", Options(pLineArt)["STREAM"]);
    EXPECT_EQ(content::Canonical(Child(Child(pOld, "MEDIAADAPTOR", "CMediaAdaptorLineArt"), "RECT")),
              content::Canonical(Child(pLineArt, "RECT")));
    // The spans, with exactly their stored options.
    std::map<std::string, std::string> highlight = Options(Child(pNew, "BEHAVIOR", "CSpanHighlight"));
    EXPECT_EQ((std::map<std::string, std::string>{ { "BKCOLOR", "65535" } }), highlight);
    std::map<std::string, std::string> link = Options(Child(pNew, "BEHAVIOR", "CSpanHyperlink"));
    EXPECT_EQ("https://example.org/ledger", link["URL"]);
    EXPECT_EQ("16711680", link["FGCOLOR"]);
    std::map<std::string, std::string> meta = Options(Child(pNew, "BEHAVIOR", "CSpanMetaData"));
    EXPECT_EQ((std::map<std::string, std::string>{ { "LINKED", "1" }, { "NAME", "Subject" } }), meta);
    // Every word keeps its font and style (BOLD="0" reads as bold).
    std::map<std::string, std::string> fonts = content::WordFonts(pAfter);
    EXPECT_EQ("1b", fonts["Quarterly"]);
    EXPECT_EQ("1b", fonts["copies"]);
    EXPECT_EQ("0i", fonts["caption"]);
    delete pBefore;
    delete pAfter;

    {
        CQuire q;
        ASSERT_EQ(0u, q.Load("full-saved.quire"));
        EXPECT_EQ(FixtureArchive(), content::ReadCompressedStream(q, 1, "LineArt0.zip"));
        q.Close();
    }
    // Saved again from the saved file: the same page and one line-art stream.
    {
        OpenedDocument doc("full-saved.quire");
        ASSERT_EQ(0u, doc.nRestore);
        ASSERT_EQ(0u, doc.Save("full-again.quire"));
        ASSERT_EQ(0u, doc.Save("full-again.quire"));
    }
    CQuire q;
    ASSERT_EQ(0u, q.Load("full-again.quire"));
    std::vector<std::string> streams = content::PageStreams(q, 1);
    EXPECT_EQ((std::vector<std::string>{ "LineArt0.zip", "NLM" }), streams);
    EXPECT_EQ(FixtureArchive(), content::ReadCompressedStream(q, 1, "LineArt0.zip"));
    q.Close();
    CQuireXMLRoot* pFirst = ReadPage("full-saved.quire", 1);
    CQuireXMLRoot* pSecond = ReadPage("full-again.quire", 1);
    EXPECT_EQ(content::Canonical(pFirst->GetDocument()), content::Canonical(pSecond->GetDocument()));
    delete pFirst;
    delete pSecond;
}

// The document element is matched without regard to case, element names
// inside it with regard to case: a "page" is content of no known kind, kept
// as it was, and builds no page.
TEST(PageAdaptorInput, CaseRules)
{
    MakeDocument("case.quire",
                 "<netleaf><page><RECT X=\"0\" Y=\"0\" WIDTH=\"100\" HEIGHT=\"100\"/></page></netleaf>");
    {
        OpenedDocument doc("case.quire");
        EXPECT_EQ(0u, doc.nRestore);
        EXPECT_EQ(nullptr, doc.Page(1));
        ASSERT_EQ(0u, doc.Save("case-saved.quire"));
    }
    CQuireXMLRoot* pTree = ReadPage("case-saved.quire", 1);
    ASSERT_NE(nullptr, pTree);
    CQuireXMLNode* pKept = Child(pTree->GetDocument(), "page");
    ASSERT_NE(nullptr, pKept);
    EXPECT_NE(nullptr, Child(pKept, "RECT"));
    delete pTree;
}

// What the page XML may not do fails the page with the Part's code and
// leaves nothing of the page behind: no page under the root, no behaviour
// of it in the layer; names of other kinds of class are kept verbatim.
TEST(PageAdaptorInput, BadContentFailsCleanly)
{
    const std::string head =
        "<NETLEAF><PAGE><RECT X=\"0\" Y=\"0\" WIDTH=\"12240\" HEIGHT=\"15840\"/>"
        "<DIV><RECT X=\"0\" Y=\"0\" WIDTH=\"1000\" HEIGHT=\"1000\"/>"
        "<WORD>kept<RECT X=\"0\" Y=\"0\" WIDTH=\"500\" HEIGHT=\"200\"/></WORD></DIV>"
        "<MEDIAADAPTOR>CMediaAdaptorDIB<RECT X=\"0\" Y=\"0\" WIDTH=\"100\" HEIGHT=\"100\"/></MEDIAADAPTOR>"
        "<BEHAVIOR>CSpanHighlight<MARK>/NETLEAF/PAGE[0]/DIV[0]/WORD[0]</MARK>"
        "<MARK OFFSET=\"4\">/NETLEAF/PAGE[0]/DIV[0]/WORD[0]</MARK></BEHAVIOR>";
    const std::string tail = "</PAGE></NETLEAF>";
    const std::string lineArt =
        "<MEDIAADAPTOR>CMediaAdaptorLineArt<RECT X=\"0\" Y=\"0\" WIDTH=\"100\" HEIGHT=\"100\"/>"
        "<OPTIONS><NAME>STREAM</NAME><VALUE>LineArt0.zip</VALUE></OPTIONS></MEDIAADAPTOR>";
    std::string archive = FixtureArchive();
    struct Case
    {
        const char* what;
        std::string body;
        std::string stream;   // LineArt0.zip (uncompressed bytes)
        UINT nCode;           // of the hub's restore
        int nUnknown;         // elements kept verbatim when it succeeds
    } cases[] = {
        { "complete", "", archive, 0, 0 },
        { "RECT without HEIGHT", "<DIV><RECT X=\"0\" Y=\"0\" WIDTH=\"1\"/></DIV>", archive, 5, 0 },
        { "FONTDEF without FONT_ID",
          "<FONTTABLE><FONTDEF><FONT_NAME>Arial</FONT_NAME></FONTDEF></FONTTABLE>", archive, 5, 0 },
        { "FONTDEF with an unknown field",
          "<FONTTABLE><FONTDEF><FONT_ID>1</FONT_ID><SIZE>3</SIZE></FONTDEF></FONTTABLE>", archive, 5,
          0 },
        { "a second PAGE", "<PAGE/>", archive, 5, 0 },
        { "BEHAVIOR without class", "<BEHAVIOR>  </BEHAVIOR>", archive, 5, 0 },
        { "SPANFONT with one MARK", "<SPANFONT ID=\"0\"><MARK>/NETLEAF/PAGE[0]</MARK></SPANFONT>",
          archive, 5, 0 },
        { "a VALUE without NAME", "<BEHAVIOR>CSpanHighlight<OPTIONS><VALUE>1</VALUE></OPTIONS>"
                                  "</BEHAVIOR>", archive, 5, 0 },
        { "a truncated line-art stream", lineArt, archive.substr(0, archive.size() / 2), 5, 0 },
        { "a line-art stream of garbage", lineArt, std::string(64, '\x7f'), 5, 0 },
        { "a line-art stream missing", lineArt, "", 5, 0 },
        { "a class that is no behaviour", "<BEHAVIOR>CGraphicsContext</BEHAVIOR>", archive, 0, 1 },
        { "a behaviour that is no media adaptor",
          "<MEDIAADAPTOR>CSpanHighlight<MARK/><MARK/></MEDIAADAPTOR>", archive, 0, 1 },
        { "a page adaptor inside a page",
          "<MEDIAADAPTOR>CMediaAdaptorNLM<OPTIONS><NAME>PAGE</NAME><VALUE>1</VALUE></OPTIONS>"
          "</MEDIAADAPTOR>", archive, 0, 1 },
        { "a class of no name known", "<BEHAVIOR>CNoSuchClass</BEHAVIOR>", archive, 0, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        {
            CQuire q;
            content::PageSpec page;
            CDIB* pImage = content::PageImage(85, 110, 10);
            page.pImage = pImage;
            page.xml = head + c.body + tail;
            if (c.what == std::string("a line-art stream missing"))
                page.streams.clear();
            else
                page.streams.push_back({ "LineArt0.zip", c.stream });
            content::WriteDocument(q, "bad.quire", { page });
            delete pImage;
            q.Close();
        }
        OpenedDocument doc("bad.quire");
        EXPECT_EQ(c.nCode, doc.nRestore);
        std::vector<CMediaAdaptorUnknown*> unknown = InLayer<CMediaAdaptorUnknown>(doc.pBase);
        if (c.nCode != 0)
        {
            EXPECT_EQ(0, doc.pDoc->GetRoot()->CountChildren());
            EXPECT_TRUE(doc.pBase->GetBehaviors()->IsEmpty());
            EXPECT_TRUE(doc.pDoc->GetRoot()->GetActive().IsEmpty());
            continue;
        }
        ASSERT_NE(nullptr, doc.Page(1));
        EXPECT_EQ((size_t)c.nUnknown, unknown.size());
        EXPECT_EQ(1u, InLayer<CSpanHighlight>(doc.pBase).size());
        EXPECT_EQ(1u, InLayer<CMediaAdaptorNLM>(doc.pBase).size());
    }
    // A hub that names one page twice: the second adaptor builds nothing.
    {
        CQuire q;
        content::PageSpec page;
        page.xml = content::WordsPage({ "one" });
        content::WriteDocument(q, "twice.quire", { page });
        CQuireXMLRoot* pHub = NULL;
        ASSERT_EQ(0u, q.GetHub(&pHub));
        CQuireXMLNode* pRecord = pHub->GetDocument()->GetHead();
        CQuireXMLNode* pCopy = new CQuireXMLNode();
        pCopy->Copy(*pRecord);
        pHub->GetDocument()->AddChild(pCopy);
        ASSERT_EQ(0u, q.SaveHub(pHub));
        delete pHub;
        q.Close();
        OpenedDocument doc("twice.quire");
        EXPECT_EQ(5u, doc.nRestore);
        EXPECT_EQ(1, doc.pDoc->GetRoot()->CountChildren());
    }
    // A page the working copy does not have gives the working copy's code.
    {
        CQuire q;
        content::WriteDocument(q, "bad.quire", {});
        CQuireXMLRoot hub("TESSARY");
        CQuireXMLNode* pRecord = new CQuireXMLNode("MEDIAADAPTOR", "CMediaAdaptorNLM", hub.GetDocument());
        CQuireXMLNode* pOptions = new CQuireXMLNode("OPTIONS", NULL, pRecord);
        new CQuireXMLNode("NAME", "PAGE", pOptions);
        new CQuireXMLNode("VALUE", "4", pOptions);
        ASSERT_EQ(0u, q.SaveHub(&hub));
        q.Close();
        OpenedDocument doc("bad.quire");
        CQuireXMLRoot* pNone = NULL;
        UINT nCode = doc.pCopy->GetPage(4, &pNone);
        delete pNone;
        EXPECT_NE(0u, nCode);
        EXPECT_EQ(nCode, doc.nRestore);
    }
}

// An adaptor without its PAGE option, document or root has nothing to
// build from.
TEST(PageAdaptorInput, NothingToBuildFrom)
{
    CMediaAdaptorNLM loose;
    EXPECT_EQ(8u, loose.Restore());
    MakeDocument("nopage.quire", content::WordsPage({ "a" }));
    OpenedDocument doc("nopage.quire");
    CMediaAdaptorNLM* pAdaptor = new CMediaAdaptorNLM();
    pAdaptor->Initialize(NULL, doc.pBase);
    doc.pBase->AddBehavior(pAdaptor);
    EXPECT_EQ(8u, pAdaptor->Restore());
    EXPECT_EQ(nullptr, pAdaptor->GetPageNode());
}

// The font table: the later of two definitions of an identifier wins, a
// span of an identifier the table lacks gets the default font, a face name
// longer than a font record holds is cut, family and pitch are stored as
// read.
TEST(PageAdaptorFonts, TheFontTableAndItsDefaults)
{
    std::string longName(80, 'F');
    std::string xml =
        "<NETLEAF><FONTTABLE>"
        "<FONTDEF><FONT_ID>1</FONT_ID><FONT_NAME>First</FONT_NAME></FONTDEF>"
        "<FONTDEF><FONT_ID>1</FONT_ID><FONT_FAMILY>2</FONT_FAMILY><FONT_PITCH>1</FONT_PITCH>"
        "<FONT_CHARSET>0</FONT_CHARSET><FONT_NAME>Second</FONT_NAME></FONTDEF>"
        "<FONTDEF><FONT_ID>2</FONT_ID><FONT_NAME>" + longName + "</FONT_NAME></FONTDEF>"
        "<OTHER>skipped</OTHER>"
        "</FONTTABLE><PAGE><RECT X=\"0\" Y=\"0\" WIDTH=\"12240\" HEIGHT=\"15840\"/>"
        "<WORD>one<RECT X=\"100\" Y=\"100\" WIDTH=\"600\" HEIGHT=\"300\"/></WORD>"
        "<SPANFONT ID=\"7\" SIZE=\"10\"><MARK>/NETLEAF/PAGE[0]/WORD[0]</MARK>"
        "<MARK OFFSET=\"3\">/NETLEAF/PAGE[0]/WORD[0]</MARK></SPANFONT>"
        "</PAGE></NETLEAF>";
    MakeDocument("fonts.quire", xml);
    OpenedDocument doc("fonts.quire");
    ASSERT_EQ(0u, doc.nRestore);
    CMediaAdaptorNLM* pAdaptor = doc.Adaptor(1);
    QUIREFONTRECORD record;
    ASSERT_TRUE(pAdaptor->GetFont(1, record));
    EXPECT_STREQ("Second", record.logFont.lfFaceName);
    EXPECT_EQ(0x21, record.logFont.lfPitchAndFamily);
    EXPECT_EQ(0, record.logFont.lfCharSet);
    EXPECT_EQ(OUT_TT_PRECIS, record.logFont.lfOutPrecision);
    EXPECT_EQ(1033u, record.dwLanguage);
    ASSERT_TRUE(pAdaptor->GetFont(2, record));
    EXPECT_EQ(std::string(31, 'F'), record.logFont.lfFaceName);
    std::vector<CSpanFont*> spans = InLayer<CSpanFont>(doc.pBase);
    ASSERT_EQ(1u, spans.size());
    EXPECT_EQ(7, spans[0]->GetID());
    EXPECT_EQ(DEFAULT_CHARSET, spans[0]->GetLogFont().lfCharSet);
    EXPECT_EQ(OUT_TT_PRECIS, spans[0]->GetLogFont().lfOutPrecision);
    EXPECT_EQ(18, spans[0]->GetLogFont().lfPitchAndFamily);

    ASSERT_EQ(0u, doc.Save("fonts-saved.quire"));
    CQuireXMLRoot* pTree = ReadPage("fonts-saved.quire", 1);
    ASSERT_NE(nullptr, pTree);
    std::vector<CQuireXMLNode*> defs;
    content::FindAll(pTree->GetDocument(), "FONTDEF", defs);
    ASSERT_EQ(2u, defs.size());
    EXPECT_EQ("1", content::Trimmed(Child(defs[0], "FONT_ID")->GetContent()));
    EXPECT_EQ("2", content::Trimmed(Child(defs[0], "FONT_FAMILY")->GetContent()));
    EXPECT_EQ("1", content::Trimmed(Child(defs[0], "FONT_PITCH")->GetContent()));
    EXPECT_EQ("Second", content::Trimmed(Child(defs[0], "FONT_NAME")->GetContent()));
    delete pTree;
}

// The page bar's tile: grey without a thumbnail, the thumbnail centred on
// it, one larger than the tile cut to it; a clean page keeps its thumbnail.
TEST(PageAdaptorThumbnails, TilesOfThePageBar)
{
    MakeDocument("thumbs.quire", content::WordsPage({ "a", "b" }));
    OpenedDocument doc("thumbs.quire");
    ASSERT_EQ(0u, doc.nRestore);
    CMediaAdaptorNLM* pAdaptor = doc.Adaptor(1);
    CIDEGINodePage* pPage = doc.Page(1);
    doc.Format();
    CDIB* pStored = pPage->GetThumbnail();
    ASSERT_NE(nullptr, pStored);
    // Formatting a clean page again fetches nothing.
    doc.Format(100, TRUE);
    EXPECT_EQ(pStored, pPage->GetThumbnail());

    struct Case
    {
        int w, h;
        CPoint inside;    // a tile pixel from the thumbnail
        CPoint outside;   // a grey one (-1: none)
    } cases[] = {
        { 0, 0, CPoint(-1, -1), CPoint(50, 50) },
        { 60, 80, CPoint(20, 10), CPoint(19, 50) },
        { 150, 120, CPoint(0, 0), CPoint(-1, -1) },
    };
    for (const Case& c : cases)
    {
        CGraphicsContext context;
        SetupContext(context);
        pPage->SetReformatFlag(TRUE);
        pAdaptor->FormatBefore(doc.pDoc->GetRoot(), &context);
        CDIB* pThumbnail = NULL;
        if (c.w > 0)
        {
            pThumbnail = new CDIB(c.w, c.h, 24);
            memset(pThumbnail->m_lpBits, 0, (size_t)pThumbnail->GetBytesPerLine() * c.h);
        }
        pPage->SetThumbnail(pThumbnail);
        int nRepaints = doc.pDoc->m_nPageBarRepaints;
        EXPECT_FALSE(pAdaptor->FormatAfter(doc.pDoc->GetRoot(), &context));
        EXPECT_EQ(nRepaints + 1, doc.pDoc->m_nPageBarRepaints);
        ASSERT_EQ(1, doc.thumbnails.GetImageCount());
        CMemoryCanvas canvas(100, 100, RGB(255, 0, 0));
        ASSERT_TRUE(doc.thumbnails.Draw(canvas.DC(), 0, CPoint(0, 0), ILD_NORMAL));
        if (c.inside.x >= 0)
        {
            EXPECT_EQ(RGB(0, 0, 0), canvas.Pixel(c.inside.x, c.inside.y)) << c.w;
        }
        if (c.outside.x >= 0)
        {
            COLORREF grey = canvas.Pixel(c.outside.x, c.outside.y);
            EXPECT_NEAR(100, GetRValue(grey), 4) << c.w;
            EXPECT_NEAR(100, GetGValue(grey), 4);
        }
        EXPECT_EQ(0, canvas.Count(CRect(0, 0, 100, 100), RGB(255, 0, 0)));
    }
}

// Font spans split where a word's width ratio departs from the running mean
// of its span by more than 0.35; a word without width is no measure and
// does not spoil the mean.
TEST(PageAdaptorFonts, SpansSplitWhereTheTypeSizeChanges)
{
    std::vector<std::string> words = { "alpha", "beta", "nothing", "gamma", "delta" };
    std::vector<double> ratios = { 0.1, 0.2, -1, 0.15, 0.7 };
    // Boxes that give the ratios with the screen's default font, which is
    // what the split measures with (no view).
    HDC hDC = ::GetDC(NULL);
    std::string xml = "<NETLEAF><PAGE><RECT X=\"0\" Y=\"0\" WIDTH=\"12240\" HEIGHT=\"15840\"/>"
                      "<LINE><RECT X=\"0\" Y=\"0\" WIDTH=\"12240\" HEIGHT=\"400\"/>";
    int x = 0;
    for (size_t i = 0; i < words.size(); i++)
    {
        SIZE extent;
        GetTextExtentPoint32A(hDC, words[i].c_str(), (int)words[i].size(), &extent);
        int nWidth = ratios[i] < 0 ? 0 : (int)(extent.cx / (1 + ratios[i]) * 1440 / 96 + 0.5);
        xml += "<WORD>" + words[i] + "<RECT X=\"" + std::to_string(x) + "\" Y=\"0\" WIDTH=\"" +
               std::to_string(nWidth) + "\" HEIGHT=\"300\"/></WORD>";
        x += nWidth + 100;
    }
    ::ReleaseDC(NULL, hDC);
    xml += "</LINE><SPANFONT ID=\"0\" SIZE=\"12\"><MARK>/NETLEAF/PAGE[0]/LINE[0]/WORD[0]</MARK>"
           "<MARK OFFSET=\"5\">/NETLEAF/PAGE[0]/LINE[0]/WORD[4]</MARK></SPANFONT></PAGE></NETLEAF>";
    MakeDocument("split.quire", xml);
    OpenedDocument doc("split.quire", 0);
    ASSERT_EQ(0u, doc.nRestore);
    std::vector<CSpanFont*> spans = InLayer<CSpanFont>(doc.pBase);
    ASSERT_EQ(2u, spans.size());
    CIDEGINode* pLine = (CIDEGINode*)doc.Page(1)->GetChild(0);
    CSpanFont* pFirst = ((CIDEGLeafTextNLM*)pLine->GetChild(0))->GetSpanFont();
    CSpanFont* pSecond = ((CIDEGLeafTextNLM*)pLine->GetChild(4))->GetSpanFont();
    ASSERT_NE(pFirst, pSecond);
    EXPECT_EQ(pFirst, ((CIDEGLeafTextNLM*)pLine->GetChild(3))->GetSpanFont());
    EXPECT_EQ(pLine->GetChild(3), pFirst->GetEnd()->GetNode());
    EXPECT_EQ(5, pFirst->GetEnd()->GetOffset());
    EXPECT_EQ(pLine->GetChild(4), pSecond->GetStart()->GetNode());
    EXPECT_EQ(0, pSecond->GetStart()->GetOffset());
    EXPECT_EQ(5, pSecond->GetEnd()->GetOffset());
    EXPECT_EQ(0, pSecond->GetID());
}

namespace
{
class CReadOnlyCopy : public CQuire
{
public:
    explicit CReadOnlyCopy(CQuire* pSource) : CQuire(pSource, NULL) { m_bReadOnly = TRUE; }
};
}

// A page that cannot be stored is reported, and the adaptor says so.
TEST(PageAdaptorSave, AFailedWriteIsReported)
{
    MakeDocument("store.quire", content::WordsPage({ "a", "b" }));
    OpenedDocument doc("store.quire");
    ASSERT_EQ(0u, doc.nRestore);
    CMediaAdaptorNLM* pAdaptor = doc.Adaptor(1);
    pAdaptor->Save();
    EXPECT_EQ(0u, pAdaptor->GetSaveResult());
    CReadOnlyCopy readOnly(doc.pCopy);
    doc.pDoc->m_pCopy = &readOnly;
    CMessageBoxProbe probe(IDOK);
    pAdaptor->Save();
    EXPECT_EQ((UINT)QUIRE_STORAGE, pAdaptor->GetSaveResult());
    ASSERT_EQ(1u, probe.Seen().size());
    EXPECT_FALSE(probe.Seen()[0].text.empty());
    EXPECT_FALSE(probe.Seen()[0].caption.empty());
    doc.pDoc->m_pCopy = doc.pCopy;
}
