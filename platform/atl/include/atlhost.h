// Control hosting: a live control inside a window of ours, with its client
// site, in-place site, control site and ambient properties.  The host is
// the platform's own (the component run time atl.dll, class "AtlAxWin"),
// reached at run time; these functions fail with
// HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND) or FALSE where it is missing.
//
//     AtlAxWinInit();
//     HWND h = CreateWindowEx(0, "AtlAxWin", "QuireControl.QuireControl",
//                             WS_CHILD | WS_VISIBLE, x, y, w, h, parent, ...);
//     CComPtr<IUnknown> control;
//     AtlAxGetControl(h, &control);
//
// or, for an object already made, a plain child window and
//     AtlAxAttachControl(pControl, hWndChild, NULL);
#ifndef QUIRE_ATLHOST_H
#define QUIRE_ATLHOST_H

#include "atlwin.h"

// Registers the host window class; TRUE when it is there.
BOOL WINAPI AtlAxWinInit();
// Hosts pControl in hWnd (which becomes the host); the host's IUnknown
// goes to ppUnkContainer when it is not NULL.
HRESULT WINAPI AtlAxAttachControl(IUnknown* pControl, HWND hWnd, IUnknown** ppUnkContainer);
// Creates the control named lpszName (a ProgID or a CLSID in braces), with
// its properties from pStream when given, and hosts it in hWnd.
HRESULT WINAPI AtlAxCreateControl(LPCOLESTR lpszName, HWND hWnd, IStream* pStream,
                                  IUnknown** ppUnkContainer);
// The control hosted in hWnd, and its host.
HRESULT WINAPI AtlAxGetControl(HWND h, IUnknown** pp);
HRESULT WINAPI AtlAxGetHost(HWND h, IUnknown** pp);

// A host window: a child window of class "AtlAxWin".
class CAxWindow : public CWindow
{
public:
    CAxWindow(HWND hWnd = NULL) : CWindow(hWnd) {}
    CAxWindow& operator=(HWND hWnd)
    {
        m_hWnd = hWnd;
        return *this;
    }
    static LPCTSTR GetWndClassName() { return _T("AtlAxWin"); }

    HWND Create(HWND hWndParent, RECT& rcPos, LPCTSTR szWindowName = NULL, DWORD dwStyle = 0,
                DWORD dwExStyle = 0, UINT nID = 0, LPVOID lpCreateParam = NULL)
    {
        if (!AtlAxWinInit())
            return NULL;
        return CWindow::Create(GetWndClassName(), hWndParent, rcPos, szWindowName, dwStyle,
                               dwExStyle, nID, lpCreateParam);
    }
    HRESULT CreateControl(LPCOLESTR lpszName, IStream* pStream = NULL,
                          IUnknown** ppUnkContainer = NULL)
    {
        return AtlAxCreateControl(lpszName, m_hWnd, pStream, ppUnkContainer);
    }
    HRESULT AttachControl(IUnknown* pControl, IUnknown** ppUnkContainer = NULL)
    {
        return AtlAxAttachControl(pControl, m_hWnd, ppUnkContainer);
    }
    HRESULT QueryControl(REFIID iid, void** ppUnk)
    {
        if (ppUnk == NULL)
            return E_POINTER;
        *ppUnk = NULL;
        CComPtr<IUnknown> spUnk;
        HRESULT hr = AtlAxGetControl(m_hWnd, &spUnk);
        if (SUCCEEDED(hr))
            hr = spUnk->QueryInterface(iid, ppUnk);
        return hr;
    }
    template <class Q>
    HRESULT QueryControl(Q** ppUnk)
    {
        return QueryControl(__uuidof(Q), (void**)ppUnk);
    }
    HRESULT QueryHost(REFIID iid, void** ppUnk)
    {
        if (ppUnk == NULL)
            return E_POINTER;
        *ppUnk = NULL;
        CComPtr<IUnknown> spUnk;
        HRESULT hr = AtlAxGetHost(m_hWnd, &spUnk);
        if (SUCCEEDED(hr))
            hr = spUnk->QueryInterface(iid, ppUnk);
        return hr;
    }
};

#endif
