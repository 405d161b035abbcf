// Internals of the framework DLL shared between its sources: the state of
// each thread (current message, creation hook, handle maps) and helpers.
#ifndef QUIRE_AFXIMPL_H
#define QUIRE_AFXIMPL_H

#include <afxwin.h>
#include <afxcmn.h>
#include <afxpriv.h>
#include <afxdll.h>
#include <commctrl.h>

#include <unordered_map>

// Handle -> object maps of one kind of handle.  Permanent entries belong to
// objects that own (or took over) the handle; temporary ones are made by
// FromHandle for handles nobody wraps and are freed at idle time.
template <class T>
class CHandleMap
{
public:
    T* LookupPermanent(void* h) const
    {
        auto it = m_permanent.find(h);
        return it != m_permanent.end() ? it->second : NULL;
    }
    T* LookupTemporary(void* h) const
    {
        auto it = m_temporary.find(h);
        return it != m_temporary.end() ? it->second : NULL;
    }
    size_t TemporaryCount() const { return m_temporary.size(); }
    void SetPermanent(void* h, T* p) { m_permanent[h] = p; }
    void RemovePermanent(void* h) { m_permanent.erase(h); }

    // Makes p the permanent object of h; FALSE when h is NULL or already
    // somebody else's.
    BOOL Attach(void* h, T* p)
    {
        if (h == NULL || LookupPermanent(h) != NULL)
            return FALSE;
        SetPermanent(h, p);
        return TRUE;
    }
    // Forgets h when p is its permanent object.
    void Detach(void* h, T* p)
    {
        if (h != NULL && LookupPermanent(h) == p)
            RemovePermanent(h);
    }

    // The permanent object, else a temporary one made by pfnNew(h).
    T* FromHandle(void* h, T* (*pfnNew)(void*))
    {
        if (h == NULL)
            return NULL;
        if (T* p = LookupPermanent(h))
            return p;
        if (T* p = LookupTemporary(h))
            return p;
        T* p = pfnNew(h);
        m_temporary[h] = p;
        return p;
    }

    // Frees the temporaries; pfnDelete releases one without touching its
    // handle (which belongs to somebody else).
    void DeleteTemp(void (*pfnDelete)(T*))
    {
        std::unordered_map<void*, T*> doomed;
        doomed.swap(m_temporary);
        for (auto& e : doomed)
            pfnDelete(e.second);
    }

private:
    std::unordered_map<void*, T*> m_permanent;
    std::unordered_map<void*, T*> m_temporary;
};

// Hides from the optimiser that a member function's object is never null:
// the GetSafeXxx accessors are called through null pointers on purpose.
template <class T>
inline const T* AfxOpaque(const T* p)
{
    asm("" : "+r"(p));
    return p;
}

// A message-map handler back in its own type.
template <class F>
inline F AfxMsgFnOf(AFX_PMSG pfn)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
    return reinterpret_cast<F>(pfn);
#pragma GCC diagnostic pop
}

struct AFX_THREAD_STATE
{
    MSG m_lastSentMsg;             // message being handled by AfxCallWndProc
    CWnd* m_pWndInit;              // window waiting for the creation hook
    HHOOK m_hHookOldCbtFilter;     // the creation hook
    HWND m_hLockoutNotifyWindow;   // UpdateData in progress: its notifications wait
    CWinThread* m_pCurrentWinThread;
    int m_nTempMapLock;
    int m_nWaitCursorCount;        // wait cursor without an application object
    HCURSOR m_hcurWaitCursorRestore;
    CHandleMap<CWnd> m_mapHWND;
    CHandleMap<CMenu> m_mapHMENU;
    CHandleMap<CImageList> m_mapHIMAGELIST;
};

AFX_CORE_API AFX_THREAD_STATE* AFXAPI AfxGetThreadState();

// Deletes temporary objects of every kind (windows, menus, image lists,
// GDI objects).
void AfxDeleteTempObjects();
// Temporary GDI wrappers and device contexts of this thread.
size_t AfxGetTempGdiObjectCount();

// The dialog procedure of framework dialogs: WM_INITDIALOG -> OnInitDialog.
INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// Registers the common-control window classes once.
void AfxInitCommonControls();

// The message pump used by modal loops (with or without a thread object).
BOOL AfxInternalPumpMessage();
BOOL AfxInternalPreTranslateMessage(MSG* pMsg);

// A new file's name in the folder of lpszPathName (saving writes there and
// renames over the old file); empty when none can be made.
CString AfxTempNameBeside(LPCTSTR lpszPathName);

// The dialog template of the resource chain's module that holds it.
LPCDLGTEMPLATE AfxLoadDialogTemplate(LPCTSTR lpszTemplateName, HINSTANCE* phInst);

#endif // QUIRE_AFXIMPL_H
