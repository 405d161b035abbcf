// Shared fixtures of the engine's tests: the checked heap for the whole
// program, a behaviour that records every hook it sees and claims where it
// is told to, a document whose view services the test sets, and a small
// hand-built tree (a root, two pages, lines of words).
#pragma once

#include <gtest/gtest.h>
#include <Engine.h>
#include <CheckedHeap.h>
#include <afxext.h>
#include <SpanFont.h>

#include <stdio.h>
#include <string>
#include <vector>

// Blocks freed by this program go through the class library's checked heap
// as well, so that test objects deleted by the engine are poisoned too.
static const bool s_bRoutedToCheckedHeap = (AfxSetModuleFree(EngineFree), true);

// A crash (a poisoned object used, most likely) ends the program at once
// with its code and address, instead of waiting in the system's debugger.
inline LONG WINAPI ReportCrash(EXCEPTION_POINTERS* pInfo)
{
    fprintf(stderr, "crash: exception 0x%08lX at %p\n",
            (unsigned long)pInfo->ExceptionRecord->ExceptionCode,
            pInfo->ExceptionRecord->ExceptionAddress);
    fflush(stderr);
    ::TerminateProcess(::GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

class CheckedHeapEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
        ::SetUnhandledExceptionFilter(ReportCrash);
        EngineCheckHeap(TRUE);
    }
    void TearDown() override { EngineCheckHeap(FALSE); }
};

static ::testing::Environment* const g_checkedHeap =
    ::testing::AddGlobalTestEnvironment(new CheckedHeapEnvironment);

// ---------------------------------------------------------------------------
// The recording behaviour

// Every hook call, as "tag.Hook", in the order made.
inline std::vector<std::string>& HookLog()
{
    static std::vector<std::string> log;
    return log;
}

inline std::string Joined(const std::vector<std::string>& entries)
{
    std::string all;
    for (const std::string& e : entries)
        all += (all.empty() ? "" : " ") + e;
    return all;
}

class CRecorder : public CBehavior
{
public:
    explicit CRecorder(const char* tag, int nPriority = 0)
        : m_tag(tag), m_nPriority(nPriority), m_nCalls(0) {}
    ~CRecorder() override { HookLog().push_back(m_tag + ".~"); }

    // Claim (return 1) at the nth call of that hook (1 for the first).
    CRecorder* ClaimAt(const char* hook, int n = 1)
    {
        m_claimHook = hook;
        m_nClaimAt = n;
        m_nCalls = 0;
        return this;
    }

    int GetPriority() override { return m_nPriority; }
    BOOL FormatBefore(CIDEG*, CGraphicsContext*) override { return Hook("FormatBefore"); }
    BOOL FormatAfter(CIDEG*, CGraphicsContext*) override { return Hook("FormatAfter"); }
    BOOL CommitBefore(CIDEG*, CGraphicsContext*) override { return Hook("CommitBefore"); }
    BOOL CommitAfter(CIDEG*, CGraphicsContext*) override { return Hook("CommitAfter"); }
    BOOL PaintBefore(CDC*, CGraphicsContext*, CIDEG*) override { return Hook("PaintBefore"); }
    BOOL PaintAfter(CDC*, CGraphicsContext*, CIDEG*) override { return Hook("PaintAfter"); }
    BOOL PaintBeforeEx(CDC*, CGraphicsContext*, CIDEG*) override { return Hook("PaintBeforeEx"); }
    BOOL PaintAfterEx(CDC*, CGraphicsContext*, CIDEG*) override { return Hook("PaintAfterEx"); }
    BOOL EventBefore(CCodexEvent*) override { return Hook("EventBefore"); }
    BOOL EventAfter(CCodexEvent*) override { return Hook("EventAfter"); }
    BOOL SplitBefore(UINT, int, CIDEG*, CIDEG*) override { return Hook("SplitBefore"); }
    BOOL SplitAfter(UINT, int, CIDEG*, CIDEG*) override { return Hook("SplitAfter"); }
    BOOL JoinBefore(CIDEG*, int) override { return Hook("JoinBefore"); }
    BOOL JoinAfter(CIDEG*, int) override { return Hook("JoinAfter"); }

    std::string m_tag;

private:
    BOOL Hook(const char* name)
    {
        HookLog().push_back(m_tag + "." + name);
        return m_claimHook == name && ++m_nCalls == m_nClaimAt;
    }

    int m_nPriority;
    std::string m_claimHook;
    int m_nClaimAt = 0;
    int m_nCalls;
};

// The handler that each message reaches ("" for none).
struct HandlerCase
{
    UINT message;
    const char* handler;
};
const HandlerCase g_handlerCases[] = {
    {WM_KEYDOWN, "KeyDown"},
    {WM_MOUSEMOVE, "MouseMove"},
    {WM_LBUTTONDOWN, "LButtonDown"},
    {WM_LBUTTONUP, "LButtonUp"},
    {WM_LBUTTONDBLCLK, "LButtonDblClk"},
    {WM_RBUTTONDOWN, "RButtonDown"},
    {WM_RBUTTONUP, "RButtonUp"},
    {WM_CHAR, ""},
};

// A behaviour or leaf that logs which of its handlers an event reached.
template <class Base>
class CHandlerLogger : public Base
{
public:
    using Base::Base;
    BOOL OnLButtonDown(CCodexEvent*) override { return Log("LButtonDown"); }
    BOOL OnRButtonDown(CCodexEvent*) override { return Log("RButtonDown"); }
    BOOL OnLButtonUp(CCodexEvent*) override { return Log("LButtonUp"); }
    BOOL OnRButtonUp(CCodexEvent*) override { return Log("RButtonUp"); }
    BOOL OnKeyDown(CCodexEvent*) override { return Log("KeyDown"); }
    BOOL OnLButtonDblClk(CCodexEvent*) override { return Log("LButtonDblClk"); }
    BOOL OnMouseMove(CCodexEvent*) override { return Log("MouseMove"); }

    std::string m_prefix;

protected:
    BOOL Log(const char* what)
    {
        HookLog().push_back(m_prefix + what);
        return TRUE;
    }
};

// An event of one message at a point (the record lives until the next call).
inline CCodexEvent* EventAt(MSG& msg, CPoint& point, UINT message, WPARAM wParam = 0)
{
    static CCodexEvent event;
    memset(&msg, 0, sizeof(msg));
    msg.message = message;
    msg.wParam = wParam;
    event = CCodexEvent(&msg);
    event.m_pPoint = &point;
    return &event;
}

// ---------------------------------------------------------------------------
// A document whose view services the test sets

class CTestDoc : public CCodexDoc
{
public:
    UINT GetPageNumber() override { return m_nPage; }
    UINT GetPageCount() override { return m_nPageCount; }
    BOOL GetViewZoom(CSize& zoom, CSize& lastZoom) override
    {
        if (!m_bView)
            return FALSE;
        zoom = m_zoom;
        lastZoom = m_lastZoom;
        return TRUE;
    }
    void Repaint(CRect* pRect, long lHint) override
    {
        m_repaints.push_back(pRect != NULL ? *pRect : CRect(-1, -1, -1, -1));
        m_lastHint = lHint;
    }
    void Format(int) override { m_nFormats++; }
    void SetViewCursor() override { m_nCursors++; }
    UINT TrackPopupMenu(HMENU hMenu, CPoint, CView*) override
    {
        m_nMenuEntries = ::GetMenuItemCount(hMenu);
        m_hTrackedMenu = hMenu;
        return m_nChoice;
    }

    UINT m_nPage = 1;
    UINT m_nPageCount = 2;
    BOOL m_bView = FALSE;
    CSize m_zoom = CSize(100, 100);
    CSize m_lastZoom = CSize(100, 100);
    std::vector<CRect> m_repaints;
    long m_lastHint = 0;
    int m_nFormats = 0;
    int m_nCursors = 0;
    UINT m_nChoice = 0;
    int m_nMenuEntries = -1;
    HMENU m_hTrackedMenu = NULL;
};

// ---------------------------------------------------------------------------
// A hand-built tree of a document of class TDoc: two pages of 8.5 x 11
// inches; page 1 holds a DIV with two lines of two words, page 2 (whose
// sheet starts lower in document space) one line of one word.  Rectangles
// are in document units; the pages belong to the fixture (as they would to
// their page adaptors) and go before the document.

template <class TDoc>
struct TestTreeOf
{
    TDoc* pDoc;
    CIDEGINodeRoot* pRoot;
    CIDEGINodePage* pPage1;
    CIDEGINodePage* pPage2;
    CIDEGINode* pDiv;
    CIDEGINode* pLine1;
    CIDEGINode* pLine2;
    CIDEGINode* pLine3;
    CIDEGLeafTextNLM* pWords[5];   // alpha beta / gamma delta / epsilon

    TestTreeOf()
    {
        pDoc = new TDoc();
        pRoot = pDoc->GetRoot();
        pPage1 = Page(1, CRect(0, 0, 12240, 15840));
        pPage2 = Page(2, CRect(0, 16000, 12240, 31840));
        pDiv = Inner(pPage1, "DIV", CRect(1440, 1440, 10800, 4320));
        pLine1 = Inner(pDiv, "LINE", CRect(1440, 1440, 10800, 1800));
        pLine2 = Inner(pDiv, "LINE", CRect(1440, 2880, 10800, 3240));
        pLine3 = Inner(pPage2, "LINE", CRect(1440, 17440, 10800, 17800));
        pWords[0] = Word(pLine1, "alpha", CRect(1440, 1440, 2880, 1800));
        pWords[1] = Word(pLine1, "beta", CRect(3600, 1440, 5040, 1800));
        pWords[2] = Word(pLine2, "gamma", CRect(1440, 2880, 2880, 3240));
        pWords[3] = Word(pLine2, "delta", CRect(3600, 2880, 5040, 3240));
        pWords[4] = Word(pLine3, "epsilon", CRect(1440, 17440, 2880, 17800));
    }

    ~TestTreeOf()
    {
        delete pPage1;
        delete pPage2;
        delete pDoc;
    }

    CIDEGINodePage* Page(UINT nNumber, const CRect& rect)
    {
        CIDEGINodePage* pPage = new CIDEGINodePage("PAGE", NULL);
        pPage->SetPageNumber(nNumber);
        pPage->SetDocumentRect(rect);
        pRoot->AddChild(pPage);
        return pPage;
    }

    static CIDEGINode* Inner(CIDEGINode* pParent, const char* name, const CRect& rect)
    {
        CIDEGINode* pNode = new CIDEGINode(name, NULL);
        pNode->SetDocumentRect(rect);
        pParent->AddChild(pNode);
        return pNode;
    }

    static CIDEGLeafTextNLM* Word(CIDEGINode* pParent, const char* text, const CRect& rect)
    {
        CIDEGLeafTextNLM* pWord = new CIDEGLeafTextNLM("WORD", text, NULL);
        pWord->SetDocumentRect(rect);
        pParent->AddChild(pWord);
        return pWord;
    }

    // Formats the whole tree as the document would: 96 dpi, zoom 100.
    void Format(BOOL bForce = TRUE)
    {
        CGraphicsContext context;
        context.m_resolution = CSize(96, 96);
        pRoot->Format(&context, bForce);
    }
};

typedef TestTreeOf<CTestDoc> TestTree;

// A layer of the tree's document, owned by the document.
inline CLayer* AddLayer(CCodexDoc* pDoc, const char* name)
{
    CLayer* pLayer = new CLayer(name, pDoc, 0xFF00FF, 0);
    pDoc->AddLayer(pLayer);
    return pLayer;
}
