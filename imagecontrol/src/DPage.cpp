// Groups and the page: drawing, selection, editing and arranging.
#include "DObject.h"
#include <algorithm>
#include <cstdlib>

namespace {

// Recurses so that objects nested inside groups get the same page pointer as the group itself. The
// type check has to come before the cast, because only groups and pages carry a children list.
void SetPage(CDObject* o, CDPageObject* page)
{
    o->page = page;
    if (o->GetType() == DOT_GROUP || o->GetType() == DOT_PAGE)
        for (CDObject* c : static_cast<CDGroupObject*>(o)->children) SetPage(c, page);
}

template <class T> void Remove(std::vector<T*>& v, const CDObject* o)
{
    // Keeps the order of what remains and does nothing when the object is absent, so Detach can
    // call it on lists that may not hold the object.
    v.erase(std::remove(v.begin(), v.end(), o), v.end());
}

} // namespace

// Group --------------------------------------------------------------------------

CDGroupObject::CDGroupObject() : groupValue{0, 0, 0, 0} {}

CDGroupObject::~CDGroupObject()
{
    // The group owns its children. An object that is to outlive the group must be taken out of
    // this list first, as CDPageObject::Detach does.
    for (CDObject* c : children) delete c;
}

// Copies each child and makes the new group its parent. Page pointers are left to the caller:
// CDPageObject::Clone and InsertAt run SetPage over the finished tree.
void CDGroupObject::CloneChildren(CDGroupObject& copy, bool deep) const
{
    for (CDObject* c : children) {
        CDObject* k = c->Clone(deep);
        // A child whose Clone returns null is left out, so the copy can hold fewer children than
        // the source.
        if (!k) continue;
        k->parent = &copy;
        copy.children.push_back(k);
    }
}

CDObject* CDGroupObject::Clone(bool deep) const
{
    CDGroupObject* g = new CDGroupObject;
    g->CopyCommon(*this);
    std::copy(groupValue, groupValue + 4, g->groupValue);
    CloneChildren(*g, deep);
    return g;
}

bool CDGroupObject::Draw(HDC dc, const RECT& device, const RECT& pageRect)
{
    // The mapper belongs to the page and is shared, so this replaces the page-to-device mapping
    // for whatever is drawn next.
    if (page) page->mapper.Set(pageRect, device);
    bool ok = true;
    // A failing child does not stop the loop. The rest are still drawn and the failure shows up in
    // the result.
    for (CDObject* c : children)
        if (!c->Draw(dc, device, pageRect)) ok = false;
    return ok;
}

bool CDGroupObject::PaintPixels(const RECT& r, COLORREF value)
{
    bool ok = true;
    // Children that do not meet the rectangle are skipped and do not count as failures, so a
    // rectangle that touches no child still returns true.
    for (CDObject* c : children)
        if (RectsMeet(c->bounds, r) && !c->PaintPixels(r, value)) ok = false;
    return ok;
}

void CDGroupObject::DrawFrame(HDC dc, const RECT& device, const RECT& pageRect)
{
    for (CDObject* c : children) {
        c->DrawFrame(dc, device, pageRect);
        c->DrawHandles(dc, device, pageRect);
    }
}

// Visits the parent before its children and hands the value returned by one call to the next.
// Renumber depends on this order.
int CDGroupObject::Traverse(TraverseFn fn, int value)
{
    value = fn(this, value);
    for (CDObject* c : children) value = c->Traverse(fn, value);
    return value;
}

// The largest resolution over a list of objects, 0 when it is empty.
static void LargestResolution(const std::vector<CDObject*>& list, LONG& x, LONG& y)
{
    // The two axes are maximised separately, so the result need not belong to a single object: 300
    // x 200 and 200 x 400 give 300 x 400.
    x = y = 0;
    for (CDObject* c : list) {
        LONG cx, cy;
        c->GetResolution(cx, cy);
        x = std::max(x, cx);
        y = std::max(y, cy);
    }
}

void CDGroupObject::GetResolution(LONG& x, LONG& y) const { LargestResolution(children, x, y); }

bool CDGroupObject::FindImageIn(RECT& r, CDImageObject*& image, int& clipped)
{
    // Runs from the last child down because that one is drawn on top. The first child that reports
    // a find ends the search.
    for (size_t i = children.size(); i-- > 0;)
        if (children[i]->FindImageIn(r, image, clipped)) return true;
    return false;
}

void CDGroupObject::TraceBounds() const
{
    for (CDObject* c : children) c->TraceBounds();
}

// Returns the topmost direct child under the point, not an object nested deeper. The group's own
// edges count as inside, and a type of 0 accepts any type.
CDObject* CDGroupObject::HitChild(LONG x, LONG y, int type) const
{
    if (x < bounds.left || x > bounds.right || y < bounds.top || y > bounds.bottom) return nullptr;
    for (size_t i = children.size(); i-- > 0;)
        if (children[i]->HitTest(x, y, 0) && (!type || children[i]->GetType() == type))
            return children[i];
    return nullptr;
}

int CDGroupObject::IndexOf(const CDObject* o) const
{
    auto it = std::find(children.begin(), children.end(), o);
    return it == children.end() ? -1 : int(it - children.begin());
}

// Sets the parent only. Unlike CDPageObject::InsertAt, it neither assigns the page nor pushes the
// object inside any bounds.
void CDGroupObject::Append(CDObject* o)
{
    o->parent = this;
    children.push_back(o);
}

// Page ---------------------------------------------------------------------------

CDPageObject::CDPageObject()
    : pageSpare(0), pageValue{1, 0}, background(0xFFFFFF), referenceMark(nullptr), zoomCommand(0),
      zoomFactor(0), scrollX(0), scrollY(0)
{
    // A page is its own page, so inherited group code that goes through the page pointer, such as
    // Draw, works on it too.
    page = this;
}

// The reference mark is held outside the children, so the group destructor does not free it.
CDPageObject::~CDPageObject() { delete referenceMark; }

static int NumberIds(CDObject* o, int value)
{
    o->id = value;
    return value + 1;
}

// The page itself gets 0 and its first child 1. The result is the first number not handed out.
int CDPageObject::Renumber() { return Traverse(NumberIds, 0); }

CDObject* CDPageObject::Clone(bool deep) const
{
    // Targets are matched to their copies by id below, so ids must be unique before the children
    // are cloned. The cast is needed because this rewrites the ids of the source page, even though
    // Clone is const.
    const_cast<CDPageObject*>(this)->Renumber();
    CDPageObject* p = new CDPageObject;
    try {
        p->CopyCommon(*this);
        std::copy(groupValue, groupValue + 4, p->groupValue);
        CloneChildren(*p, deep);
        // The cloned children have no valid page yet. This also sets the new page's own pointer to
        // itself.
        SetPage(p, p);
        // The selection is rebuilt from the copied flags, since the source list points at the
        // source's objects. The copy's selection therefore follows child order, not the order in
        // which objects were selected.
        for (CDObject* c : p->children)
            if (c->Selected()) p->selection.push_back(c);
        // The outer loop runs over the source targets, so the copy keeps their order.
        for (CDImageObject* t : targets)
            for (CDObject* c : p->children)
                if (c->id == t->id && c->IsImage()) p->targets.push_back(static_cast<CDImageObject*>(c));
        p->pageSpare = pageSpare;
        p->pageValue[0] = pageValue[0];
        p->pageValue[1] = pageValue[1];
        p->background = background;
        p->zoomCommand = zoomCommand;
        p->zoomFactor = zoomFactor;
        p->scrollX = scrollX;
        p->scrollY = scrollY;
        p->mapper = mapper;
        if (referenceMark) {
            p->referenceMark = referenceMark->Clone(deep);
            // SetPage walks only the children, so the mark needs its page set by hand.
            if (p->referenceMark) p->referenceMark->page = p;
        }
    } catch (...) {
        // Deleting the half-built page also frees the children already attached to it, and the
        // caller still sees the exception.
        delete p;
        throw;
    }
    return p;
}

bool CDPageObject::Draw(HDC dc, const RECT& device, const RECT& pageRect)
{
    background = 0xFFFFFF;
    HGDIOBJ b = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    // Rectangle outlines with the current pen, so a white pen is selected as well to avoid a
    // visible border. Stock objects need no deletion, but the previous ones are put back.
    HGDIOBJ p = SelectObject(dc, GetStockObject(WHITE_PEN));
    Rectangle(dc, device.left, device.top, device.right, device.bottom);
    SelectObject(dc, p);
    SelectObject(dc, b);
    return CDGroupObject::Draw(dc, device, pageRect);
}

// With a back DC the drawing goes there first and is then copied to dc in one blit. Without one it
// goes straight to dc.
bool CDPageObject::DrawPage(HDC dc, const RECT& device, const RECT& pageRect, HDC back)
{
    mapper.Set(pageRect, device);
    bool ok = Draw(back ? back : dc, device, pageRect);
    if (back) {
        RECT vis;
        // RectToDevice converts the visible rectangle in place, so the width and height used for
        // the blit are in device units.
        if (IntersectRect(&vis, &bounds, &pageRect) && mapper.RectToDevice(vis))
            BitBlt(dc, device.left, device.top, RectWidth(vis), RectHeight(vis), back, device.left,
                   device.top, SRCCOPY);
    }
    return ok;
}

bool CDPageObject::CropTo(const RECT& r)
{
    RECT crop;
    if (!IntersectRect(&crop, &r, &bounds)) return false;
    // Runs backwards because Delete shortens the list; the indexes still to be visited stay valid.
    for (size_t i = children.size(); i-- > 0;) {
        CDObject* c = children[i];
        RECT in;
        bool meets = IntersectRect(&in, &c->bounds, &crop) != FALSE;
        bool whole = meets && EqualRect(&in, &c->bounds);
        // Objects wholly inside are kept untouched. Those cut by the edge must crop themselves,
        // and are deleted if they report that they cannot, as are those wholly outside.
        if (!meets || (!whole && !c->CropTo(crop))) Delete(c);
    }
    // The shift comes after cropping because the crop rectangle is in the old coordinates. With a
    // crop starting at 1000, an object at 1500 ends up at 500.
    for (CDObject* c : children) c->Offset(-crop.left, -crop.top);
    bounds = {0, 0, RectWidth(crop), RectHeight(crop)};
    return true;
}

bool CDPageObject::HitHandle(LONG x, LONG y, int& index)
{
    // Selection order decides when handles of several objects overlap.
    for (CDObject* o : selection)
        if (o->HitHandle(x, y, index)) return true;
    return false;
}

bool CDPageObject::BeginResize(int handle, CDMouseState* s)
{
    for (CDObject* o : selection) o->BeginResize(handle, s);
    return true;
}

bool CDPageObject::IsPageSized(const RECT& r) const
{
    // Adds up the distances of the four edges. Edges that are each 4999 off give 19996 and count
    // as page-sized; 5000 each give 20000 and do not.
    return std::labs(r.left - bounds.left) + std::labs(r.top - bounds.top) +
           std::labs(r.right - bounds.right) + std::labs(r.bottom - bounds.bottom) < 20000;
}

// Returns true only when an object under the point was selected or toggled. A plain click on empty
// space clears the selection but still returns false.
bool CDPageObject::SelectAt(LONG x, LONG y, DWORD keys, LONG)
{
    bool toggle = (keys & (MK_SHIFT | MK_CONTROL)) != 0;
    bool onSelected = false;
    // A plain click on a selected object keeps the whole selection. Page-sized objects are exempt,
    // otherwise a selected background would swallow clicks meant for the objects above it.
    for (CDObject* o : selection)
        if (o->HitTest(x, y, 0) && !IsPageSized(o->bounds)) onSelected = true;
    if (!toggle && !onSelected) DeselectAll();
    CDObject* hit = HitChild(x, y, 0);
    if (toggle) {
        // With Shift or Ctrl held, a miss leaves the selection as it was.
        if (!hit) return false;
        if (hit->Selected()) Deselect(hit); else Select(hit);
        return true;
    }
    if (onSelected || !hit || hit->Selected()) return false;
    Select(hit);
    return true;
}

// Selection -------------------------------------------------------------------

void CDPageObject::Select(CDObject* o)
{
    // The flag and the selection list must always change together. This test keeps an object from
    // entering the list twice.
    if (o->Selected()) return;
    o->flags |= DOF_SELECTED;
    selection.push_back(o);
}

void CDPageObject::Deselect(CDObject* o)
{
    o->flags &= ~DWORD(DOF_SELECTED);
    Remove(selection, o);
}

void CDPageObject::DeselectAll()
{
    // Flags are cleared directly, since calling Deselect here would alter the list while it is
    // being walked.
    for (CDObject* o : selection) o->flags &= ~DWORD(DOF_SELECTED);
    selection.clear();
}

void CDPageObject::SelectAll()
{
    DeselectAll();
    for (CDObject* c : children) Select(c);
}

// n counts from zero over the images alone, as the counter drops only when the child is an image.
// Past the last image, nothing stays selected.
void CDPageObject::SelectNthImage(int n)
{
    DeselectAll();
    for (CDObject* c : children)
        if (c->IsImage() && n-- == 0) { Select(c); return; }
}

CDObject* CDPageObject::SingleSelected() const { return selection.size() == 1 ? selection[0] : nullptr; }

CDImageObject* CDPageObject::SingleSelectedImage() const
{
    CDObject* o = SingleSelected();
    return o && o->IsImage() ? static_cast<CDImageObject*>(o) : nullptr;
}

bool CDPageObject::FirstSelectedIsVector() const { return !selection.empty() && selection[0]->IsVector(); }

int CDPageObject::CountSelectedOfType(int type) const
{
    return int(std::count_if(selection.begin(), selection.end(),
                             [type](CDObject* o) { return o->GetType() == type; }));
}

// The index counts images only, in drawing order: for a text, an image and a selected image it is
// 1. Without a match it is -1.
int CDPageObject::IndexOfFirstSelectedImage(bool needsPlaceholder) const
{
    int index = 0;
    for (CDObject* c : children) {
        if (!c->IsImage()) continue;
        if (c->Selected() && (!needsPlaceholder || static_cast<CDImageObject*>(c)->replacedPlaceholder))
            return index;
        ++index;
    }
    return -1;
}

int CDPageObject::CountImages() const
{
    return int(std::count_if(children.begin(), children.end(), [](CDObject* o) { return o->IsImage(); }));
}

bool CDPageObject::AnySelectedWrappingField() const
{
    for (CDObject* o : selection)
        if (o->IsText() && static_cast<CDTextObject*>(o)->WrapsField()) return true;
    return false;
}

CDTextObject* CDPageObject::FindTextByField(LONG code) const
{
    for (CDObject* c : children)
        if (c->IsText() && c->fieldCode == code) return static_cast<CDTextObject*>(c);
    return nullptr;
}

// Editing -------------------------------------------------------------------------

void CDPageObject::InsertAt(CDObject* o, size_t position, bool select)
{
    o->parent = this;
    SetPage(o, this);
    // Done after the page is set and before the object joins the list, so a child placed here
    // starts out adjusted to the page bounds.
    PushInside(o->bounds, bounds);
    // Positions beyond the end are clamped to an append.
    children.insert(children.begin() + std::min(position, children.size()), o);
    if (select) Select(o);
}

void CDPageObject::Insert(CDObject* o, bool atFront, bool select)
{
    // Front means the front of the list, which is drawn first, so such an object lies beneath the
    // others.
    InsertAt(o, atFront ? 0 : children.size(), select);
}

// Takes the object out of the three lists that may point to it, without freeing it. The caller
// owns it afterwards.
void CDPageObject::Detach(CDObject* o)
{
    Remove(selection, o);
    Remove(targets, o);
    Remove(children, o);
    o->flags &= ~DWORD(DOF_SELECTED);
}

void CDPageObject::Delete(CDObject* o)
{
    Detach(o);
    delete o;
}

void CDPageObject::DeleteSelection()
{
    // Works on a copy because each Delete removes an entry from the selection.
    std::vector<CDObject*> s = selection;
    for (CDObject* o : s) Delete(o);
}

// Moves the selection as one block, limited so that its union stays on the page. It refuses if any
// selected object has exactly the page's bounds.
bool CDPageObject::MoveSelection(LONG dx, LONG dy)
{
    if (selection.empty()) return false;
    RECT u = selection[0]->bounds;
    for (CDObject* o : selection) {
        if (EqualRect(&o->bounds, &bounds)) return false;
        u.left = std::min(u.left, o->bounds.left); u.top = std::min(u.top, o->bounds.top);
        u.right = std::max(u.right, o->bounds.right); u.bottom = std::max(u.bottom, o->bounds.bottom);
    }
    // The shift is shortened rather than rejected. With a union starting at 300, a dx of -500
    // would reach -200, so it becomes -300. Relative positions are kept because every object gets
    // the same shift.
    if (u.left + dx < 0) dx = -u.left;
    if (u.right + dx > bounds.right) dx = bounds.right - u.right;
    if (u.top + dy < 0) dy = -u.top;
    if (u.bottom + dy > bounds.bottom) dy = bounds.bottom - u.bottom;
    for (CDObject* o : selection) o->Offset(dx, dy);
    return true;
}

void CDPageObject::ResizeSelection(LONG dx, LONG dy, int handle, bool live)
{
    for (CDObject* o : selection) o->ResizeAtHandle(dx, dy, handle, live);
}

void CDPageObject::ScaleSelection(double sx, double sy, int handle, bool anchor)
{
    for (CDObject* o : selection) o->Scale(sx, sy, handle, anchor);
}

// Aligns to the average of the chosen edge or centre, not to the outermost object: left edges at
// 100 and 300 both move to 200.
bool CDPageObject::Align(int command)
{
    if (selection.size() < 2) return false;
    LONG sum = 0;
    for (CDObject* o : selection) {
        const RECT& b = o->bounds;
        switch (command) {
        case 40001: sum += b.left; break;
        case 40002: sum += b.left + RectWidth(b) / 2; break;
        case 40003: sum += b.right; break;
        case 40004: sum += b.top; break;
        case 40005: sum += b.top + RectHeight(b) / 2; break;
        case 40006: sum += b.bottom; break;
        // Unknown commands leave here before anything has moved, so the default case in the second
        // loop can only mean 40006.
        default: return false;
        }
    }
    // The size is cast because dividing by an unsigned value would spoil a negative sum.
    LONG v = sum / LONG(selection.size());
    for (CDObject* o : selection) {
        RECT& b = o->bounds;
        switch (command) {
        case 40001: MoveTo(b, v, b.top); break;
        case 40002: MoveTo(b, v - RectWidth(b) / 2, b.top); break;
        case 40003: MoveTo(b, v - RectWidth(b), b.top); break;
        case 40004: MoveTo(b, b.left, v); break;
        case 40005: MoveTo(b, b.left, v - RectHeight(b) / 2); break;
        default: MoveTo(b, b.left, v - RectHeight(b)); break;
        }
    }
    return true;
}

bool CDPageObject::CentreOnPage(int command)
{
    if (selection.empty() || (command != 40013 && command != 40014)) return false;
    for (CDObject* o : selection) {
        RECT& b = o->bounds;
        // Each object is centred by itself, not the selection as a block. On a page 1000 wide
        // starting at 0, an object 300 wide goes to 500 - 150 = 350.
        if (command == 40013)
            MoveTo(b, bounds.left + RectWidth(bounds) / 2 - RectWidth(b) / 2, b.top);
        else
            MoveTo(b, b.left, bounds.top + RectHeight(bounds) / 2 - RectHeight(b) / 2);
    }
    return true;
}

// Evens out the gaps between objects while the first and last stay put, which is why at least
// three are needed.
bool CDPageObject::Distribute(int command)
{
    if (selection.size() < 3 || (command != 40007 && command != 40008)) return false;
    bool h = command == 40007;
    auto lo = [h](CDObject* o) { return h ? o->bounds.left : o->bounds.top; };
    auto hi = [h](CDObject* o) { return h ? o->bounds.right : o->bounds.bottom; };
    // Sorts a copy by centre, because the order of the selection itself matters elsewhere, for
    // instance to FirstSelectedIsVector.
    std::vector<CDObject*> s = selection;
    std::stable_sort(s.begin(), s.end(), [&](CDObject* a, CDObject* b) {
        return lo(a) + (hi(a) - lo(a)) / 2 < lo(b) + (hi(b) - lo(b)) / 2;
    });
    LONG sum = 0;
    for (CDObject* o : s) sum += hi(o) - lo(o);
    // For spans 0-100, 120-220 and 400-500 the gap is (500 - 0 - 300) / 2 = 100, so the middle one
    // moves to 200-300. The gap turns negative when the objects are too wide for the space, and
    // they then overlap evenly.
    LONG gap = (hi(s.back()) - lo(s.front()) - sum) / LONG(s.size() - 1);
    LONG p = hi(s.front());
    for (size_t i = 1; i + 1 < s.size(); ++i) {
        RECT& b = s[i]->bounds;
        if (h) MoveTo(b, p + gap, b.top); else MoveTo(b, b.left, p + gap);
        p = hi(s[i]);
    }
    return true;
}

// Z-order: list order is drawing order, the last child on top.
void CDPageObject::BringToFront()
{
    // Stable, so both halves keep their inner order: A B C D with B and D selected becomes A C B
    // D.
    std::stable_partition(children.begin(), children.end(), [](CDObject* o) { return !o->Selected(); });
}

void CDPageObject::SendToBack()
{
    std::stable_partition(children.begin(), children.end(), [](CDObject* o) { return o->Selected(); });
}

void CDPageObject::BringForward()
{
    std::vector<CDObject*> order;
    for (CDObject* c : children)
        if (c->Selected()) order.push_back(c);
    // Starts with the topmost selected object and works down. Positions are looked up afresh each
    // time, because earlier moves shift the indexes.
    for (size_t k = order.size(); k-- > 0;) {
        CDObject* o = order[k];
        int i = IndexOf(o);
        if (i == int(children.size()) - 1) continue;
        // Without an overlapping object above it, the object goes right to the top.
        size_t to = children.size() - 1;
        RECT x;
        for (size_t j = size_t(i) + 1; j < children.size(); ++j)
            if (IntersectRect(&x, &children[j]->bounds, &o->bounds)) { to = j; break; }
        // Erasing first moves the overlapped object from index j to j - 1, so inserting at j lands
        // just above it. Moving from 1 past 3 leaves the overlapped object at 2 and this one at 3.
        children.erase(children.begin() + i);
        children.insert(children.begin() + to, o);
    }
}

void CDPageObject::SendBackward()
{
    std::vector<CDObject*> order;
    for (CDObject* c : children)
        if (c->Selected()) order.push_back(c);
    // The mirror image of BringForward: the lowest selected object goes first, and each lands just
    // below the nearest one it overlaps, or at the bottom if there is none.
    for (CDObject* o : order) {
        int i = IndexOf(o);
        if (i == 0) continue;
        int to = 0;
        RECT x;
        for (int j = i - 1; j >= 0; --j)
            if (IntersectRect(&x, &children[j]->bounds, &o->bounds)) { to = j; break; }
        // The target lies below i, so erasing does not shift it.
        children.erase(children.begin() + i);
        children.insert(children.begin() + to, o);
    }
}

void CDPageObject::GetResolutionOf(bool all, LONG& x, LONG& y) const
{
    LargestResolution(all || selection.empty() ? children : selection, x, y);
}

void CDPageObject::GetBitDepthOf(LONG& bits, bool& allGray) const
{
    std::vector<CDImageObject*> images;
    for (CDObject* o : selection)
        if (o->IsImage()) images.push_back(static_cast<CDImageObject*>(o));
    // Falls back to all images of the page when the selection holds none, even if other objects
    // are selected. With no images at all, bits is 0 and allGray is false.
    if (images.empty())
        for (CDObject* o : children)
            if (o->IsImage()) images.push_back(static_cast<CDImageObject*>(o));
    bits = 0;
    allGray = !images.empty();
    for (CDImageObject* i : images) {
        bits = std::max(bits, ImgLib::BitDepth(i->image));
        if (!ImgLib::IsGrayscale(i->image)) allGray = false;
    }
}

bool CDPageObject::AutoSizeTexts(const std::vector<CDObject*>& list, HDC dc, const RECT& pageRect,
                                 const RECT& deviceRect)
{
    // Reports whether the list held a text, not whether a size changed.
    bool any = false;
    for (CDObject* o : list) {
        if (!o->IsText()) continue;
        any = true;
        RECT b = static_cast<CDTextObject*>(o)->Measure(dc, pageRect, deviceRect);
        PushInside(b, bounds);
        o->bounds = b;
    }
    return any;
}

bool CDPageObject::SetTextWidths(const std::vector<CDObject*>& list, LONG width)
{
    bool any = false;
    for (CDObject* o : list) {
        if (!o->IsText()) continue;
        any = true;
        // Capped at the page width so that the box can fit once it is pushed inside: 9000 asked on
        // a page 8000 wide gives 8000.
        o->bounds.right = o->bounds.left + std::min(width, RectWidth(bounds));
        PushInside(o->bounds, bounds);
    }
    return any;
}
