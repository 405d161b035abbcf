// The document view: double-buffered drawing, zoom and scrolling, paging,
// events into the document, context menu, keys, find and printing.
#include "CodexView.h"
#include "PageWnd.h"
#include "PrintDialogCustom.h"
#include "Engine.h"
#include "ClassLib.h"
#include "ClassLibMessages.h"
#include "IDEGImage.h"
#include "MediaContent.h"
#include "SpanKinds.h"
#include <MessageBroker.h>
#include <UzStatsLog.h>
#include <afxpriv.h>
#include <cmath>
#include <afxext.h>
#include <mbstring.h>
#include <algorithm>

#include "../../resources/include/ViewerRes.h"

namespace
{
// Shows one page of the document at a time and turns commands, keys and mouse messages into page
// moves, zoom changes, scrolling or document events. The document does the layout: after a zoom or
// display change nodes are marked dirty and formatted, and the scroll sizes then come from the
// page's box. Drawing goes through a memory bitmap, while printing records the page as an enhanced
// metafile and plays it onto the paper. Both use the view's zoom pair and current page, so
// printing has to put them back when it is done.
const UINT kDrawFailed = 0xF023;
// The system hands out this number at run time, the same one to every program that registers the
// string, so the message map needs ON_REGISTERED_MESSAGE rather than a constant entry.
const UINT kFindMessage = ::RegisterWindowMessageA(FINDMSGSTRING);
const COLORREF kBackground = RGB(0x80, 0x80, 0x80);

// The order matters twice: the zoom command ids from ID_ZOOM_25 up index this table, and
// OnZoomCustom takes the first entry above the current zoom, which needs ascending values.
const int kZoomPresets[] = {25, 50, 75, 100, 125, 150, 175, 200, 250, 300};

HINSTANCE ClassLibResources()
{
    return GetResourceHandle(RUNTIME_CLASS(CCodexView));
}

// Tells the user that drawing could not get its memory bitmap. The text loads under the resources
// the caller has in force, the caption under the switch made here, whose scope ends before the
// message is shown.
void ReportDrawFailure()
{
    CString text, caption;
    text.LoadString(kDrawFailed);
    {
        CCodexResourceSwitch resources(RUNTIME_CLASS(CCodexView));
        caption.LoadString(IDS_DRAW_FAILED_CAPTION);
    }
    DisplayMessage(text, caption, 3, 0, 0);
}

BOOL IsTextLeaf(CIDEG* pNode)
{
    return pNode != NULL && pNode->IsKindOf(RUNTIME_CLASS(CIDEGLeafText));
}

// Finds the leaf that carries a page's scanned bitmap, which the background options work on.
// Returns NULL for a missing page and for one without such a leaf.
CIDEGLeafDIB* FirstBitmapLeaf(CIDEGINodePage* pPage)
{
    if (pPage == NULL)
        return NULL;
    CIDEGLeaf* pLast = pPage->Last();
    for (CIDEGLeaf* pLeaf = pPage->First(); pLeaf != NULL; pLeaf = pLeaf->Next())
    {
        if (pLeaf->IsKindOf(RUNTIME_CLASS(CIDEGLeafDIB)))
            return (CIDEGLeafDIB*)pLeaf;
        // The end test comes after the type test so that the page's last leaf is examined too.
        // Without it the walk could run on into the leaves of the next page, since Next is also
        // how find crosses pages.
        if (pLeaf == pLast)
            break;
    }
    return NULL;
}

// A word against a leaf's text: the whole text when whole words are asked
// for, else (first word) anywhere in it or (later words) at its beginning;
// lengths in bytes, so double-byte text compares whole characters.
BOOL WordMatches(const CString& word, const char* text, BOOL bMatchCase, BOOL bWholeWord,
                 BOOL bFirst)
{
    if (text == NULL)
        return FALSE;
    // Lengths are bytes, as the _mbsnb functions expect. For the word "cat" against "concat", the
    // first-word search matches at byte 3, where 3 + 3 <= 6 still holds; as a later word it fails,
    // because only the beginning is compared; as a whole word it fails on 3 against 6.
    size_t nWord = (size_t)word.GetLength(), nText = strlen(text);
    const unsigned char* w = (const unsigned char*)(LPCTSTR)word;
    const unsigned char* t = (const unsigned char*)text;
    auto same = [&](const unsigned char* at) {
        return bMatchCase ? _mbsnbcmp(at, w, nWord) == 0 : _mbsnbicmp(at, w, nWord) == 0;
    };
    if (bWholeWord)
        return nText == nWord && same(t);
    if (!bFirst)
        return nText >= nWord && same(t);
    // The bound keeps the comparison inside the text, and the step goes by whole characters, so a
    // match cannot begin on the second byte of a double-byte character.
    for (const unsigned char* at = t; (size_t)(at - t) + nWord <= nText; at = _mbsinc(at))
        if (same(at))
            return TRUE;
    return FALSE;
}

// The words of a search text, split at white space.
CStringArray* SplitWords(const CString& text, CStringArray& words)
{
    CString word;
    for (const unsigned char* p = (const unsigned char*)(LPCTSTR)text; *p != 0; p = _mbsinc(p))
    {
        // The test takes a whole multibyte character, so a double-byte space splits words as well.
        // Runs of spaces add no empty words, because an empty word is not stored.
        if (_ismbcspace(_mbsnextc(p)))
        {
            if (!word.IsEmpty())
                words.Add(word);
            word.Empty();
        }
        else
            word += CString((const char*)p, (int)(_mbsinc(p) - p));
    }
    // The last word has no space after it to trigger the add in the loop. A text of nothing but
    // spaces leaves the array empty, which FindWords checks before it reads the first word.
    if (!word.IsEmpty())
        words.Add(word);
    return &words;
}
} // namespace

IMPLEMENT_SERIAL(CCodexView, CScrollView, 1)

BEGIN_MESSAGE_MAP(CCodexView, CScrollView)
    ON_COMMAND(ID_VIEW_IMAGE, OnViewImage)
    ON_UPDATE_COMMAND_UI(ID_VIEW_IMAGE, OnUpdateViewImage)
    ON_COMMAND(ID_VIEW_TEXT, OnViewText)
    ON_UPDATE_COMMAND_UI(ID_VIEW_TEXT, OnUpdateViewText)
    ON_COMMAND_EX_RANGE(ID_ZOOM_25, ID_ZOOM_300, OnZoom)
    ON_UPDATE_COMMAND_UI_RANGE(ID_ZOOM_25, ID_ZOOM_300, OnUpdateZoom)
    ON_COMMAND(ID_ZOOM_CUSTOM, OnZoomCustom)
    ON_COMMAND(ID_POINT_MODE, OnPointMode)
    ON_UPDATE_COMMAND_UI(ID_POINT_MODE, OnUpdatePointMode)
    ON_COMMAND(ID_SELECT_MODE, OnSelectMode)
    ON_UPDATE_COMMAND_UI(ID_SELECT_MODE, OnUpdateSelectMode)
    ON_COMMAND(ID_SHOW_ANNOTATIONS, OnShowAnnotations)
    ON_UPDATE_COMMAND_UI(ID_SHOW_ANNOTATIONS, OnUpdateShowAnnotations)
    ON_COMMAND(ID_PAGE_PREVIOUS, OnPagePrevious)
    ON_UPDATE_COMMAND_UI(ID_PAGE_PREVIOUS, OnUpdatePagePrevious)
    ON_COMMAND(ID_PAGE_NEXT, OnPageNext)
    ON_UPDATE_COMMAND_UI(ID_PAGE_NEXT, OnUpdatePageNext)
    ON_COMMAND(ID_PAGE_FIRST, OnPageFirst)
    ON_UPDATE_COMMAND_UI(ID_PAGE_FIRST, OnUpdatePageFirst)
    ON_COMMAND(ID_PAGE_LAST, OnPageLast)
    ON_UPDATE_COMMAND_UI(ID_PAGE_LAST, OnUpdatePageLast)
    ON_COMMAND_EX_RANGE(ID_PAGE_N_FIRST, ID_PAGE_N_LAST, OnPageN)
    ON_COMMAND(ID_EDIT_FIND, OnEditFind)
    ON_UPDATE_COMMAND_UI(ID_EDIT_FIND, OnUpdateEditFind)
    ON_REGISTERED_MESSAGE(kFindMessage, OnFindHelper)
    ON_COMMAND(ID_CANCEL_EDIT_SRVR, OnCancelEditSrvr)
    ON_COMMAND(ID_FILE_PRINT, CView::OnFilePrint)
    ON_COMMAND(ID_FILE_PRINT_DIRECT, CView::OnFilePrint)
    ON_COMMAND(ID_FILE_PRINT_PREVIEW, CView::OnFilePrintPreview)
    ON_MESSAGE(0xB71, OnImageAdjustmentHelp)
    ON_WM_DESTROY()
    ON_WM_ERASEBKGND()
    ON_WM_CONTEXTMENU()
    ON_WM_SETCURSOR()
    ON_WM_KEYDOWN()
    ON_WM_SIZE()
    ON_WM_PARENTNOTIFY()
    ON_MESSAGE(WM_HELPHITTEST, OnHelpHitTest)
END_MESSAGE_MAP()

CCodexView::CCodexView()
    : m_pLens(NULL), m_nPage(1), m_nPrintPage(1), m_contextPoint(0, 0), m_nPopupCmd(0),
      m_hCursor(::LoadCursor(NULL, IDC_ARROW)), m_bShowAnnotations(TRUE), m_zoom(100, 100),
      m_lastZoom(100, 100), m_scrollRange(0, 0), m_pPageBar(NULL), m_pFindDialog(NULL),
      m_hPrintPicture(NULL), m_printPictureSize(0, 0)
{
    RegisterCommands();
}

CCodexView::~CCodexView()
{
    // The picture is a GDI handle that no wrapper object owns, so it has to be released here if
    // printing left one behind.
    DropPrintPicture();
    DeregisterCommands();
}

// Makes this view's command numbers known to the broker under the library's resource handle. Each
// view does this in its constructor, and DeregisterCommands must release exactly the same ids with
// the same handle; an id added here has to be added there too.
void CCodexView::RegisterCommands()
{
    HINSTANCE hRes = ClassLibResources();
    const UINT ids[] = {ID_VIEW_IMAGE, ID_VIEW_TEXT, ID_ZOOM_CUSTOM, ID_POINT_MODE,
                        ID_SELECT_MODE, ID_SHOW_ANNOTATIONS, ID_PAGE_FIRST, ID_PAGE_LAST,
                        ID_PAGE_NEXT, ID_PAGE_PREVIOUS};
    for (UINT id : ids)
        CMessageBroker::RegisterCmdMsg(id, hRes);
    for (UINT id = ID_ZOOM_25; id <= ID_ZOOM_300; id++)
        CMessageBroker::RegisterCmdMsg(id, hRes);
    for (UINT id = ID_PAGE_N_FIRST; id <= ID_PAGE_N_LAST; id++)
        CMessageBroker::RegisterCmdMsg(id, hRes);
    CMessageBroker::RegisterCmdMsg(ID_EDIT_FIND, hRes);
}

void CCodexView::DeregisterCommands()
{
    // Every registration is released, find's included: the broker counts
    // registrations, and one left behind would keep the number for good.
    HINSTANCE hRes = ClassLibResources();
    const UINT ids[] = {ID_VIEW_IMAGE, ID_VIEW_TEXT, ID_ZOOM_CUSTOM, ID_POINT_MODE,
                        ID_SELECT_MODE, ID_SHOW_ANNOTATIONS, ID_PAGE_FIRST, ID_PAGE_LAST,
                        ID_PAGE_NEXT, ID_PAGE_PREVIOUS, ID_EDIT_FIND};
    for (UINT id : ids)
        CMessageBroker::DeregisterCmdMsg(id, hRes);
    for (UINT id = ID_ZOOM_25; id <= ID_ZOOM_300; id++)
        CMessageBroker::DeregisterCmdMsg(id, hRes);
    for (UINT id = ID_PAGE_N_FIRST; id <= ID_PAGE_N_LAST; id++)
        CMessageBroker::DeregisterCmdMsg(id, hRes);
}

// Returns NULL both for a view without a document and for a document of another class, so callers
// test a single value before using it.
CCodexDoc* CCodexView::GetDocument() const
{
    return m_pDocument != NULL && m_pDocument->IsKindOf(RUNTIME_CLASS(CCodexDoc))
               ? (CCodexDoc*)m_pDocument
               : NULL;
}

// ---------------------------------------------------------------------------
// Attributes

CString CCodexView::GetAttr(const char* name)
{
    CString value;
    m_attributes.GetAttr(name, value);
    return value;
}

void CCodexView::SetAttr(const char* name, const char* value)
{
    m_attributes.SetAttr(name, value);
}

void CCodexView::SetAttr(const char* name, int nValue)
{
    m_attributes.SetAttr(name, nValue);
}

void CCodexView::SetAttr(const char* name, UINT nValue)
{
    m_attributes.SetAttr(name, nValue);
}

void CCodexView::RemoveAttr(const char* name)
{
    m_attributes.RemoveKey(name);
}

// The display mode lives in the attribute list and not in a member. Image view stores 1 and text
// view -2, so the lowest bit tells them apart: 1 & 1 is 1, -2 & 1 is 0. A missing attribute counts
// as image.
int CCodexView::GetDisplay()
{
    int nDisplay = 1;
    if (!m_attributes.GetAttr("DISPLAY", nDisplay))
        nDisplay = 1;
    return nDisplay;
}

// ---------------------------------------------------------------------------
// Drawing

BOOL CCodexView::PreCreateWindow(CREATESTRUCT& cs)
{
    // Clipping out the children keeps the full-client copy in OnDraw from painting over child
    // windows such as the word editor.
    cs.style |= WS_CLIPCHILDREN | 0x2000;
    return CScrollView::PreCreateWindow(cs);
}

// Paints the page into a bitmap the size of the client area and copies it to the window in one
// step, so no half-drawn state shows. Nothing is drawn without a document root or when the clip
// area is empty.
void CCodexView::OnDraw(CDC* pDC)
{
    CCodexDoc* pDoc = GetDocument();
    CRect clip;
    if (pDoc == NULL || pDoc->GetRoot() == NULL || pDC->GetClipBox(&clip) == NULLREGION ||
        clip.IsRectEmpty())
        return;
    CGraphicsContext context;
    context.m_zoom = m_zoom;
    context.m_lastZoom = m_lastZoom;
    context.m_nDisplay = GetDisplay();
    context.m_resolution = CSize(pDC->GetDeviceCaps(LOGPIXELSX), pDC->GetDeviceCaps(LOGPIXELSY));
    CCodexResourceSwitch resources(RUNTIME_CLASS(CCodexView));

    CRect client;
    GetClientRect(&client);
    CDC memory;
    CBitmap bitmap;
    if (!memory.CreateCompatibleDC(pDC) ||
        !bitmap.CreateCompatibleBitmap(pDC, client.Width(), client.Height()))
    {
        ReportDrawFailure();
        return;
    }
    CPoint origin = pDC->GetViewportOrg();
    // The memory DC takes over the scrolled origin, so the nodes can paint in document
    // coordinates. Scrolled down by 300, the origin is -300 and document row 500 lands on bitmap
    // row 200.
    memory.SetViewportOrg(origin);
    CBitmap* pOld = memory.SelectObject(&bitmap);
    // A page shrunk below 100 % averages its pixels; the device's default
    // mode would AND them into dark noise.
    memory.SetStretchBltMode(HALFTONE);
    ::SetBrushOrgEx(memory.GetSafeHdc(), 0, 0, NULL);
    // A compatible bitmap starts with undefined contents, so the clip area gets its background
    // before the page paints over it.
    memory.FillSolidRect(&clip, kBackground);
    CRect area = clip;
    pDoc->GetRoot()->Paint(area, clip, &memory, &context);

    // Both origins go back to zero for the copy, because the bitmap already holds window pixels;
    // leaving the scroll offset in would shift the picture twice. The window's own clip region
    // limits what the copy changes.
    pDC->SetViewportOrg(0, 0);
    pDC->SetWindowOrg(0, 0);
    memory.SetViewportOrg(0, 0);
    memory.SetWindowOrg(0, 0);
    pDC->BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
    // The bitmap is declared after the DC and so is destroyed first; GDI cannot delete a bitmap
    // that is still selected into a DC.
    memory.SelectObject(pOld);
}

BOOL CCodexView::OnEraseBkgnd(CDC*)
{
    // Reporting the background as erased stops Windows from filling the window before OnDraw does,
    // which would flicker.
    return TRUE;
}

// ---------------------------------------------------------------------------
// Scrolling and zoom

CPoint CCodexView::GetScrollPosition()
{
    return CScrollView::GetScrollPosition();
}

// Derives the scroll sizes from the page's formatted box and the window. It must run after the
// document has formatted, otherwise it takes the size of the previous zoom. Without a page the old
// sizes stay.
void CCodexView::SetScrollInfo()
{
    CCodexDoc* pDoc = GetDocument();
    CIDEGINodePage* pPage = pDoc != NULL ? pDoc->GetPage() : NULL;
    if (pPage == NULL)
        return;
    // The document has just formatted the page at the current zoom: its
    // device size is the total size as it stands.
    CRect box = pPage->GetBoundingBox();
    CSize total(std::max((int)box.right, 1), std::max((int)box.bottom, 1));
    // The layout now matches the current zoom, so the previous zoom catches up with it.
    m_lastZoom = m_zoom;
    CRect client(0, 0, 0, 0);
    if (GetSafeHwnd() != NULL)
        GetClientRect(&client);
    // A line is a tenth of the window and a page is the window less one line, so that some of the
    // old content stays in sight. A client area of 800 by 600 gives lines of 80 by 60 and pages of
    // 720 by 540. The lower limit of 1 covers a window with no size yet.
    CSize line(std::max(client.Width() / 10, 1), std::max(client.Height() / 10, 1));
    CSize page(std::max((int)(client.Width() - line.cx), 1), std::max((int)(client.Height() - line.cy), 1));
    SetScrollSizes(MM_TEXT, total, page, line);
    // The farthest scroll position on each axis, 0 when the page fits. A page 1400 high in a
    // window 600 high gives 800; OnKeyDown compares against it to decide whether Page Down scrolls
    // or turns the page.
    m_scrollRange = CSize(std::max((int)(total.cx - client.Width()), 0),
                          std::max((int)(total.cy - client.Height()), 0));
}

// Changes the zoom and has the page laid out again. Returns FALSE and changes nothing for the same
// zoom, for a zoom that is not positive or without a document. The scroll sizes are left alone:
// callers follow up with SetScrollInfo.
BOOL CCodexView::SetZoomFactor(CSize zoom, BOOL bRedraw)
{
    CCodexDoc* pDoc = GetDocument();
    if (pDoc == NULL || zoom == m_zoom || zoom.cx <= 0 || zoom.cy <= 0)
        return FALSE;
    // The old zoom is kept for the formatting below, which starts from a layout made at that zoom.
    // The page has to be marked dirty before Format.
    m_lastZoom = m_zoom;
    m_zoom = zoom;
    CIDEGINodePage* pPage = pDoc->GetPage();
    if (pPage != NULL)
        pPage->MarkDirtyDown();
    pDoc->Format(0);
    pDoc->SetCaret(NULL);
    if (bRedraw && GetSafeHwnd() != NULL)
        Invalidate(FALSE);
    return TRUE;
}

BOOL CCodexView::OnZoom(UINT nID)
{
    // The ids are consecutive in table order, so ID_ZOOM_25 + 3 gives entry 3, which is 100. The
    // message map range keeps the index inside the table.
    int z = kZoomPresets[nID - ID_ZOOM_25];
    SetZoomFactor(CSize(z, z), TRUE);
    SetScrollInfo();
    GetDocument()->UpdateAllViews(this);
    return TRUE;
}

void CCodexView::OnUpdateZoom(CCmdUI* pCmdUI)
{
    int z = kZoomPresets[pCmdUI->m_nID - ID_ZOOM_25];
    pCmdUI->SetCheck(m_zoom.cx == z && m_zoom.cy == z);
}

void CCodexView::OnZoomCustom()
{
    // The zoom between presets: the next preset up, wrapping to the
    // smallest after the largest.
    int z = kZoomPresets[0];
    // From 100 this picks 125, from 110 also 125. At 300 no preset is larger, so the smallest one
    // set above stands and the zoom wraps to 25.
    for (int preset : kZoomPresets)
        if (preset > m_zoom.cx)
        {
            z = preset;
            break;
        }
    SetZoomFactor(CSize(z, z), TRUE);
    SetScrollInfo();
}

void CCodexView::OnSize(UINT nType, int cx, int cy)
{
    SetScrollInfo();
    CScrollView::OnSize(nType, cx, cy);
}

// ---------------------------------------------------------------------------
// Pages

BOOL CCodexView::MoveToPage(UINT nPage)
{
    CCodexDoc* pDoc = GetDocument();
    if (nPage == m_nPage)
        return TRUE;
    if (pDoc == NULL || pDoc->GetPage((int)nPage) == NULL)
        return FALSE;
    // The number is stored before the document moves and the page bar is told, so anything they
    // call back sees the new page, and a repeated request for it ends at the first test.
    m_nPage = nPage;
    pDoc->Move(nPage);
    // The bar gets the page as a command number, ID_PAGE_N_FIRST plus the page; OnPageN undoes the
    // same offset. Page 1 is therefore ID_PAGE_N_FIRST + 1.
    if (m_pPageBar != NULL && m_pPageBar->GetSafeHwnd() != NULL)
        m_pPageBar->SendMessage(WM_COMMAND, ID_PAGE_N_FIRST + nPage, 0);
    // Pages can differ in size, so the scroll sizes are taken again once the document has moved.
    SetScrollInfo();
    if (GetSafeHwnd() != NULL)
        RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ALLCHILDREN);
    return TRUE;
}

void CCodexView::OnPagePrevious()
{
    MoveToPage(m_nPage - 1);
}

void CCodexView::OnUpdatePagePrevious(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_nPage > 1);
}

void CCodexView::OnPageNext()
{
    MoveToPage(m_nPage + 1);
}

void CCodexView::OnUpdatePageNext(CCmdUI* pCmdUI)
{
    CCodexDoc* pDoc = GetDocument();
    pCmdUI->Enable(pDoc != NULL && m_nPage < pDoc->GetPageCount());
}

void CCodexView::OnPageFirst()
{
    MoveToPage(1);
}

void CCodexView::OnUpdatePageFirst(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_nPage != 1);
}

void CCodexView::OnPageLast()
{
    CCodexDoc* pDoc = GetDocument();
    if (pDoc != NULL)
        MoveToPage(pDoc->GetPageCount());
}

void CCodexView::OnUpdatePageLast(CCmdUI* pCmdUI)
{
    CCodexDoc* pDoc = GetDocument();
    pCmdUI->Enable(pDoc != NULL && m_nPage != pDoc->GetPageCount());
}

BOOL CCodexView::OnPageN(UINT nID)
{
    MoveToPage(nID - ID_PAGE_N_FIRST);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Display, modes, annotations

void CCodexView::OnViewImage()
{
    // The attribute must change before formatting, since the layout depends on the display mode.
    // The whole tree is marked dirty and not just the current page, because the mode applies to
    // all pages.
    SetAttr("DISPLAY", 1);
    CCodexDoc* pDoc = GetDocument();
    if (pDoc != NULL)
    {
        if (pDoc->GetRoot() != NULL)
            pDoc->GetRoot()->MarkDirtyDown();
        pDoc->RemoveEditOCR(0);
        pDoc->Format(0);
        pDoc->UpdateAllViews(this);
    }
    Invalidate(FALSE);
    CUzStatsLog::IncrementValue("ViewChanges", "");
}

void CCodexView::OnUpdateViewImage(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck((GetDisplay() & 1) != 0);
}

void CCodexView::OnViewText()
{
    SetAttr("DISPLAY", -2);
    CCodexDoc* pDoc = GetDocument();
    if (pDoc != NULL)
    {
        if (pDoc->GetRoot() != NULL)
            pDoc->GetRoot()->MarkDirtyDown();
        pDoc->Format(0);
        pDoc->UpdateAllViews(this);
    }
    Invalidate(FALSE);
    CUzStatsLog::IncrementValue("ViewChanges", "");
}

void CCodexView::OnUpdateViewText(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck((GetDisplay() & 1) == 0);
}

void CCodexView::OnPointMode()
{
    CCodexDoc* pDoc = GetDocument();
    if (pDoc == NULL)
        return;
    // The mode is kept in the document, and the update handlers read it back from there for their
    // check marks. The cursor is set afterwards because it goes with the mode.
    pDoc->SetSelectMode(SELECTMODE_POINT);
    pDoc->SetViewCursor();
}

void CCodexView::OnUpdatePointMode(CCmdUI* pCmdUI)
{
    CCodexDoc* pDoc = GetDocument();
    pCmdUI->SetCheck(pDoc != NULL && pDoc->GetSelectMode() == SELECTMODE_POINT);
}

void CCodexView::OnSelectMode()
{
    CCodexDoc* pDoc = GetDocument();
    if (pDoc == NULL)
        return;
    pDoc->SetSelectMode(SELECTMODE_SELECT);
    pDoc->SetViewCursor();
}

void CCodexView::OnUpdateSelectMode(CCmdUI* pCmdUI)
{
    CCodexDoc* pDoc = GetDocument();
    pCmdUI->SetCheck(pDoc != NULL && pDoc->GetSelectMode() == SELECTMODE_SELECT);
}

// Shows or hides the annotations of every layer and records the state for the menu and for
// printing. OnPrint calls this too, to switch them for the recording and back again.
void CCodexView::ShowAnnotations(BOOL bShow)
{
    CCodexDoc* pDoc = GetDocument();
    if (pDoc != NULL)
    {
        CListLayer layers = pDoc->GetLayers();
        for (POSITION pos = layers.GetHeadPosition(); pos != NULL;)
        {
            // Layers hold other behaviors besides annotations, so each entry is tested for null
            // and for its class before the cast.
            CBehaviorWalk walk(*layers.GetNext(pos)->GetBehaviors());
            for (int i = 0; i < walk.GetCount(); i++)
                if (walk[i] != NULL && walk[i]->IsKindOf(RUNTIME_CLASS(CContextListener)))
                    ((CContextListener*)walk[i])->Show(bShow);
        }
    }
    m_bShowAnnotations = bShow;
    if (GetSafeHwnd() != NULL)
        Invalidate(FALSE);
}

void CCodexView::OnShowAnnotations()
{
    ShowAnnotations(!m_bShowAnnotations);
}

void CCodexView::OnUpdateShowAnnotations(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bShowAnnotations);
}

void CCodexView::SetCurrentCursor(HCURSOR hCursor)
{
    // NULL asks for the arrow. The handle is stored as well as set, because Windows asks for the
    // cursor again on each mouse move and OnSetCursor answers with the stored one.
    m_hCursor = hCursor != NULL ? hCursor : ::LoadCursor(NULL, IDC_ARROW);
    ::SetCursor(m_hCursor);
}

// ---------------------------------------------------------------------------
// Updates and the first update

void CCodexView::OnInitialUpdate()
{
    m_zoom = m_lastZoom = CSize(100, 100);
    int nDisplay = 0;
    // Only a missing attribute is filled in, so a display mode set before the first update
    // survives.
    if (!m_attributes.GetAttr("DISPLAY", nDisplay))
        SetAttr("DISPLAY", 1);
    CScrollView::OnInitialUpdate();
    CCodexDoc* pDoc = GetDocument();
    if (pDoc == NULL)
        return;
    pDoc->Format(1);
    if (m_pPageBar != NULL && m_pPageBar->GetSafeHwnd() != NULL)
    {
        CImageList* pThumbnails = pDoc->GetThumbnailList();
        // The thumbnails go to the bar only when there is one for each page; a list of another
        // length would not match the page numbers.
        if (m_pPageBar->IsKindOf(RUNTIME_CLASS(CPageWnd)) && pThumbnails != NULL &&
            pThumbnails->GetSafeHandle() != NULL &&
            (UINT)pThumbnails->GetImageCount() == pDoc->GetPageCount())
            ((CPageWnd*)m_pPageBar)->InitControl(pThumbnails);
        m_pPageBar->Invalidate(FALSE);
    }
    // One page: no page bar.
    CSplitterWnd* pSplitter = GetParentSplitter(this, FALSE);
    // With a single page the bar's column shrinks to nothing and the document column takes the
    // full width. This is done only in a two-column splitter inside an MDI child frame, so other
    // hosts keep their layout.
    if (pSplitter != NULL && pSplitter->GetColumnCount() == 2 && pDoc->GetPageCount() == 1 &&
        GetParentFrame() != NULL && GetParentFrame()->IsKindOf(RUNTIME_CLASS(CMDIChildWnd)))
    {
        CRect client;
        pSplitter->GetClientRect(&client);
        pSplitter->SetColumnInfo(1, 0, 0);
        pSplitter->SetColumnInfo(0, client.Width(), 0);
        pSplitter->RecalcLayout();
    }
}

void CCodexView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint)
{
    // Bit 1 of the hint marks a change limited to one rectangle, which spares redrawing the
    // window; bit 2 asks for it to be painted at once. Without bit 1, a rectangle object or
    // another sender, the full update below runs and takes the scroll sizes again.
    if ((lHint & 1) != 0 && pSender != this && pHint != NULL &&
        pHint->IsKindOf(RUNTIME_CLASS(CUpdateRect)))
    {
        CRect rect = ((CUpdateRect*)pHint)->m_rect;
        // The hint is in document coordinates: with the view scrolled down by 300, a rectangle at
        // 500 is invalidated at 200.
        rect.OffsetRect(-GetScrollPosition());
        InvalidateRect(&rect, FALSE);
        if ((lHint & 2) != 0)
            UpdateWindow();
        return;
    }
    CScrollView::OnUpdate(pSender, lHint, pHint);
    SetScrollInfo();
}

// ---------------------------------------------------------------------------
// Events

BOOL CCodexView::PreTranslateMessage(MSG* pMsg)
{
    CString lens;
    if (m_attributes.GetAttr(LensViewKey, lens))
        return FALSE;   // lens views route their own events
    if (CScrollView::PreTranslateMessage(pMsg))
        return TRUE;
    CFrameWnd* pTop = GetTopLevelFrame();
    if (pTop != NULL && pTop->m_bHelpMode)
        return FALSE;
    CCodexDoc* pDoc = GetDocument();
    if (pDoc == NULL || (pMsg->hwnd != m_hWnd && !IsOwnEditorKey(pMsg)))
        return FALSE;
    // The message carries screen coordinates; the document wants them relative to the page, so the
    // client offset and the scroll position are both worked in. The event only points at this
    // local, so it is valid just for the duration of the call.
    CPoint point = pMsg->pt;
    ScreenToClient(&point);
    point += GetScrollPosition();
    CCodexEvent event(pMsg);
    event.m_pPoint = &point;
    event.m_pView = this;
    return pDoc->Event(&event) != 0;
}

BOOL CCodexView::IsOwnEditorKey(MSG* pMsg)
{
    // Keys typed into a child of this view (the word editor), but not those
    // of a lens view inside it: the lens routes its own.
    if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST || !::IsChild(m_hWnd, pMsg->hwnd))
        return FALSE;
    // Climbs from the focused window to this view and gives up at any other view on the way. Only
    // permanent handles are looked up, so no temporary wrapper is created for a plain control.
    for (HWND h = pMsg->hwnd; h != NULL && h != m_hWnd; h = ::GetParent(h))
    {
        CWnd* pWnd = CWnd::FromHandlePermanent(h);
        if (pWnd != NULL && pWnd->IsKindOf(RUNTIME_CLASS(CCodexView)))
            return FALSE;
    }
    return TRUE;
}

BOOL CCodexView::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    CFrameWnd* pTop = GetTopLevelFrame();
    if (pTop != NULL && pTop->m_bHelpMode)
    {
        // Help mode overrides the document's cursor over the whole window, so it is tested before
        // the client area.
        m_hCursor = ::LoadCursor(NULL, IDC_HELP);
        ::SetCursor(m_hCursor);
        return TRUE;
    }
    if (pWnd == this && nHitTest == HTCLIENT)
    {
        ::SetCursor(m_hCursor);
        return TRUE;
    }
    return CScrollView::OnSetCursor(pWnd, nHitTest, message);
}

void CCodexView::OnContextMenu(CWnd*, CPoint point)
{
    CCodexDoc* pDoc = GetDocument();
    if (pDoc == NULL || pDoc->GetRoot() == NULL)
        return;
    // A menu opened from the keyboard has the position (-1, -1); it is shown near the upper left
    // corner of the window instead, and the node under that point supplies it.
    if (point.x == -1 && point.y == -1)
    {
        point = CPoint(5, 5);
        ClientToScreen(&point);
    }
    CPoint client = point;
    ScreenToClient(&client);
    // Three coordinate systems meet here: the menu opens in screen coordinates, the stored point
    // is in client coordinates, and the node search needs the scroll position added.
    CPoint docPoint = client + GetScrollPosition();
    CIDEG* pNode = pDoc->GetRoot()->FindNode(&docPoint, 0);
    // Empty space has no menu of its own.
    HMENU hMenu = pNode != NULL ? pNode->GetMenuPopup() : NULL;
    if (hMenu == NULL)
        return;
    UINT nCmd = CCodexDoc::TrackMenu(hMenu, point);
    ::DestroyMenu(hMenu);
    // The point and command are stored before the command is sent, so its handler can tell where
    // the menu was opened. A command of 0 means the menu was closed without a choice, and nothing
    // is sent.
    m_contextPoint = client;
    m_nPopupCmd = nCmd;
    if (nCmd != 0)
        SendMessage(WM_COMMAND, nCmd, 0);
}

// Scrolls with the keys and turns pages at the edges. Ctrl makes the step larger and Ctrl+Alt goes
// to the extreme. A key handled here returns without reaching the base class.
void CCodexView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    BOOL bCtrl = ::GetKeyState(VK_CONTROL) < 0, bAlt = ::GetKeyState(VK_MENU) < 0;
    CCodexDoc* pDoc = GetDocument();
    UINT nPages = pDoc != NULL ? pDoc->GetPageCount() : 0;
    CPoint pos = GetScrollPosition();
    // OnScroll takes the horizontal code in the low byte and the vertical one in the high byte.
    // 0xFF matches no scroll code, so that axis stays where it is.
    auto top = [this]() { OnScroll(MAKEWORD(0xFF, SB_TOP), 0); };
    auto bottom = [this]() { OnScroll(MAKEWORD(0xFF, SB_BOTTOM), 0); };
    auto left = [this]() { OnScroll(MAKEWORD(SB_LEFT, 0xFF), 0); };
    auto right = [this]() { OnScroll(MAKEWORD(SB_RIGHT, 0xFF), 0); };
    switch (nChar)
    {
    case VK_PRIOR:
        if (bCtrl && bAlt)
        {
            if (MoveToPage(1))
                top();
        }
        else if (bCtrl)
        {
            if (MoveToPage(m_nPage - 1))
                top();
        }
        else if (pos.y > 0)
            OnScroll(MAKEWORD(0xFF, SB_PAGEUP), 0);
        else if (m_nPage > 1 && MoveToPage(m_nPage - 1))
            bottom();
        return;
    case VK_NEXT:
        if (bCtrl && bAlt)
        {
            if (MoveToPage(nPages))
                top();
        }
        else if (bCtrl)
        {
            if (MoveToPage(m_nPage + 1))
                top();
        }
        else if (pos.y < m_scrollRange.cy)
            OnScroll(MAKEWORD(0xFF, SB_PAGEDOWN), 0);
        else if (m_nPage < nPages && MoveToPage(m_nPage + 1))
            top();
        return;
    case VK_HOME:
        // Ctrl+Alt adds the jump to the first page before the scroll, and a failed jump leaves the
        // position alone. Home alone moves vertically; with Ctrl it also goes to the left edge.
        if (bCtrl && bAlt && !MoveToPage(1))
            return;
        top();
        if (bCtrl)
            left();
        return;
    case VK_END:
        if (bCtrl && bAlt && !MoveToPage(nPages))
            return;
        bottom();
        if (bCtrl)
            right();
        return;
    case VK_LEFT:
        if (bCtrl && bAlt)
            left();
        else
            OnScroll(MAKEWORD(bCtrl ? SB_PAGELEFT : SB_LINELEFT, 0xFF), 0);
        return;
    case VK_RIGHT:
        if (bCtrl && bAlt)
            right();
        else
            OnScroll(MAKEWORD(bCtrl ? SB_PAGERIGHT : SB_LINERIGHT, 0xFF), 0);
        return;
    case VK_UP:
        if (bCtrl && bAlt)
            top();
        else
            OnScroll(MAKEWORD(0xFF, bCtrl ? SB_PAGEUP : SB_LINEUP), 0);
        return;
    case VK_DOWN:
        if (bCtrl && bAlt)
            bottom();
        else
            OnScroll(MAKEWORD(0xFF, bCtrl ? SB_PAGEDOWN : SB_LINEDOWN), 0);
        return;
    }
    CScrollView::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CCodexView::OnParentNotify(UINT message, LPARAM lParam)
{
    // The lens is a child window that can be destroyed without going through this view, so the
    // pointer is cleared here before it goes stale. The low word holds the message, as the high
    // word can carry the child's id.
    if (LOWORD(message) == WM_DESTROY && m_pLens != NULL &&
        (HWND)lParam == m_pLens->GetSafeHwnd())
        m_pLens = NULL;
    CScrollView::OnParentNotify(message, lParam);
}

LRESULT CCodexView::OnHelpHitTest(WPARAM, LPARAM)
{
    // Every point of the view answers with the same help context.
    return 1;
}

LRESULT CCodexView::OnImageAdjustmentHelp(WPARAM wParam, LPARAM)
{
    if (HIWORD(wParam) == 8)
        AfxGetApp()->WinHelp(31, HELP_CONTEXT);
    return 0;
}

void CCodexView::OnCancelEditSrvr()
{
    CCodexDoc* pDoc = GetDocument();
    if (pDoc != NULL)
        pDoc->OnDeactivateUI(FALSE);
}

void CCodexView::OnDestroy()
{
    // DestroyWindow makes the dialog delete itself, so the pointer is dropped and never deleted
    // here.
    if (m_pFindDialog != NULL && m_pFindDialog->GetSafeHwnd() != NULL)
        m_pFindDialog->DestroyWindow();
    m_pFindDialog = NULL;
    CScrollView::OnDestroy();
}

// ---------------------------------------------------------------------------
// Find

void CCodexView::OnEditFind()
{
    // The dialog is modeless, so the command can come again while it is open; then the existing
    // one gets the focus and no second one is made.
    if (m_pFindDialog != NULL && m_pFindDialog->GetSafeHwnd() != NULL)
    {
        m_pFindDialog->SetFocus();
        return;
    }
    m_pFindDialog = new CFindReplaceDialog;   // deletes itself when it closes
    if (!m_pFindDialog->Create(TRUE, m_findText, NULL, FR_DOWN, this))
        m_pFindDialog = NULL;
}

void CCodexView::OnUpdateEditFind(CCmdUI* pCmdUI)
{
    CCodexDoc* pDoc = GetDocument();
    pCmdUI->Enable(pDoc != NULL && pDoc->GetPage() != NULL);
}

// Looks for consecutive text leaves that match the words of the text and returns the first and
// last of them. The search does not wrap: it ends at the end of the leaf chain, and the two
// results are set only on success.
BOOL CCodexView::FindWords(const CString& text, BOOL bMatchCase, BOOL bWholeWord, BOOL bDown,
                           CIDEGLeaf*& pFirst, CIDEGLeaf*& pLast)
{
    CCodexDoc* pDoc = GetDocument();
    if (pDoc == NULL || pDoc->GetRoot() == NULL || text.IsEmpty())
        return FALSE;
    CStringArray words;
    SplitWords(text, words);
    if (words.GetSize() == 0)
        return FALSE;
    // From the leaf after (before) the selection's start, else from the
    // current page's first leaf.
    CIDEG* pStart = NULL;
    CContextListener* pSelection = pDoc->GetSelection();
    if (pSelection != NULL && pSelection->GetStartNode() != NULL)
    {
        CIDEG* pNode = pSelection->GetStartNode();
        // Stepping off the selection's start lets a repeated search move on, since the last match
        // is itself the selection.
        pStart = bDown ? (CIDEG*)pNode->Next() : (CIDEG*)pNode->Prev();
    }
    else if (pDoc->GetPage() != NULL)
        pStart = pDoc->GetPage()->First();
    // The direction applies only to where the first word is looked for. The later words follow in
    // reading order even when searching upwards, because the phrase itself still reads forwards.
    for (CIDEGLeaf* pLeaf = (CIDEGLeaf*)pStart; pLeaf != NULL;
         pLeaf = bDown ? pLeaf->Next() : pLeaf->Prev())
    {
        if (!IsTextLeaf(pLeaf) ||
            !WordMatches(words[0], ((CIDEGLeafText*)pLeaf)->GetText(), bMatchCase, bWholeWord, TRUE))
            continue;
        CIDEGLeaf* pAt = pLeaf;
        BOOL bAll = TRUE;
        for (int i = 1; i < words.GetSize() && bAll; i++)
        {
            // Leaves that hold no text are skipped, so a picture between two words does not break
            // a phrase. Running out of leaves makes this candidate fail and the outer search goes
            // on.
            do
                pAt = pAt->Next();
            while (pAt != NULL && !IsTextLeaf(pAt));
            bAll = pAt != NULL &&
                   WordMatches(words[i], ((CIDEGLeafText*)pAt)->GetText(), bMatchCase, bWholeWord, FALSE);
        }
        if (bAll)
        {
            pFirst = pLeaf;
            pLast = pAt;
            return TRUE;
        }
    }
    return FALSE;
}

LRESULT CCodexView::OnFindHelper(WPARAM, LPARAM lParam)
{
    CFindReplaceDialog* pDialog = CFindReplaceDialog::GetNotifier(lParam);
    if (pDialog == NULL)
        return 0;
    // The closing notice is the last one from this dialog. The text is saved for the next time,
    // and the pointer is cleared because the dialog deletes itself.
    if (pDialog->IsTerminating())
    {
        m_findText = pDialog->GetFindString();
        m_pFindDialog = NULL;
        return 0;
    }
    if (!pDialog->FindNext())
        return 0;
    CString text = pDialog->GetFindString();
    if (text.IsEmpty())
        return 0;
    // Saved before the search, so the text comes back in the next dialog even if it is not found
    // and the dialog is closed below.
    m_findText = text;
    CCodexDoc* pDoc = GetDocument();
    CIDEGLeaf* pFirst = NULL;
    CIDEGLeaf* pLast = NULL;
    if (pDoc == NULL ||
        !FindWords(text, pDialog->MatchCase(), pDialog->MatchWholeWord(), pDialog->SearchDown(),
                   pFirst, pLast))
    {
        CString message;
        {
            CCodexResourceSwitch resources(RUNTIME_CLASS(CCodexView));
            message.LoadString(IDS_FIND_NO_MATCH);
        }
        DisplayMessage(message, NULL, 1, 0, 0);
        pDialog->SendMessage(WM_CLOSE);
        return 0;
    }
    // Page number 0 leaves the page as it is. The move has to precede the scrolling, because the
    // scroll sizes belong to the page shown.
    UINT nPage = pFirst->GetParentPageNumber();
    if (nPage != 0 && nPage != m_nPage)
        MoveToPage(nPage);
    CRect rect = pLast->GetBoundingBox();
    ScrollIntoView(rect);
    CRect onScreen = rect;
    // Taken after the scroll, since the dialog must be judged against the place where the match
    // now appears.
    onScreen.OffsetRect(-GetScrollPosition());
    PlaceFindDialog(onScreen);
    const char* lastText = IsTextLeaf(pLast) ? ((CIDEGLeafText*)pLast)->GetText() : "";
    // The selection runs from the start of the first leaf to the end of the last, with the end as
    // a byte offset into its text. It becomes the starting point for the next search.
    pDoc->SetSelection(new CSpanSelection(pFirst, 0, pLast, (int)strlen(lastText != NULL ? lastText : ""),
                                          pDoc->GetCurrentLayer()),
                       this);
    return 0;
}

// Scrolls no farther than needed and not at all if the rectangle is visible. In a window 800 wide
// at position 0, a rectangle from 900 to 1000 moves the view to 200.
void CCodexView::ScrollIntoView(const CRect& rect)
{
    CRect client;
    GetClientRect(&client);
    CPoint pos = GetScrollPosition(), to = pos;
    if (rect.right > pos.x + client.Width())
        to.x = rect.right - client.Width();
    // Comparing with the new position makes the left edge win when the rectangle is wider than the
    // window: from 900 to 2000, the right edge would ask for 1200, and this brings it back to 900.
    // The vertical axis works the same way with the top edge.
    if (rect.left < to.x)
        to.x = rect.left;
    if (rect.bottom > pos.y + client.Height())
        to.y = rect.bottom - client.Height();
    if (rect.top < to.y)
        to.y = rect.top;
    if (to != pos)
        ScrollToPosition(to);
}

void CCodexView::PlaceFindDialog(const CRect& rectClient)
{
    if (m_pFindDialog == NULL || m_pFindDialog->GetSafeHwnd() == NULL)
        return;
    CRect found = rectClient;
    ClientToScreen(&found);
    CRect dialog;
    m_pFindDialog->GetWindowRect(&dialog);
    CRect both;
    // The intersection equals the match only when the dialog covers it completely. If even a part
    // of the match shows, the dialog stays where the user put it.
    if (!both.IntersectRect(&dialog, &found) || both != found)
        return;   // the dialog does not hide the match
    CRect screen(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
    CPoint to;
    // Places are tried in order: above the match, below it, to its left, and otherwise to its
    // right without a further test. A match at row 150 with a dialog 200 high has no room above,
    // as 150 - 200 is negative, so below is tried next.
    if (found.top - dialog.Height() >= screen.top)
        to = CPoint(dialog.left, found.top - dialog.Height());
    else if (found.bottom + dialog.Height() <= screen.bottom)
        to = CPoint(dialog.left, found.bottom);
    else if (found.left - dialog.Width() >= screen.left)
        to = CPoint(found.left - dialog.Width(), dialog.top);
    else
        to = CPoint(found.right, dialog.top);
    m_pFindDialog->SetWindowPos(NULL, to.x, to.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---------------------------------------------------------------------------
// Background options

int CCodexView::GetBkGrndSetting()
{
    CCodexDoc* pDoc = GetDocument();
    UINT nPages = pDoc != NULL ? pDoc->GetPageCount() : 0;
    if (nPages == 0)
        return 3;   // nothing to print: no background to choose
    int nCommon = 3;
    for (UINT n = 1; n <= nPages; n++)
    {
        CIDEGINodePage* pPage = pDoc->GetPage((int)n);
        CIDEGLeafDIB* pLeaf = FirstBitmapLeaf(pPage);
        int nOption = pLeaf != NULL && pLeaf->GetAdaptor() != NULL
                          ? pLeaf->GetAdaptor()->GetBkGrndOption(n)
                          : 3;
        // The first page has nothing to be compared with; its option becomes the measure for the
        // rest. A page without a bitmap counts as 3, so mixing it with scanned pages can also give
        // 2.
        if (n > 1 && nOption != nCommon)
            return 2;
        nCommon = nOption;
    }
    return nCommon;
}

// Sets the option for printing and returns the one in force before, which the caller must hand to
// SetBkGrnd afterwards. Option 2 changes nothing. The 0 returned without a bitmap has no effect,
// since SetBkGrnd then finds no bitmap either.
int CCodexView::SavePrinterBkGrnd(CIDEGINodePage* pPage, int nOption)
{
    CIDEGLeafDIB* pLeaf = FirstBitmapLeaf(pPage);
    if (pLeaf == NULL || pLeaf->GetAdaptor() == NULL)
        return 0;
    int nCurrent = pLeaf->GetAdaptor()->GetBkGrndOption(pPage->GetPageNumber());
    if (nOption != 2)
        pLeaf->GetAdaptor()->SetBkGrndOption(nOption);
    return nCurrent;
}

void CCodexView::SetBkGrnd(CIDEGINodePage* pPage, int nOption)
{
    CIDEGLeafDIB* pLeaf = FirstBitmapLeaf(pPage);
    if (pLeaf != NULL && pLeaf->GetAdaptor() != NULL)
        pLeaf->GetAdaptor()->SetBkGrndOption(nOption);
}

// ---------------------------------------------------------------------------
// Printing

CRect CCodexView::FitPrintedPage(int w, int h, int cx, int cy)
{
    if (w <= 0 || h <= 0)
        return CRect(0, 0, 0, 0);
    // In floating point: pages larger than the paper scale below 1.
    double scale = std::min((double)cx / w, (double)cy / h);
    if (scale < 1.0)
    {
        w = (int)(w * scale);
        h = (int)(h * scale);
    }
    int x = (cx - w) / 2, y = (cy - h) / 2;
    return CRect(x, y, x + w, y + h);
}

// Playing maps the picture's frame onto the rectangle given; the frame is
// in hundredths of a millimetre, rounded, and need not be the page (0, 0,
// w, h) it was painted as.  The rectangle that puts the page itself at
// place.
CRect CCodexView::PlayRect(HENHMETAFILE hPicture, int w, int h, const CRect& place)
{
    ENHMETAHEADER header;
    if (w <= 0 || h <= 0 || ::GetEnhMetaFileHeader(hPicture, sizeof(header), &header) == 0 ||
        header.szlMillimeters.cx <= 0 || header.szlMillimeters.cy <= 0)
        return place;
    // The frame in the recording's device pixels.
    double pxPerUnitX = header.szlDevice.cx / (header.szlMillimeters.cx * 100.0);
    double pxPerUnitY = header.szlDevice.cy / (header.szlMillimeters.cy * 100.0);
    double left = header.rclFrame.left * pxPerUnitX, right = header.rclFrame.right * pxPerUnitX;
    double top = header.rclFrame.top * pxPerUnitY, bottom = header.rclFrame.bottom * pxPerUnitY;
    // Each frame edge is scaled like the page and offset from its place. With a page 1000 wide put
    // at 100 with width 500, pixels 10 and 990 go to 105 and 595. Adding 0.5 before the floor
    // rounds to the nearest pixel, for negative values as well.
    double sx = (double)place.Width() / w, sy = (double)place.Height() / h;
    return CRect((int)std::floor(place.left + left * sx + 0.5), (int)std::floor(place.top + top * sy + 0.5),
                 (int)std::floor(place.left + right * sx + 0.5), (int)std::floor(place.top + bottom * sy + 0.5));
}

void CCodexView::DropPrintPicture()
{
    if (m_hPrintPicture != NULL)
        ::DeleteEnhMetaFile(m_hPrintPicture);
    m_hPrintPicture = NULL;
}

BOOL CCodexView::OnPreparePrinting(CPrintInfo* pInfo)
{
    CCodexDoc* pDoc = GetDocument();
    UINT nPages = pDoc != NULL ? pDoc->GetPageCount() : 0;
    pInfo->SetMinPage(1);
    pInfo->SetMaxPage(nPages > 0 ? nPages : 1);
    // Preview shows no dialog, so only a real print gets the custom one, with its choices set from
    // the view's current state.
    if (!pInfo->m_bPreview)
    {
        CPrintDialogCustom* pDialog = new CPrintDialogCustom(
            FALSE, PD_NOSELECTION | PD_USEDEVMODECOPIESANDCOLLATE | PD_DISABLEPRINTTOFILE |
                       PD_HIDEPRINTTOFILE,
            this);
        pDialog->m_pd.nMinPage = 1;
        pDialog->m_pd.nMaxPage = (WORD)(nPages > 0 ? nPages : 1);
        pDialog->m_pd.nFromPage = 1;
        pDialog->m_pd.nToPage = pDialog->m_pd.nMaxPage;
        pDialog->UseTemplate();
        int nBackground = GetBkGrndSetting();
        pDialog->m_nBackgroundAvailable = nBackground != CPrintDialogCustom::BackgroundNone;
        pDialog->m_nBackground =
            nBackground == CPrintDialogCustom::BackgroundNone ? 0 : nBackground;
        pDialog->m_nPrintWhat = GetDisplay() != 1 ? CPrintDialogCustom::PrintText
                                                  : CPrintDialogCustom::PrintImage;
        pDialog->m_nAnnotations = m_bShowAnnotations ? 1 : 0;
        // The print info owns its dialog and deletes it in its destructor. The default one must
        // therefore be freed before the replacement takes its place, and the new one must come
        // from the heap.
        delete pInfo->m_pPD;
        pInfo->m_pPD = pDialog;
    }
    return DoPreparePrinting(pInfo);
}

void CCodexView::OnBeginPrinting(CDC*, CPrintInfo*)
{
    DropPrintPicture();
    // Printing moves the view through the pages, so the page on screen is remembered here and
    // restored in OnEndPrinting.
    m_nPrintPage = m_nPage;
}

void CCodexView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo)
{
    if (pDC->IsPrinting() && pInfo != NULL)
    {
        // The recorded picture belongs to one page, so it is dropped when the page changes and
        // kept when the same page is asked for again.
        if (pInfo->m_nCurPage != m_nPage)
        {
            DropPrintPicture();
            MoveToPage(pInfo->m_nCurPage);
        }
        // The base class would apply the window's scroll position, which has no meaning on paper.
        return;
    }
    CScrollView::OnPrepareDC(pDC, pInfo);
}

void CCodexView::OnEndPrinting(CDC*, CPrintInfo*)
{
    DropPrintPicture();
    MoveToPage(m_nPrintPage);
}

// Prints the current page, which OnPrepareDC has already selected. The page is formatted for the
// printer, recorded unless a picture of it exists, formatted again for the screen, and only then
// is the picture played.
void CCodexView::OnPrint(CDC* pDC, CPrintInfo* pInfo)
{
    CCodexDoc* pDoc = GetDocument();
    if (pDoc == NULL || pDoc->GetRoot() == NULL)
        return;
    CWaitCursor wait;
    CIDEGINodePage* pPage = pDoc->GetPage();
    if (pPage == NULL)
        return;
    // The choices: the view's in preview, the print dialog's when printing.
    int nDisplay = GetDisplay();
    BOOL bAnnotations = m_bShowAnnotations;
    int nBackground = CPrintDialogCustom::BackgroundNone;
    CPrintDialogCustom* pChoices =
        pInfo != NULL && !pInfo->m_bPreview ? dynamic_cast<CPrintDialogCustom*>(pInfo->m_pPD) : NULL;
    // Another dialog type or none leaves the view's own display and annotation settings in force
    // and the backgrounds untouched.
    if (pChoices != NULL)
    {
        nDisplay = pChoices->m_nPrintWhat == CPrintDialogCustom::PrintText ? -2 : 1;
        bAnnotations = pChoices->m_nAnnotations != 0;
        if (pChoices->m_nBackgroundAvailable)
            nBackground = pChoices->m_nBackground;
    }
    CSize printer(pDC->GetDeviceCaps(LOGPIXELSX), pDC->GetDeviceCaps(LOGPIXELSY));
    int cx = pDC->GetDeviceCaps(HORZRES), cy = pDC->GetDeviceCaps(VERTRES);
    CSize zoom = m_zoom;
    // Format at the printer's resolution and 100 %: the page's device size
    // is the picture's.
    m_lastZoom = m_zoom;
    m_zoom = CSize(100, 100);
    // This formatting runs even when the picture already exists, because the page size at printer
    // resolution is still needed to place it.
    pPage->MarkDirtyDown();
    pDoc->Format(printer, 1);
    CRect box = pPage->GetBoundingBox();
    int w = box.Width(), h = box.Height();
    if (m_hPrintPicture == NULL)
    {
        CMetaFileDC picture;
        if (picture.CreateEnhanced(pDC, NULL, NULL, NULL))
        {
            // A metafile DC only records; questions about resolution and fonts have to be answered
            // by the printer's DC.
            picture.SetAttribDC(pDC->m_hAttribDC);
            // Nothing of the page's paint goes past its edges onto the paper.
            picture.IntersectClipRect(0, 0, w, h);
            picture.FillSolidRect(0, 0, w, h, kBackground);
            CGraphicsContext context;
            context.m_zoom = m_zoom;
            context.m_lastZoom = m_zoom;
            context.m_resolution = printer;
            context.m_nDisplay = nDisplay;
            const BOOL bShown = m_bShowAnnotations;
            // The annotations are switched only if the choice differs from the screen, and
            // switched back after painting, so the window keeps its state.
            if (bAnnotations != bShown)
                ShowAnnotations(bAnnotations);
            // The page's bitmap takes the chosen background for the print (2:
            // each page keeps its own) and gets its own back afterwards.
            const BOOL bOwnBackground = nBackground != CPrintDialogCustom::BackgroundNone;
            const int nPageBackground = bOwnBackground ? SavePrinterBkGrnd(pPage, nBackground) : 0;
            CRect area(0, 0, w, h);
            pDoc->GetRoot()->Paint(area, area, &picture, &context);
            if (bOwnBackground)
                SetBkGrnd(pPage, nPageBackground);
            if (bAnnotations != bShown)
                ShowAnnotations(bShown);
            // Closing hands the finished picture to the view, which keeps it until
            // DropPrintPicture deletes it.
            m_hPrintPicture = picture.CloseEnhanced();
        }
    }
    // The screen zoom comes back whether or not recording worked. The previous zoom is 100 because
    // the layout now in place was made at 100, and the page is marked dirty again so that the
    // screen layout replaces the printer's.
    m_zoom = zoom;
    m_lastZoom = CSize(100, 100);
    pPage->MarkDirtyDown();
    pDoc->Format(1);
    if (m_hPrintPicture != NULL)
    {
        CRect place = FitPrintedPage(w, h, cx, cy);
        CRect played = PlayRect(m_hPrintPicture, w, h, place);
        // A shrunk page is averaged, as on the screen (the default mode
        // ANDs the scan's pixels into dark noise).
        int nMode = pDC->SetStretchBltMode(HALFTONE);
        // After HALFTONE is set, the brush origin has to be set again, or the brush pattern can
        // come out misaligned.
        pDC->SetBrushOrg(0, 0);
        ::PlayEnhMetaFile(pDC->GetSafeHdc(), m_hPrintPicture, &played);
        pDC->SetStretchBltMode(nMode);
    }
}
