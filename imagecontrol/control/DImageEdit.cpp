// Edit commands: delete, select all and none, and copy, cut and paste
// through the control's own copy buffer beside the system clipboard
// (CF_DIB only); files dropped on an image object.
#include "DImageCtl.h"

#include <algorithm>
#include <shellapi.h>

namespace {

// The last file dropped on any control of the process; the host reads it
// when it hears (5, 2931).
char g_droppedFile[520];

// A clipboard bitmap from another program is looked at before anything of
// it is written or read: a header that claims more than the block holds is
// refused.
bool PlausibleDIB(HGLOBAL h)
{
    SIZE_T size = h ? GlobalSize(h) : 0;
    if (size < sizeof(BITMAPINFOHEADER)) return false;
    const BITMAPINFOHEADER* b = static_cast<const BITMAPINFOHEADER*>(GlobalLock(h));
    if (!b) return false;
    // The height may be negative, which marks a top-down bitmap, so only zero is refused, while
    // the width must be positive. A header longer than the basic one passes as long as it fits in
    // the block.
    bool ok = b->biSize >= sizeof(BITMAPINFOHEADER) && b->biSize <= size && b->biWidth > 0 &&
              b->biHeight != 0 && b->biPlanes == 1;
    GlobalUnlock(h);
    return ok;
}

// Overwrites whatever resolution the bitmap came with. The header counts pixels per metre, so 72
// dpi becomes about 2835. The change is made in place, so Paste calls it on its own copy and not
// on the clipboard's block.
void SetResolution72(HGLOBAL h)
{
    BITMAPINFOHEADER* b = static_cast<BITMAPINFOHEADER*>(GlobalLock(h));
    if (!b) return;
    b->biXPelsPerMeter = b->biYPelsPerMeter = DpiToPelsPerMetre(72);
    GlobalUnlock(h);
}

// Scales page units to 1/72 inch, 250 units to a step, rounding values from zero up to the
// nearest: 18000 gives 72, and 18200 gives 72.8, which rounds to 73.
LONG To72(LONG v) { return LONG(v * 0.004 + 0.5); }

} // namespace

// The buffer owns its clones, so they are deleted before the list is cleared.
void CDImage::FreeCopyBuffer()
{
    for (CDObject* o : m_copyBuffer) delete o;
    m_copyBuffer.clear();
}

// Puts the pasted box at the top left of the visible part, then pulls it back on each axis where
// it would cross the page edge. With a page 600 wide, a box 300 wide and the view starting at 500,
// 800 exceeds 600, so x becomes 300. A box larger than the page starts at 0.
POINT CDImage::PastePosition(const RECT& r) const
{
    const RECT& page = Page()->bounds;
    POINT p = {m_visible.left, m_visible.top};
    if (p.x + RectWidth(r) > page.right) p.x = std::max<LONG>(0, RectWidth(page) - RectWidth(r));
    if (p.y + RectHeight(r) > page.bottom) p.y = std::max<LONG>(0, RectHeight(page) - RectHeight(r));
    return p;
}

// Returns 1 or 0 for a command handled here and -1 for any other id, so a caller can tell a
// disabled command from a foreign one.
int CDImage::EditEnabled(long id) const
{
    const CDPageObject* p = Page();
    switch (id) {
    case ID_EDIT_DELETE:
    case ID_EDIT_SELECTNONE: return !p->selection.empty();
    case ID_EDIT_SELECTALL: return p->children.size() > p->selection.size();
    case ID_CLIP_COPY:
    case ID_CLIP_CUT:
        return (!p->selection.empty() && !p->AnySelectedWrappingField()) || p->referenceMark != nullptr;
    case ID_CLIP_PASTE: return IsClipboardFormatAvailable(CF_DIB) || !m_copyBuffer.empty();
    default: return -1;
    }
}

// The message number is itself the command. A nonzero wParam is ignored without any action.
LRESULT CDImage::OnEdit(UINT msg, WPARAM wParam, LPARAM, BOOL&)
{
    if (wParam != 0) return 0;
    switch (msg) {
    case ID_EDIT_HOST:
        Notify(5, ID_EDIT_HOST, 0);
        break;
    case ID_EDIT_DELETE:
        EditDelete();
        break;
    case ID_EDIT_SELECTALL:
        Page()->SelectAll();
        Refresh(0);
        break;
    case ID_EDIT_SELECTNONE:
        Page()->DeselectAll();
        Refresh(0);
        break;
    case ID_CLIP_COPY:
    case ID_CLIP_CUT:
        CopyOrCut(msg == ID_CLIP_CUT);
        break;
    case ID_CLIP_PASTE:
        Paste();
        break;
    default:
        break;
    }
    return 0;
}

void CDImage::EditDelete()
{
    if (Page()->selection.empty()) return;
    // The step is pushed before the page changes, and after the test above, so that an empty
    // selection leaves no step behind.
    PushStep();
    Page()->DeleteSelection();
    Refresh(0);
}

// Takes one of two routes. A single selected image, or failing that a marked area, is rendered to
// a bitmap for the system clipboard; any other selection is cloned into the control's own buffer.
// Each route empties the other store, because Paste looks at CF_DIB first and would otherwise
// bring back older content.
void CDImage::CopyOrCut(bool cut)
{
    EndEditing();
    CDPageObject* p = Page();
    CDObject* target = nullptr;
    bool area = false;
    if (CDObject* s = p->SingleSelected(); s && s->IsImage()) {
        target = s;
    } else if (p->referenceMark && p->referenceMark->GetType() != DOT_CROSS) {
        target = p->referenceMark;
        area = true;
    }
    if (!target) {
        if (::OpenClipboard(m_hWnd)) {
            EmptyClipboard();
            CloseClipboard();
        }
        FreeCopyBuffer();
        try {
            for (CDObject* o : p->selection) {
                CDObject* c = o->Clone(true);
                if (!c) continue;
                // The clone inherits the flags of a selected object; the mark is cleared because
                // nothing in the buffer belongs to a selection.
                c->flags &= ~DOF_SELECTED;
                m_copyBuffer.push_back(c);
            }
        } catch (const _com_error&) {
        } catch (const std::bad_alloc&) {
        }
        if (cut && !m_copyBuffer.empty()) {
            PushStep();
            Page()->DeleteSelection();
            Refresh(0);
        }
        return;
    }
    FreeCopyBuffer();
    // An area has no pixels of its own, so the page is rendered, limited to the bounds of the
    // mark.
    CDObject* source = area ? static_cast<CDObject*>(p) : target;
    RECT bounds = target->bounds;
    LONG xdpi = 0, ydpi = 0;
    HGLOBAL dib = nullptr;
    bool rendered = false;
    try {
        source->GetResolution(xdpi, ydpi);
        // Converts the box to pixels at the source's resolution. A box from 0 to 18000 at 300 dpi
        // gives 72 * 300 / 72 = 300 pixels. Multiplying first matters in whole numbers, since 36 /
        // 72 would already be 0.
        LONG w = (To72(bounds.right) - To72(bounds.left)) * xdpi / 72;
        LONG h = (To72(bounds.bottom) - To72(bounds.top)) * ydpi / 72;
        HDC dc = ::GetDC(m_hWnd);
        rendered = RenderToDIB(source, dc, &bounds, false, 0, xdpi, ydpi, w, h, dib);
        ::ReleaseDC(m_hWnd, dc);
    } catch (const _com_error&) {
        rendered = false;
    }
    // The clipboard takes a movable block; nothing is cut unless the
    // bitmap reached the clipboard.
    HGLOBAL block = rendered ? CopyHandle(dib) : nullptr;
    if (dib) GlobalFree(dib);
    bool placed = false;
    if (block && ::OpenClipboard(m_hWnd)) {
        EmptyClipboard();
        // On success the system owns the block and it must not be freed here; on failure it is
        // still ours and is released below.
        placed = SetClipboardData(CF_DIB, block) != nullptr;
        CloseClipboard();
    }
    if (!placed) {
        if (block) GlobalFree(block);
        return;
    }
    if (!cut) return;
    PushStep();
    // The page is fetched again after PushStep, so that the cut works on the page that is current
    // now and not on the earlier pointer.
    p = Page();
    try {
        if (area) {
            // An area is cut by painting it white; the objects under it stay on the page.
            p->PaintPixels(p->referenceMark->bounds, RGB(255, 255, 255));
        } else if (CDObject* s = p->SingleSelected()) {
            p->Delete(s);
        }
    } catch (const _com_error&) {
    }
    Refresh(0);
}

void CDImage::Paste()
{
    EndEditing();
    if (IsClipboardFormatAvailable(CF_DIB)) {
        // A bitmap on the clipboard takes precedence and makes the private clones obsolete.
        FreeCopyBuffer();
        if (::OpenClipboard(m_hWnd)) {
            HGLOBAL h = ::GetClipboardData(CF_DIB);
            // The handle from the clipboard still belongs to it, so the page gets a copy, made
            // before the clipboard is closed.
            HGLOBAL copy = PlausibleDIB(h) ? CopyHandle(h) : nullptr;
            if (copy) {
                SetResolution72(copy);
                PushStep();
                CDImageObject* img = nullptr;
                try {
                    img = Page()->AddImage(ConfiguredKind(), copy, false);
                } catch (const _com_error&) {
                    img = nullptr;
                }
                // Once AddImage succeeds the copy is no longer freed here. If it returns null or
                // throws, the copy is released and the step pushed above is dropped, as nothing
                // changed.
                if (img) {
                    POINT at = PastePosition(img->bounds);
                    MoveTo(img->bounds, at.x, at.y);
                    if (m_grayscale) ConvertToGrayscale(0);
                } else {
                    GlobalFree(copy);
                    DropStep();
                }
            }
            CloseClipboard();
        }
    } else if (!m_copyBuffer.empty()) {
        PushStep();
        CDPageObject* p = Page();
        p->DeselectAll();
        RECT all = m_copyBuffer[0]->bounds;
        // The union of all boxes is placed as one group. If its left edge is 200 and the target is
        // 1000, every clone moves by 800, which keeps the objects' positions relative to each
        // other.
        for (CDObject* o : m_copyBuffer) UnionRect(&all, &all, &o->bounds);
        POINT at = PastePosition(all);
        for (CDObject* o : m_copyBuffer) {
            CDObject* c = nullptr;
            try {
                // Cloning again leaves the buffer intact, so the same content can be pasted
                // repeatedly.
                c = o->Clone(true);
            } catch (const _com_error&) {
                c = nullptr;
            } catch (const std::bad_alloc&) {
                c = nullptr;
            }
            // A failed clone ends the loop; the objects inserted so far stay on the page.
            if (!c) break;
            OffsetBounds(c->bounds, at.x - all.left, at.y - all.top);
            p->Insert(c, false, true);
        }
    }
    DoSelectTool(ID_TOOL_SELECT);
    Refresh(0);
}

LRESULT CDImage::OnDropFiles(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    HDROP drop = HDROP(wParam);
    POINT pt = {0, 0};
    // The query fails for a drop outside the client area, and then the files are ignored.
    if (DragQueryPoint(drop, &pt)) {
        // The mapper must be set before the drop point can be turned into page coordinates.
        SetMapper();
        POINT pp = PagePoint(MAKELPARAM(pt.x, pt.y));
        CDPageObject* p = Page();
        if (CDObject* hit = p->HitChild(pp.x, pp.y, DOT_IMAGE)) {
            p->DeselectAll();
            p->Select(hit);
            g_droppedFile[0] = 0;
            // Index 0 takes the first file only, however many were dropped. The host gets a
            // pointer to the shared buffer, whose content lasts until the next drop on an image.
            DragQueryFileA(drop, 0, g_droppedFile, sizeof g_droppedFile);
            g_droppedFile[sizeof g_droppedFile - 1] = 0;
            Refresh(0);
            Notify(5, 2931, LPARAM(g_droppedFile));
        }
    }
    // The drop handle has to be released on every path, whether or not an image was hit.
    DragFinish(drop);
    return 0;
}
