// Windows: per-thread state and handle maps, the creation hook, the window
// procedure, message dispatch through message maps, reflection to controls,
// command routing from WM_COMMAND and WM_NOTIFY, modal loops.
#include "afximpl.h"

#include <string>
#include <unordered_map>
#include <vector>

// ---------------------------------------------------------------------------
// Thread state

namespace {

// A thread that has not yet called AfxGetThreadState has a null pointer here. Both variables are
// plain values without destructors, so they can still be read while the thread's other
// thread_local objects are being torn down.
thread_local AFX_THREAD_STATE* t_pThreadState = NULL;
thread_local bool t_bThreadStateGone = false;

// Frees the state with the thread (the main thread's at process exit).
// Windows destroyed after that get a fresh state, left to the system.
struct ThreadStateOwner
{
    ~ThreadStateOwner()
    {
        // Nulling the pointer and raising the flag go together: a later AfxGetThreadState then
        // builds a new state instead of returning freed memory, and does not register an owner
        // whose destruction time has already passed.
        delete t_pThreadState;
        t_pThreadState = NULL;
        t_bThreadStateGone = true;
    }
};

} // namespace

// Creates the state on a thread's first call and returns the same pointer afterwards. Handle maps,
// the creation hook and the current message live in it, so a window attached on one thread is not
// found through another thread's map.
AFX_THREAD_STATE* AFXAPI AfxGetThreadState()
{
    if (t_pThreadState == NULL)
    {
        t_pThreadState = new AFX_THREAD_STATE();
        // Clears the message record so that Default or GetCurrentMessage, called before any
        // dispatch on this thread, finds message 0 (WM_NULL) and not stray values.
        memset(&t_pThreadState->m_lastSentMsg, 0, sizeof(MSG));
        if (!t_bThreadStateGone)
        {
            // The owner is constructed when control first passes this line, so a thread that never
            // asks for a state registers no cleanup.
            thread_local ThreadStateOwner s_owner;
            (void)s_owner;
        }
    }
    return t_pThreadState;
}

void AfxDeleteTempObjects()
{
    CWnd::DeleteTempMap();
    CMenu::DeleteTempMap();
    CImageList::DeleteTempMap();
    AfxDeleteTempGdiObjects();
}

UINT AFXAPI AfxGetTempObjectCount()
{
    AFX_THREAD_STATE* pState = AfxGetThreadState();
    return (UINT)(pState->m_mapHWND.TemporaryCount() + pState->m_mapHMENU.TemporaryCount()
                  + pState->m_mapHIMAGELIST.TemporaryCount() + AfxGetTempGdiObjectCount());
}

void AFXAPI AfxLockTempMaps()
{
    ++AfxGetThreadState()->m_nTempMapLock;
}

// Returns TRUE just for the call that releases the last lock. After two locks, the first unlock
// takes the count from 2 to 1 and returns FALSE, the second reaches 0, clears the temporaries if
// asked and returns TRUE, and a third finds 0 and returns FALSE without going negative.
BOOL AFXAPI AfxUnlockTempMaps(BOOL bDeleteTemps)
{
    AFX_THREAD_STATE* pState = AfxGetThreadState();
    if (pState->m_nTempMapLock > 0 && --pState->m_nTempMapLock == 0)
    {
        if (bDeleteTemps)
            AfxDeleteTempObjects();
        return TRUE;
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
// Handle map

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

const CWnd CWnd::wndTop;
const CWnd CWnd::wndBottom;
const CWnd CWnd::wndTopMost;
const CWnd CWnd::wndNoTopMost;

namespace {

// Factory handed to the handle map by FromHandle. It stores the handle directly and does not call
// Attach, so the object is absent from the permanent map and its destructor leaves the window
// alone.
CWnd* NewTempWnd(void* h)
{
    CWnd* p = new CWnd;
    p->m_hWnd = (HWND)h;
    return p;
}

void DeleteTempWnd(CWnd* p)
{
    p->m_hWnd = NULL;   // the window is somebody else's
    delete p;
}


} // namespace

CWnd::CWnd()
    : m_hWnd(NULL), m_hWndOwner(NULL), m_nFlags(0), m_pfnSuper(NULL), m_nModalResult(0)
{
}

// By the time this runs the derived part of the object is gone, so messages sent during the
// destruction reach CWnd's own handlers and not those of the derived class. A class that must see
// WM_DESTROY or override PostNcDestroy has to destroy its window before the object. The lookup
// uses the calling thread's map, so an object deleted on another thread is not recognised as
// owner.
CWnd::~CWnd()
{
    // Only an object that holds its window in the permanent map owns it:
    // temporaries and the insert-after constants never destroy anything.
    if (m_hWnd != NULL && AfxGetThreadState()->m_mapHWND.LookupPermanent(m_hWnd) == this)
        DestroyWindow();
}

// Gives NULL for a null object pointer, which lets CreateEx, Create and SubclassDlgItem pass an
// optional parent straight through. A compiler may assume that this is not null and drop the test,
// hence the detour through AfxOpaque.
HWND CWnd::GetSafeHwnd() const
{
    const CWnd* self = AfxOpaque(this);
    return self != NULL ? self->m_hWnd : NULL;
}

// May return a temporary object made by NewTempWnd. It lasts until the temporary map is cleared,
// so callers should use the pointer at once and not store it.
CWnd* PASCAL CWnd::FromHandle(HWND hWnd)
{
    return AfxGetThreadState()->m_mapHWND.FromHandle(hWnd, &NewTempWnd);
}

// Finds just the objects that were attached on this thread and never creates one. Dispatch and
// reflection rely on this: NULL means that no C++ object handles the window.
CWnd* PASCAL CWnd::FromHandlePermanent(HWND hWnd)
{
    if (hWnd == NULL)
        return NULL;
    return AfxGetThreadState()->m_mapHWND.LookupPermanent(hWnd);
}

void PASCAL CWnd::DeleteTempMap()
{
    AfxGetThreadState()->m_mapHWND.DeleteTemp(&DeleteTempWnd);
}

// One object holds one window. The map entry is made first and m_hWnd is set after it succeeds, so
// a refusal leaves the object as it was. The window procedure is untouched; SubclassWindow and the
// creation hook replace it themselves.
BOOL CWnd::Attach(HWND hWndNew)
{
    if (m_hWnd != NULL || !AfxGetThreadState()->m_mapHWND.Attach(hWndNew, this))
        return FALSE;
    m_hWnd = hWndNew;
    return TRUE;
}

// Undoes Attach and nothing more: m_pfnSuper and the window's procedure stay as they are.
// UnsubclassWindow is the call that puts the procedure back as well.
HWND CWnd::Detach()
{
    HWND hWnd = m_hWnd;
    AfxGetThreadState()->m_mapHWND.Detach(hWnd, this);
    m_hWnd = NULL;
    return hWnd;
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    if (!::IsWindow(hWnd) || !Attach(hWnd))
        return FALSE;
    // Runs with m_hWnd already valid but before the procedure is replaced, so messages caused by
    // an override still go to the old procedure.
    PreSubclassWindow();
    // The previous procedure becomes the default handler for this object. When it already was
    // AfxWndProc it is not kept, because DefWindowProc would then call AfxWndProc, which would
    // find the same object and recurse without end.
    WNDPROC oldWndProc = (WNDPROC)::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, (LONG_PTR)&AfxWndProc);
    if (oldWndProc != &AfxWndProc)
        m_pfnSuper = oldWndProc;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    HWND hWndControl = ::GetDlgItem(pParent->GetSafeHwnd(), (int)nID);
    return hWndControl != NULL && SubclassWindow(hWndControl);
}

HWND CWnd::UnsubclassWindow()
{
    // The old procedure goes back before Detach, while the handle is still known. With no saved
    // procedure the window keeps its present one, and AfxWndProc serves a window without an object
    // through ::DefWindowProcA.
    if (m_hWnd != NULL && m_pfnSuper != NULL)
        ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, (LONG_PTR)m_pfnSuper);
    m_pfnSuper = NULL;
    return Detach();
}

// ---------------------------------------------------------------------------
// Creation hook

namespace {

// Runs inside ::CreateWindowExA, before the new window gets its first message. Attaching and
// subclassing at this point lets the object see WM_NCCREATE and WM_CREATE through its message map,
// which would be missed if it were attached after the call returned.
LRESULT CALLBACK CbtFilterHook(int nCode, WPARAM wParam, LPARAM lParam)
{
    AFX_THREAD_STATE* pState = AfxGetThreadState();
    if (nCode == HCBT_CREATEWND && pState->m_pWndInit != NULL)
    {
        CWnd* pWndInit = pState->m_pWndInit;
        // Cleared before anything else happens, so that windows created during this one's
        // creation, such as children made in WM_CREATE, are not attached to the same object.
        // AfxUnhookWindowCreate also reads the NULL as proof that a window came into being.
        pState->m_pWndInit = NULL;   // one window per hook
        HWND hWnd = (HWND)wParam;
        if (pWndInit->Attach(hWnd))
        {
            pWndInit->PreSubclassWindow();
            WNDPROC oldWndProc =
                (WNDPROC)::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, (LONG_PTR)&AfxWndProc);
            if (oldWndProc != &AfxWndProc)
                pWndInit->m_pfnSuper = oldWndProc;
        }
    }
    return ::CallNextHookEx(pState->m_hHookOldCbtFilter, nCode, wParam, lParam);
}

} // namespace

// Must be paired with AfxUnhookWindowCreate around the creating call. Nesting works: when a
// WM_CREATE handler creates a child, the outer object has already been taken by the hook, so
// m_pWndInit is free for the child. The inner unhook removes the hook, and the outer one then
// finds both fields NULL and returns TRUE.
void AFXAPI AfxHookWindowCreate(CWnd* pWnd)
{
    AFX_THREAD_STATE* pState = AfxGetThreadState();
    if (pState->m_hHookOldCbtFilter == NULL)
        pState->m_hHookOldCbtFilter =
            ::SetWindowsHookExA(WH_CBT, &CbtFilterHook, NULL, ::GetCurrentThreadId());
    pState->m_pWndInit = pWnd;
}

BOOL AFXAPI AfxUnhookWindowCreate()
{
    AFX_THREAD_STATE* pState = AfxGetThreadState();
    if (pState->m_hHookOldCbtFilter != NULL)
    {
        ::UnhookWindowsHookEx(pState->m_hHookOldCbtFilter);
        pState->m_hHookOldCbtFilter = NULL;
    }
    if (pState->m_pWndInit != NULL)
    {
        // The object is still waiting, so the hook never ran for it. Forgetting it here keeps it
        // from being attached to some later, unrelated window.
        pState->m_pWndInit = NULL;
        return FALSE;   // no window was created
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Window classes

BOOL AFXAPI AfxRegisterClass(WNDCLASS* lpWndClass)
{
    WNDCLASS wc;
    // An existing class of that name counts as success and its attributes are not compared with
    // the request, so a name must stand for one set of attributes.
    if (::GetClassInfo(lpWndClass->hInstance, lpWndClass->lpszClassName, &wc))
        return TRUE;
    if (::RegisterClass(lpWndClass))
        return TRUE;
    // Lost a race with another registration of the same class.
    return ::GetClassInfo(lpWndClass->hInstance, lpWndClass->lpszClassName, &wc);
}

LPCTSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground,
                                   HICON hIcon)
{
    // Names live in a process-wide table (callers keep the pointer).
    static std::unordered_map<std::string, char*>* s_pNames = NULL;
    // The name spells out the attributes, so equal requests share a class: style 3 with no cursor,
    // brush or icon gives Afx:3:0:0:0. The longest result is four characters, four numbers of
    // eight digits and three colons, 39 in all, which fits the buffer.
    char szName[80];
    wsprintfA(szName, "Afx:%x:%x:%x:%x", nClassStyle, (UINT)(UINT_PTR)hCursor,
              (UINT)(UINT_PTR)hbrBackground, (UINT)(UINT_PTR)hIcon);

    // The lock covers lookup, registration and insertion as one step, so two threads asking for
    // the same attributes cannot both insert a name.
    AfxLockGlobals(CRIT_REGCLASSLIST);
    if (s_pNames == NULL)
        s_pNames = new std::unordered_map<std::string, char*>;
    char* pName = NULL;
    auto it = s_pNames->find(szName);
    if (it != s_pNames->end())
        pName = it->second;
    else
    {
        WNDCLASS wc;
        memset(&wc, 0, sizeof(wc));
        wc.style = nClassStyle | CS_GLOBALCLASS;
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.hInstance = AfxGetFrameworkModuleState()->m_hCurrentInstanceHandle;
        wc.hIcon = hIcon;
        wc.hCursor = hCursor;
        wc.hbrBackground = hbrBackground;
        // The copy on the heap outlives the call because callers keep the pointer. It is freed
        // just when registration fails; otherwise the table holds it for the life of the process.
        char* lpszCopy = _strdup(szName);
        wc.lpszClassName = lpszCopy;
        if (lpszCopy != NULL && AfxRegisterClass(&wc))
        {
            pName = lpszCopy;
            (*s_pNames)[szName] = pName;
        }
        else
            free(lpszCopy);
    }
    AfxUnlockGlobals(CRIT_REGCLASSLIST);
    // Thrown after the lock is released, so a failed registration does not leave the list locked
    // for other threads.
    if (pName == NULL)
        AfxThrowResourceException();
    return (LPCTSTR)pName;
}

namespace {

LPCTSTR DefaultWndClass()
{
    static LPCTSTR s_pszClass = NULL;
    // Registers on first use. If two threads get here together, the later one finds the class
    // already there, which AfxRegisterClass accepts, and both store the same pointer.
    if (s_pszClass == NULL)
    {
        WNDCLASS wc;
        memset(&wc, 0, sizeof(wc));
        wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS;
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.hInstance = AfxGetFrameworkModuleState()->m_hCurrentInstanceHandle;
        wc.hCursor = ::LoadCursor(NULL, IDC_ARROW);
        // A class brush may be a system colour index plus one, cast to a brush. The one is added
        // so that index 0 does not look like a null brush; COLOR_WINDOW is 5, so 6 is stored.
        wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
        wc.lpszClassName = AFX_WND_CLASS;
        if (!AfxRegisterClass(&wc))
            AfxThrowResourceException();
        s_pszClass = AFX_WND_CLASS;
    }
    return s_pszClass;
}

} // namespace

// ---------------------------------------------------------------------------
// Creation and destruction

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    if (cs.lpszClass == NULL)
        cs.lpszClass = DefaultWndClass();
    return TRUE;
}

// Returns TRUE once the window exists and is attached through the hook. On failure PostNcDestroy
// has run exactly as it would after a normal destruction, so an object that deletes itself there
// may be gone, and the caller must not touch it unless its class is known not to do so.
BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName,
                    DWORD dwStyle, int x, int y, int nWidth, int nHeight, HWND hWndParent,
                    HMENU nIDorHMenu, LPVOID lpParam)
{
    if (m_hWnd != NULL)
        return FALSE;   // one window per object

    CREATESTRUCT cs;
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = dwStyle;
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = lpParam;

    // The structure is passed by reference, and what an override changes in it is what reaches
    // ::CreateWindowExA. An override that returns FALSE cancels the creation.
    if (!PreCreateWindow(cs))
    {
        PostNcDestroy();
        return FALSE;
    }

    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, cs.style, cs.x,
                                  cs.y, cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance,
                                  cs.lpCreateParams);
    // Two failures are told apart here. If the hook never ran, no WM_NCDESTROY will come and
    // PostNcDestroy is called by hand. If WM_CREATE returned -1, the window existed and
    // OnNcDestroy has already called it; a second call could delete the object twice.
    if (!AfxUnhookWindowCreate())
        PostNcDestroy();   // the window never came to exist: clean up as after WM_NCDESTROY
    if (hWnd == NULL)
        return FALSE;
    return TRUE;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName,
                    DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                    LPVOID lpParam)
{
    // Turns corners into position and size: a rectangle of (10, 20, 110, 70) becomes x 10, y 20,
    // width 100 and height 50. For a child window the menu argument carries the identifier, hence
    // the cast.
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top, pParentWnd->GetSafeHwnd(),
                    (HMENU)(UINT_PTR)nID, lpParam);
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                  const RECT& rect, CWnd* pParentWnd, UINT nID, CCreateContext* pContext)
{
    // WS_CHILD is added whatever style was given. The context travels as the creation parameter,
    // so WM_CREATE handlers find it in lpCreateParams.
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top, pParentWnd->GetSafeHwnd(),
                    (HMENU)(UINT_PTR)nID, (LPVOID)pContext);
}

BOOL CWnd::DestroyWindow()
{
    if (m_hWnd == NULL)
        return FALSE;
    HWND hWndOrig = m_hWnd;
    // The map belongs to the thread state and not to this object, so the reference still works
    // after the window's destruction has deleted the object.
    CHandleMap<CWnd>& map = AfxGetThreadState()->m_mapHWND;
    // The permanent owner may be a different object from this one, for instance when this is a
    // temporary wrapper. It is looked up first because the entry is normally gone once
    // ::DestroyWindow returns.
    CWnd* pWnd = map.LookupPermanent(hWndOrig);
    BOOL bResult = ::DestroyWindow(hWndOrig);
    // 'this' may be gone now (PostNcDestroy deleting it) when the window
    // was ours and WM_NCDESTROY reached us; otherwise let go of the handle.
    if (pWnd != NULL)
    {
        // Just the pointer value is compared. OnNcDestroy detaches before PostNcDestroy can
        // delete, so an entry still present means the object is still alive and can be told to let
        // go.
        if (map.LookupPermanent(hWndOrig) == pWnd)
            pWnd->Detach();   // attached without subclassing: no WM_NCDESTROY came
    }
    else
        Detach();
    return bResult;
}

// Last message handler in a window's life. An override has to call this version, and must not use
// members afterwards, because PostNcDestroy may have deleted the object.
void CWnd::OnNcDestroy()
{
    // Main and active windows of the thread are gone with it.
    CWinThread* pThread = AfxGetThread();
    if (pThread != NULL)
    {
        if (pThread->m_pMainWnd == this)
        {
            // Closing the main window ends the program just when it belongs to the application's
            // own thread; another thread's main window is merely forgotten.
            if (pThread == (CWinThread*)AfxGetApp())
                AfxPostQuitMessage(0);
            pThread->m_pMainWnd = NULL;
        }
        if (pThread->m_pActiveWnd == this)
            pThread->m_pActiveWnd = NULL;
    }

    // Default handling, then give the window its own procedure back (unless
    // somebody subclassed it after us) and let go of it.
    LONG_PTR pfnWndProc = ::GetWindowLongPtrA(m_hWnd, GWLP_WNDPROC);
    // Default runs while m_pfnSuper and the handle are still in place, since it needs both. The
    // procedure was read before and is read again after, because default handling may change it
    // itself; it is replaced only if it stayed the same.
    Default();
    if (m_pfnSuper != NULL && ::GetWindowLongPtrA(m_hWnd, GWLP_WNDPROC) == pfnWndProc)
        ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, (LONG_PTR)m_pfnSuper);
    m_pfnSuper = NULL;
    // Detach has to come before PostNcDestroy. An override that deletes the object then reaches
    // the destructor with m_hWnd NULL, and the window is not destroyed a second time.
    Detach();
    PostNcDestroy();
}

void CWnd::PostNcDestroy() {}
void CWnd::PreSubclassWindow() {}

// Grows the given client rectangle in place to the window rectangle that surrounds it, using the
// window's current styles. The FALSE means that no room is added for a menu bar.
void CWnd::CalcWindowRect(LPRECT lpClientRect, UINT nAdjustType)
{
    // Laying out a pane (adjustBorder) leaves its client edge inside the
    // room it is given.
    DWORD dwExStyle = GetExStyle();
    if (nAdjustType == 0)
        dwExStyle &= ~WS_EX_CLIENTEDGE;
    ::AdjustWindowRectEx(lpClientRect, GetStyle(), FALSE, dwExStyle);
}

// ---------------------------------------------------------------------------
// Window procedure

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    // A probe that asks whether a window uses this procedure. It is answered before the map
    // lookup, so it also works for a window that has no object.
    if (nMsg == WM_QUERYAFXWNDPROC)
        return 1;
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    // No object in this thread's map: the window was detached, or its object lives elsewhere. The
    // saved procedure is kept in the object and so is out of reach here, which leaves the system's
    // default.
    if (pWnd == NULL || pWnd->m_hWnd != hWnd)
        return ::DefWindowProcA(hWnd, nMsg, wParam, lParam);
    return AfxCallWndProc(pWnd, hWnd, nMsg, wParam, lParam);
}

// Records the message as the thread's current one, runs the object's WindowProc and restores the
// record. A handler may delete the object, so after WindowProc returns the map is asked first, and
// pWnd is dereferenced just when its entry still exists.
LRESULT AFXAPI AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    AFX_THREAD_STATE* pState = AfxGetThreadState();
    // Kept by value on the stack. If a WM_SIZE handler sends another message, the inner call
    // overwrites the record; without the copy, a Default call after it would repeat the inner
    // message in place of WM_SIZE.
    MSG oldState = pState->m_lastSentMsg;   // messages nest
    pState->m_lastSentMsg.hwnd = hWnd;
    pState->m_lastSentMsg.message = nMsg;
    pState->m_lastSentMsg.wParam = wParam;
    pState->m_lastSentMsg.lParam = lParam;

    LRESULT lResult = 0;
    // No exception may leave a window procedure: the window system's frames
    // cannot be unwound.
    try
    {
        lResult = pWnd->WindowProc(nMsg, wParam, lParam);
    }
    catch (CException* e)
    {
        // The thread object may choose the result for an exception. Without one, WM_CREATE answers
        // -1, which makes the creation fail, and other messages answer 0. The exception is deleted
        // here, so ProcessWndProcException must not keep it.
        CWinThread* pThread = AfxGetThread();
        if (pThread != NULL)
            lResult = pThread->ProcessWndProcException(e, &pState->m_lastSentMsg);
        else
            lResult = nMsg == WM_CREATE ? -1 : 0;
        e->Delete();
    }
    catch (...)
    {
        lResult = nMsg == WM_CREATE ? -1 : 0;
    }

    // A handler that forgot the base OnNcDestroy leaves no dangling entry.
    if (nMsg == WM_NCDESTROY && CWnd::FromHandlePermanent(hWnd) == pWnd && pWnd->m_hWnd == hWnd)
        pWnd->Detach();

    // Restored on the exception paths too, since both catch blocks fall through to here. It uses
    // the thread state and not the object, which may be gone.
    pState->m_lastSentMsg = oldState;
    return lResult;
}

const MSG* PASCAL CWnd::GetCurrentMessage()
{
    MSG* pMsg = &AfxGetThreadState()->m_lastSentMsg;
    // Time and cursor position are filled in on request, not at each dispatch. The result points
    // into the thread state, so a nested message changes its contents; copy it to keep it.
    pMsg->time = ::GetMessageTime();
    DWORD dwPos = ::GetMessagePos();
    // The casts through short keep the sign. On a monitor left of the primary one the low word may
    // be 0xFFF6, which has to become -10 and not 65526.
    pMsg->pt.x = (short)LOWORD(dwPos);
    pMsg->pt.y = (short)HIWORD(dwPos);
    return pMsg;
}

// Repeats the recorded message with its original parameters. A handler that changes its own
// arguments and then calls this does not change what the default procedure sees; to do that it
// must call DefWindowProc. It makes sense just while a message is being handled.
LRESULT CWnd::Default()
{
    const MSG* pMsg = &AfxGetThreadState()->m_lastSentMsg;
    return DefWindowProc(pMsg->message, pMsg->wParam, pMsg->lParam);
}

LRESULT CWnd::DefWindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    // A subclassed control goes on to its own procedure, which is how a button or edit box keeps
    // its native behaviour. ::CallWindowProcA is needed because the saved value may be a special
    // handle and not a plain address.
    if (m_pfnSuper != NULL)
        return ::CallWindowProcA(m_pfnSuper, m_hWnd, nMsg, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, nMsg, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT lResult = 0;
    // FALSE means unhandled and leads to default processing, whose result replaces anything left
    // in lResult.
    if (!OnWndMsg(message, wParam, lParam, &lResult))
        lResult = DefWindowProc(message, wParam, lParam);
    return lResult;
}

// ---------------------------------------------------------------------------
// Message dispatch

namespace {


CPoint PointOf(LPARAM lParam)
{
    // Signed conversion matters for points left of or above the origin: an lParam of 0x0014FFF6
    // gives x -10 and y 20.
    return CPoint((short)LOWORD(lParam), (short)HIWORD(lParam));
}

// The entry for a window message in the maps of pMap and its bases;
// registered messages are looked up by their number's variable.
const AFX_MSGMAP_ENTRY* FindWndEntry(const AFX_MSGMAP* pMap, UINT message)
{
    // The search goes from the most derived class towards the bases and stops at the first match,
    // which is how a derived entry overrides its base's.
    for (; pMap != NULL; pMap = pMap->pfnGetBaseMap != NULL ? (*pMap->pfnGetBaseMap)() : NULL)
    {
        // Numbers from 0xC000 upward come from ::RegisterWindowMessage and are not known until run
        // time, so an entry cannot hold them as constants. Such an entry carries 0xC000 as its
        // message and the address of the variable in nSig; if that variable holds 0xC123, the
        // entry matches message 0xC123.
        if (message < 0xC000)
        {
            if (const AFX_MSGMAP_ENTRY* p = AfxFindMessageEntry(pMap->lpEntries, message, 0, 0))
                return p;
        }
        else
        {
            for (const AFX_MSGMAP_ENTRY* p = pMap->lpEntries; p->nSig != AfxSig_end; ++p)
                if (p->nMessage == 0xC000 && *(UINT*)p->nSig == message)
                    return p;
        }
    }
    return NULL;
}

} // namespace

// Finds a handler and calls it with the parameters unpacked as its signature code demands. pResult
// may be NULL and is written on success only, so callers must not read it after FALSE.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT lResult = 0;

    // Commands and notifications go through the command routing.
    if (message == WM_COMMAND)
    {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        if (pResult != NULL)
            *pResult = 1;
        return TRUE;
    }
    if (message == WM_NOTIFY)
    {
        NMHDR* pNMHDR = (NMHDR*)lParam;
        // A notification without a header or a sender window cannot be reflected or routed and
        // falls to default processing.
        if (pNMHDR == NULL || pNMHDR->hwndFrom == NULL || !OnNotify(wParam, lParam, &lResult))
            return FALSE;
        if (pResult != NULL)
            *pResult = lResult;
        return TRUE;
    }

    // The map is that of the object's actual class, so handlers found in it belong to this object
    // even though they are called through CWnd member pointers below.
    const AFX_MSGMAP* pMessageMap = GetMessageMap();
    const AFX_MSGMAP_ENTRY* lpEntry = FindWndEntry(pMessageMap, message);
    UINT nCtlColor = 0;
    if (message == WM_REFLECT_BASE + WM_CTLCOLOR)
    {
        // Reflected colour messages: the original tells the colour type.
        UINT nOrig = AfxGetThreadState()->m_lastSentMsg.message;
        // The reflected number has lost the colour type. Reflection calls OnWndMsg directly and
        // not through AfxCallWndProc, so the record still holds the parent's message:
        // WM_CTLCOLORSTATIC, 0x138, minus WM_CTLCOLORMSGBOX, 0x132, gives 6, which is
        // CTLCOLOR_STATIC.
        if (nOrig >= WM_CTLCOLORMSGBOX && nOrig <= WM_CTLCOLORSTATIC)
            nCtlColor = nOrig - WM_CTLCOLORMSGBOX;
    }
    else if (lpEntry == NULL && message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)
    {
        // The colour family shares one handler under the old number.
        nCtlColor = message - WM_CTLCOLORMSGBOX;
        lpEntry = FindWndEntry(pMessageMap, WM_CTLCOLOR);
    }
    if (lpEntry == NULL)
        return FALSE;

    typedef CWnd W;
    // The map stores each handler under one general type, and the signature code tells which real
    // type to cast it back to. Code and handler must agree, because a mismatch calls the function
    // with the wrong arguments. A new signature needs its own case here.
    AFX_PMSG pfn = lpEntry->pfn;
    // Registered-message entries keep the number's variable in nSig.
    UINT_PTR nSig = lpEntry->nMessage == 0xC000 ? (UINT_PTR)AfxSig_lwl : lpEntry->nSig;
    switch (nSig)
    {
    // Handlers that return nothing leave lResult at 0, the usual answer for a processed message.
    // The owner-draw case below is the exception and sets TRUE.
    case AfxSig_vv:
        (this->*AfxMsgFnOf<void (W::*)()>(pfn))();
        break;
    case AfxSig_bv:
        lResult = (this->*AfxMsgFnOf<BOOL (W::*)()>(pfn))();
        break;
    case AfxSig_wv:
        lResult = (this->*AfxMsgFnOf<UINT (W::*)()>(pfn))();
        break;
    case AfxSig_vw:
        (this->*AfxMsgFnOf<void (W::*)(UINT)>(pfn))((UINT)wParam);
        break;
    case AfxSig_vb:
        (this->*AfxMsgFnOf<void (W::*)(BOOL)>(pfn))((BOOL)wParam);
        break;
    case AfxSig_bb:
        lResult = (this->*AfxMsgFnOf<BOOL (W::*)(BOOL)>(pfn))((BOOL)wParam);
        break;
    case AfxSig_vww:
        (this->*AfxMsgFnOf<void (W::*)(UINT, UINT)>(pfn))(LOWORD(wParam), HIWORD(wParam));
        break;
    case AfxSig_vwl:
        (this->*AfxMsgFnOf<void (W::*)(UINT, LPARAM)>(pfn))((UINT)wParam, lParam);
        break;
    // The two words are widened as signed values because they may be coordinates. The vwww case
    // below takes the same words as unsigned.
    case AfxSig_vwii:
        (this->*AfxMsgFnOf<void (W::*)(UINT, int, int)>(pfn))((UINT)wParam, (short)LOWORD(lParam),
                                                       (short)HIWORD(lParam));
        break;
    case AfxSig_vii:
        (this->*AfxMsgFnOf<void (W::*)(int, int)>(pfn))((short)LOWORD(lParam), (short)HIWORD(lParam));
        break;
    case AfxSig_vwww:
        (this->*AfxMsgFnOf<void (W::*)(UINT, UINT, UINT)>(pfn))((UINT)wParam, LOWORD(lParam),
                                                         HIWORD(lParam));
        break;
    case AfxSig_vwp:
        (this->*AfxMsgFnOf<void (W::*)(UINT, CPoint)>(pfn))((UINT)wParam, PointOf(lParam));
        break;
    // The wheel delta is the signed high word: a wParam of 0xFF880008 gives key flags 8 and a
    // delta of -120, one notch towards the user.
    case AfxSig_bwsp:
    {
        // The wheel's point is in screen coordinates.
        lResult = (this->*AfxMsgFnOf<BOOL (W::*)(UINT, short, CPoint)>(pfn))(
            LOWORD(wParam), (short)HIWORD(wParam), PointOf(lParam));
        // A handler that declines the wheel makes the message count as unhandled, so default
        // processing can pass it on to the parent window.
        if (!lResult)
            return FALSE;
        break;
    }
    case AfxSig_wp:
        lResult = (this->*AfxMsgFnOf<UINT (W::*)(CPoint)>(pfn))(PointOf(lParam));
        break;
    // This case and the next differ in where the message keeps its window handle, wParam here and
    // lParam there. FromHandle may hand the handler a temporary object, so the handler must not
    // store it.
    case AfxSig_vW:
        (this->*AfxMsgFnOf<void (W::*)(CWnd*)>(pfn))(CWnd::FromHandle((HWND)wParam));
        break;
    case AfxSig_vW2:
        (this->*AfxMsgFnOf<void (W::*)(CWnd*)>(pfn))(CWnd::FromHandle((HWND)lParam));
        break;
    case AfxSig_vWp:
        (this->*AfxMsgFnOf<void (W::*)(CWnd*, CPoint)>(pfn))(CWnd::FromHandle((HWND)wParam),
                                                      PointOf(lParam));
        break;
    case AfxSig_vwW:
        (this->*AfxMsgFnOf<void (W::*)(UINT, CWnd*)>(pfn))((UINT)wParam,
                                                    CWnd::FromHandle((HWND)lParam));
        break;
    case AfxSig_vwWb:
        (this->*AfxMsgFnOf<void (W::*)(UINT, CWnd*, BOOL)>(pfn))(
            LOWORD(wParam), CWnd::FromHandle((HWND)lParam), (BOOL)HIWORD(wParam));
        break;
    case AfxSig_vbh:
        (this->*AfxMsgFnOf<void (W::*)(BOOL, DWORD)>(pfn))((BOOL)wParam, (DWORD)lParam);
        break;
    case AfxSig_vbw:
        (this->*AfxMsgFnOf<void (W::*)(BOOL, UINT)>(pfn))((BOOL)wParam, (UINT)lParam);
        break;
    case AfxSig_bWww:
        lResult = (this->*AfxMsgFnOf<BOOL (W::*)(CWnd*, UINT, UINT)>(pfn))(
            CWnd::FromHandle((HWND)wParam), LOWORD(lParam), HIWORD(lParam));
        break;
    case AfxSig_iWww:
        lResult = (this->*AfxMsgFnOf<int (W::*)(CWnd*, UINT, UINT)>(pfn))(
            CWnd::FromHandle((HWND)wParam), LOWORD(lParam), HIWORD(lParam));
        break;
    case AfxSig_iwWw:
        lResult = (this->*AfxMsgFnOf<int (W::*)(UINT, CListBox*, UINT)>(pfn))(
            LOWORD(wParam), (CListBox*)CWnd::FromHandle((HWND)lParam), HIWORD(wParam));
        break;
    case AfxSig_iww:
        lResult = (this->*AfxMsgFnOf<int (W::*)(UINT, UINT)>(pfn))(LOWORD(wParam), HIWORD(wParam));
        break;
    case AfxSig_bD:
        lResult = (this->*AfxMsgFnOf<BOOL (W::*)(CDC*)>(pfn))(CDC::FromHandle((HDC)wParam));
        break;
    // The parent's form of the colour handler receives the control and the type worked out above.
    // The reflected form below omits the control, because that is the object itself.
    case AfxSig_hDWw:
        lResult = (LRESULT)(this->*AfxMsgFnOf<HBRUSH (W::*)(CDC*, CWnd*, UINT)>(pfn))(
            CDC::FromHandle((HDC)wParam), CWnd::FromHandle((HWND)lParam), nCtlColor);
        break;
    case AfxSig_hDw:
    {
        HBRUSH hbr = (this->*AfxMsgFnOf<HBRUSH (W::*)(CDC*, UINT)>(pfn))(CDC::FromHandle((HDC)wParam),
                                                                 nCtlColor);
        if (hbr == NULL)
            return FALSE;   // the control leaves the colours to its parent
        lResult = (LRESULT)hbr;
        break;
    }
    case AfxSig_is:
        lResult = (this->*AfxMsgFnOf<int (W::*)(void*)>(pfn))((void*)lParam);
        break;
    case AfxSig_vs:
        (this->*AfxMsgFnOf<void (W::*)(void*)>(pfn))((void*)lParam);
        break;
    case AfxSig_bs:
        lResult = (this->*AfxMsgFnOf<BOOL (W::*)(void*)>(pfn))((void*)lParam);
        break;
    case AfxSig_vOWNER:
        (this->*AfxMsgFnOf<void (W::*)(int, void*)>(pfn))((int)wParam, (void*)lParam);
        lResult = TRUE;
        break;
    case AfxSig_iis:
        lResult = (this->*AfxMsgFnOf<int (W::*)(int, void*)>(pfn))((int)wParam, (void*)lParam);
        break;
    case AfxSig_vMwb:
        (this->*AfxMsgFnOf<void (W::*)(CMenu*, UINT, BOOL)>(pfn))(
            CMenu::FromHandle((HMENU)wParam), LOWORD(lParam), (BOOL)HIWORD(lParam));
        break;
    case AfxSig_vM:
        (this->*AfxMsgFnOf<void (W::*)(CMenu*)>(pfn))(CMenu::FromHandle((HMENU)wParam));
        break;
    case AfxSig_vwwh:
        (this->*AfxMsgFnOf<void (W::*)(UINT, UINT, HMENU)>(pfn))(LOWORD(wParam), HIWORD(wParam),
                                                          (HMENU)lParam);
        break;
    case AfxSig_vwwx:
        (this->*AfxMsgFnOf<void (W::*)(UINT, UINT, CScrollBar*)>(pfn))(
            LOWORD(wParam), HIWORD(wParam), (CScrollBar*)CWnd::FromHandle((HWND)lParam));
        break;
    case AfxSig_vbs:
        (this->*AfxMsgFnOf<void (W::*)(BOOL, void*)>(pfn))((BOOL)wParam, (void*)lParam);
        break;
    case AfxSig_vh:
        (this->*AfxMsgFnOf<void (W::*)(HANDLE)>(pfn))((HANDLE)wParam);
        break;
    // The raw form. Registered messages arrive here too, since their nSig holds an address and was
    // replaced above.
    case AfxSig_lwl:
        lResult = (this->*AfxMsgFnOf<LRESULT (W::*)(WPARAM, LPARAM)>(pfn))(wParam, lParam);
        break;
    default:
        return FALSE;   // a command signature among window messages
    }

    if (pResult != NULL)
        *pResult = lResult;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Commands and notifications

namespace {

// Records what an update handler decides, changing nothing.
class CTestCmdUI : public CCmdUI
{
public:
    // Starts as TRUE, so a command without an update handler is allowed to run.
    BOOL m_bEnabled = TRUE;
    void Enable(BOOL bOn) override
    {
        m_bEnabled = bOn;
        m_bEnableChanged = TRUE;
    }
    // These do nothing because the probe in OnCommand asks about a command and must not alter any
    // item on screen.
    void SetCheck(int) override {}
    void SetRadio(BOOL) override {}
    void SetText(LPCTSTR) override {}
};

UINT CtrlID(HWND hWnd)
{
    // The cut to 16 bits makes identifiers comparable with the low word of WM_COMMAND. An
    // identifier of -1, usual for static text, becomes 0xFFFF, the value that UpdateDialogControls
    // skips.
    return hWnd != NULL ? (UINT)(WORD)::GetDlgCtrlID(hWnd) : 0;
}

} // namespace

// TRUE means that the message is finished, which includes commands swallowed on purpose. A null
// control handle marks menus and accelerators; otherwise the high word is the control's
// notification code.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT nID = LOWORD(wParam);
    HWND hWndCtrl = (HWND)lParam;
    int nCode = HIWORD(wParam);

    if (hWndCtrl == NULL)
    {
        // A menu item or an accelerator: refuse a command that its update
        // handler disables, even if the item still looked enabled.
        if (nID == 0)
            return FALSE;
        CTestCmdUI state;
        state.m_nID = nID;
        // The return value is ignored: having no update handler leaves the command enabled, and
        // having one matters just through m_bEnabled.
        OnCmdMsg(nID, (int)CN_UPDATE_COMMAND_UI, &state, NULL);
        if (!state.m_bEnabled)
            return TRUE;   // eaten
        // The high word is 0 for a menu item and 1 for an accelerator. Replacing both by one code
        // lets a single map entry serve either source.
        nCode = CN_COMMAND;
    }
    else
    {
        // A control: nothing while UpdateData of this window runs, then the
        // control's own reflected handler first.
        if (AfxGetThreadState()->m_hLockoutNotifyWindow == m_hWnd)
            return TRUE;
        if (ReflectLastMsg(hWndCtrl))
            return TRUE;
        // Tested after reflection, so a control without an identifier can still handle its own
        // notification; just the routing by number is impossible for it.
        if (nID == 0)
            return FALSE;
    }
    return OnCmdMsg(nID, nCode, NULL, NULL);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult)
{
    NMHDR* pNMHDR = (NMHDR*)lParam;
    HWND hWndCtrl = pNMHDR->hwndFrom;
    UINT nID = CtrlID(hWndCtrl);
    // The sender's real identifier is preferred. The one in the header is a fallback for windows
    // whose identifier reads as 0.
    if (nID == 0)
        nID = (UINT)pNMHDR->idFrom;
    int nCode = (int)pNMHDR->code;

    // Swallowed as in OnCommand while this window exchanges data. The result stays at the 0 that
    // OnWndMsg prepared.
    if (AfxGetThreadState()->m_hLockoutNotifyWindow == m_hWnd)
        return TRUE;
    if (ReflectLastMsg(hWndCtrl, pResult))
        return TRUE;

    AFX_NOTIFY notify;
    notify.pResult = pResult;
    notify.pNMHDR = pNMHDR;
    // The high word marks the code as a WM_NOTIFY one. NM_CLICK, -2, becomes 0x004EFFFE, while
    // OnCommand passes a control's code with a high word of 0, so equal low words cannot be
    // confused.
    return OnCmdMsg(nID, MAKELONG(nCode, WM_NOTIFY), &notify, NULL);
}

// ---------------------------------------------------------------------------
// Reflection

BOOL PASCAL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult)
{
    // Just a control with a permanent object can answer a reflected message. For a plain control
    // this returns FALSE and the parent goes on with its own handling.
    CWnd* pWnd = CWnd::FromHandlePermanent(hWndChild);
    if (pWnd == NULL)
        return FALSE;
    return pWnd->SendChildNotifyLastMsg(pResult);
}

// Takes the message from the thread's record, so it must be called while the parent is still
// handling that message. The control sees the original parameters, whatever the parent's handler
// did to its own.
BOOL CWnd::SendChildNotifyLastMsg(LRESULT* pResult)
{
    const MSG* pMsg = &AfxGetThreadState()->m_lastSentMsg;
    return OnChildNotify(pMsg->message, pMsg->wParam, pMsg->lParam, pResult);
}

// The point where a control class can take over reflected messages in code; this version looks for
// reflected entries in the message map.
BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

// Renumbers the parent's message by WM_REFLECT_BASE, so a control's handler for a reflected
// message is distinct from its handler for the same message sent to itself. FALSE returns the
// message to the parent.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    switch (message)
    {
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_PARENTNOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_COMPAREITEM:
        return CWnd::OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, pResult);

    case WM_COMMAND:
    {
        int nCode = HIWORD(wParam);
        // Reflected entries use identifier 0, since the control is the target and needs no number.
        // The notification code goes in the low word and the reflected message number in the high
        // word.
        if (CWnd::OnCmdMsg(0, MAKELONG(nCode, WM_REFLECT_BASE + WM_COMMAND), NULL, NULL))
        {
            if (pResult != NULL)
                *pResult = 1;
            return TRUE;
        }
        return FALSE;
    }

    case WM_NOTIFY:
    {
        NMHDR* pNMHDR = (NMHDR*)lParam;
        AFX_NOTIFY notify;
        // Gives handlers a place to write their result when the caller wants none, so they need
        // not test the pointer.
        LRESULT lDummy = 0;
        notify.pResult = pResult != NULL ? pResult : &lDummy;
        notify.pNMHDR = pNMHDR;
        return CWnd::OnCmdMsg(0, MAKELONG(pNMHDR->code, WM_REFLECT_BASE + WM_NOTIFY), &notify,
                              NULL);
    }

    default:
        if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)
            return CWnd::OnWndMsg(WM_REFLECT_BASE + WM_CTLCOLOR, wParam, lParam, pResult);
        break;
    }
    return FALSE;
}

// Default handlers that offer the message to the control first.

HBRUSH CWnd::OnCtlColor(CDC*, CWnd* pWnd, UINT)
{
    LRESULT lResult;
    // lResult is not initialised and is read just after TRUE, when the control's handler has
    // supplied a brush. A reflected handler that returns a null brush counts as unhandled, and the
    // default brush is used.
    if (pWnd != NULL && pWnd->SendChildNotifyLastMsg(&lResult))
        return (HBRUSH)lResult;
    return (HBRUSH)Default();
}

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    // For a menu item, hwndItem holds a menu handle and not a window, so it must go to the menu
    // map and not to ReflectLastMsg. A menu without a permanent object falls through to Default.
    if (lpDrawItemStruct->CtlType == ODT_MENU)
    {
        CMenu* pMenu = CMenu::FromHandlePermanent((HMENU)lpDrawItemStruct->hwndItem);
        if (pMenu != NULL)
        {
            pMenu->DrawItem(lpDrawItemStruct);
            return;
        }
    }
    else if (ReflectLastMsg(lpDrawItemStruct->hwndItem))
        return;
    Default();
}

void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT lpMeasureItemStruct)
{
    if (lpMeasureItemStruct->CtlType != ODT_MENU)
    {
        // Sent while the control is being created: the creation hook has
        // already given it its object, which is found by its identifier.
        CWnd* pChild = GetDescendantWindow((int)lpMeasureItemStruct->CtlID, TRUE);
        if (pChild != NULL && pChild->SendChildNotifyLastMsg())
            return;
    }
    Default();
}

void CWnd::OnDeleteItem(int, LPDELETEITEMSTRUCT lpDeleteItemStruct)
{
    if (ReflectLastMsg(lpDeleteItemStruct->hwndItem))
        return;
    Default();
}

int CWnd::OnCompareItem(int, LPCOMPAREITEMSTRUCT lpCompareItemStruct)
{
    LRESULT lResult;
    // The control's answer is the sort order of the two items and is passed back unchanged;
    // lResult is valid just when the control handled the message.
    if (ReflectLastMsg(lpCompareItemStruct->hwndItem, &lResult))
        return (int)lResult;
    return (int)Default();
}

int CWnd::OnCharToItem(UINT, CListBox* pWnd, UINT)
{
    LRESULT lResult;
    if (pWnd != NULL && ReflectLastMsg(((CWnd*)pWnd)->m_hWnd, &lResult))
        return (int)lResult;
    return (int)Default();
}

int CWnd::OnVKeyToItem(UINT, CListBox* pWnd, UINT)
{
    LRESULT lResult;
    if (pWnd != NULL && ReflectLastMsg(((CWnd*)pWnd)->m_hWnd, &lResult))
        return (int)lResult;
    return (int)Default();
}

void CWnd::OnHScroll(UINT, UINT, CScrollBar* pScrollBar)
{
    // A null scroll bar means the window's own bars, for which there is no control to ask. The
    // same test guards OnVScroll.
    if (pScrollBar != NULL && ReflectLastMsg(((CWnd*)pScrollBar)->m_hWnd))
        return;
    Default();
}

void CWnd::OnVScroll(UINT, UINT, CScrollBar* pScrollBar)
{
    if (pScrollBar != NULL && ReflectLastMsg(((CWnd*)pScrollBar)->m_hWnd))
        return;
    Default();
}

void CWnd::OnParentNotify(UINT message, LPARAM lParam)
{
    // For creation and destruction lParam is the child's window handle. For mouse events in a
    // child it holds a point, which must not be taken for a handle, so those go straight to
    // Default.
    if ((LOWORD(message) == WM_CREATE || LOWORD(message) == WM_DESTROY)
        && ReflectLastMsg((HWND)lParam))
        return;
    Default();
}

// These entries are what makes reflection work for a parent that has no handler of its own. A
// derived class that handles one of these messages hides the entry, and the control is then asked
// just if that handler calls the base version.
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
    ON_WM_DRAWITEM()
    ON_WM_MEASUREITEM()
    ON_WM_CTLCOLOR()
    ON_WM_COMPAREITEM()
    ON_WM_DELETEITEM()
    ON_WM_CHARTOITEM()
    ON_WM_VKEYTOITEM()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_PARENTNOTIFY()
    ON_WM_NCDESTROY()
END_MESSAGE_MAP()

// ---------------------------------------------------------------------------
// Message loop pieces

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

// Offers a message to the objects from the target window upwards before it is translated. hWndStop
// itself is still asked before the walk ends; with NULL the walk goes on until a window has no
// parent. TRUE means that the message is used up and must not be dispatched.
BOOL PASCAL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg)
{
    for (HWND hWnd = pMsg->hwnd; hWnd != NULL; hWnd = ::GetParent(hWnd))
    {
        CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
        if (pWnd != NULL && pWnd->PreTranslateMessage(pMsg))
            return TRUE;
        if (hWnd == hWndStop)
            break;
    }
    return FALSE;
}

BOOL CWnd::PreTranslateInput(LPMSG lpMsg)
{
    // Just keyboard and mouse messages are offered to the dialog manager; others, such as timers
    // and paints, go on to normal dispatch.
    if ((lpMsg->message < WM_KEYFIRST || lpMsg->message > WM_KEYLAST)
        && (lpMsg->message < WM_MOUSEFIRST || lpMsg->message > WM_MOUSELAST))
        return FALSE;
    return IsDialogMessage(lpMsg);
}

BOOL CWnd::IsDialogMessage(LPMSG lpMsg)
{
    return ::IsDialogMessageA(m_hWnd, lpMsg);
}

BOOL AfxInternalPreTranslateMessage(MSG* pMsg)
{
    CWinThread* pThread = AfxGetThread();
    if (pThread != NULL)
        return pThread->PreTranslateMessage(pMsg);
    return CWnd::WalkPreTranslateTree(NULL, pMsg);
}

// Takes one message and waits if the queue is empty. FALSE means WM_QUIT. The thread object's pump
// is preferred, so its overrides also apply inside modal loops.
BOOL AfxInternalPumpMessage()
{
    CWinThread* pThread = AfxGetThread();
    if (pThread != NULL)
        return pThread->PumpMessage();
    MSG msg;
    if (!::GetMessageA(&msg, NULL, 0, 0))
    {
        ::PostQuitMessage((int)msg.wParam);   // leave it for the outer loop
        return FALSE;
    }
    if (msg.message != WM_KICKIDLE && !AfxInternalPreTranslateMessage(&msg))
    {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    return TRUE;
}

BOOL CWnd::ContinueModal()
{
    return (m_nFlags & WF_CONTINUEMODAL) != 0;
}

// The flag is cleared before the message is posted, so the loop finds it down when it wakes.
// Without the post, the loop could sit in ::GetMessageA until some unrelated message arrived.
// Outside a loop this merely stores the result.
void CWnd::EndModalLoop(int nResult)
{
    m_nModalResult = nResult;
    if (m_nFlags & WF_CONTINUEMODAL)
    {
        m_nFlags &= ~WF_CONTINUEMODAL;
        ::PostMessageA(m_hWnd, WM_NULL, 0, 0);   // wake the loop up
    }
}

// Alternates between idle work while the queue is empty and pumping messages, until EndModalLoop,
// WM_QUIT or the destruction of the window. Returns the value given to EndModalLoop, or -1 if the
// window vanished.
int CWnd::RunModalLoop(DWORD dwFlags)
{
    BOOL bIdle = TRUE;
    LONG lIdleCount = 0;
    // The window is shown late, when the queue first runs empty, so it appears after its setup
    // messages are done. A window that is already visible needs none of this.
    BOOL bShowIdle = (dwFlags & MLF_SHOWONIDLE) && !(GetStyle() & WS_VISIBLE);
    HWND hWndParent = ::GetParent(m_hWnd);
    m_nFlags |= (WF_MODALLOOP | WF_CONTINUEMODAL);
    MSG msg;

    // The object may be deleted by a handler; keep only the handle.
    HWND hWndSelf = m_hWnd;
    for (;;)
    {
        // Idle phase: it ends as soon as a message waits or bIdle drops. PM_NOREMOVE leaves the
        // message for the pump.
        while (bIdle && !::PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE))
        {
            if (bShowIdle)
            {
                ShowWindow(SW_SHOWNORMAL);
                UpdateWindow();
                bShowIdle = FALSE;
            }
            if (!(dwFlags & MLF_NOIDLEMSG) && hWndParent != NULL && lIdleCount == 0)
                ::SendMessageA(hWndParent, WM_ENTERIDLE, MSGF_DIALOGBOX, (LPARAM)m_hWnd);
            // Sends the count 0, 1, 2 and so on for as long as the window answers nonzero to ask
            // for more idle time; a zero answer ends the phase. WM_ENTERIDLE above goes out at
            // count 0, so the parent hears once per idle period.
            if ((dwFlags & MLF_NOKICKIDLE)
                || !::SendMessageA(m_hWnd, WM_KICKIDLE, MSGF_DIALOGBOX, lIdleCount++))
                bIdle = FALSE;
        }

        do
        {
            // Checked before pumping because an idle handler may have ended the loop, and the pump
            // could then block with nothing left to wait for.
            if (!ContinueModal())
                goto done;
            if (!AfxInternalPumpMessage())
            {
                // WM_QUIT: end the modal loop, the outer loop sees it again.
                ::PostQuitMessage(0);
                goto done;
            }
            // A handler may have destroyed the window and deleted this object with it, so the test
            // uses the local handle and returns without touching any member. It has to come before
            // the ContinueModal call below.
            if (!::IsWindow(hWndSelf))
                return -1;
            if (bShowIdle && (msg.message == 0x118 || msg.message == WM_SYSKEYDOWN))
            {
                ShowWindow(SW_SHOWNORMAL);
                UpdateWindow();
                bShowIdle = FALSE;
            }
            if (!ContinueModal())
                goto done;
            // Anything but mouse moves and timers counts as activity.
            if (msg.message != WM_MOUSEMOVE && msg.message != WM_TIMER && msg.message != 0x118)
            {
                // Activity starts a new idle period, counted from 0 again.
                bIdle = TRUE;
                lIdleCount = 0;
            }
        } while (::PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE));
    }

done:
    m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
    return m_nModalResult;
}

// ---------------------------------------------------------------------------
// Descendants and dialog controls

void PASCAL CWnd::SendMessageToDescendants(HWND hWnd, UINT message, WPARAM wParam,
                                           LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm)
{
    // Visits children in z-order from the top. The next sibling is read from the current child
    // after it has handled the message, so a handler that destroys that child cuts the walk short.
    for (HWND hWndChild = ::GetTopWindow(hWnd); hWndChild != NULL;
         hWndChild = ::GetWindow(hWndChild, GW_HWNDNEXT))
    {
        if (bOnlyPerm)
        {
            // With bOnlyPerm the object is called directly, without passing through the window's
            // procedure. A child without an object is skipped, but its own children are still
            // visited when bDeep is set.
            CWnd* pWnd = CWnd::FromHandlePermanent(hWndChild);
            if (pWnd != NULL)
                AfxCallWndProc(pWnd, hWndChild, message, wParam, lParam);
        }
        else
            ::SendMessageA(hWndChild, message, wParam, lParam);

        if (bDeep && ::GetTopWindow(hWndChild) != NULL)
            SendMessageToDescendants(hWndChild, message, wParam, lParam, bDeep, bOnlyPerm);
    }
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep,
                                    BOOL bOnlyPerm)
{
    SendMessageToDescendants(m_hWnd, message, wParam, lParam, bDeep, bOnlyPerm);
}

// Asks, for each child with a usable identifier, first the control itself, then this window, then
// pTarget through DoUpdate. The first that answers ends the search for that child.
void CWnd::UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
    CCmdUI state;
    CWnd wndTemp;   // stands for controls that have no object of their own
    for (HWND hWndChild = ::GetTopWindow(m_hWnd); hWndChild != NULL;
         hWndChild = ::GetWindow(hWndChild, GW_HWNDNEXT))
    {
        state.m_nID = CtrlID(hWndChild);
        if (state.m_nID == 0 || state.m_nID == 0xFFFF)
            continue;
        CWnd* pWnd = CWnd::FromHandlePermanent(hWndChild);
        state.m_pOther = pWnd != NULL ? pWnd : &wndTemp;
        // The handle is stored without Attach, so wndTemp never owns a window. It is set again for
        // each child and cleared after the loop.
        wndTemp.m_hWnd = hWndChild;

        // The control's own reflected update handler comes first.
        if (pWnd != NULL
            && pWnd->CWnd::OnCmdMsg(0, MAKELONG(0xFFFF, WM_COMMAND + WM_REFLECT_BASE), &state,
                                    NULL))
            continue;
        // Then this window's handlers.
        if (CWnd::OnCmdMsg(state.m_nID, (int)CN_UPDATE_COMMAND_UI, &state, NULL))
            continue;

        // Only push buttons lose their state for want of a handler: check
        // boxes, radio buttons and group boxes manage themselves.
        BOOL bDisableTemp = bDisableIfNoHndler;
        if (bDisableTemp)
        {
            if ((::SendMessageA(hWndChild, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON) == 0)
                bDisableTemp = FALSE;
            else
            {
                // The low four bits of the style are the button type. They are one value and not
                // separate flags, so they are compared whole: a style ending in 3 is
                // BS_AUTOCHECKBOX.
                UINT nStyle = (UINT)(::GetWindowLongA(hWndChild, GWL_STYLE) & 0x0F);
                if (nStyle == (UINT)BS_AUTOCHECKBOX || nStyle == (UINT)BS_AUTO3STATE
                    || nStyle == (UINT)BS_GROUPBOX || nStyle == (UINT)BS_AUTORADIOBUTTON)
                    bDisableTemp = FALSE;
            }
        }
        state.DoUpdate(pTarget, bDisableTemp);
    }
    wndTemp.m_hWnd = NULL;
}

CWnd* PASCAL CWnd::GetDescendantWindow(HWND hWnd, int nID, BOOL bOnlyPerm)
{
    // Children with the identifier come first, then a depth-first search.
    HWND hWndChild = ::GetDlgItem(hWnd, nID);
    if (hWndChild != NULL)
    {
        // A match deeper inside the found child wins over the child itself. With bOnlyPerm, a
        // child without a permanent object does not count, and the wider search below continues.
        if (::GetTopWindow(hWndChild) != NULL)
        {
            CWnd* pWnd = GetDescendantWindow(hWndChild, nID, bOnlyPerm);
            if (pWnd != NULL)
                return pWnd;
        }
        CWnd* pWnd = bOnlyPerm ? CWnd::FromHandlePermanent(hWndChild) : CWnd::FromHandle(hWndChild);
        if (pWnd != NULL)
            return pWnd;
    }
    for (hWndChild = ::GetTopWindow(hWnd); hWndChild != NULL;
         hWndChild = ::GetWindow(hWndChild, GW_HWNDNEXT))
    {
        // Each child is searched as a parent in its turn, so the whole tree is covered; NULL comes
        // back just when no branch has a match.
        CWnd* pWnd = GetDescendantWindow(hWndChild, nID, bOnlyPerm);
        if (pWnd != NULL)
            return pWnd;
    }
    return NULL;
}

CWnd* CWnd::GetDescendantWindow(int nID, BOOL bOnlyPerm) const
{
    return GetDescendantWindow(m_hWnd, nID, bOnlyPerm);
}

// ---------------------------------------------------------------------------
// Data exchange

namespace {

// Restores the notification lockout however UpdateData ends.
struct LockoutScope
{
    AFX_THREAD_STATE* pState;
    HWND hWndOld;
    LockoutScope(HWND hWnd) : pState(AfxGetThreadState())
    {
        // Saving the old value lets exchanges nest. If window A's exchange updates window B, the
        // lockout goes from A to B, back to A and finally to its first value. Just one window is
        // locked out at a time, so A's notifications pass while B is the current one.
        hWndOld = pState->m_hLockoutNotifyWindow;
        pState->m_hLockoutNotifyWindow = hWnd;
    }
    ~LockoutScope() { pState->m_hLockoutNotifyWindow = hWndOld; }
};

} // namespace

void CWnd::DoDataExchange(CDataExchange*) {}

// TRUE moves data from the controls to the members, FALSE the other way. Setting a control's
// contents makes it send notifications, and the lockout makes OnCommand and OnNotify drop those
// for this window. After a failure, values already transferred stay as they are.
BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    LockoutScope lockout(m_hWnd);
    try
    {
        // An override reports bad input by throwing, which skips the remaining transfers.
        // CUserException is caught before its base CException; in the other order the user would
        // get a second message for an error already shown.
        DoDataExchange(&dx);
        return TRUE;
    }
    catch (CUserException* e)
    {
        e->Delete();   // the user has been told
    }
    catch (CException* e)
    {
        e->ReportError(MB_ICONEXCLAMATION, AFX_IDP_INTERNAL_FAILURE);
        e->Delete();
    }
    return FALSE;
}
