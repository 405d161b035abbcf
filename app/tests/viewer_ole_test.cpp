// The viewer's document as an OLE server inside the program's own process
// (its InitInstance, its template server): a container of plain OLE calls
// embeds a Quire document, activates it in place, edits it, saves and
// reloads it; the automation members are called by name.  What the
// container stored is read back through the document library's flat
// interface.
#include "viewer_harness.h"

#include <CodexDoc.h>
#include <CodexSrvrItem.h>
#include <CodexView.h>
#include <Engine.h>
#include <IDEGText.h>
#include <InPlaceFrame.h>
#include <OleContainer.h>
#include <PageWnd.h>
#include "embedding_support.h"
#include "flat_test_support.h"
#include <QuireFlat.h>
#include <SpanKinds.h>
#include <ViewerRes.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using olecontainer::Frame;
using olecontainer::Site;
using embedding::ReadContents;
using embedding::RefLong;
using embedding::RefString;
using embedding::RefVariant;

namespace
{

using namespace viewertest;

CTestViewerApp theApp;

std::string SampleBytes()
{
    const char* p = getenv("QUIRE_SAMPLE");
    std::ifstream in(p != NULL ? p : "", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::wstring Here(const wchar_t* name)
{
    wchar_t dir[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, dir);
    return std::wstring(dir) + L"\\" + name;
}

std::string Narrow(const std::wstring& w)
{
    return std::string(w.begin(), w.end());
}

// The words of a Quire file's bytes, through the flat interface.
std::wstring WordsOf(const std::string& bytes)
{
    std::string path = Narrow(Here(L"words.quire"));
    {
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), (std::streamsize)bytes.size());
    }
    std::wstring words;
    if (Load(path.c_str()) != 0)
        return words;
    HGLOBAL h = NULL;
    DWORD size = 0;
    if (GetWords(&h, &size) == 0 && h != NULL)
    {
        words = flattest::BlockText(h);
        ::GlobalFree(h);
    }
    Close();
    return words;
}

CCodexDoc* OnlyDocument()
{
    CDocTemplate* pTemplate = theApp.GetDocTemplate();
    POSITION pos = pTemplate->GetFirstDocPosition();
    CDocument* pDoc = pos != NULL ? pTemplate->GetNextDoc(pos) : NULL;
    return pos == NULL ? DYNAMIC_DOWNCAST(CCodexDoc, pDoc) : NULL;
}

// Calls a member of the document by name: its SCODE, the out values in
// longs (as many as given) and a string or array out value.
struct Call
{
    HRESULT hr = E_FAIL;
    SCODE sc = E_FAIL;
    long out[2] = {0, 0};
    VARIANT extra;
    Call() { ::VariantInit(&extra); }
    ~Call() { ::VariantClear(&extra); }
};

void Invoke(IDispatch* pDisp, const wchar_t* name, std::vector<VARIANT> args, Call& call)
{
    VARIANT result;
    ::VariantInit(&result);
    call.hr = olecontainer::CallByName(pDisp, name, DISPATCH_METHOD, args, &result);
    if (V_VT(&result) == VT_ERROR)
        call.sc = V_ERROR(&result);
    ::VariantClear(&result);
}

// The automation members a container calls, where the document's toolbar
// is pBar (NULL: none).
void CheckAutomation(IDispatch* pDisp, CToolBar* pBar)
{
    VARIANT count;
    ::VariantInit(&count);
    ASSERT_EQ(S_OK, olecontainer::CallByName(pDisp, L"ToolBarButtonCount", DISPATCH_PROPERTYGET,
                                             {}, &count));
    EXPECT_EQ(15, V_I4(&count));
    Call sizes;
    Invoke(pDisp, L"GetTBBttnSize", {RefLong(&sizes.out[0]), RefLong(&sizes.out[1])}, sizes);
    ASSERT_EQ(S_OK, sizes.hr);
    Call first;
    Invoke(pDisp, L"TBItemID", {olecontainer::Long(0), RefLong(&first.out[0])}, first);
    if (pBar != NULL)
    {
        EXPECT_EQ(S_OK, sizes.sc);
        EXPECT_EQ(pBar->GetButtonSize(), CSize(sizes.out[0], sizes.out[1]));
        EXPECT_EQ(S_OK, first.sc);
        EXPECT_EQ((long)pBar->GetItemID(0), first.out[0]);
        Call past;
        long n = pBar->GetToolBarCtrl().GetButtonCount();
        Invoke(pDisp, L"TBItemID", {olecontainer::Long(n), RefLong(&past.out[0])}, past);
        EXPECT_EQ(S_FALSE, past.sc);
    }
    else
    {
        EXPECT_EQ(S_FALSE, sizes.sc);
        EXPECT_EQ(S_FALSE, first.sc);
    }

    // Strings of the class library's resources.
    BSTR text = NULL;
    Call string;
    Invoke(pDisp, L"GetIDString", {olecontainer::Long(32817), RefString(&text)}, string);
    EXPECT_EQ(S_OK, string.sc);
    EXPECT_STREQ(L"Page %d", text);
    ::SysFreeString(text);
    text = NULL;
    Call missing;
    Invoke(pDisp, L"GetIDString", {olecontainer::Long(1), RefString(&text)}, missing);
    EXPECT_EQ(S_FALSE, missing.sc);
    EXPECT_EQ(nullptr, text);

    // The in-place toolbar's bitmap, as data the caller can read.
    Call bitmap;
    Invoke(pDisp, L"GetTBBMPs",
           {RefVariant(&bitmap.extra), RefLong(&bitmap.out[0]), RefLong(&bitmap.out[1])}, bitmap);
    ASSERT_EQ(S_OK, bitmap.sc);
    ASSERT_EQ(VT_ARRAY | VT_UI1, V_VT(&bitmap.extra));
    BITMAP bm;
    BYTE* pData = NULL;
    ASSERT_EQ(S_OK, ::SafeArrayAccessData(V_ARRAY(&bitmap.extra), (void**)&pData));
    memcpy(&bm, pData, sizeof(bm));
    LONG nBytes = (LONG)V_ARRAY(&bitmap.extra)->rgsabound[0].cElements;
    ::SafeArrayUnaccessData(V_ARRAY(&bitmap.extra));
    EXPECT_EQ(bm.bmWidth, bitmap.out[0]);
    EXPECT_EQ(bm.bmHeight, bitmap.out[1]);
    EXPECT_EQ(15, bm.bmHeight);
    EXPECT_EQ(0, bm.bmWidth % 16);
    EXPECT_EQ(nullptr, bm.bmBits);
    EXPECT_EQ((LONG)sizeof(bm) + bm.bmWidthBytes * bm.bmHeight, nBytes);

    // A missing out pointer.
    Call null;
    Invoke(pDisp, L"GetTBImgSize", {RefLong(NULL), RefLong(&null.out[1])}, null);
    EXPECT_EQ(E_POINTER, null.sc);
}

// The first word of the document's page 1 cut, as the user selects and cuts
// it: the word cut.
std::string CutFirstWord(CCodexDoc* pDoc)
{
    CIDEGINodePage* pPage = pDoc->GetPage(1);
    CIDEGLeafText* pWord = NULL;
    CIDEGLeaf* pLast = pPage != NULL ? pPage->Last() : NULL;
    for (CIDEGLeaf* p = pPage != NULL ? pPage->First() : NULL; p != NULL && pWord == NULL;
         p = p == pLast ? NULL : p->Next())
        if (p->IsKindOf(RUNTIME_CLASS(CIDEGLeafText)) && ((CIDEGLeafText*)p)->GetText() != NULL &&
            *((CIDEGLeafText*)p)->GetText() != 0)
            pWord = (CIDEGLeafText*)p;
    if (pWord == NULL)
        return std::string();
    std::string text = pWord->GetText();
    pDoc->SetSelection(new CSpanSelection(pWord, 0, pWord, (int)text.size(),
                                          pDoc->GetCurrentLayer()),
                       pDoc->GetView());
    pDoc->OnEditCut();
    return text;
}

int Count(const std::wstring& text, const std::string& word)
{
    std::wstring w(word.begin(), word.end());
    int n = 0;
    for (size_t i = text.find(w); i != std::wstring::npos; i = text.find(w, i + 1))
        n++;
    return n;
}

class Embedded : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_sample = SampleBytes();
        ASSERT_FALSE(m_sample.empty()) << "QUIRE_SAMPLE names the sample document";
        ASSERT_TRUE(m_frame.Create());
        m_pSite = new Site(&m_frame);
        m_path = Here(L"embedded.stg");
    }
    void TearDown() override
    {
        if (m_pObject != NULL)
            olecontainer::CloseObject(m_pObject);
        if (m_pRoot != NULL)
            m_pRoot->Release();
        m_pRoot = NULL;
        delete m_pSite;
        olecontainer::PumpMessages();
        EXPECT_EQ(nullptr, OnlyDocument());
    }
    void Reload()
    {
        if (m_pObject != NULL)
            olecontainer::CloseObject(m_pObject);
        if (m_pRoot != NULL)
            m_pRoot->Release();
        m_pRoot = NULL;
        olecontainer::PumpMessages();
        ASSERT_EQ(S_OK, olecontainer::LoadObject(m_path.c_str(), m_pSite, &m_pRoot, &m_pObject));
    }

    std::string m_sample;
    std::wstring m_path;
    Frame m_frame;
    Site* m_pSite = NULL;
    IStorage* m_pRoot = NULL;
    IOleObject* m_pObject = NULL;
};

TEST_F(Embedded, EditsMadeInPlaceAreSavedWithTheContainerAndLoadAgain)
{
    embedding::WriteEmbedding(m_path, CLSID_QuireDocument, m_sample);
    ASSERT_NO_FATAL_FAILURE(Reload());
    ASSERT_EQ(S_OK, olecontainer::Activate(m_pObject, m_pSite, OLEIVERB_UIACTIVATE));
    CCodexDoc* pDoc = OnlyDocument();
    ASSERT_NE(nullptr, pDoc);
    EXPECT_TRUE(pDoc->IsEmbedded());
    EXPECT_EQ(3u, pDoc->GetPageCount());
    ASSERT_TRUE(pDoc->IsInPlaceActive());

    // In place: the container's groups and the document's in one menu bar,
    // the in-place toolbar in the container's frame above the document.
    std::vector<std::string> titles = m_frame.MenuTitles();
    ASSERT_GE(titles.size(), 3u);
    EXPECT_EQ("&File", titles.front());
    EXPECT_NE(titles.end(), std::find(titles.begin(), titles.end(), "&Window"));
    EXPECT_NE(titles.end(), std::find(titles.begin(), titles.end(), "&Edit"));
    CInPlaceFrame* pFrame = DYNAMIC_DOWNCAST(CInPlaceFrame, pDoc->GetInPlaceFrame());
    ASSERT_NE(nullptr, pFrame);
    CDToolBar* pBar = pFrame->GetToolBar();
    EXPECT_TRUE(::IsChild(m_frame.m_hWnd, pBar->m_hWnd));
    EXPECT_TRUE(pBar->GetStyle() & WS_VISIBLE);
    EXPECT_GT(m_frame.m_border.top, 0);
    // The document's view shows in the in-place frame.
    CView* pView = pFrame->GetActiveView();
    ASSERT_NE(nullptr, pView);
    EXPECT_TRUE(pView->IsKindOf(RUNTIME_CLASS(CCodexView)));
    EXPECT_EQ(pFrame, pView->GetParentFrame());

    // The document's own frame (hidden while embedded) shows the contents
    // that came after it was made: its page bar holds the three pages.
    int nBarItems = -1;
    for (POSITION pos = pDoc->GetFirstViewPosition(); pos != NULL;)
    {
        CCodexView* pOwn = DYNAMIC_DOWNCAST(CCodexView, pDoc->GetNextView(pos));
        CPageWnd* pPages = pOwn != NULL ? DYNAMIC_DOWNCAST(CPageWnd, pOwn->GetPageBar()) : NULL;
        COXShortcutList* pList =
            pPages != NULL ? pPages->GetGroupList(pPages->GetExpandedGroup()) : NULL;
        if (pList != NULL)
            nBarItems = pList->GetItemCount();
    }
    EXPECT_EQ(3, nBarItems);

    // The automation members describe that toolbar while in place.
    ASSERT_NO_FATAL_FAILURE(CheckAutomation(pDoc->GetIDispatch(FALSE), pBar));

    // An edit made while embedded, then the container's save.
    std::string word = CutFirstWord(pDoc);
    ASSERT_FALSE(word.empty());
    EXPECT_TRUE(pDoc->IsModified());
    ASSERT_EQ(S_OK, olecontainer::SaveObject(m_pObject, m_pRoot, m_pSite->m_pStorage));
    EXPECT_FALSE(pDoc->IsModified());
    EXPECT_EQ(S_OK, olecontainer::Deactivate(m_pSite));
    EXPECT_FALSE(pDoc->IsInPlaceActive());

    // The container's storage holds the whole document with the edit.
    std::wstring before = WordsOf(m_sample);
    std::string saved = ReadContents(m_pSite->m_pStorage);
    std::wstring after = WordsOf(saved);
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(Count(before, word) - 1, Count(after, word));
    EXPECT_EQ(before.size() - word.size() - 1, after.size());

    // Loaded again, the document is the one saved.
    ASSERT_NO_FATAL_FAILURE(Reload());
    ASSERT_EQ(S_OK, OleRun(m_pObject));
    pDoc = OnlyDocument();
    ASSERT_NE(nullptr, pDoc);
    EXPECT_EQ(3u, pDoc->GetPageCount());
    EXPECT_FALSE(pDoc->IsModified());
    ASSERT_EQ(S_OK, olecontainer::SaveObject(m_pObject, m_pRoot, m_pSite->m_pStorage));
    EXPECT_EQ(after, WordsOf(ReadContents(m_pSite->m_pStorage)));
}

TEST_F(Embedded, TheItemIsThreeThousandHimetricSquare)
{
    embedding::WriteEmbedding(m_path, CLSID_QuireDocument, m_sample);
    ASSERT_NO_FATAL_FAILURE(Reload());
    ASSERT_EQ(S_OK, OleRun(m_pObject));
    SIZEL size = {0, 0};
    ASSERT_EQ(S_OK, m_pObject->GetExtent(DVASPECT_CONTENT, &size));
    EXPECT_EQ(3000, size.cx);
    EXPECT_EQ(3000, size.cy);
    CCodexDoc* pDoc = OnlyDocument();
    ASSERT_NE(nullptr, pDoc);
    COleServerItem* pItem = pDoc->GetEmbeddedItem();
    ASSERT_TRUE(pItem->IsKindOf(RUNTIME_CLASS(CCodexSrvrItem)));
    // Other aspects are the framework's: the item has no thumbnail of its own.
    CSize thumb(1, 1);
    pItem->m_sizeExtent = CSize(0, 0);
    EXPECT_FALSE(pItem->OnGetExtent(DVASPECT_THUMBNAIL, thumb));
}

TEST_F(Embedded, DamagedContentsAreRefusedAndANewObjectStillWorks)
{
    embedding::WriteEmbedding(m_path, CLSID_QuireDocument, "not a document at all");
    // Refused by the load (served in this process at once) or by the run.
    HRESULT hr = olecontainer::LoadObject(m_path.c_str(), m_pSite, &m_pRoot, &m_pObject);
    if (hr == S_OK)
    {
        EXPECT_NE(S_OK, OleRun(m_pObject));
    }
    if (m_pObject != NULL)
        olecontainer::CloseObject(m_pObject);
    if (m_pRoot != NULL)
        m_pRoot->Release();
    m_pRoot = NULL;
    olecontainer::PumpMessages();
    EXPECT_EQ(nullptr, OnlyDocument());

    // A new object stores nothing until it has content, and loads again.
    ASSERT_EQ(S_OK, olecontainer::InsertObject(CLSID_QuireDocument, m_path.c_str(), m_pSite,
                                               &m_pRoot, &m_pObject));
    ASSERT_EQ(S_OK, olecontainer::SaveObject(m_pObject, m_pRoot, m_pSite->m_pStorage));
    EXPECT_TRUE(ReadContents(m_pSite->m_pStorage).empty());
    ASSERT_NO_FATAL_FAILURE(Reload());
    EXPECT_EQ(S_OK, OleRun(m_pObject));
    ASSERT_NE(nullptr, OnlyDocument());
    EXPECT_EQ(0u, OnlyDocument()->GetPageCount());
}

TEST(Automation, AnAutomatedDocumentAnswersByNameWithoutAToolbar)
{
    IDispatch* pDisp = NULL;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_QuireDocument, NULL, CLSCTX_LOCAL_SERVER,
                                     IID_IDispatch, (void**)&pDisp));
    // A document of its own: its frame is the program's child frame, whose
    // frame above has the standard toolbar.
    CCodexDoc* pDoc = OnlyDocument();
    ASSERT_NE(nullptr, pDoc);
    CToolBar* pBar = pDoc->GetStandardToolBar();
    ASSERT_NO_FATAL_FAILURE(CheckAutomation(pDisp, pBar));
    // The property is read and written.
    VARIANT v = olecontainer::Long(20);
    ASSERT_EQ(S_OK, olecontainer::CallByName(pDisp, L"ToolBarButtonCount", DISPATCH_PROPERTYPUT,
                                             {v}, NULL));
    EXPECT_EQ(20, pDoc->m_nToolBarButtonCount);
    pDisp->Release();
    olecontainer::PumpMessages();
    EXPECT_EQ(nullptr, OnlyDocument());
}

} // namespace
