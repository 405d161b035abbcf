// The frames' toolbar: the framework's toolbar that loads a toolbar resource
// under the global command identifiers of the message broker, takes in the
// buttons of the tool managers' toolbars (counting, per button, the toolbars
// that brought it) and lets them go again, shows or hides its button texts,
// keeps its layout in the registry and answers the control's customise
// dialog from a fixed palette.
#ifndef QUIRE_DTOOLBAR_H
#define QUIRE_DTOOLBAR_H

#include <afxwin.h>
#include <afxtempl.h>
#include "ClassLibExport.h"
#include "Behavior.h"   // CCommandMap

#include <vector>

class CLASSLIB_API CDToolBar : public CToolBar
{
    // Serial only to join the class library's class list, so that its
    // strings come from the class library's resources.
    DECLARE_SERIAL(CDToolBar)

public:
    enum
    {
        PaletteSize = 15,        // buttons the customise dialog offers
        MaxStoredButtons = 1024  // a stored layout with more is refused
    };

    CDToolBar();
    virtual ~CDToolBar();

    // The framework's load, then every button's identifier translated through
    // the map (global -> local: the button takes the key whose value is its
    // identifier) and its text set from the string of its local identifier
    // (the part after the first line feed).  The framework's result.
    BOOL LoadToolBar(LPCSTR lpszResourceName, CCommandMap* pIdMap = NULL);
    BOOL LoadToolBar(UINT nIDResource, CCommandMap* pIdMap = NULL)
    {
        return LoadToolBar(MAKEINTRESOURCE(nIDResource), pIdMap);
    }

    // Takes in the buttons of another toolbar, whose images are pImages:
    // a command already here counts one contribution more, a new one is
    // inserted in its group (the group is the number of separators before
    // it in pOther).  FALSE only for a missing argument.
    BOOL MergeToolBar(CDToolBar* pOther, CBitmap* pImages);
    // One contribution less for every command of pOther; a button that only
    // merges brought goes with its last contribution.  FALSE for NULL.
    BOOL RemoveToolBar(CDToolBar* pOther);
    // The number of merged toolbars that contributed the button at that
    // index (0 for a button no merge brought or counted).
    UINT GetRefCount(int nIndex) const;

    virtual BOOL IsTextShown();
    // Shows or hides the button texts; the previous setting.
    virtual BOOL ShowText(BOOL bShow);
    // Row breaks within nWidth, drop-down arrows counted; the rows.
    virtual int WrapToolBar(TBBUTTON* pData, int nCount, int nWidth);

    // The index of the text in the control's string pool, added when new;
    // -1 on failure.
    int FindLabel(LPCSTR lpszText);
    CSize* GetImgSize() { return &m_sizeImg; }
    CSize* GetBttnSize() { return &m_sizeBttn; }
    // Lays the frame holding the toolbar out again and re-applies the text
    // setting.
    void Resize();

    // Buttons of this command get a drop-down arrow, now and whenever a
    // merge, the customise palette or a stored layout brings one.
    void SetDropDown(UINT nCommand);

    // The button text of a command as the customise palette labels it: the
    // part after the first line feed of the string of the module that the
    // message broker names for it (the lens has a text of its own); empty
    // when the broker does not know the command.
    static CString CommandLabel(UINT nCommand);
    // The drop-down arrow's width: '6' of the "Marlett" font at the height
    // of a menu check mark, measured once.
    static int DropDownArrowWidth();

protected:
    afx_msg LRESULT OnHelpHitTest(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSaveRestore(WPARAM wParam, LPARAM lParam);
    afx_msg void OnToolbarNotify(NMHDR* pNotify, LRESULT* pResult);

    // What the merges brought for one command.
    struct Contribution
    {
        UINT nCount;    // toolbars that brought or counted the command
        BOOL bAdded;    // a merge inserted its button (else the button is own)
    };
    // One image strip taken in by a merge, kept so that the same images are
    // added once however often their toolbar comes back.
    struct ImageStrip
    {
        CSize size;
        std::vector<DWORD> pixels;
        int nBase;
        HBITMAP hBitmap;   // the control's copy: alive while the control may use it
    };

    int AddImages(CDToolBar* pOther, CBitmap* pImages);
    int InsertPosition(int nGroup);
    void AfterButtonsChanged();
    BOOL IsMergedButton(const TBBUTTON& button) const;
    void ApplyDropDown(TBBUTTON& button) const;
    void SaveLayout(HKEY hKey, LPCSTR lpszValueName);
    void RestoreLayout(HKEY hKey, LPCSTR lpszValueName);
    void ReplaceButtons(const std::vector<TBBUTTON>& buttons);
    int StringCount() const;

    BOOL m_bTextShown;
    CSize m_sizeImg;          // the button size after loading less (7, 6)
    CSize m_sizeBttn;         // the button size while texts show
    CSize m_sizeBttnLoaded;   // the same after loading
    CMap<UINT, UINT, Contribution, const Contribution&> m_contributions;   // by command
    std::vector<ImageStrip> m_imageStrips;
    CList<UINT, UINT> m_dropDowns;
    std::vector<TBBUTTON> m_adjustCopy;   // the buttons when customising began
    BOOL m_bAdjusting;

    DECLARE_MESSAGE_MAP()
};

#endif // QUIRE_DTOOLBAR_H
