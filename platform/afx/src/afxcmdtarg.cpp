// Command targets: message-map lookup, command dispatch, command UI.
#include "afximpl.h"

// Routes a command, a control notification or a user-interface update from its id and code to a
// member function. OnCmdMsg walks the message maps from the most derived class to the root and
// hands the first matching entry to AfxDispatchCmdMsg, which casts the stored pointer to its
// signature and calls it. Updates take the same path: DoUpdate sends the CCmdUI along, and the
// handler calls back into it to change a menu item or control. The wait cursor keeps a nesting
// count, so begin and end calls must pair up.
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

CCmdTarget::CCmdTarget()
    : m_dwRef(1)
{
    m_xDispatch.m_vtbl = NULL;
}
CCmdTarget::~CCmdTarget() {}

// The root of every message map.
const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

const AFX_MSGMAP* PASCAL CCmdTarget::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {
        { 0, 0, 0, 0, AfxSig_end, (AFX_PMSG)0 }
    };
    static const AFX_MSGMAP messageMap = { NULL, &_messageEntries[0] };
    return &messageMap;
}

// Linear search in table order, so where ranges overlap the earlier entry wins. The id range
// includes both ends: an entry with nID 100 and nLastID 110 takes 110 but not 111. A table must
// end with an AfxSig_end entry, since no length is passed.
const AFX_MSGMAP_ENTRY* AFXAPI AfxFindMessageEntry(const AFX_MSGMAP_ENTRY* lpEntry,
                                                   UINT nMsg, UINT nCode, UINT nID)
{
    for (; lpEntry->nSig != AfxSig_end; ++lpEntry)
        if (lpEntry->nMessage == nMsg && lpEntry->nCode == nCode
            && nID >= lpEntry->nID && nID <= lpEntry->nLastID)
            return lpEntry;
    return NULL;
}


// Turns the untyped pfn back into the member function type that nSig stands for, so signature and
// handler must agree. The result says whether the command counts as handled: void handlers give
// TRUE, BOOL handlers decide for themselves.
BOOL AFXAPI AfxDispatchCmdMsg(CCmdTarget* pTarget, UINT nID, int nCode, AFX_PMSG pfn,
                              void* pExtra, UINT_PTR nSig, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // A caller that passes pHandlerInfo asks who would handle the command; the answer is filled in
    // and the handler does not run.
    if (pHandlerInfo != NULL)
    {
        pHandlerInfo->pTarget = pTarget;
        pHandlerInfo->pmf = pfn;
        return TRUE;
    }

    typedef CCmdTarget T;
    AFX_NOTIFY* pNotify = (AFX_NOTIFY*)pExtra;
    switch (nSig)
    {
    case AfxSigCmd_v:
        (pTarget->*AfxMsgFnOf<void (T::*)()>(pfn))();
        return TRUE;
    case AfxSigCmd_b:
        return (pTarget->*AfxMsgFnOf<BOOL (T::*)()>(pfn))();
    case AfxSigCmd_RANGE:
        (pTarget->*AfxMsgFnOf<void (T::*)(UINT)>(pfn))(nID);
        return TRUE;
    case AfxSigCmd_EX:
        return (pTarget->*AfxMsgFnOf<BOOL (T::*)(UINT)>(pfn))(nID);
    case AfxSigCmdUI:
    {
        CCmdUI* pCmdUI = (CCmdUI*)pExtra;
        // Cleared first so that a value left from an earlier item cannot count. A handler that
        // sets it to TRUE turns the result into FALSE, so the update is reported as unhandled
        // although the handler ran.
        pCmdUI->m_bContinueRouting = FALSE;
        (pTarget->*AfxMsgFnOf<void (T::*)(CCmdUI*)>(pfn))(pCmdUI);
        return !pCmdUI->m_bContinueRouting;
    }
    case AfxSigNotify_v:
        (pTarget->*AfxMsgFnOf<void (T::*)(NMHDR*, LRESULT*)>(pfn))(pNotify->pNMHDR, pNotify->pResult);
        return TRUE;
    case AfxSigNotify_b:
        return (pTarget->*AfxMsgFnOf<BOOL (T::*)(NMHDR*, LRESULT*)>(pfn))(pNotify->pNMHDR,
                                                                  pNotify->pResult);
    case AfxSigNotify_RANGE:
        (pTarget->*AfxMsgFnOf<void (T::*)(UINT, NMHDR*, LRESULT*)>(pfn))(nID, pNotify->pNMHDR,
                                                                 pNotify->pResult);
        return TRUE;
    case AfxSigNotify_EX:
        return (pTarget->*AfxMsgFnOf<BOOL (T::*)(UINT, NMHDR*, LRESULT*)>(pfn))(nID, pNotify->pNMHDR,
                                                                        pNotify->pResult);
    }
    // A window-message signature in a command entry: the map is wrong.
    (void)nCode;
    return FALSE;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // Codes below the CN_ range carry the message in their high word
    // (WM_NOTIFY, reflected messages); plain ones are WM_COMMAND's.
    UINT nMsg = WM_COMMAND;
    UINT nEntryCode = (UINT)nCode;
    // A WM_NOTIFY code of -2 packed as 0x004EFFFE splits into message 0x004E and entry code
    // 0xFFFE. Negative codes such as CN_UPDATE_COMMAND_UI must skip the split, or their high word
    // would be taken for a message.
    if ((UINT)nCode < 0xFFFF0000u && HIWORD(nCode) != 0)
    {
        nMsg = HIWORD(nCode);
        nEntryCode = LOWORD(nCode);
    }
    // The derived map comes first, so its entry hides one for the same id in a base class. A match
    // ends the walk even if its handler returns FALSE.
    for (const AFX_MSGMAP* pMap = GetMessageMap(); pMap != NULL;
         pMap = pMap->pfnGetBaseMap != NULL ? (*pMap->pfnGetBaseMap)() : NULL)
    {
        const AFX_MSGMAP_ENTRY* lpEntry =
            AfxFindMessageEntry(pMap->lpEntries, nMsg, nEntryCode, nID);
        if (lpEntry != NULL)
            return AfxDispatchCmdMsg(this, nID, nCode, lpEntry->pfn, pExtra, lpEntry->nSig,
                                     pHandlerInfo);
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
// Wait cursor: the application's count, or the thread's without one.

namespace {

// nCode is positive to begin, negative to end and 0 to show the wait cursor again after something
// else changed it.
void DoWaitCursor(int nCode)
{
    if (CWinApp* pApp = AfxGetApp())
    {
        pApp->DoWaitCursor(nCode);
        return;
    }
    AFX_THREAD_STATE* pState = AfxGetThreadState();
    if (nCode > 0)
    {
        HCURSOR hcurPrev = ::SetCursor(::LoadCursor(NULL, IDC_WAIT));
        // A nested call gets the wait cursor itself as the previous one, so just the outermost
        // call stores it. Two begins and two ends take the count through 1, 2, 1, 0, and the saved
        // cursor returns at the last step.
        if (pState->m_nWaitCursorCount++ == 0)
            pState->m_hcurWaitCursorRestore = hcurPrev;
    }
    else if (nCode < 0)
    {
        if (pState->m_nWaitCursorCount > 0 && --pState->m_nWaitCursorCount == 0)
            ::SetCursor(pState->m_hcurWaitCursorRestore);
    }
    else if (pState->m_nWaitCursorCount > 0)
        ::SetCursor(::LoadCursor(NULL, IDC_WAIT));
}

} // namespace

void CCmdTarget::BeginWaitCursor() { DoWaitCursor(1); }
void CCmdTarget::EndWaitCursor() { DoWaitCursor(-1); }
void CCmdTarget::RestoreWaitCursor() { DoWaitCursor(0); }

CWaitCursor::CWaitCursor() { DoWaitCursor(1); }
CWaitCursor::~CWaitCursor() { DoWaitCursor(-1); }
void CWaitCursor::Restore() { DoWaitCursor(0); }

// ---------------------------------------------------------------------------
// Command UI

CCmdUI::CCmdUI()
    : m_nID(0), m_nIndex(0), m_pMenu(NULL), m_pSubMenu(NULL), m_pOther(NULL),
      m_bEnableChanged(FALSE), m_bContinueRouting(FALSE), m_nIndexMax(0),
      m_pParentMenu(NULL)
{
}

namespace {

BOOL IsToolBarControl(HWND hWnd)
{
    char szClass[32];
    return ::GetClassNameA(hWnd, szClass, sizeof(szClass)) > 0
        && lstrcmpiA(szClass, TOOLBARCLASSNAMEA) == 0;
}

// Sets or clears state bits of the toolbar button with command nID.
void SetToolButtonState(HWND hWndBar, UINT nID, UINT nClear, UINT nSet)
{
    LRESULT nOld = ::SendMessage(hWndBar, TB_GETSTATE, nID, 0);
    if (nOld == -1)
        return;   // no such button
    // Clearing comes before setting, and bits in neither mask survive: disabling a checked button
    // drops TBSTATE_ENABLED and leaves TBSTATE_CHECKED.
    UINT nNew = ((UINT)nOld & ~nClear) | nSet;
    if (nNew != (UINT)nOld)
        ::SendMessage(hWndBar, TB_SETSTATE, nID, MAKELONG(nNew, 0));
}

} // namespace

// Sets m_bEnableChanged, which stops DoUpdate from applying its automatic choice afterwards. For a
// popup entry it returns before reaching that flag.
void CCmdUI::Enable(BOOL bOn)
{
    if (m_pMenu != NULL)
    {
        if (m_pSubMenu != NULL)
            return;   // popups keep their state
        m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    }
    else if (m_pOther != NULL && m_pOther->m_hWnd != NULL)
    {
        HWND hWnd = m_pOther->m_hWnd;
        if (IsToolBarControl(hWnd))
            SetToolButtonState(hWnd, m_nID, TBSTATE_ENABLED, bOn ? TBSTATE_ENABLED : 0);
        else
        {
            // A control losing its enabled state hands the focus on first.
            if (!bOn && ::GetFocus() == hWnd)
            {
                HWND hWndParent = ::GetParent(hWnd);
                if (hWndParent != NULL)
                    ::SendMessage(hWndParent, WM_NEXTDLGCTL, 0, FALSE);
            }
            ::EnableWindow(hWnd, bOn);
        }
    }
    m_bEnableChanged = TRUE;
}

// Takes 0, 1 or 2, where 2 means indeterminate. The menu branch knows two states, so 2 shows there
// as checked. A control that does not report DLGC_BUTTON is left alone.
void CCmdUI::SetCheck(int nCheck)
{
    if (m_pMenu != NULL)
    {
        if (m_pSubMenu != NULL)
            return;
        m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
    }
    else if (m_pOther != NULL && m_pOther->m_hWnd != NULL)
    {
        HWND hWnd = m_pOther->m_hWnd;
        if (IsToolBarControl(hWnd))
            SetToolButtonState(hWnd, m_nID, TBSTATE_CHECKED | TBSTATE_INDETERMINATE,
                               nCheck == 1 ? TBSTATE_CHECKED
                               : nCheck == 2 ? TBSTATE_INDETERMINATE : 0);
        else if (::SendMessage(hWnd, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON)
            ::SendMessage(hWnd, BM_SETCHECK, (WPARAM)nCheck, 0);
    }
}

void CCmdUI::SetRadio(BOOL bOn)
{
    if (m_pMenu != NULL)
    {
        if (m_pSubMenu != NULL)
            return;
        MENUITEMINFO mii;
        memset(&mii, 0, sizeof(mii));
        mii.cbSize = AFX_MENUITEMINFO_SIZE_V1;
        mii.fMask = MIIM_TYPE | MIIM_STATE;
        char szText[256];
        mii.dwTypeData = szText;
        mii.cch = sizeof(szText);
        if (!::GetMenuItemInfo(m_pMenu->m_hMenu, m_nIndex, TRUE, &mii))
            return;
        // The mask is narrowed before writing so that the text, possibly cut to fit the buffer, is
        // not written back.
        mii.fMask = MIIM_FTYPE | MIIM_STATE;
        mii.fType = bOn ? (mii.fType | MFT_RADIOCHECK) : (mii.fType & ~MFT_RADIOCHECK);
        mii.fState = bOn ? (mii.fState | MFS_CHECKED) : (mii.fState & ~MFS_CHECKED);
        ::SetMenuItemInfo(m_pMenu->m_hMenu, m_nIndex, TRUE, &mii);
    }
    else
        SetCheck(bOn ? 1 : 0);
}

void CCmdUI::SetText(LPCTSTR lpszText)
{
    if (lpszText == NULL)
        lpszText = "";
    if (m_pMenu != NULL)
    {
        if (m_pSubMenu != NULL)
            return;
        // Keep the item's state while its text changes.
        UINT nState = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION);
        if (nState == (UINT)-1)
            return;
        // These bits tell what kind of item it was and would contradict MF_STRING; checked and
        // grayed bits pass through.
        nState &= ~(MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR | MF_POPUP);
        m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | nState, m_nID, lpszText);
    }
    else if (m_pOther != NULL && m_pOther->m_hWnd != NULL && !IsToolBarControl(m_pOther->m_hWnd))
    {
        CString strOld;
        m_pOther->GetWindowText(strOld);
        if (strOld != lpszText)
            m_pOther->SetWindowText(lpszText);
    }
}

// Returns whether an update handler took the item, not whether it ended up enabled. The automatic
// choice applies when no handler claimed the item and none called Enable on the way.
BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
    if (m_nID == 0 || LOWORD(m_nID) == 0xFFFF)
        return TRUE;   // separators and ignored ids

    m_bEnableChanged = FALSE;
    BOOL bResult = pTarget->OnCmdMsg(m_nID, (int)CN_UPDATE_COMMAND_UI, this, NULL);
    if (!bResult && bDisableIfNoHndler && !m_bEnableChanged)
    {
        // No update handler: enabled exactly when a command handler exists.
        AFX_CMDHANDLERINFO info;
        info.pTarget = NULL;
        // Passing info makes this a query, so the command itself is not executed.
        BOOL bHandler = pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info);
        Enable(bHandler);
    }
    return bResult;
}

void AFXAPI AfxUpdateMenuCmdUI(CMenu* pPopupMenu, CCmdTarget* pTarget, BOOL bAutoMenuEnable)
{
    if (pPopupMenu == NULL || pTarget == NULL)
        return;
    CCmdUI state;
    state.m_pMenu = pPopupMenu;
    state.m_nIndexMax = pPopupMenu->GetMenuItemCount();
    if (state.m_nIndexMax == (UINT)-1)
        return;
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; state.m_nIndex++)
    {
        state.m_nID = pPopupMenu->GetMenuItemID((int)state.m_nIndex);
        if (state.m_nID == 0)
            continue;   // separator
        if (state.m_nID == (UINT)-1)
        {
            // A popup: it takes the state of its first command, which is
            // updated in place (popups are never disabled here).
            state.m_pSubMenu = pPopupMenu->GetSubMenu((int)state.m_nIndex);
            if (state.m_pSubMenu == NULL
                || (state.m_nID = state.m_pSubMenu->GetMenuItemID(0)) == 0
                || state.m_nID == (UINT)-1)
            {
                state.m_pSubMenu = NULL;
                continue;
            }
            // With m_pSubMenu set, Enable, SetCheck, SetRadio and SetText leave the menu
            // unchanged, yet the handler runs and can reach the submenu through the CCmdUI.
            state.DoUpdate(pTarget, FALSE);
            state.m_pSubMenu = NULL;
        }
        else
        {
            state.m_pSubMenu = NULL;
            // Commands of the system's MDI window list stay as they are.
            state.DoUpdate(pTarget, bAutoMenuEnable && state.m_nID < 0xF000);
        }
        // An update handler may have added or removed items.
        UINT nCount = pPopupMenu->GetMenuItemCount();
        if (nCount < state.m_nIndexMax)
        {
            // With index 3 of 6 and that item removed, the count of 5 moves the index back to 2,
            // and the loop's increment lands on 3, where the following item now sits.
            state.m_nIndex -= (state.m_nIndexMax - nCount);
            while (state.m_nIndex < nCount
                   && pPopupMenu->GetMenuItemID((int)state.m_nIndex) == state.m_nID)
                state.m_nIndex++;
        }
        // The new count becomes the bound, so items added behind the current one are visited too.
        state.m_nIndexMax = nCount;
    }
}
