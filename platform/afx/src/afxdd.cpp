// Dialog data exchange and validation: members to controls and back, with
// the framework's prompts when what the user typed does not fit.
#include "afximpl.h"

#include <errno.h>
#include <float.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>

// Moves values between a dialog's controls and its member variables, in the direction
// m_bSaveAndValidate sets: TRUE reads and checks the controls, FALSE fills them. DDX_ functions
// get their control's window through the CDataExchange, which remembers that window and whether it
// is an edit field. DDV_ functions take no control ID and lean on that memory, so each has to
// follow directly the DDX_ call for its control. Bad input ends in Fail, which throws: the rest of
// the exchange is skipped, while members stored earlier keep their new values.
CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd), m_hWndLastControl(NULL),
      m_bEditLastControl(FALSE)
{
}

// Looks the control up and makes it the one that Fail and the DDV_ functions refer to. The window
// is stored after the lookup has succeeded, so a missing control leaves the previous one on
// record.
HWND CDataExchange::PrepareCtrl(int nIDC)
{
    HWND hWndCtrl = NULL;
    // 0 and -1 do not identify one particular control, so they skip the lookup and end in the same
    // exception as a missing control.
    if (nIDC != 0 && nIDC != -1)
        m_pDlgWnd->GetDlgItem(nIDC, &hWndCtrl);
    if (hWndCtrl == NULL)
        AfxThrowNotSupportedException();   // the dialog lacks the control
    m_hWndLastControl = hWndCtrl;
    // Cleared on each call, or a list box prepared after an edit field would still be treated as
    // an edit field.
    m_bEditLastControl = FALSE;
    return hWndCtrl;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC)
{
    HWND hWndCtrl = PrepareCtrl(nIDC);
    // Has to come after PrepareCtrl, which resets the flag.
    m_bEditLastControl = TRUE;
    return hWndCtrl;
}

// Ends the exchange by throwing, in both directions; callers rely on it not to return. The focus
// moves only while saving, when the user has typed something to correct.
void CDataExchange::Fail()
{
    if (m_bSaveAndValidate && m_hWndLastControl != NULL)
    {
        // Back to the control that did not validate, its text selected.
        ::SetFocus(m_hWndLastControl);
        if (m_bEditLastControl)
            ::SendMessageA(m_hWndLastControl, EM_SETSEL, 0, -1);
    }
    AfxThrowUserException();
}

namespace {

CString WindowText(HWND hWnd)
{
    CString str;
    CWnd::FromHandle(hWnd)->GetWindowText(str);
    return str;
}

// Shows prompt nIDPrompt and fails the exchange.
[[noreturn]] void FailWith(CDataExchange* pDX, UINT nIDPrompt)
{
    // The prompt comes first because Fail throws. It also has to be closed before Fail sets the
    // focus, as a message box takes the focus for itself.
    AfxMessageBox(nIDPrompt, MB_ICONEXCLAMATION);
    pDX->Fail();
}

// Whole numbers in [minVal, maxVal]; blanks around them allowed.
BOOL ParseSigned(const CString& str, long long minVal, long long maxVal, long long* pValue)
{
    const char* p = str;
    while (*p == ' ' || *p == '\t')
        p++;
    if (*p == '\0')
        return FALSE;
    char* pEnd = NULL;
    // strtoll sets errno on overflow but does not reset it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    long long v = strtoll(p, &pEnd, 10);
    // pEnd == p means that no digits were found, as in "abc" or a lone "-".
    if (pEnd == p || errno == ERANGE)
        return FALSE;
    while (*pEnd == ' ' || *pEnd == '\t')
        pEnd++;
    // The number must be the whole text: "12 " passes, "12x" stops at the x and fails. The limits
    // are checked in long long, before the caller narrows the value, so "40000" for a short fails
    // against 32767 instead of wrapping to a negative number.
    if (*pEnd != '\0' || v < minVal || v > maxVal)
        return FALSE;
    *pValue = v;
    return TRUE;
}

// Works as ParseSigned does, with zero as the lower limit. *pValue is written only on success.
BOOL ParseUnsigned(const CString& str, unsigned long long maxVal, unsigned long long* pValue)
{
    const char* p = str;
    while (*p == ' ' || *p == '\t')
        p++;
    // strtoull accepts a minus sign and negates in unsigned arithmetic: "-18446744073709551615"
    // would come back as 1 and pass the limit. Hence the test before the call.
    if (*p == '\0' || *p == '-')
        return FALSE;
    char* pEnd = NULL;
    errno = 0;
    unsigned long long v = strtoull(p, &pEnd, 10);
    if (pEnd == p || errno == ERANGE)
        return FALSE;
    while (*pEnd == ' ' || *pEnd == '\t')
        pEnd++;
    if (*pEnd != '\0' || v > maxVal)
        return FALSE;
    *pValue = v;
    return TRUE;
}

// Takes what strtod takes, exponents included, so "1.5e3" gives 1500. Limits are left to
// DDV_MinMaxDouble. The decimal point is that of the C locale, the same one sprintf uses when
// TextReal fills the control.
BOOL ParseReal(const CString& str, double* pValue)
{
    const char* p = str;
    while (*p == ' ' || *p == '\t')
        p++;
    if (*p == '\0')
        return FALSE;
    char* pEnd = NULL;
    double v = strtod(p, &pEnd);
    if (pEnd == p)
        return FALSE;
    while (*pEnd == ' ' || *pEnd == '\t')
        pEnd++;
    if (*pEnd != '\0')
        return FALSE;
    *pValue = v;
    return TRUE;
}

// Shared by the int, long and short versions of DDX_Text; minVal and maxVal are the limits of T,
// which makes the cast back to T lossless. The member stays untouched when the text does not
// parse, since FailWith throws before the assignment.
template <class T>
void TextSigned(CDataExchange* pDX, int nIDC, T& value, long long minVal, long long maxVal,
                UINT nIDPrompt)
{
    HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
    {
        long long v;
        if (!ParseSigned(WindowText(hWndCtrl), minVal, maxVal, &v))
            FailWith(pDX, nIDPrompt);
        value = (T)v;
    }
    else
    {
        char szT[32];
        sprintf(szT, "%ld", (long)value);
        ::SetWindowTextA(hWndCtrl, szT);
    }
}

// The unsigned counterpart of TextSigned. The cast to unsigned long matters for BYTE, which is a
// character type: 65 is shown as "65", not as "A".
template <class T>
void TextUnsigned(CDataExchange* pDX, int nIDC, T& value, unsigned long long maxVal,
                  UINT nIDPrompt)
{
    HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
    {
        unsigned long long v;
        if (!ParseUnsigned(WindowText(hWndCtrl), maxVal, &v))
            FailWith(pDX, nIDPrompt);
        value = (T)v;
    }
    else
    {
        char szT[32];
        sprintf(szT, "%lu", (unsigned long)value);
        ::SetWindowTextA(hWndCtrl, szT);
    }
}

// nDigits is the number of significant digits shown, DBL_DIG or FLT_DIG from the callers. Keeping
// to what the type can hold hides the binary rounding: a float 0.1 widened to double is about
// 0.10000000149, yet six digits print "0.1".
template <class T>
void TextReal(CDataExchange* pDX, int nIDC, T& value, int nDigits)
{
    HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
    {
        double v;
        if (!ParseReal(WindowText(hWndCtrl), &v))
            FailWith(pDX, AFX_IDP_PARSE_REAL);
        value = (T)v;
    }
    else
    {
        char szT[64];
        sprintf(szT, "%.*g", nDigits, (double)value);
        ::SetWindowTextA(hWndCtrl, szT);
    }
}

// The range prompt with the two limits in place of %1 and %2.
[[noreturn]] void FailRange(CDataExchange* pDX, UINT nIDPrompt, LPCTSTR pszMin, LPCTSTR pszMax)
{
    CString prompt;
    AfxFormatString2(prompt, nIDPrompt, pszMin, pszMax);
    // The prompt ID goes along as the help ID, because the box gets finished text here and could
    // not tell which prompt it shows.
    AfxMessageBox(prompt, MB_ICONEXCLAMATION, nIDPrompt);
    pDX->Fail();
}

// Both limits are allowed values. While filling the controls nothing is checked, so a member that
// starts out of range can still be shown. For 150 in a range of 1 to 100 the prompt receives "1"
// and "100".
template <class T>
void MinMaxSigned(CDataExchange* pDX, T value, T minVal, T maxVal)
{
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    char szMin[32], szMax[32];
    sprintf(szMin, "%ld", (long)minVal);
    sprintf(szMax, "%ld", (long)maxVal);
    FailRange(pDX, AFX_IDP_PARSE_INT_RANGE, szMin, szMax);
}

template <class T>
void MinMaxUnsigned(CDataExchange* pDX, T value, T minVal, T maxVal)
{
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    char szMin[32], szMax[32];
    sprintf(szMin, "%lu", (unsigned long)minVal);
    sprintf(szMax, "%lu", (unsigned long)maxVal);
    FailRange(pDX, AFX_IDP_PARSE_INT_RANGE, szMin, szMax);
}

} // namespace

// ---------------------------------------------------------------------------
// Text

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = WindowText(hWndCtrl);
    else
        ::SetWindowTextA(hWndCtrl, value);
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    TextSigned(pDX, nIDC, value, INT_MIN, INT_MAX, AFX_IDP_PARSE_INT);
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, long& value)
{
    TextSigned(pDX, nIDC, value, LONG_MIN, LONG_MAX, AFX_IDP_PARSE_INT);
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, short& value)
{
    TextSigned(pDX, nIDC, value, SHRT_MIN, SHRT_MAX, AFX_IDP_PARSE_INT);
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, UINT& value)
{
    TextUnsigned(pDX, nIDC, value, UINT_MAX, AFX_IDP_PARSE_UINT);
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, DWORD& value)
{
    TextUnsigned(pDX, nIDC, value, ULONG_MAX, AFX_IDP_PARSE_UINT);
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value)
{
    TextUnsigned(pDX, nIDC, value, 255, AFX_IDP_PARSE_BYTE);
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, double& value)
{
    TextReal(pDX, nIDC, value, DBL_DIG);
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, float& value)
{
    TextReal(pDX, nIDC, value, FLT_DIG);
}

// ---------------------------------------------------------------------------
// Buttons

void AFXAPI DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    // 0, 1 and 2 are unchecked, checked and indeterminate. When filling, an out-of-range member is
    // itself changed: 5 becomes 0 in value as well as on the button.
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = (int)::SendMessageA(hWndCtrl, BM_GETCHECK, 0, 0);
    else
    {
        if (value < 0 || value > 2)
            value = 0;   // not a check state: unchecked
        ::SendMessageA(hWndCtrl, BM_SETCHECK, (WPARAM)value, 0);
    }
}

void AFXAPI DDX_Radio(CDataExchange* pDX, int nIDC, int& value)
{
    // The group starts at nIDC and runs to the next control that starts a
    // group; value is the index of the checked button (-1 for none).
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    // Stays -1 unless the loop meets a checked button.
    if (pDX->m_bSaveAndValidate)
        value = -1;
    int iButton = 0;
    do
    {
        // Controls that are not radio buttons are passed over without being counted. With a radio
        // button, a label and another radio button, the second button has index 1, not 2.
        if (::SendMessageA(hWndCtrl, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
        {
            if (pDX->m_bSaveAndValidate)
            {
                if (::SendMessageA(hWndCtrl, BM_GETCHECK, 0, 0) != 0)
                    value = iButton;
            }
            else
                ::SendMessageA(hWndCtrl, BM_SETCHECK, iButton == value, 0);
            // When filling, each button is set or cleared by comparing its index with value, so -1
            // clears the whole group.
            iButton++;
        }
        // The next window in Z order, which is the dialog's tab order. WS_GROUP is tested after
        // the step because the first button normally carries that style itself; testing it on
        // entry would end the loop at once.
        hWndCtrl = ::GetWindow(hWndCtrl, GW_HWNDNEXT);
    } while (hWndCtrl != NULL && !(::GetWindowLongA(hWndCtrl, GWL_STYLE) & WS_GROUP));
}

// ---------------------------------------------------------------------------
// Lists: list and combo boxes take the same exchanges with their own messages.

namespace {

// The message numbers that differ between the two kinds of control. The tables below are filled by
// position, so the order of the fields must match theirs.
struct ListMessages
{
    UINT nGetCurSel, nSetCurSel, nGetTextLen, nGetText, nSelectString, nFindStringExact;
    LRESULT nErr;
};

const ListMessages kListBox = {LB_GETCURSEL, LB_SETCURSEL, LB_GETTEXTLEN, LB_GETTEXT,
                               LB_SELECTSTRING, LB_FINDSTRINGEXACT, LB_ERR};
const ListMessages kComboBox = {CB_GETCURSEL, CB_SETCURSEL, CB_GETLBTEXTLEN, CB_GETLBTEXT,
                                CB_SELECTSTRING, CB_FINDSTRINGEXACT, CB_ERR};

// Gives an empty string when nothing is selected. The length is asked for first so that the buffer
// fits the item; a failed read is cut to length 0, since ReleaseBuffer takes -1 as a request to
// measure the text itself.
CString SelectedItemText(HWND hWndCtrl, const ListMessages& m)
{
    CString value;
    LRESULT nIndex = ::SendMessageA(hWndCtrl, m.nGetCurSel, 0, 0);
    if (nIndex != m.nErr)
    {
        int nLen = (int)::SendMessageA(hWndCtrl, m.nGetTextLen, (WPARAM)nIndex, 0);
        if (nLen > 0)
        {
            int nGot = (int)::SendMessageA(hWndCtrl, m.nGetText, (WPARAM)nIndex,
                                           (LPARAM)value.GetBuffer(nLen));
            value.ReleaseBuffer(nGot > 0 ? nGot : 0);
        }
    }
    return value;
}

// Selects the item that starts with (bExact: equals) value; FALSE when none does.
BOOL SelectItem(HWND hWndCtrl, const ListMessages& m, const CString& value, BOOL bExact)
{
    LRESULT i;
    if (bExact)
    {
        // -1 starts the search at the first item. The exact search merely finds the item, so the
        // selection is a second message; the prefix search below selects it by itself. "Re" picks
        // "Red" by prefix but finds nothing when bExact is set.
        i = ::SendMessageA(hWndCtrl, m.nFindStringExact, (WPARAM)-1, (LPARAM)(LPCTSTR)value);
        if (i != m.nErr)
            ::SendMessageA(hWndCtrl, m.nSetCurSel, (WPARAM)i, 0);
    }
    else
        i = ::SendMessageA(hWndCtrl, m.nSelectString, (WPARAM)-1, (LPARAM)(LPCTSTR)value);
    return i != m.nErr;
}

// The index passes through unchanged, and -1 means no selection in both directions.
void IndexExchange(CDataExchange* pDX, int nIDC, int& index, const ListMessages& m)
{
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        index = (int)::SendMessageA(hWndCtrl, m.nGetCurSel, 0, 0);
    else
        ::SendMessageA(hWndCtrl, m.nSetCurSel, (WPARAM)index, 0);
}

// When no item matches, the selection is cleared; otherwise the list would go on showing an item
// that does not correspond to value.
void ListStringExchange(CDataExchange* pDX, int nIDC, CString& value, BOOL bExact)
{
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = SelectedItemText(hWndCtrl, kListBox);
    else if (!SelectItem(hWndCtrl, kListBox, value, bExact))
        ::SendMessageA(hWndCtrl, LB_SETCURSEL, (WPARAM)-1, 0);
}

// A value that is not in the list goes into the edit field as text. The control is prepared with
// PrepareCtrl, so Fail does not select its text and DDV_MaxChars sends it no limit.
void ComboStringExchange(CDataExchange* pDX, int nIDC, CString& value, BOOL bExact)
{
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
    {
        // A drop-down list answers its selected item, a combo with an edit
        // field the field's text.
        if ((::GetWindowLongA(hWndCtrl, GWL_STYLE) & 0x3) == CBS_DROPDOWNLIST)
            value = SelectedItemText(hWndCtrl, kComboBox);
        else
            value = WindowText(hWndCtrl);
    }
    else if (!SelectItem(hWndCtrl, kComboBox, value, bExact))
        ::SetWindowTextA(hWndCtrl, value);
}

} // namespace

void AFXAPI DDX_LBString(CDataExchange* pDX, int nIDC, CString& value)
{
    ListStringExchange(pDX, nIDC, value, FALSE);
}

void AFXAPI DDX_LBStringExact(CDataExchange* pDX, int nIDC, CString& value)
{
    ListStringExchange(pDX, nIDC, value, TRUE);
}

void AFXAPI DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    IndexExchange(pDX, nIDC, index, kListBox);
}

void AFXAPI DDX_CBString(CDataExchange* pDX, int nIDC, CString& value)
{
    ComboStringExchange(pDX, nIDC, value, FALSE);
}

void AFXAPI DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value)
{
    ComboStringExchange(pDX, nIDC, value, TRUE);
}

void AFXAPI DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    IndexExchange(pDX, nIDC, index, kComboBox);
}

// Only the position is exchanged; the scroll range has to be set elsewhere.
void AFXAPI DDX_Scroll(CDataExchange* pDX, int nIDC, int& value)
{
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = ::GetScrollPos(hWndCtrl, SB_CTL);
    else
        ::SetScrollPos(hWndCtrl, SB_CTL, value, TRUE);
}

// Attaches rControl to the dialog's control in whichever direction the first exchange runs. Later
// exchanges find m_hWnd set and do nothing, which keeps the window from being subclassed twice.
void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    if (rControl.m_hWnd == NULL)
    {
        HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
        if (!rControl.SubclassWindow(hWndCtrl))
            AfxThrowNotSupportedException();
    }
}

// ---------------------------------------------------------------------------
// Validation (only when saving)

void AFXAPI DDV_MaxChars(CDataExchange* pDX, CString const& value, int nChars)
{
    // With nChars 10, eleven characters fail when saving. When filling, the limit is handed to the
    // edit field so that typing stops there; this is where the preceding DDX_Text call is needed,
    // as it names the field.
    if (pDX->m_bSaveAndValidate)
    {
        if (value.GetLength() > nChars)
        {
            char szT[32];
            sprintf(szT, "%d", nChars);
            CString prompt;
            AfxFormatString1(prompt, AFX_IDP_PARSE_STRING_SIZE, szT);
            AfxMessageBox(prompt, MB_ICONEXCLAMATION, AFX_IDP_PARSE_STRING_SIZE);
            pDX->Fail();
        }
    }
    else if (pDX->m_hWndLastControl != NULL && pDX->m_bEditLastControl)
        ::SendMessageA(pDX->m_hWndLastControl, EM_LIMITTEXT, (WPARAM)nChars, 0);
}

void AFXAPI DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal)
{
    MinMaxSigned(pDX, value, minVal, maxVal);
}

void AFXAPI DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal)
{
    MinMaxSigned(pDX, value, minVal, maxVal);
}

void AFXAPI DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal)
{
    MinMaxUnsigned(pDX, value, minVal, maxVal);
}

void AFXAPI DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal)
{
    MinMaxUnsigned(pDX, value, minVal, maxVal);
}

void AFXAPI DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal)
{
    MinMaxUnsigned(pDX, value, minVal, maxVal);
}

void AFXAPI DDV_MinMaxDouble(CDataExchange* pDX, double const& value, double minVal,
                             double maxVal)
{
    // A NaN fails both comparisons and so is reported as out of range.
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    char szMin[32], szMax[32];
    sprintf(szMin, "%.*g", DBL_DIG, minVal);
    sprintf(szMax, "%.*g", DBL_DIG, maxVal);
    FailRange(pDX, AFX_IDP_PARSE_REAL_RANGE, szMin, szMax);
}
