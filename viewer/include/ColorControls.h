// Colour pickers of the annotation property pages: a bevelled colour
// button, a grid of them (the palette) and a drop-down list of named
// colours.  The palette and the list are declared serial so that they join
// the module's class list: their colours and names then come from the
// module's resource library whatever the host's current resources are.
#ifndef QUIRE_COLORCONTROLS_H
#define QUIRE_COLORCONTROLS_H

#include <afxwin.h>
#include <afxcoll.h>
#include "ClassLibExport.h"

// Messages between a colour button and its parent (wParam: the button's
// identifier), and the palette's notification code to its own parent
// (WM_COMMAND with the palette's identifier, lParam its window).
#define WM_COLORBUTTON_CHANGED  0x401   // the user chose a new colour for the button
#define WM_COLORBUTTON_PRESS    0x402   // Space on the button
#define CPN_COLORCHANGE         0x401   // the palette's colour changed

// An owner-drawn button showing a colour; double click or right click asks
// the standard colour dialog for another one.
class CLASSLIB_API CColorButton : public CButton
{
    DECLARE_DYNAMIC(CColorButton)
public:
    CColorButton();
    virtual ~CColorButton();

    COLORREF GetColor() const { return m_color; }
    void SetColor(COLORREF color) { m_color = color; }
    BOOL IsPressed() const { return m_bPressed; }
    void SetPressed(BOOL bPressed) { m_bPressed = bPressed; }

    // The colour dialog with the button's colour; on OK the new colour,
    // redrawn, and WM_COLORBUTTON_CHANGED to the parent.
    void ChangeColor();
    // The two-pixel bevel inside rect (its right and bottom taken one pixel
    // in): raised, or sunk while pressed.
    void DrawButtonRect(HDC hDC, RECT rect);
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

protected:
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg UINT OnGetDlgCode();
    DECLARE_MESSAGE_MAP()

    COLORREF m_color;
    BOOL m_bPressed;
};

// Colour buttons in five rows, numbered 1 to n column by column, one of them
// pressed: the palette's colour.  The colours are resource 9 of the class's
// module, read once for the process.
class CLASSLIB_API CColorPalette : public CWnd
{
    DECLARE_SERIAL(CColorPalette)
public:
    enum { nRows = 5, nMaxButtons = 100 };
    CColorPalette();
    virtual ~CColorPalette();

    // The pressed button's colour; 0 when none is pressed.
    COLORREF GetColor() const;
    // Presses the first button of that colour; when none has it, the last
    // button takes it and is pressed.  Nothing without buttons.
    void SetColor(COLORREF color);
    // Releases the pressed button and presses button nID (1 to n).
    void PressButton(UINT nID);
    int GetPressedButton() const { return m_nPressed; }   // -1 for none
    int GetButtonCount() const { return m_nButtons; }
    CColorButton* GetButton(UINT nID) const;   // NULL outside 1 to n
    // CPN_COLORCHANGE to the parent while it is visible.
    void NotifyParentColorChange();

    // The rectangle of button nButton (1 to nButtons) in a palette window of
    // that size; FALSE when there is no such button.
    static BOOL CalcButtonRect(int nButtons, CSize size, int nButton, CRect* pRect);
    // The palette colours (loaded on first use).
    static const CDWordArray& GetPaletteColors();

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnClick(UINT nID);
    afx_msg LRESULT OnColorChange(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnButtonPress(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    int m_nPressed;
    int m_nButtons;
    CColorButton* m_pButtons;   // m_nButtons of them, owned
};

// A drop-down list of colours with their names, from one of two colour sets
// of the class's module (read once for the process): set 1 names 2055-2070
// with the colours of resource 199, set 2 names 2041-2054 with resource 203.
class CLASSLIB_API CColorComboBox : public CComboBox
{
    DECLARE_SERIAL(CColorComboBox)
public:
    CColorComboBox();
    virtual ~CColorComboBox();

    // Chooses the set the entries come from (before the window is created);
    // any other number gives no entries.
    void LoadColorset(UINT nSet);
    int GetEntryCount() const { return m_nEntries; }
    // Selects the first entry of that colour (nothing when none has it).
    void SetColor(COLORREF color);
    // The selected entry's colour, else the first colour; 0 without entries.
    COLORREF GetColor() const;

    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    DECLARE_MESSAGE_MAP()

    int m_nEntries;
    CFont m_font;   // the stock GUI font
    const CStringArray* m_pNames;
    const CDWordArray* m_pColors;
};

#endif // QUIRE_COLORCONTROLS_H
