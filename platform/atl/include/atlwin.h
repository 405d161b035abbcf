// Windows of the component layer: a thin window handle wrapper (CWindow),
// message maps, window classes registered on first use (plain classes and
// superclasses of a system class), and window objects bound to their
// handles (CWindowImpl).
//
//     class CEditor : public CWindowImpl<CEditor>
//     {
//     public:
//         DECLARE_WND_SUPERCLASS("QuireEditor", "EDIT")
//         BEGIN_MSG_MAP(CEditor)
//             MESSAGE_HANDLER(WM_CHAR, OnChar)
//         END_MSG_MAP()
//         LRESULT OnChar(UINT, WPARAM, LPARAM, BOOL& bHandled);
//     };
//
// A handler that leaves bHandled TRUE ends the search and its result is the
// message's; one that clears it lets the map go on, and a message nobody
// handles reaches the window's default procedure (the base class's
// procedure for a superclass).
//
// A window object is reached from its handle through a small generated
// stub that replaces the handle by the object before calling the object's
// procedure: no lookup per message.  The stubs live in executable memory of
// the layer's own.
#ifndef QUIRE_ATLWIN_H
#define QUIRE_ATLWIN_H

#include "atlbase.h"
#include <commctrl.h>

static_assert(sizeof(void*) == 4, "the window stubs are 32-bit x86 code");

/////////////////////////////////////////////////////////////////////////////
// CWindow: a window handle and the usual calls on it

class CWindow
{
public:
    HWND m_hWnd;
    static RECT rcDefault;

    CWindow(HWND hWnd = NULL) : m_hWnd(hWnd) {}
    CWindow& operator=(HWND hWnd)
    {
        m_hWnd = hWnd;
        return *this;
    }
    operator HWND() const { return m_hWnd; }

    static LPCTSTR GetWndClassName() { return NULL; }

    void Attach(HWND hWndNew) { m_hWnd = hWndNew; }
    HWND Detach()
    {
        HWND hWnd = m_hWnd;
        m_hWnd = NULL;
        return hWnd;
    }

    HWND Create(LPCTSTR lpstrWndClass, HWND hWndParent, RECT& rcPos, LPCTSTR szWindowName = NULL,
                DWORD dwStyle = 0, DWORD dwExStyle = 0, UINT nID = 0, LPVOID lpCreateParam = NULL)
    {
        m_hWnd = ::CreateWindowEx(dwExStyle, lpstrWndClass, szWindowName, dwStyle, rcPos.left,
                                  rcPos.top, rcPos.right - rcPos.left, rcPos.bottom - rcPos.top,
                                  hWndParent, (HMENU)(UINT_PTR)nID, _Module.GetModuleInstance(),
                                  lpCreateParam);
        return m_hWnd;
    }
    BOOL DestroyWindow()
    {
        if (!::DestroyWindow(m_hWnd))
            return FALSE;
        m_hWnd = NULL;
        return TRUE;
    }

    BOOL IsWindow() const { return ::IsWindow(m_hWnd); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL EnableWindow(BOOL bEnable = TRUE) { return ::EnableWindow(m_hWnd, bEnable); }
    BOOL ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return ::SendMessage(m_hWnd, message, wParam, lParam);
    }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return ::PostMessage(m_hWnd, message, wParam, lParam);
    }

    DWORD GetStyle() const { return (DWORD)::GetWindowLong(m_hWnd, GWL_STYLE); }
    DWORD GetExStyle() const { return (DWORD)::GetWindowLong(m_hWnd, GWL_EXSTYLE); }
    LONG GetWindowLong(int nIndex) const { return ::GetWindowLong(m_hWnd, nIndex); }
    LONG SetWindowLong(int nIndex, LONG dwNewLong) { return ::SetWindowLong(m_hWnd, nIndex, dwNewLong); }
    // Adds and removes style bits; nFlags != 0 also tells the window its
    // frame changed (SetWindowPos with those flags).
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0)
    {
        return ModifyBits(GWL_STYLE, dwRemove, dwAdd, nFlags);
    }
    BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0)
    {
        return ModifyBits(GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
    }

    BOOL SetWindowText(LPCTSTR lpszString) { return ::SetWindowText(m_hWnd, lpszString); }
    int GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const
    {
        return ::GetWindowText(m_hWnd, lpszStringBuf, nMaxCount);
    }
    int GetWindowTextLength() const { return ::GetWindowTextLength(m_hWnd); }
    void SetFont(HFONT hFont, BOOL bRedraw = TRUE)
    {
        ::SendMessage(m_hWnd, WM_SETFONT, (WPARAM)hFont, MAKELPARAM(bRedraw, 0));
    }
    HFONT GetFont() const { return (HFONT)::SendMessage(m_hWnd, WM_GETFONT, 0, 0); }

    BOOL MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE)
    {
        return ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
    }
    BOOL MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE)
    {
        return ::MoveWindow(m_hWnd, lpRect->left, lpRect->top, lpRect->right - lpRect->left,
                            lpRect->bottom - lpRect->top, bRepaint);
    }
    BOOL SetWindowPos(HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
    {
        return ::SetWindowPos(m_hWnd, hWndInsertAfter, x, y, cx, cy, nFlags);
    }
    BOOL SetWindowPos(HWND hWndInsertAfter, LPCRECT lpRect, UINT nFlags)
    {
        return ::SetWindowPos(m_hWnd, hWndInsertAfter, lpRect->left, lpRect->top,
                              lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, nFlags);
    }
    BOOL GetWindowRect(LPRECT lpRect) const { return ::GetWindowRect(m_hWnd, lpRect); }
    BOOL GetClientRect(LPRECT lpRect) const { return ::GetClientRect(m_hWnd, lpRect); }
    BOOL ClientToScreen(LPPOINT lpPoint) const { return ::ClientToScreen(m_hWnd, lpPoint); }
    BOOL ScreenToClient(LPPOINT lpPoint) const { return ::ScreenToClient(m_hWnd, lpPoint); }
    void ClientToScreen(LPRECT lpRect) const { ::MapWindowPoints(m_hWnd, NULL, (LPPOINT)lpRect, 2); }
    void ScreenToClient(LPRECT lpRect) const { ::MapWindowPoints(NULL, m_hWnd, (LPPOINT)lpRect, 2); }
    // Centres the window over hWndCenter (its owner or parent by default).
    BOOL CenterWindow(HWND hWndCenter = NULL);

    HDC GetDC() { return ::GetDC(m_hWnd); }
    int ReleaseDC(HDC hDC) { return ::ReleaseDC(m_hWnd, hDC); }
    HDC BeginPaint(LPPAINTSTRUCT lpPaint) { return ::BeginPaint(m_hWnd, lpPaint); }
    void EndPaint(LPPAINTSTRUCT lpPaint) { ::EndPaint(m_hWnd, lpPaint); }
    BOOL UpdateWindow() { return ::UpdateWindow(m_hWnd); }
    BOOL Invalidate(BOOL bErase = TRUE) { return ::InvalidateRect(m_hWnd, NULL, bErase); }
    BOOL InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE)
    {
        return ::InvalidateRect(m_hWnd, lpRect, bErase);
    }
    BOOL RedrawWindow(LPCRECT lpRectUpdate = NULL, HRGN hRgnUpdate = NULL,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE)
    {
        return ::RedrawWindow(m_hWnd, lpRectUpdate, hRgnUpdate, flags);
    }

    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = NULL)
    {
        return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
    }
    BOOL KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }

    HWND SetFocus() { return ::SetFocus(m_hWnd); }
    static HWND GetFocus() { return ::GetFocus(); }
    HWND SetCapture() { return ::SetCapture(m_hWnd); }
    HWND GetParent() const { return ::GetParent(m_hWnd); }
    HWND SetParent(HWND hWndNewParent) { return ::SetParent(m_hWnd, hWndNewParent); }
    HWND GetTopLevelParent() const;
    HWND GetDlgItem(int nID) const { return ::GetDlgItem(m_hWnd, nID); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    BOOL IsChild(HWND hWnd) const { return ::IsChild(m_hWnd, hWnd); }

private:
    BOOL ModifyBits(int nIndex, DWORD dwRemove, DWORD dwAdd, UINT nFlags);
};

/////////////////////////////////////////////////////////////////////////////
// Message maps

class CMessageMap
{
public:
    virtual BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                      LRESULT& lResult, DWORD dwMsgMapID) = 0;

protected:
    ~CMessageMap() {}
};

#define BEGIN_MSG_MAP(theClass)                                                          \
public:                                                                                  \
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,        \
                              LRESULT& lResult, DWORD dwMsgMapID = 0)                    \
    {                                                                                    \
        BOOL bHandled = TRUE;                                                            \
        (void)hWnd;                                                                      \
        (void)bHandled;                                                                  \
        switch (dwMsgMapID) {                                                            \
        case 0:

// Messages of another map of the same class (a window contained in this
// object: CContainedWindow with that map's number).
#define ALT_MSG_MAP(msgMapID)                                                            \
    break;                                                                               \
    case msgMapID:

#define MESSAGE_HANDLER(msg, func)                                                       \
    if (uMsg == (UINT)(msg)) {                                                           \
        bHandled = TRUE;                                                                 \
        lResult = func(uMsg, wParam, lParam, bHandled);                                  \
        if (bHandled)                                                                    \
            return TRUE;                                                                 \
    }

#define MESSAGE_RANGE_HANDLER(msgFirst, msgLast, func)                                   \
    if (uMsg >= (UINT)(msgFirst) && uMsg <= (UINT)(msgLast)) {                           \
        bHandled = TRUE;                                                                 \
        lResult = func(uMsg, wParam, lParam, bHandled);                                  \
        if (bHandled)                                                                    \
            return TRUE;                                                                 \
    }

// WM_COMMAND by identifier and notification code; handlers take
// (WORD wNotifyCode, WORD wID, HWND hWndCtl, BOOL& bHandled).
#define QUIRE_COMMAND_IF(test, func)                                                     \
    if (uMsg == WM_COMMAND && (test)) {                                                  \
        bHandled = TRUE;                                                                 \
        lResult = func(HIWORD(wParam), LOWORD(wParam), (HWND)lParam, bHandled);          \
        if (bHandled)                                                                    \
            return TRUE;                                                                 \
    }
#define COMMAND_HANDLER(id, code, func)                                                  \
    QUIRE_COMMAND_IF(LOWORD(wParam) == (WORD)(id) && HIWORD(wParam) == (WORD)(code), func)
#define COMMAND_ID_HANDLER(id, func) QUIRE_COMMAND_IF(LOWORD(wParam) == (WORD)(id), func)
#define COMMAND_CODE_HANDLER(code, func) QUIRE_COMMAND_IF(HIWORD(wParam) == (WORD)(code), func)
#define COMMAND_RANGE_HANDLER(idFirst, idLast, func)                                     \
    QUIRE_COMMAND_IF(LOWORD(wParam) >= (WORD)(idFirst) && LOWORD(wParam) <= (WORD)(idLast), func)

// WM_NOTIFY; handlers take (int idCtrl, LPNMHDR pnmh, BOOL& bHandled).
#define QUIRE_NOTIFY_IF(test, func)                                                      \
    if (uMsg == WM_NOTIFY && (test)) {                                                   \
        bHandled = TRUE;                                                                 \
        lResult = func((int)wParam, (LPNMHDR)lParam, bHandled);                          \
        if (bHandled)                                                                    \
            return TRUE;                                                                 \
    }
#define NOTIFY_HANDLER(id, cd, func)                                                     \
    QUIRE_NOTIFY_IF(((LPNMHDR)lParam)->idFrom == (UINT_PTR)(id)                          \
                        && ((LPNMHDR)lParam)->code == (UINT)(cd), func)
#define NOTIFY_ID_HANDLER(id, func) QUIRE_NOTIFY_IF(((LPNMHDR)lParam)->idFrom == (UINT_PTR)(id), func)
#define NOTIFY_CODE_HANDLER(cd, func) QUIRE_NOTIFY_IF(((LPNMHDR)lParam)->code == (UINT)(cd), func)

#define CHAIN_MSG_MAP(theChainClass)                                                     \
    if (theChainClass::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult))        \
        return TRUE;
#define CHAIN_MSG_MAP_ALT(theChainClass, msgMapID)                                       \
    if (theChainClass::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, msgMapID)) \
        return TRUE;
#define CHAIN_MSG_MAP_MEMBER(theChainMember)                                             \
    if ((theChainMember).ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult))      \
        return TRUE;

// Notifications of child windows are sent back to the child as
// OCM_ messages (OCM__BASE + the message), so that a control superclassing
// a system control handles its own notifications.
#define REFLECT_NOTIFICATIONS()                                                          \
    {                                                                                    \
        bHandled = TRUE;                                                                 \
        lResult = ReflectNotifications(uMsg, wParam, lParam, bHandled);                  \
        if (bHandled)                                                                    \
            return TRUE;                                                                 \
    }
// A reflected notification nobody handled gets the default answer of the
// original message.
#define DEFAULT_REFLECTION_HANDLER()                                                     \
    if (DefaultReflectionHandler(hWnd, uMsg, wParam, lParam, lResult))                  \
        return TRUE;

#define END_MSG_MAP()                                                                    \
    break;                                                                               \
    default:                                                                             \
        break;                                                                           \
        }                                                                                \
        return FALSE;                                                                    \
    }

/////////////////////////////////////////////////////////////////////////////
// Window classes

// A window class of the module, registered on first use and unregistered
// when the module terminates.  With m_lpszOrigName set it is a superclass:
// the base class's attributes and procedure, our own name and start
// procedure.  Without a name of its own it gets one made from its address.
struct _ATL_WNDCLASSINFOA
{
    WNDCLASSEXA m_wc;
    LPCSTR m_lpszOrigName;
    WNDPROC pWndProc;  // the base class's procedure (superclasses)
    LPCSTR m_lpszCursorID;
    BOOL m_bSystemCursor;
    ATOM m_atom;
    CHAR m_szAutoName[16];

    // The class's atom (0 on failure); *pProc receives the procedure that
    // windows of the class pass unhandled messages to.
    ATOM Register(WNDPROC* pProc);
};
typedef _ATL_WNDCLASSINFOA CWndClassInfo;

#define DECLARE_WND_CLASS_EX(WndClassName, style, bkgnd)                                 \
    static CWndClassInfo& GetWndClassInfo()                                              \
    {                                                                                    \
        static CWndClassInfo wc = {{sizeof(WNDCLASSEXA), (UINT)(style), StartWindowProc, \
                                    0, 0, NULL, NULL, NULL, (HBRUSH)(INT_PTR)((bkgnd) + 1), \
                                    NULL, WndClassName, NULL},                            \
                                   NULL, NULL, IDC_ARROW, TRUE, 0, ""};                   \
        return wc;                                                                       \
    }
#define DECLARE_WND_CLASS(WndClassName)                                                  \
    DECLARE_WND_CLASS_EX(WndClassName, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, COLOR_WINDOW)

#define DECLARE_WND_SUPERCLASS(WndClassName, OrigWndClassName)                           \
    static CWndClassInfo& GetWndClassInfo()                                              \
    {                                                                                    \
        static CWndClassInfo wc = {{sizeof(WNDCLASSEXA), 0, StartWindowProc, 0, 0, NULL, \
                                    NULL, NULL, NULL, NULL, WndClassName, NULL},          \
                                   OrigWndClassName, NULL, NULL, TRUE, 0, ""};            \
        return wc;                                                                       \
    }

/////////////////////////////////////////////////////////////////////////////
// Window traits: the default styles of a window class

template <DWORD t_dwStyle = 0, DWORD t_dwExStyle = 0>
class CWinTraits
{
public:
    static DWORD GetWndStyle(DWORD dwStyle) { return dwStyle == 0 ? t_dwStyle : dwStyle; }
    static DWORD GetWndExStyle(DWORD dwExStyle) { return dwExStyle == 0 ? t_dwExStyle : dwExStyle; }
};

typedef CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0> CControlWinTraits;
typedef CWinTraits<WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_APPWINDOW | WS_EX_WINDOWEDGE>
    CFrameWinTraits;
typedef CWinTraits<WS_OVERLAPPEDWINDOW | WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_MDICHILD>
    CMDIChildWinTraits;
typedef CWinTraits<0, 0> CNullTraits;

/////////////////////////////////////////////////////////////////////////////
// Binding windows to objects

// The stub that turns a window procedure call into a call of the object's
// procedure: it overwrites the handle argument with the object and jumps.
#pragma pack(push, 1)
struct _WndProcThunkCode
{
    DWORD m_mov;      // mov dword ptr [esp+4], imm32
    DWORD m_this;
    BYTE m_jmp;       // jmp rel32
    DWORD m_relproc;
};
#pragma pack(pop)

class CWndProcThunk
{
public:
    CWndProcThunk() : m_code(NULL) {}
    ~CWndProcThunk();
    CWndProcThunk(const CWndProcThunk&) = delete;
    CWndProcThunk& operator=(const CWndProcThunk&) = delete;

    // False when no executable memory is left.
    BOOL Init(WNDPROC proc, void* pThis);
    WNDPROC GetWNDPROC() const { return (WNDPROC)(void*)m_code; }

private:
    _WndProcThunkCode* m_code;
};

// The object a window being created belongs to, handed from Create to the
// window's first message on the same thread.
BOOL AtlAddCreateWndData(void* pObject);
void* AtlExtractCreateWndData();

/////////////////////////////////////////////////////////////////////////////
// Window objects

// Which child a notification came from, or NULL when the message is not a
// child's notification.
HWND WINAPI AtlReflectionTarget(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The default answer to a reflected (OCM_) message; FALSE for any other.
BOOL WINAPI AtlDefaultReflectionHandler(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                        LRESULT& lResult);

template <class TBase = CWindow>
class CWindowImplRoot : public TBase, public CMessageMap
{
public:
    CWndProcThunk m_thunk;
    const MSG* m_pCurrentMsg;

    CWindowImplRoot() : m_pCurrentMsg(NULL) {}
    ~CWindowImplRoot() {}

    // The message being handled (NULL outside the window procedure).
    const MSG* GetCurrentMessage() const { return m_pCurrentMsg; }

    // Sends a child's notification back to the child as an OCM_ message.
    LRESULT ReflectNotifications(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled)
    {
        HWND hWndChild = AtlReflectionTarget(this->m_hWnd, uMsg, wParam, lParam);
        if (hWndChild == NULL) {
            bHandled = FALSE;
            return 1;
        }
        return ::SendMessage(hWndChild, OCM__BASE + uMsg, wParam, lParam);
    }
    static BOOL DefaultReflectionHandler(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                         LRESULT& lResult)
    {
        return AtlDefaultReflectionHandler(hWnd, uMsg, wParam, lParam, lResult);
    }
};

template <class TBase = CWindow, class TWinTraits = CControlWinTraits>
class CWindowImplBaseT : public CWindowImplRoot<TBase>
{
public:
    WNDPROC m_pfnSuperWindowProc;

    CWindowImplBaseT() : m_pfnSuperWindowProc(::DefWindowProc) {}

    static DWORD GetWndStyle(DWORD dwStyle) { return TWinTraits::GetWndStyle(dwStyle); }
    static DWORD GetWndExStyle(DWORD dwExStyle) { return TWinTraits::GetWndExStyle(dwExStyle); }

    virtual WNDPROC GetWindowProc() { return WindowProc; }
    static LRESULT CALLBACK StartWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    HWND Create(HWND hWndParent, RECT& rcPos, LPCTSTR szWindowName, DWORD dwStyle,
                DWORD dwExStyle, UINT nID, ATOM atom, LPVOID lpCreateParam = NULL);
    BOOL DestroyWindow()
    {
        ATLASSERT(::IsWindow(this->m_hWnd));
        return ::DestroyWindow(this->m_hWnd);
    }
    // Binds an existing window (of any class) to this object; its old
    // procedure receives what the map leaves unhandled.
    BOOL SubclassWindow(HWND hWnd);
    // Gives the window its old procedure back; NULL when another procedure
    // was put over ours meanwhile.
    HWND UnsubclassWindow(BOOL bForce = FALSE);

    LRESULT DefWindowProc()
    {
        const MSG* pMsg = this->m_pCurrentMsg;
        return pMsg == NULL ? 0 : DefWindowProc(pMsg->message, pMsg->wParam, pMsg->lParam);
    }
    LRESULT DefWindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam)
    {
        return ::CallWindowProc(m_pfnSuperWindowProc, this->m_hWnd, uMsg, wParam, lParam);
    }

    // Called after the window's last message (WM_NCDESTROY), once the object
    // no longer has a window.
    virtual void OnFinalMessage(HWND /*hWnd*/) {}

private:
    enum { WINSTATE_DESTROYED = 1 };
    DWORD m_dwState = 0;
};

typedef CWindowImplBaseT<CWindow> CWindowImplBase;

template <class TBase, class TWinTraits>
LRESULT CALLBACK CWindowImplBaseT<TBase, TWinTraits>::StartWindowProc(HWND hWnd, UINT uMsg,
                                                                        WPARAM wParam, LPARAM lParam)
{
    CWindowImplBaseT<TBase, TWinTraits>* pThis =
        static_cast<CWindowImplBaseT<TBase, TWinTraits>*>(AtlExtractCreateWndData());
    if (pThis == NULL)  // a window of the class not made through Create
        return ::DefWindowProc(hWnd, uMsg, wParam, lParam);
    pThis->m_hWnd = hWnd;
    if (!pThis->m_thunk.Init(pThis->GetWindowProc(), pThis))
        return ::DefWindowProc(hWnd, uMsg, wParam, lParam);
    WNDPROC pProc = pThis->m_thunk.GetWNDPROC();
    ::SetWindowLongPtr(hWnd, GWLP_WNDPROC, (LONG_PTR)pProc);
    return pProc(hWnd, uMsg, wParam, lParam);
}

template <class TBase, class TWinTraits>
LRESULT CALLBACK CWindowImplBaseT<TBase, TWinTraits>::WindowProc(HWND hWnd, UINT uMsg,
                                                                   WPARAM wParam, LPARAM lParam)
{
    // The stub put the object where the handle was.
    CWindowImplBaseT<TBase, TWinTraits>* pThis = (CWindowImplBaseT<TBase, TWinTraits>*)(void*)hWnd;
    MSG msg = {pThis->m_hWnd, uMsg, wParam, lParam, 0, {0, 0}};
    const MSG* pOldMsg = pThis->m_pCurrentMsg;
    pThis->m_pCurrentMsg = &msg;
    LRESULT lRes = 0;
    BOOL bRet = pThis->ProcessWindowMessage(pThis->m_hWnd, uMsg, wParam, lParam, lRes, 0);
    pThis->m_pCurrentMsg = pOldMsg;
    if (!bRet) {
        if (uMsg != WM_NCDESTROY) {
            lRes = pThis->DefWindowProc(uMsg, wParam, lParam);
        } else {
            // The last message: the window goes back to its own procedure
            // (unless someone subclassed it after us) and leaves the object.
            LONG_PTR pfnWndProc = ::GetWindowLongPtr(pThis->m_hWnd, GWLP_WNDPROC);
            lRes = pThis->DefWindowProc(uMsg, wParam, lParam);
            if (pThis->m_pfnSuperWindowProc != ::DefWindowProc
                && ::GetWindowLongPtr(pThis->m_hWnd, GWLP_WNDPROC) == pfnWndProc)
                ::SetWindowLongPtr(pThis->m_hWnd, GWLP_WNDPROC, (LONG_PTR)pThis->m_pfnSuperWindowProc);
            pThis->m_dwState |= WINSTATE_DESTROYED;
        }
    }
    if ((pThis->m_dwState & WINSTATE_DESTROYED) && pThis->m_pCurrentMsg == NULL) {
        HWND hWndThis = pThis->m_hWnd;
        pThis->m_hWnd = NULL;
        pThis->m_dwState &= ~WINSTATE_DESTROYED;
        pThis->OnFinalMessage(hWndThis);
    }
    return lRes;
}

template <class TBase, class TWinTraits>
HWND CWindowImplBaseT<TBase, TWinTraits>::Create(HWND hWndParent, RECT& rcPos,
                                                 LPCTSTR szWindowName, DWORD dwStyle,
                                                 DWORD dwExStyle, UINT nID, ATOM atom,
                                                 LPVOID lpCreateParam)
{
    ATLASSERT(this->m_hWnd == NULL);
    if (atom == 0 || !AtlAddCreateWndData(this))
        return NULL;
    HWND hWnd = ::CreateWindowEx(dwExStyle, MAKEINTATOM(atom), szWindowName, dwStyle,
                                 rcPos.left, rcPos.top, rcPos.right - rcPos.left,
                                 rcPos.bottom - rcPos.top, hWndParent, (HMENU)(UINT_PTR)nID,
                                 _Module.GetModuleInstance(), lpCreateParam);
    // A window that never reached its first message leaves its entry.
    if (this->m_hWnd == NULL)
        AtlExtractCreateWndData();
    ATLASSERT(hWnd == NULL || this->m_hWnd == hWnd);
    return hWnd;
}

template <class TBase, class TWinTraits>
BOOL CWindowImplBaseT<TBase, TWinTraits>::SubclassWindow(HWND hWnd)
{
    ATLASSERT(this->m_hWnd == NULL);
    if (!::IsWindow(hWnd))
        return FALSE;
    if (!this->m_thunk.Init(GetWindowProc(), this))
        return FALSE;
    WNDPROC pfnWndProc = (WNDPROC)::SetWindowLongPtr(hWnd, GWLP_WNDPROC,
                                                     (LONG_PTR)this->m_thunk.GetWNDPROC());
    if (pfnWndProc == NULL)
        return FALSE;
    m_pfnSuperWindowProc = pfnWndProc;
    this->m_hWnd = hWnd;
    return TRUE;
}

template <class TBase, class TWinTraits>
HWND CWindowImplBaseT<TBase, TWinTraits>::UnsubclassWindow(BOOL bForce)
{
    ATLASSERT(this->m_hWnd != NULL);
    WNDPROC pOurProc = this->m_thunk.GetWNDPROC();
    WNDPROC pActiveProc = (WNDPROC)::GetWindowLongPtr(this->m_hWnd, GWLP_WNDPROC);
    if (pOurProc != pActiveProc && !bForce)
        return NULL;
    ::SetWindowLongPtr(this->m_hWnd, GWLP_WNDPROC, (LONG_PTR)m_pfnSuperWindowProc);
    m_pfnSuperWindowProc = ::DefWindowProc;
    HWND hWnd = this->m_hWnd;
    this->m_hWnd = NULL;
    return hWnd;
}

// A window object of class T: T declares its window class (DECLARE_WND_CLASS
// or DECLARE_WND_SUPERCLASS; a plain class of its own by default) and its
// message map.
template <class T, class TBase = CWindow, class TWinTraits = CControlWinTraits>
class CWindowImpl : public CWindowImplBaseT<TBase, TWinTraits>
{
public:
    // A plain class of the module's own (the map's DECLARE_WND_CLASS
    // spelled out: the start procedure is a dependent name here).
    static CWndClassInfo& GetWndClassInfo()
    {
        static CWndClassInfo wc = {{sizeof(WNDCLASSEXA), CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS,
                                    CWindowImplBaseT<TBase, TWinTraits>::StartWindowProc, 0, 0,
                                    NULL, NULL, NULL, (HBRUSH)(COLOR_WINDOW + 1), NULL, NULL, NULL},
                                   NULL, NULL, IDC_ARROW, TRUE, 0, ""};
        return wc;
    }

    HWND Create(HWND hWndParent, RECT& rcPos, LPCTSTR szWindowName = NULL, DWORD dwStyle = 0,
                DWORD dwExStyle = 0, UINT nID = 0, LPVOID lpCreateParam = NULL)
    {
        // A base that is itself a window class (TBase names one) is superclassed.
        if (T::GetWndClassInfo().m_lpszOrigName == NULL)
            T::GetWndClassInfo().m_lpszOrigName = TBase::GetWndClassName();
        ATOM atom = T::GetWndClassInfo().Register(&this->m_pfnSuperWindowProc);
        dwStyle = T::GetWndStyle(dwStyle);
        dwExStyle = T::GetWndExStyle(dwExStyle);
        return CWindowImplBaseT<TBase, TWinTraits>::Create(hWndParent, rcPos, szWindowName,
                                                           dwStyle, dwExStyle, nID, atom,
                                                           lpCreateParam);
    }
};

#endif
