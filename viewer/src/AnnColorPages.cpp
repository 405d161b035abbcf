// The pages of arrows, freehand lines, highlights and hyperlinks: a colour
// palette and a preview, the line width and arrow heads, and for a
// hyperlink its frame and, for one link, its address.
#include "AnnPropSheet.h"
#include "ClassLib.h"
#include "AnnotationPagesRes.h"

namespace {

// The colour of the palette's pressed button; a palette without one (no
// colours in the resources) leaves the colour as it was.
void PaletteColor(const CColorPalette& palette, COLORREF& color)
{
    if (palette.GetPressedButton() > 0)
        color = palette.GetColor();
}

// The width chosen in a width list (1 to 4); none chosen leaves it.
void ListWidth(const CLineListBox& list, UINT& nWidth)
{
    // GetWidth gives 0 without a selection. A stored width of 7 matches no row of the four-row
    // list, so the page opens with nothing selected, and saving it unchanged keeps 7 instead of
    // writing 0.
    if (list.GetWidth() != 0)
        nWidth = list.GetWidth();
}

} // namespace

// ---------------------------------------------------------------------------
// CArrowPropPage

IMPLEMENT_DYNAMIC(CArrowPropPage, CAnnPropPage)

BEGIN_MESSAGE_MAP(CArrowPropPage, CAnnPropPage)
    ON_LBN_SELCHANGE(IDC_ARROW_WIDTH, OnSelChange)
    ON_LBN_SELCHANGE(IDC_ARROW_STYLE, OnSelChange)
    ON_CONTROL(CPN_COLORCHANGE, IDC_ARROW_PALETTE, OnSelChange)
END_MESSAGE_MAP()

CArrowPropPage::CArrowPropPage() : CAnnPropPage(IDD_ARROW_PAGE, IDS_PAGE_ARROW)
{
    m_dwHelpContext = 25;
    // The fallbacks for missing profile entries are the third width row (3 pixels), style bit 0x01
    // (a head at the end only) and 255, which is pure red because a COLORREF holds red in its
    // lowest byte.
    m_nWidth = (UINT)AnnotationProfileInt(ANNOTATION_LINE_SECTION, "Width", 3);
    m_nStyle = (UINT)AnnotationProfileInt(ANNOTATION_LINE_SECTION, "Style", 1);
    m_color = (COLORREF)GETPROFILELONG(ANNOTATION_LINE_SECTION, "Color", 255);
}

// Starts from the caller's values and leaves the profile unread, unlike the default constructor.
CArrowPropPage::CArrowPropPage(COLORREF color, UINT nWidth, UINT nStyle)
    : CAnnPropPage(IDD_ARROW_PAGE, IDS_PAGE_ARROW), m_color(color), m_nWidth(nWidth),
      m_nStyle(nStyle)
{
    m_dwHelpContext = 25;
    m_bDefaults = FALSE;
}

// The child controls are made before the base class initialises the page, because UpdateDataX
// returns FALSE until the lists and the palette have windows. The chain stops at the first control
// that cannot be made and then calls Abandon. The sample gets its values here, since UpdateDataX
// never sets it.
BOOL CArrowPropPage::OnInitDialog()
{
    if (!CreateList(m_widthList, IDC_ARROW_WIDTH, IDC_ARROW_WIDTH_LABEL) ||
        !CreateList(m_styleList, IDC_ARROW_STYLE, IDC_ARROW_STYLE_LABEL) ||
        !CreatePalette(m_palette, IDC_ARROW_FRAME, IDC_ARROW_PALETTE) ||
        !CreateSample(m_sample, IDC_ARROW_SAMPLE))
        Abandon();
    m_sample.SetWidth(m_nWidth);
    m_sample.SetStyle(m_nStyle);
    m_sample.SetColor(m_color);
    return CAnnPropPage::OnInitDialog();
}

// Moves the values between the members and the controls: TRUE reads the controls, FALSE fills
// them. Either way nothing is touched and FALSE comes back while one of the three controls has no
// window.
BOOL CArrowPropPage::UpdateDataX(BOOL bSave)
{
    if (m_palette.m_hWnd == NULL || m_widthList.m_hWnd == NULL || m_styleList.m_hWnd == NULL)
        return FALSE;
    if (bSave)
    {
        ListWidth(m_widthList, m_nWidth);
        // GetStyle reports no selection as (UINT)-1; without this test that value would replace
        // the style and later reach the profile.
        if (m_styleList.GetStyle() != (UINT)-1)
            m_nStyle = m_styleList.GetStyle();
        PaletteColor(m_palette, m_color);
        return TRUE;
    }
    // Rows count from 0 and widths from 1, so width 3 selects row 2. A width of 0 becomes -1,
    // which clears the selection.
    m_widthList.SetCurSel((int)m_nWidth - 1);
    m_styleList.SetStyle(m_nStyle);
    m_palette.SetColor(m_color);
    return TRUE;
}

// Serves both lists and the palette. It rereads all three whichever one changed, so the members
// and the sample stay in step. A list box sends no LBN_SELCHANGE for SetCurSel, so filling the
// lists in UpdateDataX does not come through here and mark the page modified.
void CArrowPropPage::OnSelChange()
{
    UpdateDataX(TRUE);
    m_sample.SetWidth(m_nWidth);
    m_sample.SetStyle(m_nStyle);
    m_sample.SetColor(m_color);
    m_sample.Invalidate();
    SetModified(TRUE);
}

// Writes the members, not the controls, so choices must have been read by UpdateDataX(TRUE) first.
// Section and key names must match those in the default constructor, which reads these values back
// as the next defaults.
void CArrowPropPage::WriteDataToFile()
{
    AnnotationWriteProfileInt(ANNOTATION_LINE_SECTION, "Width", (int)m_nWidth);
    AnnotationWriteProfileInt(ANNOTATION_LINE_SECTION, "Style", (int)m_nStyle);
    WRITEPROFILELONG(ANNOTATION_LINE_SECTION, "Color", (long)m_color);
}

// ---------------------------------------------------------------------------
// CFreehandPropPage

IMPLEMENT_DYNAMIC(CFreehandPropPage, CAnnPropPage)

BEGIN_MESSAGE_MAP(CFreehandPropPage, CAnnPropPage)
    ON_LBN_SELCHANGE(IDC_FREEHAND_WIDTH, OnSelChange)
    ON_CONTROL(CPN_COLORCHANGE, IDC_FREEHAND_PALETTE, OnSelChange)
END_MESSAGE_MAP()

CFreehandPropPage::CFreehandPropPage() : CAnnPropPage(IDD_FREEHAND_PAGE, IDS_PAGE_FREEHAND)
{
    m_dwHelpContext = 26;
    // Freehand lines keep their width and colour in a section of their own, so changing them
    // leaves the arrow defaults alone.
    m_nWidth = (UINT)AnnotationProfileInt(ANNOTATION_FREEHAND_SECTION, "Width", 3);
    m_color = (COLORREF)GETPROFILELONG(ANNOTATION_FREEHAND_SECTION, "Color", 255);
}

CFreehandPropPage::CFreehandPropPage(COLORREF color, UINT nWidth)
    : CAnnPropPage(IDD_FREEHAND_PAGE, IDS_PAGE_FREEHAND), m_color(color), m_nWidth(nWidth)
{
    m_dwHelpContext = 26;
    m_bDefaults = FALSE;
}

BOOL CFreehandPropPage::OnInitDialog()
{
    if (!CreateList(m_widthList, IDC_FREEHAND_WIDTH, IDC_FREEHAND_WIDTH_LABEL) ||
        !CreatePalette(m_palette, IDC_FREEHAND_FRAME, IDC_FREEHAND_PALETTE) ||
        !CreateSample(m_sample, IDC_FREEHAND_SAMPLE))
        Abandon();
    m_sample.SetWidth(m_nWidth);
    m_sample.SetColor(m_color);
    return CAnnPropPage::OnInitDialog();
}

// Works as the arrow page's exchange does, without a style list: a missing selection or an
// unpressed palette keeps the old value.
BOOL CFreehandPropPage::UpdateDataX(BOOL bSave)
{
    if (m_palette.m_hWnd == NULL || m_widthList.m_hWnd == NULL)
        return FALSE;
    if (bSave)
    {
        ListWidth(m_widthList, m_nWidth);
        PaletteColor(m_palette, m_color);
        return TRUE;
    }
    // Width 1 is row 0 and width 4 is row 3.
    m_widthList.SetCurSel((int)m_nWidth - 1);
    m_palette.SetColor(m_color);
    return TRUE;
}

void CFreehandPropPage::OnSelChange()
{
    UpdateDataX(TRUE);
    m_sample.SetWidth(m_nWidth);
    m_sample.SetColor(m_color);
    m_sample.Invalidate();
    SetModified(TRUE);
}

void CFreehandPropPage::WriteDataToFile()
{
    AnnotationWriteProfileInt(ANNOTATION_FREEHAND_SECTION, "Width", (int)m_nWidth);
    WRITEPROFILELONG(ANNOTATION_FREEHAND_SECTION, "Color", (long)m_color);
}

// ---------------------------------------------------------------------------
// CHighlightPropPage

IMPLEMENT_DYNAMIC(CHighlightPropPage, CAnnPropPage)

BEGIN_MESSAGE_MAP(CHighlightPropPage, CAnnPropPage)
    ON_CONTROL(CPN_COLORCHANGE, IDC_HIGHLIGHT_PALETTE, OnSelChange)
END_MESSAGE_MAP()

CHighlightPropPage::CHighlightPropPage()
    : CAnnPropPage(IDD_HIGHLIGHT_PAGE, IDS_PAGE_HIGHLIGHT)
{
    m_dwHelpContext = 29;
    // 0xFFFF sets the red and green bytes to 255 and blue to 0, which is yellow.
    m_color = (COLORREF)GETPROFILELONG(ANNOTATION_HIGHLIGHT_SECTION, "Color", 0xFFFF);
}

CHighlightPropPage::CHighlightPropPage(COLORREF color)
    : CAnnPropPage(IDD_HIGHLIGHT_PAGE, IDS_PAGE_HIGHLIGHT), m_color(color)
{
    m_dwHelpContext = 29;
    m_bDefaults = FALSE;
}

BOOL CHighlightPropPage::OnInitDialog()
{
    if (!CreatePalette(m_palette, IDC_HIGHLIGHT_FRAME, IDC_HIGHLIGHT_PALETTE) ||
        !CreateSample(m_sample, IDC_HIGHLIGHT_SAMPLE))
        Abandon();
    m_sample.SetColor(m_color);
    return CAnnPropPage::OnInitDialog();
}

BOOL CHighlightPropPage::UpdateDataX(BOOL bSave)
{
    if (m_palette.m_hWnd == NULL)
        return FALSE;
    if (bSave)
        PaletteColor(m_palette, m_color);
    else
        m_palette.SetColor(m_color);
    return TRUE;
}

void CHighlightPropPage::OnSelChange()
{
    // The palette is the one input on this page, so it is read directly instead of through
    // UpdateDataX.
    PaletteColor(m_palette, m_color);
    m_sample.SetColor(m_color);
    m_sample.Invalidate();
    SetModified(TRUE);
}

void CHighlightPropPage::WriteDataToFile()
{
    WRITEPROFILELONG(ANNOTATION_HIGHLIGHT_SECTION, "Color", (long)m_color);
}

// ---------------------------------------------------------------------------
// CHyperlinkPropPage

IMPLEMENT_DYNAMIC(CHyperlinkPropPage, CAnnPropPage)

BEGIN_MESSAGE_MAP(CHyperlinkPropPage, CAnnPropPage)
    ON_CONTROL(CPN_COLORCHANGE, IDC_HYPERLINK_PALETTE, OnSelChange)
    ON_BN_CLICKED(IDC_HYPERLINK_FRAMED, OnUnderlineClick)
END_MESSAGE_MAP()

CHyperlinkPropPage::CHyperlinkPropPage()
    : CAnnPropPage(IDD_HYPERLINK_PAGE, IDS_PAGE_HYPERLINK), m_bHasURL(FALSE)
{
    m_dwHelpContext = 30;
    // Any stored number other than 0 counts as TRUE.
    m_bUnderline = AnnotationProfileInt(ANNOTATION_HYPERLINK_SECTION, "Underline", 1) != 0;
    // In a COLORREF the highest of the three colour bytes is blue, so 0xFF0000 is pure blue, not
    // red.
    m_color = (COLORREF)GETPROFILELONG(ANNOTATION_HYPERLINK_SECTION, "Color", 0xFF0000);
}

// Describes one existing link. m_bHasURL is what makes OnInitDialog show the address and
// UpdateDataX read it back; it is TRUE even when the address is empty.
CHyperlinkPropPage::CHyperlinkPropPage(const CString& url, BOOL bUnderline, COLORREF color)
    : CAnnPropPage(IDD_HYPERLINK_PAGE, IDS_PAGE_HYPERLINK),
      m_color(color), m_strURL(url), m_bUnderline(bUnderline != FALSE), m_bHasURL(TRUE)
{
    m_dwHelpContext = 30;
    m_bDefaults = FALSE;
}

BOOL CHyperlinkPropPage::OnInitDialog()
{
    if (!CreatePalette(m_palette, IDC_HYPERLINK_FRAME, IDC_HYPERLINK_PALETTE) ||
        !CreateSample(m_sample, IDC_HYPERLINK_SAMPLE))
        Abandon();
    m_sample.SetColor(m_color);
    // A page of defaults has no address and leaves these two controls as the dialog template has
    // them.
    if (m_bHasURL)
    {
        if (CWnd* pLabel = GetDlgItem(IDC_HYPERLINK_URL_LABEL))
            pLabel->ShowWindow(SW_SHOW);
        if (CWnd* pURL = GetDlgItem(IDC_HYPERLINK_URL))
        {
            // The address field is filled only here; UpdateDataX(FALSE) sets the palette and the
            // check box but not this text.
            pURL->SetWindowText(m_strURL);
            pURL->ShowWindow(SW_SHOW);
        }
    }
    return CAnnPropPage::OnInitDialog();
}

BOOL CHyperlinkPropPage::UpdateDataX(BOOL bSave)
{
    if (m_palette.m_hWnd == NULL)
        return FALSE;
    CButton* pFramed = (CButton*)GetDlgItem(IDC_HYPERLINK_FRAMED);
    if (!bSave)
    {
        m_palette.SetColor(m_color);
        if (pFramed != NULL)
            pFramed->SetCheck(m_bUnderline ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    }
    PaletteColor(m_palette, m_color);
    // Without the check box the former setting stays.
    if (pFramed != NULL)
        m_bUnderline = pFramed->GetCheck() == BST_CHECKED;
    CWnd* pURL = GetDlgItem(IDC_HYPERLINK_URL);
    if (m_bHasURL && pURL != NULL)
    {
        // Spaces around the typed address are cut off, so " a.htm " is kept as "a.htm"; a field of
        // spaces alone gives an empty string.
        pURL->GetWindowText(m_strURL);
        m_strURL.TrimLeft();
        m_strURL.TrimRight();
    }
    return TRUE;
}

void CHyperlinkPropPage::OnSelChange()
{
    PaletteColor(m_palette, m_color);
    m_sample.SetColor(m_color);
    m_sample.Invalidate();
    SetModified(TRUE);
}

// The sample is not repainted, because it is given only the colour on this page.
void CHyperlinkPropPage::OnUnderlineClick()
{
    CButton* pFramed = (CButton*)GetDlgItem(IDC_HYPERLINK_FRAMED);
    m_bUnderline = pFramed != NULL && pFramed->GetCheck() == BST_CHECKED;
    SetModified(TRUE);
}

// Stores just the two values that the default constructor reads; the address belongs to a single
// link and is not written to the profile.
void CHyperlinkPropPage::WriteDataToFile()
{
    WRITEPROFILELONG(ANNOTATION_HYPERLINK_SECTION, "Color", (long)m_color);
    AnnotationWriteProfileInt(ANNOTATION_HYPERLINK_SECTION, "Underline", m_bUnderline ? 1 : 0);
}
