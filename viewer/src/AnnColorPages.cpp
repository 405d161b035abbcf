// The pages of highlights and hyperlinks: a colour palette and a preview,
// and for a hyperlink its frame and, for one link, its address.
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

} // namespace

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
    m_bUnderline = AnnotationProfileInt(ANNOTATION_HYPERLINK_SECTION, "Underline", 1) != 0;
    m_color = (COLORREF)GETPROFILELONG(ANNOTATION_HYPERLINK_SECTION, "Color", 0xFF0000);
}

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
    if (m_bHasURL)
    {
        if (CWnd* pLabel = GetDlgItem(IDC_HYPERLINK_URL_LABEL))
            pLabel->ShowWindow(SW_SHOW);
        if (CWnd* pURL = GetDlgItem(IDC_HYPERLINK_URL))
        {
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
    if (pFramed != NULL)
        m_bUnderline = pFramed->GetCheck() == BST_CHECKED;
    CWnd* pURL = GetDlgItem(IDC_HYPERLINK_URL);
    if (m_bHasURL && pURL != NULL)
    {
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

void CHyperlinkPropPage::OnUnderlineClick()
{
    CButton* pFramed = (CButton*)GetDlgItem(IDC_HYPERLINK_FRAMED);
    m_bUnderline = pFramed != NULL && pFramed->GetCheck() == BST_CHECKED;
    SetModified(TRUE);
}

void CHyperlinkPropPage::WriteDataToFile()
{
    WRITEPROFILELONG(ANNOTATION_HYPERLINK_SECTION, "Color", (long)m_color);
    AnnotationWriteProfileInt(ANNOTATION_HYPERLINK_SECTION, "Underline", m_bUnderline ? 1 : 0);
}
