// Menus as trees: a window-system menu mirrored by document-tree nodes, so
// that the menus of tool managers can be merged into the main menu with a
// contribution count per command entry and taken away again.
//
// A CIDEGINodeMenu holds one menu; its children are the menu's entries in
// order: CIDEGINodeMenu for a submenu, CIDEGLeafMenuItem for a command,
// CIDEGLeafSeparator for a separator.
#pragma once

#include "IDEGPage.h"

// The entry as the window system describes it: the record of 11 words
// (size 44, mask, type, state, identifier, submenu, checked and unchecked
// bitmaps, item data, type data, text length).
struct CLASSLIB_API IDEGMENUITEM
{
    UINT cbSize;
    UINT fMask;
    UINT fType;
    UINT fState;
    UINT wID;
    HMENU hSubMenu;
    HBITMAP hbmpChecked;
    HBITMAP hbmpUnchecked;
    ULONG_PTR dwItemData;
    LPSTR dwTypeData;
    UINT cch;

    IDEGMENUITEM();
    void From(const MENUITEMINFOA& info);
    void Serialize(CArchive& ar);
};

// Type bits carried when an entry is written back into a menu.
#define IDEG_MENU_CARRIED_TYPES 0x4964

// Kind of a submenu, in the order a menu bar keeps them.
enum EnumMenuType
{
    MENUTYPE_FILE = 0,
    MENUTYPE_EDIT = 1,
    MENUTYPE_VIEW = 2,
    MENUTYPE_OTHER = 3,
    MENUTYPE_WINDOW = 4,
    MENUTYPE_HELP = 5
};

class CIDEGLeafMenuItem;

class CLASSLIB_API CIDEGINodeMenu : public CIDEGINode
{
    DECLARE_SERIAL(CIDEGINodeMenu)

public:
    explicit CIDEGINodeMenu(UINT nGroup = 0);
    CIDEGINodeMenu(const char* name, CAttributes* pAttrs, UINT nGroup);
    // Destroys the menu unless it was detached.
    virtual ~CIDEGINodeMenu();

    BOOL CreateMenu();
    BOOL LoadMenu(LPCSTR lpszName);
    BOOL LoadMenu(UINT nID);
    BOOL Attach(HMENU hMenu);
    // Releases the menus of the whole tree without destroying them; the
    // result is this node's handle.
    HMENU Detach();
    // Deletes the children (each submenu destroys its own menu), then
    // destroys this node's menu.
    BOOL DestroyMenu();
    HMENU GetSafeHmenu() const;
    BOOL HasMenu() const { return m_bMenu; }

    static EnumMenuType GetMenuType(CIDEGINodeMenu* pMenu);

    BOOL MergeMainMenu(CIDEGINodeMenu* pIn);
    BOOL MergeMenu(CIDEGINodeMenu* pIn);
    BOOL SubtractMenu(CIDEGINodeMenu* pIn);
    BOOL Synchronize();
    BOOL InsertItem(CIDEGLeafMenuItem* pItem, int nPos);
    BOOL InsertSeparator(int nPos);
    BOOL InsertSubMenu(CIDEGINodeMenu* pSub, int nPos);
    BOOL IsEqual(CIDEGINodeMenu* pOther);

    const IDEGMENUITEM& GetItemInfo() const { return m_item; }
    UINT GetGroup() const { return m_nGroup; }

    virtual void Serialize(CArchive& ar);

protected:
    void InitializeMenu();
    // Puts a child into the children at a position (-1 or beyond: the end).
    void InsertChildAt(CIDEG* pChild, int nPos);
    // Takes every entry out of the menu without destroying submenus.
    void EmptyMenu();
    CIDEG* FindEqual(CIDEG* pEntry, BOOL& bAfterSeparator);
    BOOL EnsureMenu();

    BOOL m_bMenu;
    CMenu m_menu;
    IDEGMENUITEM m_item;
    UINT m_nGroup;

    DECLARE_MESSAGE_MAP()
};

class CLASSLIB_API CIDEGLeafMenuItem : public CIDEGLeaf
{
    DECLARE_SERIAL(CIDEGLeafMenuItem)

public:
    explicit CIDEGLeafMenuItem(UINT nGroup = 0);
    CIDEGLeafMenuItem(const char* name, CAttributes* pAttrs, UINT nGroup);
    CIDEGLeafMenuItem(const CIDEGLeafMenuItem& other);
    virtual ~CIDEGLeafMenuItem();

    BOOL IsEqual(CIDEGLeafMenuItem* pOther);

    UINT GetCount() const { return m_nCount; }
    void SetCount(UINT nCount) { m_nCount = nCount; }
    const IDEGMENUITEM& GetItemInfo() const { return m_item; }
    IDEGMENUITEM& ItemInfo() { return m_item; }
    UINT GetGroup() const { return m_nGroup; }

    virtual void Serialize(CArchive& ar);

protected:
    friend class CIDEGINodeMenu;

    UINT m_nCount;
    DWORD m_dwReserved1;
    DWORD m_dwReserved2;
    DWORD m_dwReserved3;
    IDEGMENUITEM m_item;
    UINT m_nGroup;

    DECLARE_MESSAGE_MAP()
};

class CLASSLIB_API CIDEGLeafSeparator : public CIDEGLeaf
{
    DECLARE_SERIAL(CIDEGLeafSeparator)

public:
    CIDEGLeafSeparator();
    CIDEGLeafSeparator(const char* name, CAttributes* pAttrs);
    CIDEGLeafSeparator(const CIDEGLeafSeparator& other);
    virtual ~CIDEGLeafSeparator();

    virtual void Serialize(CArchive& ar);

protected:
    DECLARE_MESSAGE_MAP()
};
