// Windows of the component layer: window classes, the stubs that bind
// windows to objects, and the hand-over of an object to its window.
#include "atlwin.h"

#include <new>
#include <stdio.h>

// Binds window procedures to C++ objects and registers the window classes they need. Init writes a
// small machine-code stub that puts an object's address in place of the window handle and jumps to
// the real procedure. An object waits in a lock-guarded list under its creating thread's id until
// that thread extracts it. Class registration runs once per class-info object and leaves a
// termination function that undoes it. The remaining functions adjust window styles and position,
// and route notifications back to the child they came from.
RECT CWindow::rcDefault = {CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};

// Bits are removed before others are added, so a bit in both masks ends up set: old 5, remove 4,
// add 2 gives 3. FALSE means the value was already right and no window call was made.
BOOL CWindow::ModifyBits(int nIndex, DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    DWORD dwOld = (DWORD)::GetWindowLong(m_hWnd, nIndex);
    DWORD dwNew = (dwOld & ~dwRemove) | dwAdd;
    if (dwOld == dwNew)
        return FALSE;
    ::SetWindowLong(m_hWnd, nIndex, (LONG)dwNew);
    // Flags such as SWP_FRAMECHANGED travel in this call, which by itself moves, sizes and
    // activates nothing.
    if (nFlags != 0)
        ::SetWindowPos(m_hWnd, NULL, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

HWND CWindow::GetTopLevelParent() const
{
    HWND hWnd = m_hWnd;
    HWND hWndParent;
    // The style test comes first because GetParent returns the owner for a popup window. Without
    // it the climb would go on from a dialog to the window owning it.
    while ((::GetWindowLong(hWnd, GWL_STYLE) & WS_CHILD) && (hWndParent = ::GetParent(hWnd)) != NULL)
        hWnd = hWndParent;
    return hWnd;
}

BOOL CWindow::CenterWindow(HWND hWndCenter)
{
    DWORD dwStyle = GetStyle();
    if (hWndCenter == NULL)
        hWndCenter = (dwStyle & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);
    RECT rcWindow, rcArea, rcCenter;
    GetWindowRect(&rcWindow);
    // A child is placed in its parent's client coordinates, which SetWindowPos expects for it, so
    // its screen rectangle and the centre rectangle are both mapped there. Other windows stay in
    // screen coordinates and are bounded by the work area.
    if (dwStyle & WS_CHILD) {
        HWND hWndParent = ::GetParent(m_hWnd);
        ::GetClientRect(hWndParent, &rcArea);
        if (hWndCenter != NULL) {
            ::GetClientRect(hWndCenter, &rcCenter);
            ::MapWindowPoints(hWndCenter, hWndParent, (POINT*)&rcCenter, 2);
        } else {
            rcCenter = rcArea;
        }
        ::MapWindowPoints(NULL, hWndParent, (POINT*)&rcWindow, 2);
    } else {
        ::SystemParametersInfo(SPI_GETWORKAREA, 0, &rcArea, 0);
        // A hidden or minimized window has no useful place on the screen, so the work area serves
        // as the centre instead.
        if (hWndCenter != NULL && ::IsWindowVisible(hWndCenter) && !::IsIconic(hWndCenter))
            ::GetWindowRect(hWndCenter, &rcCenter);
        else
            rcCenter = rcArea;
    }
    int w = rcWindow.right - rcWindow.left;
    int h = rcWindow.bottom - rcWindow.top;
    // With a centre spanning 100 to 500 and a width of 200, x is 300 - 100 = 200.
    int x = (rcCenter.left + rcCenter.right) / 2 - w / 2;
    int y = (rcCenter.top + rcCenter.bottom) / 2 - h / 2;
    // Kept inside the area where possible.
    if (x + w > rcArea.right)
        x = rcArea.right - w;
    // Tested after the right edge so that the left one wins when the window is too wide: in an
    // area 0 to 800, a width of 1000 gives x = -200, then 0. The vertical pair follows the same
    // order to keep the top in view.
    if (x < rcArea.left)
        x = rcArea.left;
    if (y + h > rcArea.bottom)
        y = rcArea.bottom - h;
    if (y < rcArea.top)
        y = rcArea.top;
    return ::SetWindowPos(m_hWnd, NULL, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

/////////////////////////////////////////////////////////////////////////////
// Stubs in executable memory

namespace
{
// One heap for the whole process: stubs are small and many.
HANDLE ThunkHeap()
{
    // Execute rights are needed because data execution prevention stops code in ordinary heap
    // memory from running. A failed creation stays in the static as NULL, so later Init calls fail
    // as well.
    static HANDLE s_heap = ::HeapCreate(HEAP_CREATE_ENABLE_EXECUTE, 0, 0);
    return s_heap;
}
}

// The stub's memory goes with this object, so no window may still have the stub as its procedure
// by then.
CWndProcThunk::~CWndProcThunk()
{
    if (m_code != NULL)
        ::HeapFree(ThunkHeap(), 0, m_code);
}

// Can be called again to retarget a stub: the block is reused, so its address stays valid as a
// window procedure. FALSE means no memory was obtained and nothing was written.
BOOL CWndProcThunk::Init(WNDPROC proc, void* pThis)
{
    if (m_code == NULL) {
        HANDLE heap = ThunkHeap();
        if (heap == NULL)
            return FALSE;
        m_code = (_WndProcThunkCode*)::HeapAlloc(heap, 0, sizeof(_WndProcThunkCode));
        if (m_code == NULL)
            return FALSE;
    }
    // On entry [esp] is the return address and [esp+4] the first argument, the window handle,
    // which the object's address overwrites.
    m_code->m_mov = 0x042444C7;  // C7 44 24 04: mov dword ptr [esp+4], imm32
    m_code->m_this = (DWORD)(DWORD_PTR)pThis;
    m_code->m_jmp = 0xE9;
    // A near jump counts from the byte after it, here the end of the structure. With 13 bytes of
    // code at 0x1000 and proc at 0x2000, the displacement is 0x2000 - 0x100D = 0xFF3. Being a
    // jump, it leaves the return address alone, so proc returns straight to the stub's caller.
    m_code->m_relproc = (DWORD)((INT_PTR)proc - ((INT_PTR)m_code + (INT_PTR)sizeof(_WndProcThunkCode)));
    ::FlushInstructionCache(::GetCurrentProcess(), m_code, sizeof(_WndProcThunkCode));
    return TRUE;
}

/////////////////////////////////////////////////////////////////////////////
// The object of a window being created

namespace
{
struct CreateWndData
{
    void* pObject;
    DWORD dwThreadID;
    CreateWndData* pNext;
};

CComAutoCriticalSection& CreateWndLock()
{
    static CComAutoCriticalSection s_lock;
    return s_lock;
}
CreateWndData* g_pCreateWndList = NULL;
}

// Must run on the thread that will create the window, since the entry is found again by thread id.
// FALSE means out of memory, with the list unchanged.
BOOL AtlAddCreateWndData(void* pObject)
{
    CreateWndData* pData = new (std::nothrow) CreateWndData;
    if (pData == NULL)
        return FALSE;
    pData->pObject = pObject;
    pData->dwThreadID = ::GetCurrentThreadId();
    CreateWndLock().Lock();
    // Entries go in at the head, so with nested creations on one thread the latest object is
    // extracted first.
    pData->pNext = g_pCreateWndList;
    g_pCreateWndList = pData;
    CreateWndLock().Unlock();
    return TRUE;
}

void* AtlExtractCreateWndData()
{
    void* pObject = NULL;
    DWORD dwThreadID = ::GetCurrentThreadId();
    CreateWndLock().Lock();
    // pp points at the link leading to the entry, so unlinking the head needs no special case.
    // Entries of other threads are passed over, and NULL is returned when this thread has none.
    for (CreateWndData** pp = &g_pCreateWndList; *pp != NULL; pp = &(*pp)->pNext) {
        if ((*pp)->dwThreadID == dwThreadID) {
            CreateWndData* pData = *pp;
            *pp = pData->pNext;
            pObject = pData->pObject;
            delete pData;
            break;
        }
    }
    CreateWndLock().Unlock();
    return pObject;
}

/////////////////////////////////////////////////////////////////////////////
// Window classes

namespace
{
void WINAPI UnregisterWndClass(DWORD_PTR dw)
{
    _ATL_WNDCLASSINFOA* pInfo = (_ATL_WNDCLASSINFOA*)dw;
    if (pInfo->m_atom != 0) {
        ::UnregisterClassA(MAKEINTATOM(pInfo->m_atom), _Module.GetModuleInstance());
        // Cleared so that a later Register call registers the class again.
        pInfo->m_atom = 0;
    }
}
}

// Returns the class atom, or 0 on failure, after which a later call tries again. The base
// procedure is stored in *pProc only when m_lpszOrigName names a class to build on; otherwise
// *pProc is left as it was.
ATOM _ATL_WNDCLASSINFOA::Register(WNDPROC* pProc)
{
    if (m_atom != 0) {
        if (m_lpszOrigName != NULL)
            *pProc = pWndProc;
        return m_atom;
    }
    static CComAutoCriticalSection s_lock;
    s_lock.Lock();
    // Tested again under the lock, since another thread may have registered the class while this
    // one waited.
    if (m_atom == 0) {
        HINSTANCE hInst = _Module.GetModuleInstance();
        WNDCLASSEXA wc;
        wc.cbSize = sizeof wc;
        BOOL ok = TRUE;
        if (m_lpszOrigName != NULL) {
            // The base class: a system class, or one of this module.
            ok = ::GetClassInfoExA(NULL, m_lpszOrigName, &wc)
                 || ::GetClassInfoExA(hInst, m_lpszOrigName, &wc);
            if (ok) {
                // The base procedure is kept for callers to pass messages on to, while the new
                // class gets its own. Dropping CS_GLOBALCLASS makes the copy local to this module.
                pWndProc = wc.lpfnWndProc;
                wc.lpfnWndProc = m_wc.lpfnWndProc;
                wc.style &= ~CS_GLOBALCLASS;
                wc.hInstance = hInst;
            }
        } else {
            wc = m_wc;
            wc.hInstance = hInst;
            if (m_lpszCursorID != NULL)
                wc.hCursor = ::LoadCursorA(m_bSystemCursor ? NULL : hInst, m_lpszCursorID);
        }
        if (ok) {
            if (m_wc.lpszClassName != NULL) {
                wc.lpszClassName = m_wc.lpszClassName;
            } else {
                // The object's address makes the name distinct within the process: an object at
                // 0x0040A010 gives "ATL:0040A010".
                sprintf(m_szAutoName, "ATL:%08lX", (unsigned long)(DWORD_PTR)this);
                wc.lpszClassName = m_szAutoName;
            }
            m_wc.hInstance = hInst;
            m_wc.hCursor = wc.hCursor;
            ATOM atom = ::RegisterClassExA(&wc);
            if (atom == 0 && ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS) {
                // Left by an earlier copy of this module: it is replaced,
                // since its procedure may no longer exist.
                ::UnregisterClassA(wc.lpszClassName, hInst);
                atom = ::RegisterClassExA(&wc);
            }
            if (atom != 0) {
                m_atom = atom;
                // The term function receives this object's address, so the object must still exist
                // when it is called.
                _Module.AddTermFunc(UnregisterWndClass, (DWORD_PTR)this);
            }
        }
    }
    s_lock.Unlock();
    if (m_atom != 0 && m_lpszOrigName != NULL)
        *pProc = pWndProc;
    return m_atom;
}

/////////////////////////////////////////////////////////////////////////////
// Reflection of child notifications

HWND WINAPI AtlReflectionTarget(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    HWND hWndChild = NULL;
    switch (uMsg) {
    case WM_COMMAND:
        if (lParam != 0)  // not from a menu or an accelerator
            hWndChild = (HWND)lParam;
        break;
    case WM_NOTIFY:
        hWndChild = ((LPNMHDR)lParam)->hwndFrom;
        break;
    case WM_PARENTNOTIFY:
        switch (LOWORD(wParam)) {
        case WM_CREATE:
        case WM_DESTROY:
            hWndChild = (HWND)lParam;
            break;
        default:
            hWndChild = ::GetDlgItem(hWnd, HIWORD(wParam));
            break;
        }
        break;
    case WM_DRAWITEM:
        if (wParam != 0)
            hWndChild = ((LPDRAWITEMSTRUCT)lParam)->hwndItem;
        break;
    case WM_MEASUREITEM:
        // The structure carries only a control id, no handle, so the child is looked up. A wParam
        // of 0 marks a menu here and in the other owner-draw cases.
        if (wParam != 0)
            hWndChild = ::GetDlgItem(hWnd, ((LPMEASUREITEMSTRUCT)lParam)->CtlID);
        break;
    case WM_COMPAREITEM:
        if (wParam != 0)
            hWndChild = ((LPCOMPAREITEMSTRUCT)lParam)->hwndItem;
        break;
    case WM_DELETEITEM:
        if (wParam != 0)
            hWndChild = ((LPDELETEITEMSTRUCT)lParam)->hwndItem;
        break;
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
        hWndChild = (HWND)lParam;
        break;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        hWndChild = (HWND)lParam;
        break;
    default:
        break;
    }
    if (hWndChild != NULL && !::IsWindow(hWndChild))
        hWndChild = NULL;
    return hWndChild;
}

BOOL WINAPI AtlDefaultReflectionHandler(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                        LRESULT& lResult)
{
    switch (uMsg) {
    case OCM_COMMAND:
    case OCM_NOTIFY:
    case OCM_PARENTNOTIFY:
    case OCM_DRAWITEM:
    case OCM_MEASUREITEM:
    case OCM_COMPAREITEM:
    case OCM_DELETEITEM:
    case OCM_VKEYTOITEM:
    case OCM_CHARTOITEM:
    case OCM_HSCROLL:
    case OCM_VSCROLL:
    case OCM_CTLCOLORBTN:
    case OCM_CTLCOLORDLG:
    case OCM_CTLCOLOREDIT:
    case OCM_CTLCOLORLISTBOX:
    case OCM_CTLCOLORMSGBOX:
    case OCM_CTLCOLORSCROLLBAR:
    case OCM_CTLCOLORSTATIC:
        // Reflected messages are the originals shifted by OCM__BASE: 0x2111 - 0x2000 gives 0x111,
        // WM_COMMAND. The default procedure knows only the unshifted numbers. For other messages
        // lResult stays untouched.
        lResult = ::DefWindowProc(hWnd, uMsg - OCM__BASE, wParam, lParam);
        return TRUE;
    default:
        return FALSE;
    }
}
