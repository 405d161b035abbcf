// The page bar: a column of page thumbnails beside the view in the child
// frame's splitter.  One expanded group of the shortcut bar holds an item
// per page (text "Page n", image n - 1 of the document's thumbnails, data
// the view's page command 50000 + n).  Clicking an item sends that command
// to the frame's active view; the view's moves to a page mark the page's
// item (the view sends the page command to the bar).
#pragma once

#include <OXShortcutBar.h>
#include "ClassLibExport.h"

class CLASSLIB_API CPageWnd : public COXShortcutBar
{
    DECLARE_SERIAL(CPageWnd)
public:
    enum { MaxPages = 999, BarStyle = 0x303 };

    CPageWnd() {}
    virtual ~CPageWnd() {}

    // A child of pParentWnd; class name, window name and context are not
    // used.
    virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                        const RECT& rect, CWnd* pParentWnd, UINT nID,
                        CCreateContext* pContext = NULL);
    // One item per thumbnail; more than MaxPages leave the bar empty.
    void InitControl(CImageList* pThumbnails);
    // Marks page's item and scrolls it into view: the page marked before
    // (0: none), -1 for a page below 1 or a bar without a group.
    int ActivatePage(int nPage);

protected:
    // The frame whose active view the bar serves: the parent of the
    // splitter the bar sits in.
    CFrameWnd* GetViewFrame() const;
    COXShortcutList* GetExpandedList() const;

    virtual void PostNcDestroy() { delete this; }   // made by the splitter

    afx_msg void OnActivateItem(NMHDR* pNotify, LRESULT* pResult);
    afx_msg BOOL OnPageCommand(UINT nID);
    DECLARE_MESSAGE_MAP()
};
