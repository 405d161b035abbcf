// The page bar.
#include "PageWnd.h"

#include "ClassLib.h"
#include "CodexView.h"
#include "../../resources/include/PageBarRes.h"
#include "../../resources/include/ViewerRes.h"

// Shows a document's pages as thumbnails in a shortcut bar and keeps the marked item in step with
// the current page. InitControl fills one group, storing a page command as the data of each item.
// Choosing an item sends that command to the active view, and a page command that reaches the bar
// marks the matching item through ActivatePage.
IMPLEMENT_SERIAL(CPageWnd, COXShortcutBar, 1)

BEGIN_MESSAGE_MAP(CPageWnd, COXShortcutBar)
    ON_NOTIFY_REFLECT(SHBN_ACTIVATEITEM, OnActivateItem)
    ON_COMMAND_EX_RANGE(ID_PAGE_N_FIRST, ID_PAGE_N_LAST, OnPageCommand)
END_MESSAGE_MAP()

BOOL CPageWnd::Create(LPCTSTR, LPCTSTR, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                      UINT nID, CCreateContext*)
{
    return COXShortcutBar::Create(pParentWnd, rect, BarStyle, nID, dwStyle);
}

CFrameWnd* CPageWnd::GetViewFrame() const
{
    // The frame is looked for exactly two levels up. A missing window, or one of another class,
    // gives NULL, which the callers test.
    CWnd* pParent = GetParent();
    CWnd* pFrame = pParent != NULL ? pParent->GetParent() : NULL;
    return pFrame != NULL && pFrame->IsKindOf(RUNTIME_CLASS(CFrameWnd)) ? (CFrameWnd*)pFrame
                                                                         : NULL;
}

COXShortcutList* CPageWnd::GetExpandedList() const
{
    HSHBGROUP hGroup = GetExpandedGroup();
    return hGroup != NULL ? GetGroupList(hGroup) : NULL;
}

void CPageWnd::InitControl(CImageList* pThumbnails)
{
    if (pThumbnails == NULL || pThumbnails->GetSafeHandle() == NULL || GetSafeHwnd() == NULL)
        return;
    int n = pThumbnails->GetImageCount();
    // Above this limit the bar keeps what it had, because the check comes before the old groups
    // are deleted.
    if (n > MaxPages)
        return;
    // Filled once; a second fill starts again from no group.
    while (GetGroupCount() > 0)
        DeleteGroup(GetGroup(0));
    HSHBGROUP hGroup = InsertGroup("");
    COXShortcutList* pList = GetGroupList(hGroup);
    if (pList == NULL)
        return;
    pList->SetImageList(pThumbnails);
    CString format;
    {
        CCodexResourceSwitch resources(GetRuntimeClass());
        format.LoadString(IDS_PAGE_ITEM);
    }
    for (int i = 0; i < n; i++)
    {
        CString text;
        text.Format(format, i + 1);
        // Item 0 is page 1 and carries ID_PAGE_N_FIRST + 1. OnPageCommand subtracts
        // ID_PAGE_N_FIRST to get the page number back, so both must use the same offset.
        pList->InsertItem(i, text, i, (DWORD_PTR)(ID_PAGE_N_FIRST + i + 1));
    }
    ExpandGroup(hGroup);
    CFrameWnd* pFrame = GetViewFrame();
    CView* pView = pFrame != NULL ? pFrame->GetActiveView() : NULL;
    // The cast below is valid only for a CCodexView; with another active view no page is marked.
    if (pView != NULL && pView->IsKindOf(RUNTIME_CLASS(CCodexView)))
        ActivatePage((int)((CCodexView*)pView)->GetPageNumber());
    pList->Arrange();
    pList->ShowWindow(SW_SHOW);
    RedrawWindow(NULL, NULL, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

int CPageWnd::ActivatePage(int nPage)
{
    if (nPage <= 0)
        return -1;
    COXShortcutList* pList = GetExpandedList();
    if (pList == NULL)
        return -1;
    // Items count from zero and pages from one: page 5 marks item 4, and a previous item 2 is
    // returned as page 3.
    int nPrevious = pList->MarkItem(nPage - 1);
    pList->EnsureVisible(nPage - 1, FALSE);
    return nPrevious + 1;
}

void CPageWnd::OnActivateItem(NMHDR* pNotify, LRESULT* pResult)
{
    *pResult = 0;
    NMSHORTCUTBAR* pBar = (NMSHORTCUTBAR*)pNotify;
    COXShortcutList* pList = GetGroupList(pBar->hGroup);
    if (pList == NULL)
        return;
    CFrameWnd* pFrame = GetViewFrame();
    CView* pView = pFrame != NULL ? pFrame->GetActiveView() : NULL;
    if (pView != NULL)
        pView->SendMessage(WM_COMMAND, (WPARAM)pList->GetItemData(pBar->nItem), 0);
}

BOOL CPageWnd::OnPageCommand(UINT nID)
{
    ActivatePage((int)(nID - ID_PAGE_N_FIRST));
    return TRUE;
}
