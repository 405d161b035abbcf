// The font pages of text boxes and sticky notes: TrueType face, style,
// size (5 to 72 points), strike-out, underline, text and background colour.
#include "AnnPropSheet.h"
#include "ClassLib.h"
#include "AnnotationPagesRes.h"

namespace {

// Both the list in the size box and the rounding in ListedSize come from this table, so each size
// that ListedSize finds in it has an item to select. Its order is only the order in which
// OnInitDialog adds the items; ListedSize doesn't depend on it.
const int s_sizes[] = {5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// Adds the face of every TrueType family once.
int CALLBACK AddTrueTypeFace(const LOGFONTA* pLogFont, const TEXTMETRICA*, DWORD dwType,
                             LPARAM lParam)
{
    CComboBox* pCombo = (CComboBox*)lParam;
    // With DEFAULT_CHARSET the system reports a family once for each character set it supports, so
    // the same face can arrive several times; the exact search lets only the first one in.
    if ((dwType & TRUETYPE_FONTTYPE) != 0 &&
        pCombo->FindStringExact(-1, pLogFont->lfFaceName) == CB_ERR)
        pCombo->AddString(pLogFont->lfFaceName);
    // A nonzero result tells GDI to carry on; returning 0 would end the list at this face.
    return 1;
}

// Adds each style name of one face once, in the order the system gives.
int CALLBACK AddStyle(const LOGFONTA* pLogFont, const TEXTMETRICA*, DWORD, LPARAM lParam)
{
    CComboBox* pCombo = (CComboBox*)lParam;
    // EnumFontFamiliesEx hands over a pointer to the larger ENUMLOGFONTEX behind the LOGFONT type,
    // which is what makes this cast valid and the style name reachable.
    const char* style = (const char*)((const ENUMLOGFONTEXA*)pLogFont)->elfStyle;
    if (*style != '\0' && pCombo->FindStringExact(-1, style) == CB_ERR)
        pCombo->AddString(style);
    return 1;
}

// Runs one enumeration with the combo box as the callback's lParam. An empty face name asks for
// all families, as OnInitDialog does; a given name asks for the variants of that one face, as
// FillStyles does.
void EnumFaces(CDC* pDC, const char* face, FONTENUMPROCA pfnProc, CComboBox* pCombo)
{
    LOGFONTA lf;
    memset(&lf, 0, sizeof(lf));
    lf.lfCharSet = DEFAULT_CHARSET;
    // lstrcpynA cuts a long name to 31 characters and still ends it with a null, so lfFaceName
    // can't overflow.
    lstrcpynA(lf.lfFaceName, face, LF_FACESIZE);
    ::EnumFontFamiliesExA(pDC->GetSafeHdc(), &lf, pfnProc, (LPARAM)pCombo, 0);
}

// The text of a combo box's selected item, else of its edit field.
CString ComboText(CComboBox* pCombo)
{
    CString text;
    // When CBN_SELCHANGE arrives, the edit field still shows the old text, so the selected list
    // item is asked first. The edit field counts only when nothing is selected, as after typing a
    // size.
    int nSel = pCombo->GetCurSel();
    if (nSel != CB_ERR)
        pCombo->GetLBText(nSel, text);
    else
        pCombo->GetWindowText(text);
    return text;
}

} // namespace

// ---------------------------------------------------------------------------
// CChooseFontPage

IMPLEMENT_DYNAMIC(CChooseFontPage, CAnnPropPage)

BEGIN_MESSAGE_MAP(CChooseFontPage, CAnnPropPage)
    ON_CBN_SELCHANGE(IDC_FONT_FACE, OnFaceChange)
    ON_CBN_SELCHANGE(IDC_FONT_STYLE, OnStyleChange)
    ON_CBN_SELCHANGE(IDC_FONT_SIZE, OnSizeChange)
    ON_CBN_EDITCHANGE(IDC_FONT_SIZE, OnSizeChange)
    ON_BN_CLICKED(IDC_FONT_STRIKEOUT, OnStrikeoutClick)
    ON_BN_CLICKED(IDC_FONT_UNDERLINE, OnUnderlineClick)
    ON_CBN_SELCHANGE(IDC_FONT_COLOR, OnColorChange)
    ON_CBN_SELCHANGE(IDC_FONT_BKCOLOR, OnBkColorChange)
END_MESSAGE_MAP()

CChooseFontPage::CChooseFontPage(UINT nIDCaption, BOOL bBackground)
    : CAnnPropPage(IDD_FONT_PAGE, nIDCaption),
      m_nPointSize(12), m_nStrikeout(0), m_nUnderline(0), m_crText(0),
      m_crBk(::GetSysColor(COLOR_MENU)), m_bHasBk(bBackground), m_pSampleFont(NULL)
{
    // A zeroed m_lf is what remains if TakeFont gets NULL, so the structure never holds random
    // bytes.
    memset(&m_lf, 0, sizeof(m_lf));
    m_ctlColor.LoadColorset(1);
    m_ctlBkColor.LoadColorset(2);
}

// The page owns the sample font that DrawSample made last; the pointer may be NULL, which delete
// accepts.
CChooseFontPage::~CChooseFontPage()
{
    delete m_pSampleFont;
}

// Finds the smallest listed size that isn't below nPoints by counting upwards: 12 stays 12, 13
// becomes 14 and 37 becomes 48. Values of 4 or less start at nMinSize, and values above the range
// skip the loop and give nMaxSize. Only the displayed selection is rounded; m_nPointSize isn't
// changed here.
int CChooseFontPage::ListedSize(int nPoints)
{
    const int nSizes = (int)(sizeof(s_sizes) / sizeof(s_sizes[0]));
    for (int nTry = nPoints <= 4 ? nMinSize : nPoints; nTry <= nMaxSize; nTry++)
        for (int i = 0; i < nSizes; i++)
            if (s_sizes[i] == nTry)
                return nTry;
    return nMaxSize;
}

// Loads the stored choices into the members and builds m_lf from them. It is called from the
// constructors, before the page has a window, so no control is touched; UpdateDataX shows the
// values later.
void CChooseFontPage::ReadDefaults(const char* lpszSection)
{
    m_strFace = AnnotationProfileString(lpszSection, "Font", "Arial");
    m_strStyle = AnnotationProfileString(lpszSection, "FontStyleName", "");
    m_nPointSize = AnnotationProfileInt(lpszSection, "FontPointSize", 12);
    m_nStrikeout = AnnotationProfileInt(lpszSection, "FontStrikeout", 0) != 0;
    m_nUnderline = AnnotationProfileInt(lpszSection, "FontUnderline", 0) != 0;
    m_crText = (COLORREF)GETPROFILELONG(lpszSection, "Color", 0);
    FillLogfont(m_strFace, m_strStyle, m_nPointSize, &m_lf);
    // FillLogfont isn't given the two effects, so they are put into m_lf after it. ReadFontStyle
    // follows the same order.
    m_lf.lfStrikeOut = (BYTE)m_nStrikeout;
    m_lf.lfUnderline = (BYTE)m_nUnderline;
}

// Uses the same entry names as ReadDefaults; a change to one must be made in both. The background
// colour isn't included, because only the sticky-note page stores it.
void CChooseFontPage::WriteDefaults(const char* lpszSection)
{
    AnnotationWriteProfileString(lpszSection, "Font", m_strFace);
    AnnotationWriteProfileString(lpszSection, "FontStyleName", m_strStyle);
    AnnotationWriteProfileInt(lpszSection, "FontPointSize", m_nPointSize);
    AnnotationWriteProfileInt(lpszSection, "FontStrikeout", m_nStrikeout);
    AnnotationWriteProfileInt(lpszSection, "FontUnderline", m_nUnderline);
    WRITEPROFILELONG(lpszSection, "Color", (long)m_crText);
}

// Starts the page from an existing font instead of the profile. With NULL the constructor's values
// stay: no face and 12 points, and UpdateDataX then selects the first face in the list.
void CChooseFontPage::TakeFont(const LOGFONT* pLogFont)
{
    if (pLogFont == NULL)
        return;
    m_lf = *pLogFont;
    m_strFace = m_lf.lfFaceName;
    GetFontStyle(&m_lf, m_strStyle);
    m_nStrikeout = m_lf.lfStrikeOut != 0;
    m_nUnderline = m_lf.lfUnderline != 0;
    try
    {
        // The page has no window yet when its constructor calls this, so the main window supplies
        // the device context for turning the height into points.
        CClientDC dc(AfxGetMainWnd());
        m_nPointSize = GetFontPointSize(&dc, m_lf.lfHeight);
    }
    catch (CResourceException* e)
    {
        e->Delete();   // the size stays as it was
    }
}

// Fills the face and size lists and creates the colour boxes and the sample before it calls the
// base class. The base calls UpdateDataX(FALSE), which sets colours only in controls that already
// have a window.
BOOL CChooseFontPage::OnInitDialog()
{
    CComboBox* pFaces = ctlFont();
    if (pFaces != NULL)
    {
        try
        {
            CClientDC dc(this);
            EnumFaces(&dc, "", AddTrueTypeFace, pFaces);
        }
        catch (CResourceException* e)
        {
            e->Delete();
        }
        CComboBox* pSizes = ctlSize();
        // The size list stays empty if no TrueType face was found. UpdateDataX and OnOK also test
        // the face count, so such a page takes no font.
        if (pFaces->GetCount() > 0 && pSizes != NULL)
        {
            CString text;
            for (int nSize : s_sizes)
            {
                text.Format("%d", nSize);
                pSizes->AddString(text);
            }
            // Two digits are enough for the largest size, but still let 73 to 99 be typed;
            // ReadFontSize brings those down to nMaxSize.
            pSizes->LimitText(2);
        }
    }

    CRect rect;
    if (TakePlaceholder(IDC_FONT_COLOR, rect, TRUE))
    {
        // The height given to a combo box when it is created includes its drop-down list, so the
        // placeholder's height alone would leave no room for the colours.
        rect.bottom += 150;
        if (!m_ctlColor.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP, rect, this,
                               IDC_FONT_COLOR))
            Abandon();
        PlaceAfter(&m_ctlColor, IDC_FONT_COLOR_LABEL);
    }
    if (m_bHasBk)
    {
        if (TakePlaceholder(IDC_FONT_BKCOLOR, rect, TRUE))
        {
            rect.bottom += 150;
            if (!m_ctlBkColor.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP, rect, this,
                                     IDC_FONT_BKCOLOR))
                Abandon();
            PlaceAfter(&m_ctlBkColor, IDC_FONT_BKCOLOR_LABEL);
        }
    }
    else if (CWnd* pLabel = GetDlgItem(IDC_FONT_BKCOLOR_LABEL))
        pLabel->ShowWindow(SW_HIDE);

    if (TakePlaceholder(IDC_FONT_SAMPLE, rect, TRUE))
    {
        CString caption;
        {
            // The inner braces keep the resource switch to this one LoadString; it has ended
            // before the sample window is created.
            CCodexResourceSwitch resources(RUNTIME_CLASS(CAnnPropPage));
            caption.LoadString(IDS_FONT_SAMPLE);
        }
        if (!m_sample.Create(caption, WS_CHILD | WS_VISIBLE | WS_BORDER, rect, this,
                             IDC_FONT_SAMPLE))
            Abandon();
    }

    BOOL bResult = CAnnPropPage::OnInitDialog();
    // The sample comes last because UpdateDataX, run by the base class, may only now have chosen
    // the face.
    DrawSample();
    return bResult;
}

void CChooseFontPage::FillStyles()
{
    CComboBox* pStyles = ctlStyle();
    if (pStyles == NULL)
        return;
    // The old styles go first, so an empty face or a failed device context leaves an empty list,
    // not the styles of the previous face.
    pStyles->ResetContent();
    if (m_strFace.IsEmpty())
        return;
    try
    {
        CClientDC dc(this);
        EnumFaces(&dc, m_strFace, AddStyle, pStyles);
    }
    catch (CResourceException* e)
    {
        e->Delete();
    }
}

BOOL CChooseFontPage::UpdateDataX(BOOL bSave)
{
    CComboBox* pFaces = ctlFont();
    if (pFaces == NULL)
        return FALSE;
    // Only the size is read on saving, since the face, style, effects and colours were taken by
    // their handlers when they changed.
    if (bSave)
    {
        if (pFaces->GetCount() > 0)
            ReadFontSize();
        return TRUE;
    }

    // An empty face name selects the first face. A name that isn't installed gives CB_ERR, which
    // clears the selection while m_strFace keeps the name.
    int nFace = m_strFace.IsEmpty() ? (pFaces->GetCount() > 0 ? 0 : CB_ERR)
                                     : pFaces->FindStringExact(-1, m_strFace);
    pFaces->SetCurSel(nFace);
    if (nFace != CB_ERR)
        pFaces->GetLBText(nFace, m_strFace);
    // The styles belong to the face, so they are listed only after m_strFace is settled and before
    // m_strStyle is looked up.
    FillStyles();
    if (CComboBox* pStyles = ctlStyle())
    {
        int nStyle = pStyles->FindStringExact(-1, m_strStyle);
        pStyles->SetCurSel(nStyle != CB_ERR ? nStyle : 0);
    }
    if (CComboBox* pSizes = ctlSize())
    {
        CString text;
        text.Format("%d", ListedSize(m_nPointSize));
        pSizes->SetCurSel(pSizes->FindStringExact(-1, text));
    }
    if (CButton* pStrikeout = ctlStrikeout())
        pStrikeout->SetCheck(m_nStrikeout ? BST_CHECKED : BST_UNCHECKED);
    if (CButton* pUnderline = ctlUnderline())
        pUnderline->SetCheck(m_nUnderline ? BST_CHECKED : BST_UNCHECKED);
    if (m_ctlColor.m_hWnd != NULL)
        m_ctlColor.SetColor(m_crText);
    if (m_ctlBkColor.m_hWnd != NULL)
        m_ctlBkColor.SetColor(m_crBk);
    return TRUE;
}

void CChooseFontPage::ReadFontSize()
{
    CComboBox* pSizes = ctlSize();
    if (pSizes == NULL)
        return;
    // atoi gives 0 for empty or non-numeric text, which the limits below raise to nMinSize. A
    // typed 3 likewise becomes 5, and 96 becomes 72.
    int nSize = atoi(ComboText(pSizes));
    if (nSize < nMinSize)
        nSize = nMinSize;
    if (nSize > nMaxSize)
        nSize = nMaxSize;
    try
    {
        CClientDC dc(m_sample.m_hWnd != NULL ? (CWnd*)&m_sample : (CWnd*)this);
        // The height and the point size change together, and only once a device context was
        // obtained, so a failure can't leave them disagreeing.
        m_lf.lfHeight = GetFontHeight(&dc, nSize);
        m_nPointSize = nSize;
    }
    catch (CResourceException* e)
    {
        e->Delete();   // the size stays as it was
    }
}

void CChooseFontPage::ReadFontStyle()
{
    CComboBox* pStyles = ctlStyle();
    if (pStyles == NULL)
        return;
    int nStyle = pStyles->GetCurSel();
    // With styles listed but none selected, the first is taken. With an empty list, m_strStyle
    // keeps its value.
    if (nStyle == CB_ERR && pStyles->GetCount() > 0)
        nStyle = 0;
    if (nStyle != CB_ERR)
        pStyles->GetLBText(nStyle, m_strStyle);
    FillLogfont(m_strFace, m_strStyle, m_nPointSize, &m_lf);
    m_lf.lfStrikeOut = (BYTE)m_nStrikeout;
    m_lf.lfUnderline = (BYTE)m_nUnderline;
}

void CChooseFontPage::DrawSample()
{
    // The old font is kept until the sample has been given the new one, and deleted last; deleting
    // it earlier would leave the sample pointing at a dead object.
    CFont* pOld = m_pSampleFont;
    m_pSampleFont = NULL;
    if (!m_strFace.IsEmpty())
    {
        m_pSampleFont = new CFont;
        if (!m_pSampleFont->CreateFontIndirect(&m_lf))
        {
            delete m_pSampleFont;
            m_pSampleFont = NULL;
        }
    }
    if (m_sample.m_hWnd != NULL)
    {
        m_sample.SetTextFont(m_pSampleFont);
        m_sample.SetTextColor(m_crText);
        m_sample.SetBkColor(m_crBk);
        m_sample.Invalidate();
    }
    delete pOld;
}

// SetCurSel sends no CBN_SELCHANGE, so choosing the first style here doesn't run OnStyleChange;
// the handler reads the style and size itself. ReadFontStyle rebuilds m_lf, so ReadFontSize, which
// sets its height, comes after it.
void CChooseFontPage::OnFaceChange()
{
    if (m_bLoading)
        return;
    SetModified(TRUE);
    CComboBox* pFaces = ctlFont();
    int nFace = pFaces->GetCurSel();
    if (nFace == CB_ERR)
    {
        m_strFace.Empty();
        return;
    }
    pFaces->GetLBText(nFace, m_strFace);
    FillStyles();
    if (CComboBox* pStyles = ctlStyle())
        pStyles->SetCurSel(0);
    ReadFontStyle();
    ReadFontSize();
    DrawSample();
}

void CChooseFontPage::OnStyleChange()
{
    if (m_bLoading)
        return;
    SetModified(TRUE);
    ReadFontStyle();
    DrawSample();
}

void CChooseFontPage::OnSizeChange()
{
    if (m_bLoading)
        return;
    SetModified(TRUE);
    ReadFontSize();
    DrawSample();
}

// Updates the member that WriteDefaults stores and the matching m_lf field that the sample uses.
// It needs no m_bLoading test, because SetCheck sends no BN_CLICKED.
void CChooseFontPage::TakeEffect(CButton* pCheck, int& nChoice, BYTE& lfEffect)
{
    SetModified(TRUE);
    nChoice = pCheck->GetCheck() == BST_CHECKED;
    lfEffect = (BYTE)nChoice;
    DrawSample();
}

void CChooseFontPage::OnStrikeoutClick()
{
    TakeEffect(ctlStrikeout(), m_nStrikeout, m_lf.lfStrikeOut);
}

void CChooseFontPage::OnUnderlineClick()
{
    TakeEffect(ctlUnderline(), m_nUnderline, m_lf.lfUnderline);
}

void CChooseFontPage::OnColorChange()
{
    if (m_bLoading)
        return;
    SetModified(TRUE);
    m_crText = m_ctlColor.GetColor();
    DrawSample();
}

void CChooseFontPage::OnBkColorChange()
{
    // Without a background choice m_ctlBkColor was never created, so there is no colour to read
    // from it.
    if (m_bLoading || !m_bHasBk)
        return;
    SetModified(TRUE);
    m_crBk = m_ctlBkColor.GetColor();
    DrawSample();
}

void CChooseFontPage::OnOK()
{
    CComboBox* pFaces = ctlFont();
    if (pFaces == NULL || pFaces->GetCount() == 0)
        m_bModified = FALSE;   // no font to take: nothing is written
    else
        ReadFontSize();
    CAnnPropPage::OnOK();
}

// ---------------------------------------------------------------------------
// CAddTextPropPage

IMPLEMENT_DYNAMIC(CAddTextPropPage, CChooseFontPage)

CAddTextPropPage::CAddTextPropPage() : CChooseFontPage(IDS_PAGE_ADDTEXT, FALSE)
{
    m_dwHelpContext = 24;
    ReadDefaults(ANNOTATION_ADDTEXT_SECTION);
}

CAddTextPropPage::CAddTextPropPage(const LOGFONT* pLogFont, COLORREF crText)
    : CChooseFontPage(IDS_PAGE_ADDTEXT, FALSE)
{
    m_dwHelpContext = 24;
    // This constructor edits one given font. With m_bDefaults off, OnOK doesn't write the profile
    // and the choices stay in the members.
    m_bDefaults = FALSE;
    TakeFont(pLogFont);
    m_crText = crText;
}

void CAddTextPropPage::WriteDataToFile()
{
    WriteDefaults(ANNOTATION_ADDTEXT_SECTION);
}

// ---------------------------------------------------------------------------
// CStickyNotePropPage

IMPLEMENT_DYNAMIC(CStickyNotePropPage, CChooseFontPage)

CStickyNotePropPage::CStickyNotePropPage() : CChooseFontPage(IDS_PAGE_STICKYNOTE, TRUE)
{
    m_dwHelpContext = 27;
    ReadDefaults(ANNOTATION_STICKYNOTE_SECTION);
    // A COLORREF holds blue, green and red from the high byte down, so the default 0xA0FFFF is red
    // 255, green 255 and blue 160, a pale yellow. It replaces the menu colour set by the base
    // constructor.
    m_crBk = (COLORREF)GETPROFILELONG(ANNOTATION_STICKYNOTE_SECTION, "BackgroundColor", 0xA0FFFF);
}

CStickyNotePropPage::CStickyNotePropPage(const LOGFONT* pLogFont, COLORREF crBk, COLORREF crText)
    : CChooseFontPage(IDS_PAGE_STICKYNOTE, TRUE)
{
    m_dwHelpContext = 27;
    m_bDefaults = FALSE;
    TakeFont(pLogFont);
    m_crBk = crBk;
    m_crText = crText;
}

void CStickyNotePropPage::WriteDataToFile()
{
    WriteDefaults(ANNOTATION_STICKYNOTE_SECTION);
    // WriteDefaults leaves out the background, so it is stored here under the entry that the
    // constructor reads.
    WRITEPROFILELONG(ANNOTATION_STICKYNOTE_SECTION, "BackgroundColor", (long)m_crBk);
}
