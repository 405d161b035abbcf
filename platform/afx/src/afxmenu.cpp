// Menus: the menu wrapper with its per-thread handle maps.
#include "afximpl.h"

// Wraps menu handles in objects and keeps, for each thread, a map from handle to object. A menu
// that is created, loaded or attached becomes permanent: its object owns it and destroys it at the
// end. FromHandle finds that object or makes a temporary one, which borrows the handle until
// DeleteTempMap runs. The remaining methods pass m_hMenu to the system call of the same purpose.
IMPLEMENT_DYNCREATE(CMenu, CObject)

namespace {

// Sets the handle directly, since Attach would enter the object as permanent owner.
CMenu* NewTempMenu(void* h)
{
    CMenu* p = new CMenu;
    p->m_hMenu = (HMENU)h;
    return p;
}

void DeleteTempMenu(CMenu* p)
{
    // The destructor destroys whatever handle it finds, so the field has to be cleared before the
    // delete.
    p->m_hMenu = NULL;   // the menu is somebody else's
    delete p;
}


} // namespace

CMenu::CMenu() : m_hMenu(NULL) {}

// Takes an attached menu with it; call Detach first if the menu has to outlive the object.
CMenu::~CMenu()
{
    DestroyMenu();
}

// Works on a null pointer too, which CMDIFrameWnd relies on for absent menus. AfxOpaque keeps the
// compiler from dropping the test.
HMENU CMenu::GetSafeHmenu() const
{
    const CMenu* self = AfxOpaque(this);
    return self != NULL ? self->m_hMenu : NULL;
}

// NULL gives NULL. A temporary result must not be stored, as it is deleted at idle time.
CMenu* PASCAL CMenu::FromHandle(HMENU hMenu)
{
    return AfxGetThreadState()->m_mapHMENU.FromHandle(hMenu, &NewTempMenu);
}

CMenu* PASCAL CMenu::FromHandlePermanent(HMENU hMenu)
{
    if (hMenu == NULL)
        return NULL;
    return AfxGetThreadState()->m_mapHMENU.LookupPermanent(hMenu);
}

void PASCAL CMenu::DeleteTempMap()
{
    AfxGetThreadState()->m_mapHMENU.DeleteTemp(&DeleteTempMenu);
}

// An object holds one handle and a handle has one owner; a breach of either, or a NULL handle,
// gives FALSE and leaves both unchanged.
BOOL CMenu::Attach(HMENU hNewMenu)
{
    if (m_hMenu != NULL || !AfxGetThreadState()->m_mapHMENU.Attach(hNewMenu, this))
        return FALSE;
    m_hMenu = hNewMenu;
    return TRUE;
}

HMENU CMenu::Detach()
{
    HMENU hMenu = m_hMenu;
    AfxGetThreadState()->m_mapHMENU.Detach(hMenu, this);
    m_hMenu = NULL;
    return hMenu;
}

// A failed creation yields NULL, which Attach refuses, so the caller sees FALSE. The loading
// methods report failure in the same way.
BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }

BOOL CMenu::LoadMenu(LPCTSTR lpszResourceName)
{
    HINSTANCE hInst = AfxFindResourceHandle(lpszResourceName, RT_MENU);
    return Attach(::LoadMenuA(hInst, lpszResourceName));
}

BOOL CMenu::LoadMenuIndirect(const void* lpMenuTemplate)
{
    return Attach(::LoadMenuIndirectA(lpMenuTemplate));
}

BOOL CMenu::DestroyMenu()
{
    if (m_hMenu == NULL)
        return FALSE;
    // Detaching first removes the map entry, so a later menu that gets the same handle value is
    // not taken for this object.
    return ::DestroyMenu(Detach());
}

BOOL CMenu::DeleteMenu(UINT nPosition, UINT nFlags) { return ::DeleteMenu(m_hMenu, nPosition, nFlags); }
BOOL CMenu::RemoveMenu(UINT nPosition, UINT nFlags) { return ::RemoveMenu(m_hMenu, nPosition, nFlags); }

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem)
{
    return ::AppendMenuA(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, const CBitmap* pBmp)
{
    // With MF_BITMAP the system reads the text argument as a bitmap handle, hence the cast.
    return ::AppendMenuA(m_hMenu, nFlags | MF_BITMAP, nIDNewItem, (LPCSTR)pBmp->GetSafeHandle());
}

BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem)
{
    return ::InsertMenuA(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}

BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, const CBitmap* pBmp)
{
    return ::InsertMenuA(m_hMenu, nPosition, nFlags | MF_BITMAP, nIDNewItem,
                         (LPCSTR)pBmp->GetSafeHandle());
}

BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem)
{
    return ::ModifyMenuA(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}

BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, const CBitmap* pBmp)
{
    return ::ModifyMenuA(m_hMenu, nPosition, nFlags | MF_BITMAP, nIDNewItem,
                         (LPCSTR)pBmp->GetSafeHandle());
}

UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck)
{
    return (UINT)::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck);
}

UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable)
{
    return (UINT)::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable);
}

BOOL CMenu::CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDItem, UINT nFlags)
{
    return ::CheckMenuRadioItem(m_hMenu, nIDFirst, nIDLast, nIDItem, nFlags);
}

BOOL CMenu::SetMenuItemBitmaps(UINT nPosition, UINT nFlags, const CBitmap* pBmpUnchecked,
                               const CBitmap* pBmpChecked)
{
    return ::SetMenuItemBitmaps(m_hMenu, nPosition, nFlags,
                                (HBITMAP)pBmpUnchecked->GetSafeHandle(),
                                (HBITMAP)pBmpChecked->GetSafeHandle());
}

BOOL CMenu::SetDefaultItem(UINT uItem, BOOL fByPos) { return ::SetMenuDefaultItem(m_hMenu, uItem, fByPos); }
// The system call takes the position flag before the other flags, the reverse of this method's
// order.
UINT CMenu::GetDefaultItem(UINT gmdiFlags, BOOL fByPos) { return ::GetMenuDefaultItem(m_hMenu, fByPos, gmdiFlags); }

UINT CMenu::GetMenuItemCount() const { return (UINT)::GetMenuItemCount(m_hMenu); }
UINT CMenu::GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }
UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const { return ::GetMenuState(m_hMenu, nID, nFlags); }

int CMenu::GetMenuString(UINT nIDItem, LPTSTR lpString, int nMaxCount, UINT nFlags) const
{
    return ::GetMenuStringA(m_hMenu, nIDItem, lpString, nMaxCount, nFlags);
}

// The first call only measures. For a text of 5 characters it returns 5, the buffer gets 6 with
// the terminator, and the string is then cut to what was copied. A missing item or empty text
// gives an empty string and 0.
int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const
{
    int nLen = ::GetMenuStringA(m_hMenu, nIDItem, NULL, 0, nFlags);
    if (nLen <= 0)
    {
        rString.Empty();
        return 0;
    }
    int nGot = ::GetMenuStringA(m_hMenu, nIDItem, rString.GetBuffer(nLen + 1), nLen + 1, nFlags);
    rString.ReleaseBuffer(nGot > 0 ? nGot : 0);
    return rString.GetLength();
}

// An item that opens no popup gives NULL.
CMenu* CMenu::GetSubMenu(int nPos) const
{
    return CMenu::FromHandle(::GetSubMenu(m_hMenu, nPos));
}

BOOL CMenu::GetMenuItemInfo(UINT nIDItem, LPMENUITEMINFO lpMenuItemInfo, BOOL fByPos)
{
    return ::GetMenuItemInfoA(m_hMenu, nIDItem, fByPos, lpMenuItemInfo);
}

BOOL CMenu::SetMenuItemInfo(UINT nIDItem, LPMENUITEMINFO lpMenuItemInfo, BOOL fByPos)
{
    return ::SetMenuItemInfoA(m_hMenu, nIDItem, fByPos, lpMenuItemInfo);
}

BOOL CMenu::InsertMenuItem(UINT nIDItem, LPMENUITEMINFO lpMenuItemInfo, BOOL fByPos)
{
    return ::InsertMenuItemA(m_hMenu, nIDItem, fByPos, lpMenuItemInfo);
}

// With TPM_RETURNCMD among the flags the result is the chosen command's ID, not just success.
BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect)
{
    return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd->GetSafeHwnd(), lpRect);
}

// Owner-drawn items get no drawing or measuring here; that is for a derived class.
void CMenu::DrawItem(LPDRAWITEMSTRUCT) {}
void CMenu::MeasureItem(LPMEASUREITEMSTRUCT) {}
