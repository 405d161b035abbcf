// Menus as trees.
#include "Engine.h"
#include "PhaseWalk.h"

#include <mbstring.h>

// Keeps a Win32 menu and a tree of nodes that mirrors it, so that menus can be merged and later
// taken apart again. Attaching a handle reads its entries into nodes, and text entries get a group
// number counted from the separators before them. Merging looks for an equal entry and adds to its
// count, or inserts a new one into handle and tree. Subtracting lowers the counts, deletes nodes
// that run out and has Synchronize rewrite the handle from the tree. The code counts on a child's
// index being its menu position, and on each popup handle being destroyed by the node that holds
// it.
IMPLEMENT_SERIAL(CIDEGINodeMenu, CIDEGINode, 1)
IMPLEMENT_SERIAL(CIDEGLeafMenuItem, CIDEGLeaf, 1)
IMPLEMENT_SERIAL(CIDEGLeafSeparator, CIDEGLeaf, 1)

// A map that adds nothing leaves the framework's ThisClass unused.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-local-typedefs"
BEGIN_MESSAGE_MAP(CIDEGINodeMenu, CIDEGINode)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CIDEGLeafMenuItem, CIDEGLeaf)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CIDEGLeafSeparator, CIDEGLeaf)
END_MESSAGE_MAP()
#pragma GCC diagnostic pop

namespace {

// Menus nest only a few levels; a menu that holds itself would not end.
const int MaxMenuDepth = 32;
// InitializeMenu raises this while it reads a menu, and Attach refuses a handle once 32 such calls
// are open. The node of a refused popup stays in the tree, but without children. The counter is
// shared by all menus.
int s_nMenuDepth = 0;

// Equality of two entries: owner-drawn ones by their item data, bitmap ones
// by item data, bitmap and identifier (every bitmap entry of the system's
// menus has item data 0), text ones by their text byte for byte.
BOOL SameEntry(const IDEGMENUITEM& a, const CString& nameA,
               const IDEGMENUITEM& b, const CString& nameB, BOOL bCompareID)
{
    BOOL bOwnerA = (a.fType & MFT_OWNERDRAW) != 0, bOwnerB = (b.fType & MFT_OWNERDRAW) != 0;
    BOOL bBitmapA = (a.fType & MFT_BITMAP) != 0, bBitmapB = (b.fType & MFT_BITMAP) != 0;
    if (bOwnerA && bOwnerB)
        return a.dwItemData == b.dwItemData;
    if (bBitmapA && bBitmapB)
        return a.dwItemData == b.dwItemData && a.dwTypeData == b.dwTypeData &&
               (!bCompareID || a.wID == b.wID);
    // Text entries are compared without their identifiers even when bCompareID is set. The bytes
    // must match exactly, so "&Open" and "Open" are different entries, and entries of different
    // kinds end at FALSE below.
    if (!bOwnerA && !bBitmapA && !bOwnerB && !bBitmapB)
        return _mbscmp((const unsigned char*)(LPCSTR)nameA,
                       (const unsigned char*)(LPCSTR)nameB) == 0;
    return FALSE;
}

// What an entry puts into a menu: its item data (owner-drawn), its bitmap
// handle (bitmap) or its text.
LPCSTR NewItemOf(const IDEGMENUITEM& item, const CString& name)
{
    if (item.fType & MFT_OWNERDRAW)
        return (LPCSTR)item.dwItemData;
    if (item.fType & MFT_BITMAP)
        return (LPCSTR)item.dwTypeData;
    // The result points into the buffer of name, so it holds just as long as that string is
    // neither changed nor destroyed.
    return name;
}

BOOL IsInRange(UINT nID, UINT nFirst, UINT nLast)
{
    return nID >= nFirst && nID <= nLast;
}

// Sorts a command by its identifier. The value returned also serves as a sort key, since
// MergeMainMenu compares the types with >. 0xE141 counts as a file command although it lies among
// the help ones, which is why the help test leaves it out. Gaps such as 0xE108 fall through to
// MENUTYPE_OTHER with bStandard FALSE.
EnumMenuType TypeOfCommand(UINT nID, BOOL& bStandard)
{
    bStandard = TRUE;
    if ((IsInRange(nID, 0xE100, 0xE107) || IsInRange(nID, 0xE109, 0xE10B) || nID == 0xE141))
        return MENUTYPE_FILE;
    if (IsInRange(nID, 0xE120, 0xE123) || IsInRange(nID, 0xE125, 0xE128) ||
        IsInRange(nID, 0xE12A, 0xE12C))
        return MENUTYPE_EDIT;
    if (nID == 0xE800 || nID == 0xE801)
        return MENUTYPE_VIEW;
    if (IsInRange(nID, 0xE130, 0xE135))
        return MENUTYPE_WINDOW;
    if (nID == 0xE140 || IsInRange(nID, 0xE142, 0xE147))
        return MENUTYPE_HELP;
    bStandard = FALSE;
    return MENUTYPE_OTHER;
}

} // namespace

// ---------------------------------------------------------------------------
// IDEGMENUITEM

IDEGMENUITEM::IDEGMENUITEM()
{
    // Clearing the whole object by memset requires that the structure holds plain data; a member
    // with a constructor of its own would be overwritten.
    memset(this, 0, sizeof(*this));
    cbSize = 44;
}

void IDEGMENUITEM::From(const MENUITEMINFOA& info)
{
    // cbSize is not taken over from info and keeps the value set by the constructor.
    fMask = info.fMask;
    fType = info.fType;
    fState = info.fState;
    wID = info.wID;
    hSubMenu = info.hSubMenu;
    hbmpChecked = info.hbmpChecked;
    hbmpUnchecked = info.hbmpUnchecked;
    dwItemData = info.dwItemData;
    // A text entry's text lives in the node's name, not behind this pointer.
    dwTypeData = (info.fType & (MFT_BITMAP | MFT_OWNERDRAW)) ? info.dwTypeData : NULL;
    cch = info.cch;
}

// The archive form is eleven DWORDs in a fixed order, and loading reads them back by index, so a
// change to one side needs the same change to the other. For a plain text entry, where fType is 0,
// pointer and length are written as 0, as the text is in the node's name.
void IDEGMENUITEM::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        BOOL bText = (fType == 0);
        ar << (DWORD)cbSize << (DWORD)fMask << (DWORD)fType << (DWORD)fState << (DWORD)wID;
        ar << (DWORD)(UINT_PTR)hSubMenu << (DWORD)(UINT_PTR)hbmpChecked
           << (DWORD)(UINT_PTR)hbmpUnchecked << (DWORD)dwItemData;
        ar << (DWORD)(bText ? 0 : (UINT_PTR)dwTypeData) << (DWORD)(bText ? 0 : cch);
    }
    else
    {
        DWORD w[11];
        for (int i = 0; i < 11; i++)
            ar >> w[i];
        cbSize = w[0];
        fMask = w[1];
        fType = w[2];
        fState = w[3];
        wID = w[4];
        hSubMenu = (HMENU)(UINT_PTR)w[5];
        hbmpChecked = (HBITMAP)(UINT_PTR)w[6];
        hbmpUnchecked = (HBITMAP)(UINT_PTR)w[7];
        dwItemData = w[8];
        dwTypeData = (LPSTR)(UINT_PTR)w[9];
        cch = w[10];
    }
}

// ---------------------------------------------------------------------------
// CIDEGINodeMenu: the menu and the tree

CIDEGINodeMenu::CIDEGINodeMenu(UINT nGroup)
    : m_bMenu(FALSE), m_nGroup(nGroup)
{
}

CIDEGINodeMenu::CIDEGINodeMenu(const char* name, CAttributes* pAttrs, UINT nGroup)
    : CIDEGINode(name, pAttrs), m_bMenu(FALSE), m_nGroup(nGroup)
{
}

CIDEGINodeMenu::~CIDEGINodeMenu()
{
    if (m_bMenu)
        DestroyMenu();
}

// Gives the node a new, empty menu. If it had one, that menu goes together with all child nodes; a
// node without a menu keeps its children.
BOOL CIDEGINodeMenu::CreateMenu()
{
    if (m_bMenu)
        DestroyMenu();
    if (!m_menu.CreateMenu())
        return FALSE;
    m_bMenu = TRUE;
    return TRUE;
}

BOOL CIDEGINodeMenu::LoadMenu(LPCSTR lpszName)
{
    CMenu loaded;
    if (!loaded.LoadMenu(lpszName))
        return FALSE;
    // The handle is detached from the local CMenu first, because its destructor would otherwise
    // destroy the menu that the node takes over.
    return Attach(loaded.Detach());
}

BOOL CIDEGINodeMenu::LoadMenu(UINT nID)
{
    return LoadMenu(MAKEINTRESOURCE(nID));
}

// Takes over the handle and builds the child nodes from it. The handle and the depth are checked
// before the old menu goes, so a handle refused there leaves the node as it was.
BOOL CIDEGINodeMenu::Attach(HMENU hMenu)
{
    if (hMenu == NULL || !::IsMenu(hMenu) || s_nMenuDepth >= MaxMenuDepth)
        return FALSE;
    if (m_bMenu)
        DestroyMenu();
    if (!m_menu.Attach(hMenu))
        return FALSE;
    m_bMenu = TRUE;
    InitializeMenu();
    return TRUE;
}

// Gives the handle away, and the submenu nodes give up theirs first. The popups belong to the
// returned menu, so a node that still held one would destroy it under the new owner. The nodes
// themselves stay in the tree.
HMENU CIDEGINodeMenu::Detach()
{
    POSITION pos = m_children.GetHeadPosition();
    while (pos != NULL)
    {
        CIDEGINodeMenu* pSub = KindOf<CIDEGINodeMenu>(m_children.GetNext(pos));
        if (pSub != NULL)
            pSub->Detach();
    }
    m_bMenu = FALSE;
    return m_menu.Detach();
}

void CIDEGINodeMenu::EmptyMenu()
{
    HMENU hMenu = m_menu.GetSafeHmenu();
    if (hMenu == NULL)
        return;
    // RemoveMenu takes an entry out without destroying its popup, unlike DeleteMenu. Going
    // backwards keeps the positions of the entries still to come, and a count of -1 from a failed
    // call skips the loop.
    for (int i = ::GetMenuItemCount(hMenu) - 1; i >= 0; i--)
        ::RemoveMenu(hMenu, i, MF_BYPOSITION);
}

BOOL CIDEGINodeMenu::DestroyMenu()
{
    // Every handle goes once, by the node that holds it: this menu lets go
    // of its popups before the submenu nodes destroy them.
    EmptyMenu();
    while (!m_children.IsEmpty())
        delete m_children.RemoveHead();
    m_bMenu = FALSE;
    return m_menu.GetSafeHmenu() != NULL ? m_menu.DestroyMenu() : FALSE;
}

HMENU CIDEGINodeMenu::GetSafeHmenu() const
{
    return m_menu.GetSafeHmenu();
}

// Reads the attached handle into child nodes and goes down into popups through Attach. The group
// is the number of separators passed: New, Open, separator, Exit gives the groups 0, 0 and 1.
// Owner-drawn and bitmap entries get group 0 wherever they stand.
void CIDEGINodeMenu::InitializeMenu()
{
    if (!m_bMenu)
        return;
    s_nMenuDepth++;
    HMENU hMenu = m_menu.GetSafeHmenu();
    UINT nGroup = 0;
    int nCount = ::GetMenuItemCount(hMenu);
    for (int nPos = 0; nPos < nCount; nPos++)
    {
        char text[2048];
        MENUITEMINFOA info;
        memset(&info, 0, sizeof(info));
        info.cbSize = sizeof(info);
        info.fMask = MIIM_TYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_CHECKMARKS | MIIM_DATA;
        info.dwTypeData = text;
        info.cch = sizeof(text);
        text[0] = '\0';
        if (!::GetMenuItemInfoA(hMenu, nPos, TRUE, &info))
            continue;
        // For these types Windows returns a handle or the application's own value in dwTypeData
        // and not a string, so the buffer is emptied and the node gets no name.
        BOOL bSpecial = (info.fType & (MFT_OWNERDRAW | MFT_BITMAP)) != 0;
        if (bSpecial)
            text[0] = '\0';
        text[sizeof(text) - 1] = '\0';
        if (info.hSubMenu != NULL)
        {
            CIDEGINodeMenu* pSub = bSpecial ? new CIDEGINodeMenu(NULL, NULL, 0)
                                            : new CIDEGINodeMenu(text, NULL, nGroup);
            pSub->m_item.From(info);
            AddChild(pSub);
            // Comes after From and AddChild, so the node has its item data and its place in the
            // tree even when Attach refuses the popup.
            pSub->Attach(info.hSubMenu);
        }
        else if (info.fType & MFT_SEPARATOR)
        {
            CIDEGLeafSeparator* pSeparator = new CIDEGLeafSeparator();
            AddChild(pSeparator);
            nGroup++;
        }
        else
        {
            CIDEGLeafMenuItem* pItem = bSpecial ? new CIDEGLeafMenuItem(NULL, NULL, 0)
                                                : new CIDEGLeafMenuItem(text, NULL, nGroup);
            pItem->m_item.From(info);
            // The constructor has set the count to 1, so an entry read from a menu counts 2.
            // Merging adds such counts and SubtractMenu takes them off again.
            pItem->m_nCount++;
            AddChild(pItem);
        }
    }
    s_nMenuDepth--;
}

// The first command with a standard identifier decides the type of the whole popup. Separators and
// nested popups are passed over, and a popup without a standard command is MENUTYPE_OTHER. The
// flag is needed because MENUTYPE_OTHER alone would not tell whether to look further.
EnumMenuType CIDEGINodeMenu::GetMenuType(CIDEGINodeMenu* pMenu)
{
    if (pMenu == NULL)
        return MENUTYPE_OTHER;
    POSITION pos = pMenu->m_children.GetHeadPosition();
    while (pos != NULL)
    {
        CIDEGLeafMenuItem* pItem = KindOf<CIDEGLeafMenuItem>(pMenu->m_children.GetNext(pos));
        if (pItem == NULL)
            continue;
        BOOL bStandard;
        EnumMenuType type = TypeOfCommand(pItem->GetItemInfo().wID, bStandard);
        if (bStandard)
            return type;
    }
    return MENUTYPE_OTHER;
}

BOOL CIDEGINodeMenu::IsEqual(CIDEGINodeMenu* pOther)
{
    return pOther != NULL &&
           SameEntry(m_item, m_strName, pOther->m_item, pOther->m_strName, FALSE);
}

BOOL CIDEGLeafMenuItem::IsEqual(CIDEGLeafMenuItem* pOther)
{
    return pOther != NULL &&
           SameEntry(m_item, m_strName, pOther->m_item, pOther->m_strName, TRUE);
}

// ---------------------------------------------------------------------------
// Inserting

void CIDEGINodeMenu::InsertChildAt(CIDEG* pChild, int nPos)
{
    // A position of -1, or one past the end, appends. InsertMenu takes -1 by position in the same
    // way, so callers can pass one value for both the handle and the list.
    if (nPos < 0 || nPos >= m_children.GetCount())
        m_children.AddTail(pChild);
    else
        m_children.InsertBefore(m_children.FindIndex(nPos), pChild);
    pChild->SetParent(this);
}

BOOL CIDEGINodeMenu::InsertSeparator(int nPos)
{
    ::InsertMenuA(m_menu.GetSafeHmenu(), (UINT)nPos, MF_BYPOSITION | MF_SEPARATOR, 0, NULL);
    InsertChildAt(new CIDEGLeafSeparator(), nPos);
    return TRUE;
}

// Moves the item itself and makes no copy: the handle gets an entry, then the node leaves its old
// parent and joins this one. The menu it came from has one child fewer afterwards, which is why
// the merge methods walk a copy of the child list.
BOOL CIDEGINodeMenu::InsertItem(CIDEGLeafMenuItem* pItem, int nPos)
{
    if (pItem == NULL)
        return TRUE;
    const IDEGMENUITEM& item = pItem->GetItemInfo();
    ::InsertMenuA(m_menu.GetSafeHmenu(), (UINT)nPos,
                  MF_BYPOSITION | (item.fType & IDEG_MENU_CARRIED_TYPES), item.wID,
                  NewItemOf(item, pItem->GetElementName()));
    if (pItem->GetParent() != NULL)
        pItem->GetParent()->DelChild(pItem);
    InsertChildAt(pItem, nPos);
    return TRUE;
}

// Builds a new node with a popup of its own and fills it by merging, so the source keeps its node
// and handle. The commands inside are still moved, as MergeMenu passes them to InsertItem.
BOOL CIDEGINodeMenu::InsertSubMenu(CIDEGINodeMenu* pSub, int nPos)
{
    if (pSub == NULL)
        return TRUE;
    CIDEGINodeMenu* pNode = new CIDEGINodeMenu(pSub->m_strName, &pSub->m_attributes,
                                               pSub->m_nGroup);
    if (pNode->m_menu.CreatePopupMenu())
        pNode->m_bMenu = TRUE;
    pNode->m_item = pSub->m_item;
    // The copied item data names the source's popup. Synchronize compares and appends by this
    // field, so it must name the node's own popup.
    pNode->m_item.hSubMenu = pNode->GetSafeHmenu();
    pNode->SetParent(this);
    ::InsertMenuA(m_menu.GetSafeHmenu(), (UINT)nPos,
                  MF_BYPOSITION | MF_POPUP | (pSub->m_item.fType & IDEG_MENU_CARRIED_TYPES),
                  (UINT_PTR)pNode->GetSafeHmenu(), NewItemOf(pSub->m_item, pSub->m_strName));
    pNode->MergeMenu(pSub);
    InsertChildAt(pNode, nPos);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Merging and subtracting

BOOL CIDEGINodeMenu::EnsureMenu()
{
    // A merge into a node without a menu gives it one (and counts as a change).
    if (m_bMenu)
        return FALSE;
    CreateMenu();
    return TRUE;
}

CIDEG* CIDEGINodeMenu::FindEqual(CIDEG* pEntry, BOOL& bAfterSeparator)
{
    // The first child of the same kind that equals the entry; whether a
    // separator stands right before it.
    CIDEGINodeMenu* pMenu = KindOf<CIDEGINodeMenu>(pEntry);
    // One of the two pointers is NULL, depending on the kind of the entry. A child of the other
    // kind is handed to IsEqual as NULL, which it answers with FALSE.
    CIDEGLeafMenuItem* pItem = KindOf<CIDEGLeafMenuItem>(pEntry);
    bAfterSeparator = FALSE;
    POSITION pos = m_children.GetHeadPosition();
    while (pos != NULL)
    {
        CIDEG* pOwn = m_children.GetNext(pos);
        if (KindOf<CIDEGLeafSeparator>(pOwn) != NULL)
            bAfterSeparator = TRUE;
        else if ((pMenu != NULL && pMenu->IsEqual(KindOf<CIDEGINodeMenu>(pOwn))) ||
                 (pItem != NULL && pItem->IsEqual(KindOf<CIDEGLeafMenuItem>(pOwn))))
            return pOwn;
        else
            bAfterSeparator = FALSE;
    }
    return NULL;
}

// Merges a menu bar. An incoming popup goes before the first own entry of a higher type, or is
// merged into an equal popup of the same type; an unequal one of the same type is passed by. When
// the walk ends without a place, the popup is appended. Own entries that are not popups rank as
// MENUTYPE_OTHER.
BOOL CIDEGINodeMenu::MergeMainMenu(CIDEGINodeMenu* pIn)
{
    if (pIn == NULL)
        return FALSE;
    BOOL bResult = EnsureMenu();
    // The walk runs over a copy of the list, because merging a command takes it out of pIn's
    // children.
    CListIDEG incoming(*pIn->GetChildren());
    POSITION pos = incoming.GetHeadPosition();
    while (pos != NULL)
    {
        CIDEG* pChild = incoming.GetNext(pos);
        CIDEGINodeMenu* pMenu = KindOf<CIDEGINodeMenu>(pChild);
        if (pMenu == NULL)
        {
            // A command standing in the bar itself is merged as in a popup.
            if (KindOf<CIDEGLeafMenuItem>(pChild) != NULL)
            {
                // The command is lent to a temporary menu so that MergeMenu can treat it. AddTail
                // leaves its parent unchanged, so InsertItem still unlinks it from the menu it
                // came from. RemoveAll drops the borrowed pointer before the temporary node is
                // destroyed.
                CIDEGINodeMenu single(0);
                single.m_children.AddTail(pChild);
                bResult |= MergeMenu(&single);
                single.m_children.RemoveAll();
            }
            continue;
        }
        EnumMenuType type = GetMenuType(pMenu);
        UINT nSeparators = 0;
        int nPos = 0;
        BOOL bPlaced = FALSE;
        POSITION own = m_children.GetHeadPosition();
        while (own != NULL && !bPlaced)
        {
            CIDEG* pOwn = m_children.GetNext(own);
            if (KindOf<CIDEGLeafSeparator>(pOwn) != NULL)
            {
                nSeparators++;
                continue;
            }
            CIDEGINodeMenu* pOwnMenu = KindOf<CIDEGINodeMenu>(pOwn);
            EnumMenuType ownType = pOwnMenu != NULL ? GetMenuType(pOwnMenu) : MENUTYPE_OTHER;
            if (ownType > type)
            {
                for (; nSeparators < pMenu->m_nGroup; nSeparators++)
                    InsertSeparator(nPos++);
                InsertSubMenu(pMenu, nPos);
                bResult = bPlaced = TRUE;
            }
            else if (ownType == type && pOwnMenu != NULL && pMenu->IsEqual(pOwnMenu))
            {
                bResult |= pOwnMenu->MergeMenu(pMenu);
                bPlaced = TRUE;
            }
            else
                nPos++;
        }
        if (!bPlaced)
        {
            for (; nSeparators < pMenu->m_nGroup; nSeparators++)
                InsertSeparator(-1);
            InsertSubMenu(pMenu, -1);
            bResult = TRUE;
        }
    }
    return bResult;
}

// Merges a popup's entries. An equal entry is merged further or has its count raised; a new one
// goes to the end of its group. Incoming separators are not copied: they are made anew from the
// group numbers. TRUE means that the menu was changed, so raised counts alone give FALSE.
BOOL CIDEGINodeMenu::MergeMenu(CIDEGINodeMenu* pIn)
{
    if (pIn == NULL)
        return FALSE;
    BOOL bResult = EnsureMenu();
    CListIDEG incoming(*pIn->GetChildren());
    POSITION pos = incoming.GetHeadPosition();
    while (pos != NULL)
    {
        CIDEG* pChild = incoming.GetNext(pos);
        CIDEGINodeMenu* pMenu = KindOf<CIDEGINodeMenu>(pChild);
        CIDEGLeafMenuItem* pItem = KindOf<CIDEGLeafMenuItem>(pChild);
        if (pMenu == NULL && pItem == NULL)
            continue;   // separators
        BOOL bAfterSeparator;
        CIDEG* pMatch = FindEqual(pChild, bAfterSeparator);
        if (pMatch != NULL)
        {
            if (pMenu != NULL)
                bResult |= ((CIDEGINodeMenu*)pMatch)->MergeMenu(pMenu);
            else
            {
                CIDEGLeafMenuItem* pOwnItem = (CIDEGLeafMenuItem*)pMatch;
                // With 2 here and 2 coming in the entry stands at 4, and one later subtraction of
                // 2 leaves it in the menu. The incoming item stays with its own parent.
                pOwnItem->m_nCount += pItem->m_nCount;
            }
            continue;
        }
        UINT nGroup = pMenu != NULL ? pMenu->m_nGroup : pItem->m_nGroup;
        UINT nSeparators = 0;
        int nPos = 0;
        BOOL bStopped = FALSE;
        POSITION own = m_children.GetHeadPosition();
        // Looks for the end of the group: the walk stops at the separator that closes it or at an
        // own entry of a higher group. For New, Open, separator, Exit and an incoming entry of
        // group 0, it stops at the separator with nPos 2, so the entry lands right after Open.
        while (own != NULL && !bStopped)
        {
            CIDEG* pOwn = m_children.GetNext(own);
            if (KindOf<CIDEGLeafSeparator>(pOwn) != NULL)
            {
                if (++nSeparators > nGroup)
                {
                    bStopped = TRUE;
                    break;
                }
            }
            else
            {
                CIDEGINodeMenu* pOwnMenu = KindOf<CIDEGINodeMenu>(pOwn);
                CIDEGLeafMenuItem* pOwnItem = KindOf<CIDEGLeafMenuItem>(pOwn);
                UINT nOwnGroup = pOwnMenu != NULL ? pOwnMenu->m_nGroup
                               : pOwnItem != NULL ? pOwnItem->m_nGroup : 0;
                if (nOwnGroup > nGroup)
                {
                    bStopped = TRUE;
                    break;
                }
            }
            nPos++;
        }
        if (!bStopped)
            nPos = -1;
        // Adds the separators that are still needed to reach the group. An entry of group 2 coming
        // into a menu without separators is appended after two new ones. At a fixed position nPos
        // moves on with each separator, so that the entry follows them.
        for (; nSeparators < nGroup; nSeparators++)
        {
            InsertSeparator(nPos);
            if (nPos != -1)
                nPos++;
        }
        if (pMenu != NULL)
            InsertSubMenu(pMenu, nPos);
        else
            InsertItem(pItem, nPos);
        bResult = TRUE;
    }
    return bResult;
}

// Takes back what an equal merge added. Entries are found by content, so pIn may be a separate
// copy of the menu that was merged. TRUE means that nodes were deleted, and the handle is then
// brought in line by Synchronize.
BOOL CIDEGINodeMenu::SubtractMenu(CIDEGINodeMenu* pIn)
{
    if (pIn == NULL || pIn->CountChildren() == 0)
        return FALSE;
    BOOL bResult = FALSE;
    BOOL bSeparatorIn = FALSE;
    CListIDEG incoming(*pIn->GetChildren());
    POSITION pos = incoming.GetHeadPosition();
    while (pos != NULL)
    {
        CIDEG* pChild = incoming.GetNext(pos);
        if (KindOf<CIDEGLeafSeparator>(pChild) != NULL)
        {
            bSeparatorIn = TRUE;
            continue;
        }
        CIDEGINodeMenu* pMenu = KindOf<CIDEGINodeMenu>(pChild);
        CIDEGLeafMenuItem* pItem = KindOf<CIDEGLeafMenuItem>(pChild);
        if (pMenu == NULL && pItem == NULL)
            continue;
        BOOL bSeparatorOwn;
        CIDEG* pMatch = FindEqual(pChild, bSeparatorOwn);
        if (pMatch == NULL)
            continue;
        // The separator in front of the match, found before the match may go.
        int nIndex = GetChildIndex(pMatch);
        CIDEGLeafSeparator* pBefore = KindOf<CIDEGLeafSeparator>(GetChild(nIndex - 1));
        BOOL bDeleted = FALSE;
        if (pMenu != NULL)
        {
            CIDEGINodeMenu* pOwnMenu = (CIDEGINodeMenu*)pMatch;
            if (pOwnMenu->SubtractMenu(pMenu))
            {
                bResult = TRUE;
                if (pOwnMenu->CountChildren() == 0)
                {
                    // DestroyMenu clears m_bMenu, so the destructor that runs next does not
                    // destroy the popup a second time.
                    pOwnMenu->DestroyMenu();
                    delete pOwnMenu;
                    bDeleted = TRUE;
                }
            }
        }
        else
        {
            CIDEGLeafMenuItem* pOwnItem = (CIDEGLeafMenuItem*)pMatch;
            // An own count of 4 against 2 goes down to 2 and the entry stays; 2 against 2 deletes
            // it. No line here takes the node off m_children, so the indexes read below count on
            // the delete doing that.
            if (pOwnItem->m_nCount <= pItem->m_nCount)
            {
                delete pOwnItem;
                bDeleted = TRUE;
                bResult = TRUE;
            }
            else
                pOwnItem->m_nCount -= pItem->m_nCount;
        }
        // The separator goes only with an entry that went, and only when it
        // no longer stands between two entries; a separator that the frame's
        // own menu or another contribution needs stays.
        if (bDeleted && bSeparatorIn && bSeparatorOwn && pBefore != NULL)
        {
            int nSep = GetChildIndex(pBefore);
            CIDEG* pAfter = GetChild(nSep + 1);
            // Taking Foo out of Open, separator, Foo, separator, Exit leaves two separators side
            // by side, and the first of them goes. A separator now at the start or the end goes
            // likewise. Clearing bSeparatorIn lets each incoming separator account for one removal
            // at most.
            if (nSep == 0 || pAfter == NULL || KindOf<CIDEGLeafSeparator>(pAfter) != NULL)
            {
                delete pBefore;
                bSeparatorIn = FALSE;
                bResult = TRUE;
            }
        }
    }
    if (bResult)
        Synchronize();
    return bResult;
}

// Makes the handle match the tree. Entries before the first difference are left alone; from there
// on they are removed and appended again from the nodes. With A, B, C, D in the handle and A, C, D
// in the tree, the difference is at 1, so three entries go and C and D come back.
BOOL CIDEGINodeMenu::Synchronize()
{
    HMENU hMenu = m_menu.GetSafeHmenu();
    if (!m_bMenu || hMenu == NULL)
        return TRUE;
    int nEntries = ::GetMenuItemCount(hMenu);
    int nFirst = nEntries;
    int k = 0;
    POSITION pos = m_children.GetHeadPosition();
    while (pos != NULL)
    {
        CIDEG* pChild = m_children.GetNext(pos);
        MENUITEMINFOA info;
        memset(&info, 0, sizeof(info));
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU;
        // An entry past the end of the handle, or one that cannot be read, does not count as a
        // difference. Children beyond the old end are still added, since nFirst starts at
        // nEntries.
        BOOL bRead = k < nEntries && ::GetMenuItemInfoA(hMenu, k, TRUE, &info);
        BOOL bDiffers = FALSE;
        if (CIDEGINodeMenu* pSub = KindOf<CIDEGINodeMenu>(pChild))
        {
            // Submenus are brought up to date whatever their position, even when their entry in
            // this menu stays untouched.
            pSub->Synchronize();
            bDiffers = bRead && info.hSubMenu != pSub->m_item.hSubMenu;
        }
        else if (KindOf<CIDEGLeafSeparator>(pChild) != NULL)
            bDiffers = bRead && !(info.fType & MFT_SEPARATOR);
        else if (CIDEGLeafMenuItem* pItem = KindOf<CIDEGLeafMenuItem>(pChild))
            bDiffers = bRead && info.wID != pItem->m_item.wID;
        if (bDiffers && k < nFirst)
            nFirst = k;
        k++;
    }
    int nChildren = (int)m_children.GetCount();
    // When no difference was found among the children, the start moves back to the last child.
    // With A, B, C in the handle and A, B in the tree it becomes 1: B and C are removed and B is
    // appended again.
    if (nChildren <= nFirst)
        nFirst = nChildren - 1;
    // A menu whose entries all went has nothing to keep.
    if (nFirst < 0)
        nFirst = 0;
    // RemoveMenu leaves the popups alive, which matters because the loop below appends the same
    // popup handles again.
    for (int i = nEntries - 1; i >= nFirst; i--)
        ::RemoveMenu(hMenu, i, MF_BYPOSITION);
    pos = m_children.FindIndex(nFirst);
    while (pos != NULL)
    {
        CIDEG* pChild = m_children.GetNext(pos);
        if (CIDEGINodeMenu* pSub = KindOf<CIDEGINodeMenu>(pChild))
            ::AppendMenuA(hMenu, MF_POPUP | (pSub->m_item.fType & IDEG_MENU_CARRIED_TYPES),
                          (UINT_PTR)pSub->m_item.hSubMenu, NewItemOf(pSub->m_item, pSub->m_strName));
        else if (CIDEGLeafMenuItem* pItem = KindOf<CIDEGLeafMenuItem>(pChild))
            ::AppendMenuA(hMenu, pItem->m_item.fType & IDEG_MENU_CARRIED_TYPES, pItem->m_item.wID,
                          NewItemOf(pItem->m_item, pItem->m_strName));
        else
            ::AppendMenuA(hMenu, MF_SEPARATOR, 0, NULL);
    }
    return TRUE;
}

void CIDEGINodeMenu::Serialize(CArchive& ar)
{
    CIDEGINode::Serialize(ar);
    if (ar.IsStoring())
    {
        ar << (DWORD)(m_bMenu ? 1 : 0);
        // The handle is written only after a flag of 1, and loading follows the same rule. It
        // reads the handle even when it cannot be used, so that the item data and the group behind
        // it are found at the right place.
        if (m_bMenu)
            ar << (DWORD)(UINT_PTR)GetSafeHmenu();
    }
    else
    {
        DWORD dwFlag;
        ar >> dwFlag;
        if (dwFlag == 1)
        {
            DWORD dwHandle;
            ar >> dwHandle;
            // A handle is only meaningful in the process that stored it.
            HMENU hMenu = (HMENU)(UINT_PTR)dwHandle;
            if (!m_bMenu && ::IsMenu(hMenu) && m_menu.Attach(hMenu))
                m_bMenu = TRUE;
        }
    }
    m_item.Serialize(ar);
    if (ar.IsStoring())
        ar << (DWORD)m_nGroup;
    else
    {
        DWORD dwGroup;
        ar >> dwGroup;
        m_nGroup = dwGroup;
    }
}

// ---------------------------------------------------------------------------
// CIDEGLeafMenuItem

CIDEGLeafMenuItem::CIDEGLeafMenuItem(UINT nGroup)
    : m_nCount(1), m_dwReserved1(0), m_dwReserved2(0), m_dwReserved3(0), m_nGroup(nGroup)
{
}

// The count starts at 1 for an entry built in code. It is the number that MergeMenu adds up and
// SubtractMenu compares.
CIDEGLeafMenuItem::CIDEGLeafMenuItem(const char* name, CAttributes* pAttrs, UINT nGroup)
    : CIDEGLeaf(name, pAttrs), m_nCount(1), m_dwReserved1(0), m_dwReserved2(0),
      m_dwReserved3(0), m_nGroup(nGroup)
{
}

// The copy takes over count, item data and group, so it weighs as much in a merge or subtraction
// as its source.
CIDEGLeafMenuItem::CIDEGLeafMenuItem(const CIDEGLeafMenuItem& other)
    : CIDEGLeaf(other), m_nCount(other.m_nCount), m_dwReserved1(other.m_dwReserved1),
      m_dwReserved2(other.m_dwReserved2), m_dwReserved3(other.m_dwReserved3),
      m_item(other.m_item), m_nGroup(other.m_nGroup)
{
}

CIDEGLeafMenuItem::~CIDEGLeafMenuItem()
{
}

void CIDEGLeafMenuItem::Serialize(CArchive& ar)
{
    CIDEGLeaf::Serialize(ar);
    if (ar.IsStoring())
        ar << (DWORD)m_nCount << m_dwReserved1 << m_dwReserved2 << (DWORD)m_nGroup;
    else
    {
        DWORD dwCount, dwGroup;
        // The values come back in the order in which the storing branch writes them. Count and
        // group pass through DWORDs, which fixes their size in the archive.
        ar >> dwCount >> m_dwReserved1 >> m_dwReserved2 >> dwGroup;
        m_nCount = dwCount;
        m_nGroup = dwGroup;
    }
}

// ---------------------------------------------------------------------------
// CIDEGLeafSeparator

CIDEGLeafSeparator::CIDEGLeafSeparator()
{
}

CIDEGLeafSeparator::CIDEGLeafSeparator(const char* name, CAttributes* pAttrs)
    : CIDEGLeaf(name, pAttrs)
{
}

CIDEGLeafSeparator::CIDEGLeafSeparator(const CIDEGLeafSeparator& other)
    : CIDEGLeaf(other)
{
}

CIDEGLeafSeparator::~CIDEGLeafSeparator()
{
}

// A separator has no data of its own to store. Its place among the children is what the merge
// methods use.
void CIDEGLeafSeparator::Serialize(CArchive& ar)
{
    CIDEGLeaf::Serialize(ar);
}
