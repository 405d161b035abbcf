// Copy and cut: the selected area as an enhanced metafile and a bitmap,
// with the selected text, on the clipboard; a cut hides the area at once
// and takes it out of the stored page at the next save.
#include "Engine.h"
#include "ClassLib.h"
#include "ClassLibMessages.h"
#include "CodexView.h"
#include "Region.h"
#include "SpanKinds.h"
#include <afxext.h>

#include "../../resources/include/ViewerRes.h"

namespace
{
// Draws the selected area once through the page tree into a memory bitmap and an enhanced
// metafile, gathering its text on the same pass, and puts the results on the clipboard. A copy
// works on a duplicate of the selection with the view switched to 100 by 100 zoom; the zoom is put
// back afterwards and the duplicate becomes the selection. A cut copies first, then attaches a cut
// object for the area and records it for undo. Apart from that, one command collects the property
// pages of the layers' behaviours into a single sheet.
const UINT kDrawFailed = 0xF023;   // the framework's "out of memory"

void ReportCopyFailure()
{
    CString text, caption;
    text.LoadString(kDrawFailed);
    caption.LoadString(IDS_DRAW_FAILED_CAPTION);
    DisplayMessage(text, caption, 3, 0, 0);
}

// A packed bitmap (header, colour table, rows) of a memory bitmap, as a
// movable shareable block: 24 bits a pixel, plain RGB rows, so that the
// header never needs colour masks whatever the screen's depth.
HGLOBAL PackedBitmap(HDC hDC, HBITMAP hBitmap, int cx, int cy)
{
    BITMAPINFOHEADER header;
    memset(&header, 0, sizeof(header));
    header.biSize = sizeof(header);
    header.biWidth = cx;
    header.biHeight = cy;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    // Rows are padded to a multiple of four bytes, as the bitmap format demands: 5 pixels are 15
    // bytes and take 16, while 4 pixels are 12 bytes and stay 12.
    DWORD stride = ((DWORD)cx * 3 + 3) & ~3u;
    header.biSizeImage = stride * (DWORD)cy;
    HGLOBAL hMem = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof(header) + header.biSizeImage);
    if (hMem == NULL)
        return NULL;
    BYTE* p = (BYTE*)::GlobalLock(hMem);
    memcpy(p, &header, sizeof(header));
    // The header at the start of the block doubles as the format request. At 24 bits there is no
    // colour table, so the rows begin straight after it.
    int nRows = ::GetDIBits(hDC, hBitmap, 0, (UINT)cy, p + sizeof(header), (BITMAPINFO*)p,
                            DIB_RGB_COLORS);
    // GetDIBits may rewrite the header; it keeps the format asked for.
    ((BITMAPINFOHEADER*)p)->biSizeImage = header.biSizeImage;
    ::GlobalUnlock(hMem);
    // Fewer rows than asked for counts as failure, so the caller gets either a complete block,
    // which it then owns, or NULL.
    if (nRows != cy)
    {
        ::GlobalFree(hMem);
        return NULL;
    }
    return hMem;
}

HGLOBAL TextBlock(const CString& text)
{
    // One byte more than the length, because CF_TEXT must end in a zero: "abc" takes 4 bytes, and
    // the copy below brings the terminator along.
    HGLOBAL hMem = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, (SIZE_T)text.GetLength() + 1);
    if (hMem == NULL)
        return NULL;
    memcpy(::GlobalLock(hMem), (LPCTSTR)text, (size_t)text.GetLength() + 1);
    ::GlobalUnlock(hMem);
    return hMem;
}

// The same text converted from the process's code page, for programs that
// ask for Unicode text.
HGLOBAL UnicodeTextBlock(const CString& text)
{
    // With an explicit length the count leaves out the terminator, hence the extra character in
    // the allocation and the zero stored by hand.
    int n = ::MultiByteToWideChar(CP_ACP, 0, text, text.GetLength(), NULL, 0);
    HGLOBAL hMem = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, ((SIZE_T)n + 1) * sizeof(WCHAR));
    if (hMem == NULL)
        return NULL;
    WCHAR* p = (WCHAR*)::GlobalLock(hMem);
    ::MultiByteToWideChar(CP_ACP, 0, text, text.GetLength(), p, n);
    p[n] = 0;
    ::GlobalUnlock(hMem);
    return hMem;
}
} // namespace

// Returns a new object that the caller owns, or NULL when nothing is selected or the selection is
// neither a span nor a region.
CContextListener* CCodexDoc::CopySelection()
{
    if (m_pSelection == NULL)
        return NULL;
    if (m_pSelection->IsKindOf(RUNTIME_CLASS(CSpan)))
        return new CSpanSelection((CSpan*)m_pSelection);
    if (m_pSelection->IsKindOf(RUNTIME_CLASS(CRegion)))
        return new CRegion((CRegion*)m_pSelection);
    return NULL;
}

void CCodexDoc::OnEditCopy()
{
    CCodexView* pView = GetView();
    if (m_pSelection == NULL || pView == NULL || m_pRoot == NULL || m_pSelection->GetRect().IsRectEmpty())
        return;
    CCodexResourceSwitch resources(RUNTIME_CLASS(CCodexDoc));
    CWaitCursor wait;
    CSize zoom = pView->GetZoom(), lastZoom = pView->GetLastZoom();
    // The copy is made at a fixed zoom, whatever the view shows. The whole tree is marked dirty
    // because its layout depends on the zoom; at 100 by 100 already, both reformats are skipped.
    if (zoom != CSize(100, 100))
    {
        pView->PutZoom(CSize(100, 100), zoom);
        m_pRoot->MarkDirtyDown();
        Format(1);
    }
    CContextListener* pCopy = CopySelection();
    if (pCopy != NULL)
    {
        if (!CopyToClipboard(pCopy))
            ReportCopyFailure();
        // CopyToClipboard clears the selection before drawing, so the duplicate is selected here
        // whether the copy worked or not.
        SetSelection(pCopy, pView);
    }
    if (zoom != CSize(100, 100))
    {
        // The zoom pair is swapped on the way back, so that this format sees 100 by 100 as the
        // previous zoom.
        pView->PutZoom(zoom, CSize(100, 100));
        m_pRoot->MarkDirtyDown();
        Format(1);
    }
    else
        pView->PutZoom(zoom, lastZoom);
}

BOOL CCodexDoc::CopyToClipboard(CContextListener* pCopy)
{
    CCodexView* pView = GetView();
    CRect area = pCopy->GetRect();
    // An empty area is reported as success: there is nothing to copy, and the caller should show
    // no failure message.
    if (area.IsRectEmpty() || pView == NULL)
        return TRUE;
    CClientDC viewDC(pView);
    CDC memory;
    CBitmap bitmap;
    if (!memory.CreateCompatibleDC(&viewDC) ||
        !bitmap.CreateCompatibleBitmap(&viewDC, area.Width(), area.Height()))
        return FALSE;
    CBitmap* pOld = memory.SelectObject(&bitmap);
    memory.FillSolidRect(0, 0, area.Width(), area.Height(), RGB(255, 255, 255));
    // Shifts drawing so that the area's corner falls on the bitmap's origin: with the area at
    // (200, 300), the point (210, 320) lands on pixel (10, 20).
    memory.SetViewportOrg(-area.left, -area.top);

    CGraphicsContext context;
    context.m_zoom = pView->GetZoom();
    context.m_lastZoom = pView->GetLastZoom();
    context.m_resolution = CSize(viewDC.GetDeviceCaps(LOGPIXELSX), viewDC.GetDeviceCaps(LOGPIXELSY));
    context.m_nDisplay = pView->GetDisplay();

    CMetaFileDC metafile;
    // Losing the metafile is not fatal: after the message, the copy goes on with the bitmap and
    // text, and CBCopy receives an uncreated DC in its place.
    BOOL bMetafile = metafile.CreateEnhanced(&viewDC, NULL, NULL, NULL);
    if (!bMetafile)
        DisplayMessage(GetSysErrorMsg(::GetLastError()), NULL, 3, 0, 0);

    // The selection itself is not drawn into the copy.
    SetSelection(NULL, NULL);
    CString text;
    CRect update = area;
    CMetaFileDC unused;
    m_pRoot->CBCopy(area, update, text, bMetafile ? metafile : unused, &memory, &context, pCopy);

    HENHMETAFILE hMeta = bMetafile ? metafile.CloseEnhanced() : NULL;
    if (hMeta != NULL)
    {
        ENHMETAHEADER header;
        ::GetEnhMetaFileHeader(hMeta, sizeof(header), &header);
        CRect bounds(header.rclBounds.left, header.rclBounds.top, header.rclBounds.right,
                     header.rclBounds.bottom);
        CRect frame(header.rclFrame.left, header.rclFrame.top, header.rclFrame.right,
                    header.rclFrame.bottom);
        // A metafile with both rectangles empty recorded no drawing, so it is dropped rather than
        // offered.
        if (bounds.IsRectEmpty() && frame.IsRectEmpty())
        {
            ::DeleteEnhMetaFile(hMeta);
            hMeta = NULL;
        }
    }
    memory.SetViewportOrg(0, 0);
    // The bitmap must leave the DC before PackedBitmap runs, because GetDIBits requires a bitmap
    // that is not selected into one.
    memory.SelectObject(pOld);
    HGLOBAL hDIB = PackedBitmap(memory.GetSafeHdc(), (HBITMAP)bitmap.GetSafeHandle(), area.Width(),
                                area.Height());
    // The separator after the last word is no part of the selection.
    text.TrimRight();
    HGLOBAL hText = text.IsEmpty() ? NULL : TextBlock(text);
    HGLOBAL hUnicode = text.IsEmpty() ? NULL : UnicodeTextBlock(text);
    BOOL bDone = FALSE;
    // The bitmap is the one required format: without it the clipboard is not opened and keeps its
    // earlier contents.
    if (hDIB != NULL && ::OpenClipboard(pView->GetSafeHwnd()))
    {
        ::EmptyClipboard();
        // A handle the clipboard accepts belongs to the system. Setting the variable to NULL keeps
        // the clean-up below from freeing it.
        if (hText != NULL && ::SetClipboardData(CF_TEXT, hText) != NULL)
            hText = NULL;
        if (hUnicode != NULL && ::SetClipboardData(CF_UNICODETEXT, hUnicode) != NULL)
            hUnicode = NULL;
        if (hMeta != NULL && ::SetClipboardData(CF_ENHMETAFILE, hMeta) != NULL)
            hMeta = NULL;
        if (::SetClipboardData(CF_DIB, hDIB) != NULL)
            hDIB = NULL;
        ::CloseClipboard();
        bDone = TRUE;
    }
    // What the clipboard did not take.
    if (hMeta != NULL)
        ::DeleteEnhMetaFile(hMeta);
    if (hDIB != NULL)
        ::GlobalFree(hDIB);
    if (hText != NULL)
        ::GlobalFree(hText);
    if (hUnicode != NULL)
        ::GlobalFree(hUnicode);
    return bDone;
}

void CCodexDoc::OnEditCut()
{
    // Taken before OnEditCopy, which replaces the document's selection with a duplicate of its
    // own.
    CContextListener* pCopy = CopySelection();
    if (pCopy == NULL)
        return;
    OnEditCopy();
    if (!pCopy->IsAttached())
        pCopy->Attach();
    CRegionCut* pCut = pCopy->IsKindOf(RUNTIME_CLASS(CSpan)) ? new CRegionCut((CSpan*)pCopy)
                                                               : new CRegionCut((CRegion*)pCopy);
    pCut->Attach();
    SetModifiedFlag();
    Format(0);
    AddUndo(new CUndoCListener(pCut));
    SetCaret(NULL);
    if (pCopy->IsAttached())
        pCopy->Remove();
    // The duplicate only served to build the cut object, which stays attached after it is gone.
    delete pCopy;
}

void CCodexDoc::OnAnnotationProperties()
{
    CCodexView* pView = GetView();
    CCodexResourceSwitch resources(RUNTIME_CLASS(CCodexDoc));
    CString caption;
    caption.LoadString(IDS_ANNPROP_CAPTION);
    CPropertySheet sheet(caption, pView);
    for (POSITION pos = m_layers.GetHeadPosition(); pos != NULL;)
    {
        CLayer* pLayer = m_layers.GetNext(pos);
        CBehaviorWalk walk(*pLayer->GetBehaviors());
        for (int i = 0; i < walk.GetCount(); i++)
        {
            CPropertyPage* pPage = walk[i] != NULL ? walk[i]->GetPropertyPage() : NULL;
            if (pPage != NULL)
                sheet.AddPage(pPage);
        }
    }
    // When no behaviour offers a page, the command ends without showing a sheet.
    if (sheet.GetPageCount() == 0)
        return;
    CWnd* pMain = AfxGetMainWnd();
    CFrameWnd* pFrame = pMain != NULL && pMain->IsFrameWnd() ? (CFrameWnd*)pMain : NULL;
    DWORD dwContext = pFrame != NULL ? pFrame->m_dwPromptContext : 0;
    // The frame's help context is replaced only while the dialog runs; the old value is put back
    // afterwards.
    if (pFrame != NULL)
        pFrame->m_dwPromptContext = 23;
    sheet.DoModal();
    if (pFrame != NULL)
        pFrame->m_dwPromptContext = dwContext;
}
