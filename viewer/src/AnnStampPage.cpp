// The rubber-stamp page: the list of stamp texts kept in the profile, the
// stamps' font and colour (the font dialog) and their angle.
#include "AnnPropSheet.h"
#include "ClassLib.h"
#include "AnnotationPagesRes.h"

namespace {

// Stamps are stored under plain decimal keys counted from 1: "1", "2", "3". Loading and saving
// both build their keys here, so they can't differ.
CString StampKey(int nKey)
{
    CString key;
    key.Format("%d", nKey);
    return key;
}

} // namespace

IMPLEMENT_DYNAMIC(CRubberStampPropPage, CAnnPropPage)

BEGIN_MESSAGE_MAP(CRubberStampPropPage, CAnnPropPage)
    ON_BN_CLICKED(IDC_STAMP_ADD, OnAdd)
    ON_BN_CLICKED(IDC_STAMP_REMOVE, OnRemove)
    ON_BN_CLICKED(IDC_STAMP_FONT, OnFont)
    ON_LBN_SELCHANGE(IDC_STAMP_LIST, OnListChange)
    ON_LBN_DBLCLK(IDC_STAMP_LIST, OnListDblClk)
    ON_EN_CHANGE(IDC_STAMP_ANGLE, OnAngleChange)
END_MESSAGE_MAP()

void CRubberStampPropPage::LoadStampList(CStringList& list)
{
    list.RemoveAll();
    for (int nKey = 1; nKey <= nMaxStampKeys; nKey++)
    {
        CString text = AnnotationProfileString(RUBBERSTAMP_ITEM_SECTION, StampKey(nKey), "");
        // The first missing or empty key ends the list. With keys 1, 2 and 4 present, only two
        // stamps are read, which is why SaveStampList numbers them without gaps.
        if (text.IsEmpty())
            break;
        list.AddTail(text);
    }
    if (!list.IsEmpty())
        return;
    // A profile without stamps starts with the built-in ones.
    CStringArray builtIn;
    {
        // The built-in texts come from the library's resources, so the switch covers only their
        // loading.
        CCodexResourceSwitch resources(RUNTIME_CLASS(CAnnPropPage));
        LoadStringArray(IDS_STAMP_FIRST, IDS_STAMP_LAST, &builtIn);
    }
    for (int i = 0; i < builtIn.GetSize(); i++)
        if (!builtIn[i].IsEmpty())
            list.AddTail(builtIn[i]);
    // The built-in stamps are stored at once, so later loads find them in the profile. This means
    // that loading can also write, even for a page that doesn't edit defaults.
    SaveStampList(list);
}

// The key number advances only when a text is written: "A", "" and "B" become key 1 with A and key
// 2 with B. Texts beyond nMaxStampKeys aren't stored.
void CRubberStampPropPage::SaveStampList(const CStringList& list)
{
    int nKey = 1;
    for (POSITION pos = list.GetHeadPosition(); pos != NULL && nKey <= nMaxStampKeys;)
    {
        const CString& text = list.GetNext(pos);
        if (!text.IsEmpty())   // an empty value would end the list for its reader
            AnnotationWriteProfileString(RUBBERSTAMP_ITEM_SECTION, StampKey(nKey++), text);
    }
    // NULL deletes an entry. If five stamps were stored and three remain, keys 4 and 5 are removed
    // here; otherwise LoadStampList would bring the old ones back.
    for (; nKey <= nMaxStampKeys; nKey++)
        AnnotationWriteProfileString(RUBBERSTAMP_ITEM_SECTION, StampKey(nKey), NULL);
}

// Builds the page for editing the defaults: m_bDefaults stays TRUE from the base class, so OnOK
// writes the values read here back to the profile.
CRubberStampPropPage::CRubberStampPropPage()
    : CAnnPropPage(IDD_RUBBERSTAMP_PAGE, IDS_PAGE_RUBBERSTAMP),
      m_bFontChosen(FALSE), m_nChosenPointSize(0)
{
    m_dwHelpContext = 28;
    const char* section = ANNOTATION_RUBBERSTAMP_SECTION;
    CString face = AnnotationProfileString(section, "Font", "Arial");
    CString style = AnnotationProfileString(section, "FontStyleName", "");
    int nPoints = AnnotationProfileInt(section, "FontPointSize", 36);
    int nCharSet = AnnotationProfileInt(section, "FontCharSet", 1);
    memset(&m_lf, 0, sizeof(m_lf));
    FillLogfont(face, style, (BYTE)nCharSet, nPoints, &m_lf);
    m_lf.lfStrikeOut = (BYTE)(AnnotationProfileInt(section, "FontStrikeout", 0) != 0);
    m_lf.lfUnderline = (BYTE)(AnnotationProfileInt(section, "FontUnderline", 0) != 0);
    // The profile holds whole degrees, while lfEscapement counts tenths of a degree: the default
    // 45 becomes 450.
    m_lf.lfEscapement = 10 * AnnotationProfileInt(section, "Degree", 45);
    m_strText = AnnotationProfileString(section, "RubberStamp", "Confidential");
    m_color = (COLORREF)GETPROFILELONG(section, "Color", 255);
    LoadStampList(m_stamps);
}

// Builds the page for one given stamp. With m_bDefaults off, OnOK doesn't call WriteDataToFile. A
// NULL font leaves m_lf zeroed, so the angle then starts at 0.
CRubberStampPropPage::CRubberStampPropPage(const LOGFONT* pLogFont, const CString& text,
                                           COLORREF color)
    : CAnnPropPage(IDD_RUBBERSTAMP_PAGE, IDS_PAGE_RUBBERSTAMP),
      m_strText(text), m_color(color), m_bFontChosen(FALSE), m_nChosenPointSize(0)
{
    m_dwHelpContext = 28;
    m_bDefaults = FALSE;
    memset(&m_lf, 0, sizeof(m_lf));
    if (pLogFont != NULL)
        m_lf = *pLogFont;
    LoadStampList(m_stamps);
}

BOOL CRubberStampPropPage::OnInitDialog()
{
    // The list is read again when the page window is created, so it shows what the profile holds
    // now and not what it held at construction.
    LoadStampList(m_stamps);
    m_bFontChosen = FALSE;
    // The range must be set before the base class runs UpdateDataX, because SetPos is limited to
    // the current range; the control's default range ends at 100, so 270 degrees would be lost.
    if (CSpinButtonCtrl* pSpin = (CSpinButtonCtrl*)GetDlgItem(IDC_STAMP_ANGLE_SPIN))
        pSpin->SetRange(0, 360);
    return CAnnPropPage::OnInitDialog();
}

BOOL CRubberStampPropPage::UpdateDataX(BOOL bSave)
{
    CListBox* pList = (CListBox*)GetDlgItem(IDC_STAMP_LIST);
    CSpinButtonCtrl* pSpin = (CSpinButtonCtrl*)GetDlgItem(IDC_STAMP_ANGLE_SPIN);
    if (pList == NULL || pSpin == NULL)
        return FALSE;
    if (bSave)
    {
        int nSel = pList->GetCurSel();
        // With no item selected, m_strText keeps its earlier text.
        if (nSel != LB_ERR)
            pList->GetText(nSel, m_strText);
        RebuildList();
        m_lf.lfEscapement = pSpin->GetPos() * 10;
        return TRUE;
    }
    for (POSITION pos = m_stamps.GetHeadPosition(); pos != NULL;)
    {
        const CString& text = m_stamps.GetNext(pos);
        // The list box compares without regard to case, so "Draft" and "DRAFT" end up as one item,
        // the first one met.
        if (pList->FindStringExact(-1, text) == LB_ERR)
            pList->AddString(text);
    }
    // With an empty list there is nothing to remove. Otherwise the current text is selected, or
    // the first item if there is no text; a text that isn't in the list leaves nothing selected.
    if (pList->GetCount() == 0)
        GetDlgItem(IDC_STAMP_REMOVE)->EnableWindow(FALSE);
    else
        pList->SetCurSel(m_strText.IsEmpty() ? 0 : pList->FindStringExact(-1, m_strText));
    // Tenths become whole degrees by integer division, so 455 shows as 45. Reading it back then
    // gives 450.
    pSpin->SetPos(m_lf.lfEscapement / 10);
    return TRUE;
}

// While the page is open, the list box holds the current stamps: OnAdd and OnRemove change only
// that. This copies it into m_stamps, the list that WriteDataToFile saves, so it must run before
// saving.
void CRubberStampPropPage::RebuildList()
{
    CListBox* pList = (CListBox*)GetDlgItem(IDC_STAMP_LIST);
    if (pList == NULL)
        return;
    m_stamps.RemoveAll();
    for (int i = 0; i < pList->GetCount(); i++)
    {
        CString text;
        pList->GetText(i, text);
        if (!text.IsEmpty())
            m_stamps.AddTail(text);
    }
}

void CRubberStampPropPage::OnAdd()
{
    CListBox* pList = (CListBox*)GetDlgItem(IDC_STAMP_LIST);
    // The switch lasts until the method returns, so it covers both the message text and the
    // template of the input dialog.
    CCodexResourceSwitch resources(RUNTIME_CLASS(CAnnPropPage));
    if (pList->GetCount() >= nMaxStamps)
    {
        AfxMessageBox(IDS_STAMP_LIST_FULL, MB_ICONEXCLAMATION);
        return;
    }
    CDlgRubberStamp dlg(this);
    if (dlg.DoModal() != IDOK)
        return;
    CString text = dlg.m_strText;
    // Blanks at both ends are dropped, so a text of blanks only counts as empty and isn't added.
    text.TrimLeft();
    text.TrimRight();
    if (text.IsEmpty())
        return;
    // AddString returns the place where the item went, which needn't be the end in a sorted list;
    // that item is the one selected.
    pList->SetCurSel(pList->AddString(text));
    GetDlgItem(IDC_STAMP_REMOVE)->EnableWindow(TRUE);
    SetModified(TRUE);
}

void CRubberStampPropPage::OnRemove()
{
    CListBox* pList = (CListBox*)GetDlgItem(IDC_STAMP_LIST);
    int nSel = pList->GetCurSel();
    if (nSel == LB_ERR)
        return;
    pList->DeleteString((UINT)nSel);
    SetModified(TRUE);
    // The selection stays at the same place, or moves to the new last item. After removing index 2
    // of three items, two are left and index 1 is selected; after removing index 0, the next stamp
    // is at 0.
    int nCount = pList->GetCount();
    if (nCount == 0)
    {
        // The focus leaves the button before it goes grey.
        if (CWnd::GetFocus() == GetDlgItem(IDC_STAMP_REMOVE))
            GotoDlgCtrl(pList);
        GetDlgItem(IDC_STAMP_REMOVE)->EnableWindow(FALSE);
    }
    else
        pList->SetCurSel(nSel < nCount ? nSel : nCount - 1);
}

void CRubberStampPropPage::OnFont()
{
    // The dialog works on a copy, so Cancel leaves m_lf and the colour unchanged.
    LOGFONT lf = m_lf;
    CFontDialog dlg(&lf, CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS | CF_LIMITSIZE |
                             CF_TTONLY,
                    NULL, this);
    dlg.m_cf.rgbColors = m_color;
    // These limits count only because CF_LIMITSIZE is among the flags.
    dlg.m_cf.nSizeMin = 5;
    dlg.m_cf.nSizeMax = 72;
    if (dlg.DoModal() != IDOK)
        return;
    // The angle isn't part of the choice in the font dialog, so the page's own value is saved and
    // put back after the structure is replaced.
    LONG nEscapement = m_lf.lfEscapement;
    m_lf = dlg.m_lf;
    m_lf.lfEscapement = nEscapement;
    m_color = dlg.GetColor();
    // GetSize gives tenths of a point: 120 means 12 points.
    m_nChosenPointSize = dlg.GetSize() / 10;
    m_bFontChosen = TRUE;
    SetModified(TRUE);
}

void CRubberStampPropPage::OnListChange()
{
    // Only the change is noted here; UpdateDataX(TRUE) reads the selected text when the page is
    // left or OK is pressed.
    SetModified(TRUE);
}

void CRubberStampPropPage::OnListDblClk()
{
    // The stamp chosen is taken as OK would take it.
    UpdateDataX(TRUE);
    OnOK();
}

void CRubberStampPropPage::OnAngleChange()
{
    // SetPos in UpdateDataX changes the edit field that shows the angle; m_bLoading keeps that
    // from marking the page as modified.
    if (!m_bLoading && m_hWnd != NULL)
        SetModified(TRUE);
}

void CRubberStampPropPage::OnOK()
{
    // Brings m_stamps up to date first, because WriteDataToFile saves that list and not the list
    // box.
    RebuildList();
    // Every default the page edits is written here, the font, angle and
    // colour too: the annotation-properties sheet of the document calls
    // nothing else, and its edits would be lost.
    if (m_bModified && m_bDefaults)
        WriteDataToFile();
    // The flag is cleared before the base class runs, since CAnnPropPage::OnOK makes the same test
    // and would write everything a second time.
    m_bModified = FALSE;
    CAnnPropPage::OnOK();
}

void CRubberStampPropPage::WriteDataToFile()
{
    const char* section = ANNOTATION_RUBBERSTAMP_SECTION;
    SaveStampList(m_stamps);
    AnnotationWriteProfileString(section, "RubberStamp", m_strText);
    AnnotationWriteProfileInt(section, "Degree", m_lf.lfEscapement / 10);
    AnnotationWriteProfileString(section, "Font", m_lf.lfFaceName);
    AnnotationWriteProfileInt(section, "FontStrikeout", m_lf.lfStrikeOut != 0);
    AnnotationWriteProfileInt(section, "FontUnderline", m_lf.lfUnderline != 0);
    WRITEPROFILELONG(section, "Color", (long)m_color);
    AnnotationWriteProfileInt(section, "FontCharSet", m_lf.lfCharSet);
    // The style starts with the stored name, so if GetFontStyle leaves it untouched, the same name
    // is written back.
    CString style = AnnotationProfileString(section, "FontStyleName", "");
    GetFontStyle(&m_lf, style);
    AnnotationWriteProfileString(section, "FontStyleName", style);
    // The point size comes last because it needs a device context. If none can be had, this entry
    // keeps its old value and the others are already written.
    try
    {
        CClientDC dc(AfxGetMainWnd());
        AnnotationWriteProfileInt(section, "FontPointSize", GetFontPointSize(&dc, m_lf.lfHeight));
    }
    catch (CResourceException* e)
    {
        e->Delete();
    }
}
