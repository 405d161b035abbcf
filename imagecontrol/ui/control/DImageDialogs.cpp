// The control's dialogs and calendars: the object property sheet, the
// page-size dialog and MakeCalendar.
#include "DSheet.h"

#include "DCalendar.h"
#include "DResizeDialog.h"

// Runs the control's modal dialogs and builds calendars for an automation caller. Each entry point
// ends any editing in progress before it works on the page. The page-size path alters the page
// only once the dialog is accepted, then records a step, resizes and refreshes.
void CDImage::ShowPropertySheet(int startPage)
{
    EndEditing();
    ::ShowPropertySheet(this, m_hWnd, ResourceInstance(), startPage);
}

void CDImage::ShowResizeDialog()
{
    EndEditing();
    CDPageObject* p = Page();
    LONG xdpi = 0, ydpi = 0;
    p->GetResolutionOf(false, xdpi, ydpi);
    CDResizeDialog d(RectWidth(p->bounds), RectHeight(p->bounds), xdpi, ydpi);
    if (d.Run(GetActiveWindow(), m_hWnd, ResourceInstance()) != IDOK) return;
    // The step is taken after OK, so cancelling leaves none behind, and before the resize, so that
    // it holds the old page. Page() is then asked again instead of reusing p.
    PushStep();
    ApplyResize(Page(), d);
    Refresh(1);
}

STDMETHODIMP CDImage::MakeCalendar(long imageData, long year, long bAllMonths, long month, OLE_COLOR text,
                                   OLE_COLOR border, long size, long shadowDist, OLE_COLOR shadowColor,
                                   long* errorCode)
{
    if (!imageData) return E_POINTER;
    CDPageCell* host = PageCellOf(imageData);
    if (!host) return E_INVALIDARG;
    COLORREF textColour = 0, borderColour = 0, shadowColour = 0;
    if (FAILED(OleTranslateColor(text, nullptr, &textColour)) ||
        FAILED(OleTranslateColor(border, nullptr, &borderColour)) ||
        FAILED(OleTranslateColor(shadowColor, nullptr, &shadowColour)))
        return E_INVALIDARG;
    EndEditing();
    CDAttributeRecord record;
    MakeCalendarRecord(m_attr.record, size, textColour, borderColour, shadowDist, shadowColour, record);
    // The code stays 1 when an exception cuts the build short. The method still returns S_OK, so
    // only errorCode tells the caller.
    long code = 1;
    try {
        code = BuildCalendar(Page(), *host, year, bAllMonths != 0, month, record);
    } catch (const _com_error&) {
        code = 1;
    } catch (const std::bad_alloc&) {
        code = 1;
    }
    if (errorCode) *errorCode = code;
    return S_OK;
}
