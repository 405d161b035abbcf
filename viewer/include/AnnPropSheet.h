// The annotation property sheet and its pages, one page per kind of
// annotation (font and colours of text boxes and sticky notes, arrows,
// freehand lines, highlights, hyperlinks, rubber stamps), and the small
// dialogs of the annotation tools and the view.
//
// A page serves in one of two ways.  Built with its default constructor it
// is a tool page: it reads the tool's defaults from the application's
// profile, and OK after an edit writes them back (WriteDataToFile).  Built
// from one annotation's values it is an annotation page: OK leaves the
// profile alone and the annotation reads the page's values back.
//
// Every page and sheet loads its template and texts from the resource
// library of the class library, whatever the caller's current resources.
#ifndef QUIRE_ANNPROPSHEET_H
#define QUIRE_ANNPROPSHEET_H

#include <afxdlgs.h>
#include <afxcmn.h>

#include "ClassLibExport.h"
#include "ColorControls.h"
#include "DrawSample.h"
#include "ODListBox.h"
#include "LineListBox.h"

// Profile sections of the annotation defaults and of the stamp list.
#define ANNOTATION_ADDTEXT_SECTION      "Annotation-AddText"
#define ANNOTATION_STICKYNOTE_SECTION   "Annotation-StickyNote"
#define ANNOTATION_LINE_SECTION         "Annotation-Line"
#define ANNOTATION_FREEHAND_SECTION     "Annotation-Freehand"
#define ANNOTATION_HIGHLIGHT_SECTION    "Annotation-Highlight"
#define ANNOTATION_HYPERLINK_SECTION    "Annotation-Hyperlink"
#define ANNOTATION_RUBBERSTAMP_SECTION  "Annotation-RubberStamp"
#define RUBBERSTAMP_ITEM_SECTION        "RubberStamp Item"

// Profile values of the application (none without an application object:
// reads give the default, writes fail).
CLASSLIB_API int WINAPI AnnotationProfileInt(const char* lpszSection, const char* lpszEntry,
                                             int nDefault);
CLASSLIB_API CString WINAPI AnnotationProfileString(const char* lpszSection,
                                                    const char* lpszEntry,
                                                    const char* lpszDefault);
CLASSLIB_API BOOL WINAPI AnnotationWriteProfileInt(const char* lpszSection,
                                                   const char* lpszEntry, int nValue);
// A NULL value deletes the entry.
CLASSLIB_API BOOL WINAPI AnnotationWriteProfileString(const char* lpszSection,
                                                      const char* lpszEntry,
                                                      const char* lpszValue);

// The sheet of every annotation page: no Apply button, OK and Cancel where
// Cancel and Apply would stand.
class CLASSLIB_API CAnnPropSheet : public CPropertySheet
{
    DECLARE_DYNAMIC(CAnnPropSheet)
public:
    explicit CAnnPropSheet(UINT nIDCaption, CWnd* pParentWnd = NULL, UINT iSelectPage = 0);
    explicit CAnnPropSheet(LPCTSTR pszCaption, CWnd* pParentWnd = NULL, UINT iSelectPage = 0);
    virtual ~CAnnPropSheet();

    virtual BOOL OnInitDialog();
};

class CLASSLIB_API CAnnPropPage : public CPropertyPage
{
    DECLARE_SERIAL(CAnnPropPage)
public:
    CAnnPropPage();
    CAnnPropPage(UINT nIDTemplate, UINT nIDCaption);
    CAnnPropPage(LPCTSTR lpszTemplateName, UINT nIDCaption);
    virtual ~CAnnPropPage();

    BOOL IsModified() const { return m_bModified; }
    BOOL IsToolPage() const { return m_bDefaults; }
    DWORD GetHelpContext() const { return m_dwHelpContext; }
    // Remembers the edit and tells the sheet.
    void SetModified(BOOL bChanged = TRUE);

    virtual BOOL OnInitDialog();
    virtual BOOL OnKillActive();
    virtual void OnOK();

    // The page's values into the profile (tool pages); nothing here.
    virtual void WriteDataToFile();
    // Controls from the page's values (FALSE) or back (TRUE); 0 here.
    virtual BOOL UpdateDataX(BOOL bSave);

protected:
    // The template and caption from the class library's resources.
    void ConstructFromLibrary(LPCTSTR lpszTemplateName, UINT nIDCaption);
    // The rectangle (page coordinates) of the hidden placeholder nID that a
    // control takes over; the placeholder goes when the control takes its
    // identifier.  FALSE without the placeholder.
    BOOL TakePlaceholder(UINT nID, CRect& rect, BOOL bRemove);
    // Puts a control right after control nAfter in the tab order.
    static void PlaceAfter(CWnd* pControl, UINT nAfter);
    // A palette in the rectangle of placeholder nFrame, set in from it.
    BOOL CreatePalette(CColorPalette& palette, UINT nFrame, UINT nID);
    BOOL CreateSample(CDrawSample& sample, UINT nPlaceholder);
    // A width or style list at placeholder nPlaceholder, after control
    // nAfter in the tab order.
    template <class TList>
    BOOL CreateList(TList& list, UINT nPlaceholder, UINT nAfter)
    {
        CRect rect;
        if (!TakePlaceholder(nPlaceholder, rect, TRUE) ||
            !list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY,
                         rect, this, nPlaceholder))
            return FALSE;
        PlaceAfter(&list, nAfter);
        return TRUE;
    }
    // A control could not be made: the sheet closes as if cancelled.
    void Abandon();

    afx_msg void OnHelp();
    DECLARE_MESSAGE_MAP()

    BOOL m_bModified;
    BOOL m_bDefaults;       // a tool page: OK writes the profile
    DWORD m_dwHelpContext;
    BOOL m_bLoading;        // controls being filled: no edit of the user's
};

// Font, effects and colours of the text of a text box or a sticky note.
class CLASSLIB_API CChooseFontPage : public CAnnPropPage
{
    DECLARE_DYNAMIC(CChooseFontPage)
public:
    enum { nMinSize = 5, nMaxSize = 72 };
    CChooseFontPage(UINT nIDCaption, BOOL bBackground);
    virtual ~CChooseFontPage();

    COLORREF GetColor() const { return m_crText; }
    COLORREF GetBkColor() const { return m_crBk; }
    int GetSize() const { return m_nPointSize; }
    void GetCurrentFont(LOGFONT* pLogFont) const { *pLogFont = m_lf; }
    const CString& GetFaceName() const { return m_strFace; }
    const CString& GetStyleName() const { return m_strStyle; }
    BOOL GetStrikeout() const { return m_nStrikeout; }
    BOOL GetUnderline() const { return m_nUnderline; }

    CComboBox* ctlFont() { return (CComboBox*)GetDlgItem(1018); }
    CComboBox* ctlStyle() { return (CComboBox*)GetDlgItem(1019); }
    CComboBox* ctlSize() { return (CComboBox*)GetDlgItem(1020); }
    CButton* ctlStrikeout() { return (CButton*)GetDlgItem(1021); }
    CButton* ctlUnderline() { return (CButton*)GetDlgItem(1022); }
    CColorComboBox* ctlColor() { return &m_ctlColor; }
    CColorComboBox* ctlBkColor() { return &m_ctlBkColor; }
    CFontSample* ctlSample() { return &m_sample; }

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual BOOL UpdateDataX(BOOL bSave);

    // The size the size list shows for a point size: the size itself when
    // listed, else the next listed one upwards (from 5 for 4 or less), else
    // from 72 downwards.
    static int ListedSize(int nPoints);

protected:
    // The face, style, size and effects of a font (an annotation's), with
    // the size measured on the main window's screen.
    void TakeFont(const LOGFONT* pLogFont);
    // The tool's defaults from its profile section.
    void ReadDefaults(const char* lpszSection);
    void WriteDefaults(const char* lpszSection);
    void ReadFontSize();
    void ReadFontStyle();
    void FillStyles();
    void DrawSample();
    // A click of the strike-out or underline check.
    void TakeEffect(CButton* pCheck, int& nChoice, BYTE& lfEffect);

    afx_msg void OnFaceChange();
    afx_msg void OnStyleChange();
    afx_msg void OnSizeChange();
    afx_msg void OnStrikeoutClick();
    afx_msg void OnUnderlineClick();
    afx_msg void OnColorChange();
    afx_msg void OnBkColorChange();
    DECLARE_MESSAGE_MAP()

    LOGFONT m_lf;
    CString m_strFace;
    CString m_strStyle;
    int m_nPointSize;
    int m_nStrikeout;
    int m_nUnderline;
    COLORREF m_crText;
    COLORREF m_crBk;
    BOOL m_bHasBk;
    CFont* m_pSampleFont;   // owned; NULL without a face
    CColorComboBox m_ctlColor;
    CColorComboBox m_ctlBkColor;
    CFontSample m_sample;
};

// The text of a text box: no background.
class CLASSLIB_API CAddTextPropPage : public CChooseFontPage
{
    DECLARE_DYNAMIC(CAddTextPropPage)
public:
    CAddTextPropPage();
    CAddTextPropPage(const LOGFONT* pLogFont, COLORREF crText);
    virtual void WriteDataToFile();
};

// The text and background of a sticky note.
class CLASSLIB_API CStickyNotePropPage : public CChooseFontPage
{
    DECLARE_DYNAMIC(CStickyNotePropPage)
public:
    CStickyNotePropPage();
    CStickyNotePropPage(const LOGFONT* pLogFont, COLORREF crBk, COLORREF crText);
    virtual void WriteDataToFile();
};

// The colour, width and heads of an arrow.
class CLASSLIB_API CArrowPropPage : public CAnnPropPage
{
    DECLARE_DYNAMIC(CArrowPropPage)
public:
    CArrowPropPage();
    CArrowPropPage(COLORREF color, UINT nWidth, UINT nStyle);

    COLORREF GetColor() const { return m_color; }
    UINT GetWidth() const { return m_nWidth; }   // pixels
    UINT GetStyle() const { return m_nStyle; }   // arrow-head bits
    CColorPalette* ctlPalette() { return &m_palette; }
    CLineListBox* ctlWidth() { return &m_widthList; }
    CStyleListBox* ctlStyle() { return &m_styleList; }
    CArrowSample* ctlSample() { return &m_sample; }

    virtual BOOL OnInitDialog();
    virtual BOOL UpdateDataX(BOOL bSave);
    virtual void WriteDataToFile();

protected:
    afx_msg void OnSelChange();
    DECLARE_MESSAGE_MAP()

    COLORREF m_color;
    UINT m_nWidth;
    UINT m_nStyle;
    CColorPalette m_palette;
    CLineListBox m_widthList;
    CStyleListBox m_styleList;
    CArrowSample m_sample;
};

// The colour and width of a freehand line.
class CLASSLIB_API CFreehandPropPage : public CAnnPropPage
{
    DECLARE_DYNAMIC(CFreehandPropPage)
public:
    CFreehandPropPage();
    CFreehandPropPage(COLORREF color, UINT nWidth);

    COLORREF GetColor() const { return m_color; }
    UINT GetWidth() const { return m_nWidth; }   // pixels
    CColorPalette* ctlPalette() { return &m_palette; }
    CLineListBox* ctlWidth() { return &m_widthList; }
    CFreehandSample* ctlSample() { return &m_sample; }

    virtual BOOL OnInitDialog();
    virtual BOOL UpdateDataX(BOOL bSave);
    virtual void WriteDataToFile();

protected:
    afx_msg void OnSelChange();
    DECLARE_MESSAGE_MAP()

    COLORREF m_color;
    UINT m_nWidth;
    CColorPalette m_palette;
    CLineListBox m_widthList;
    CFreehandSample m_sample;
};

// The colour of a highlight.
class CLASSLIB_API CHighlightPropPage : public CAnnPropPage
{
    DECLARE_DYNAMIC(CHighlightPropPage)
public:
    CHighlightPropPage();
    explicit CHighlightPropPage(COLORREF color);

    COLORREF GetColor() const { return m_color; }
    CColorPalette* ctlPalette() { return &m_palette; }
    CHighlightSample* ctlSample() { return &m_sample; }

    virtual BOOL OnInitDialog();
    virtual BOOL UpdateDataX(BOOL bSave);
    virtual void WriteDataToFile();

protected:
    afx_msg void OnSelChange();
    DECLARE_MESSAGE_MAP()

    COLORREF m_color;
    CColorPalette m_palette;
    CHighlightSample m_sample;
};

// The colour and frame of a hyperlink and, for one link, its address.
class CLASSLIB_API CHyperlinkPropPage : public CAnnPropPage
{
    DECLARE_DYNAMIC(CHyperlinkPropPage)
public:
    CHyperlinkPropPage();
    CHyperlinkPropPage(const CString& url, BOOL bUnderline, COLORREF color);

    COLORREF GetColor() const { return m_color; }
    const CString& GetURL() const { return m_strURL; }
    BOOL GetUnderline() const { return m_bUnderline; }
    BOOL HasURL() const { return m_bHasURL; }
    CColorPalette* ctlPalette() { return &m_palette; }
    CHyperlinkSample* ctlSample() { return &m_sample; }

    virtual BOOL OnInitDialog();
    virtual BOOL UpdateDataX(BOOL bSave);
    virtual void WriteDataToFile();

protected:
    afx_msg void OnSelChange();
    afx_msg void OnUnderlineClick();
    DECLARE_MESSAGE_MAP()

    COLORREF m_color;
    CString m_strURL;
    BOOL m_bUnderline;   // draw the frame
    BOOL m_bHasURL;
    CColorPalette m_palette;
    CHyperlinkSample m_sample;
};

// The texts, font, angle and colour of rubber stamps.
class CLASSLIB_API CRubberStampPropPage : public CAnnPropPage
{
    DECLARE_DYNAMIC(CRubberStampPropPage)
public:
    enum { nMaxStamps = 30, nMaxStampKeys = 31 };
    CRubberStampPropPage();
    CRubberStampPropPage(const LOGFONT* pLogFont, const CString& text, COLORREF color);

    const CString& GetText() const { return m_strText; }
    void GetCurrentFont(LOGFONT* pLogFont) const { *pLogFont = m_lf; }
    COLORREF GetColor() const { return m_color; }
    BOOL IsFontChosen() const { return m_bFontChosen; }
    int GetChosenPointSize() const { return m_nChosenPointSize; }
    const CStringList& GetStampList() const { return m_stamps; }

    // The stamp list of the profile: keys "1" to "31" until the first
    // missing or empty one; a profile without any gets the built-in texts,
    // written at once.
    static void LoadStampList(CStringList& list);
    // Keys "1" to "31" from the list; the keys past its end are deleted.
    static void SaveStampList(const CStringList& list);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual BOOL UpdateDataX(BOOL bSave);
    virtual void WriteDataToFile();

protected:
    void RebuildList();
    afx_msg void OnAdd();
    afx_msg void OnRemove();
    afx_msg void OnFont();
    afx_msg void OnListChange();
    afx_msg void OnListDblClk();
    afx_msg void OnAngleChange();
    DECLARE_MESSAGE_MAP()

    CString m_strText;
    LOGFONT m_lf;            // the escapement is the angle
    COLORREF m_color;
    BOOL m_bFontChosen;
    int m_nChosenPointSize;
    CStringList m_stamps;
};

// ---------------------------------------------------------------------------
// Dialogs

// A dialog that asks for one line of text: centred, the focus in its field.
class CLASSLIB_API CTextDialog : public CDialog
{
    DECLARE_DYNAMIC(CTextDialog)
public:
    virtual BOOL OnInitDialog();
protected:
    CTextDialog(UINT nIDTemplate, UINT nIDEdit, CString& text, CWnd* pParent);
    virtual void DoDataExchange(CDataExchange* pDX);
private:
    UINT m_nIDEdit;
    CString& m_text;
};

// The address of a new hyperlink.
class CLASSLIB_API CDlgHyperlink : public CTextDialog
{
    DECLARE_DYNAMIC(CDlgHyperlink)
public:
    explicit CDlgHyperlink(CWnd* pParent = NULL);
    CString m_strURL;   // empty at start
};

// The text of a new rubber stamp.
class CLASSLIB_API CDlgRubberStamp : public CTextDialog
{
    DECLARE_DYNAMIC(CDlgRubberStamp)
public:
    explicit CDlgRubberStamp(CWnd* pParent = NULL);
    CString m_strText;   // empty at start
};

// A zoom of the user's own, 10 to 500 percent.
class CLASSLIB_API CDlgZoom : public CDialog
{
    DECLARE_DYNAMIC(CDlgZoom)
public:
    enum { nMinZoom = 10, nMaxZoom = 500 };
    explicit CDlgZoom(CWnd* pParent = NULL);
    int m_nZoom;
    virtual BOOL OnInitDialog();
protected:
    virtual void DoDataExchange(CDataExchange* pDX);
};

#endif // QUIRE_ANNPROPSHEET_H
