// Page objects of the image-editing control: the page (a group), images,
// text boxes, vector shapes and the cross mark, plus the tool objects that
// draw their own rubber-band feedback while the user drags.
//
// Units: page units of 1/18000 inch (250 make a point); angles in degrees.
#pragma once

#include <windows.h>
#include <oaidl.h>
#include <string>
#include <vector>
#include "DAttributeRecord.h"
#include "DImageLib.h"

// Declares the document model of the control: a tree of objects whose root is a page, which is
// itself a group and so holds its contents in the same child list. A mouse action runs as
// BeginTrack, Track and then EndTrack or CancelTrack, all sharing one CDMouseState that carries
// positions in and result flags out. Tools answer the same calls as page objects, so the caller
// needs no separate path for them. Attribute records go in and out through SetAttributes and
// GetAttributes, and Serialize writes objects as gem records. Objects refer to each other by raw
// pointers, so the child, selection and target lists have to agree.
enum CDObjectType
{
    DOT_GROUP = 1, DOT_PAGE = 2, DOT_IMAGE = 3, DOT_TEXT = 4, DOT_ARROW = 5,
    DOT_RECT = 7, DOT_ELLIPSE = 8, DOT_ROUNDRECT = 9, DOT_POLY = 10,
    DOT_TRACKER = 11, DOT_BRUSH = 12, DOT_PICKER = 13, DOT_CROSS = 14
};

// Separate bits of CDObject::flags, to be set and cleared with masks so that the other bits
// survive; Selected() tests only the first.
enum : DWORD { DOF_SELECTED = 1, DOF_AUXILIARY = 2, DOF_HIDDEN = 4 };

// Result flags of a mouse event.
enum : DWORD { DMR_REDRAW = 2, DMR_EDITTEXT = 4, DMR_KEEPSELECTION = 8, DMR_PENDING = 16 };

// This is 3.141592654 / 180, so it differs from the exact factor by about 2e-12. Mixing it with a
// more exact constant can change results that lie right at a rounding boundary.
const double kDegToRad = 0.017453292522222223;
// An inch is 72 points of 250 units. A pixel is 60 units at 300 dpi but 187.5 at 96 dpi, so
// conversions to screen pixels need fractions and cannot use an integer units-per-pixel value.
const int kUnitsPerInch = 18000;

// CDObject holds pointers to its group and page, and names images in its interface, before those
// classes are defined.
class CDObject;
class CDGroupObject;
class CDPageObject;
class CDImageObject;
class CDTextObject;

// Page units to device pixels and back, rebuilt at every drawing.
struct CDMapper
{
    RECT pageRect = {};
    RECT deviceRect = {};
    // The factors start at zero and the valid flags at FALSE, so a mapper holds no usable scale
    // until Set has run.
    double toPage[2] = {0, 0};
    double toDevice[2] = {0, 0};
    BOOL toPageValid = FALSE;
    BOOL toDeviceValid = FALSE;

    // Has to run before the conversions below. A page rectangle 18000 units wide shown on 96
    // pixels means 187.5 units to a pixel.
    void Set(const RECT& page, const RECT& device);
    // The conversions overwrite their argument, so keep a copy if the original units are still
    // needed; the bool result tells whether the value can be used.
    bool PointToDevice(POINT& p) const;
    bool RectToDevice(RECT& r) const;
    bool SizeToDevice(SIZE& s) const;
    bool RectToPage(RECT& r) const;
    bool SizeToPage(SIZE& s) const;
};

// Passed by reference through a whole drag, so what one step stores is there for the next. It has
// no initialisers: whoever creates one must fill in each member, result included, before the first
// call.
struct CDMouseState
{
    HDC windowDC;
    HDC backBufferDC;
    DWORD keys;               // MK_ bits
    POINT device;
    POINT page;
    // This rectangle and drag are in different units, so one cannot be assigned to the other
    // without going through a CDMapper.
    RECT feedback;            // device pixels
    RECT drag;                // page units
    DWORD result;             // DMR_ bits
    // A pointer and not a copy, so a tool that writes through it alters the attributes the control
    // itself goes on using.
    CDMergeState* record;     // the control's current attributes
};

// Rectangle utilities shared with the control.
LONG RectWidth(const RECT& r);
LONG RectHeight(const RECT& r);
POINT CentreOf(const RECT& r);
// Works in place, like the other void helpers here; FitInto instead leaves both arguments alone
// and returns its result.
void OffsetBounds(RECT& r, LONG dx, LONG dy);
void MoveTo(RECT& r, LONG left, LONG top);
void CentreAt(RECT& r, POINT centre);            // top-left clamped to be non-negative
RECT FitInto(const RECT& outer, const RECT& inner);
void PushInside(RECT& r, const RECT& outer);
bool RectsMeet(const RECT& a, const RECT& b);
LONG RoundHalfUp(double v);
LONG RoundHalfAway(double v);
POINT HandlePoint(const RECT& r, int handle);
// Bounding box of r turned by `degrees` about (cx, cy).
RECT RotatedBounds(const RECT& r, double degrees, LONG cx, LONG cy);

// Base of page objects and tools. The trailing numbers are the positions of the virtual methods in
// declaration order, starting with the destructor at 0; derived classes carry on from 40.
// Inserting or moving a virtual method shifts the ones after it, so numbers here and in the
// derived classes would no longer hold.
class CDObject
{
public:
    CDObject();
    // Virtual because objects are held as CDObject pointers; deleting one through such a pointer
    // must reach the derived destructor.
    virtual ~CDObject();                                        // 0
    // The tools return null here, so the result must be checked before use when the object may be
    // a tool.
    virtual CDObject* Clone(bool deep) const = 0;               // 1
    virtual int GetType() const = 0;                            // 2
    virtual bool IsVector() const { return false; }             // 3
    virtual bool IsImage() const { return false; }              // 4
    virtual bool IsText() const { return false; }               // 5
    // Opens the drag sequence. CDPolyObject, the tracker, the brush and the picker replace it
    // because each needs its own starting state.
    virtual bool BeginTrack(CDMouseState& s);                   // 6
    virtual void EraseFeedback(HDC dc, const RECT& r);          // 7
    virtual void DrawFeedback(HDC dc, const RECT& r);           // 8
    virtual void Track(CDMouseState& s);                        // 9
    virtual bool EndTrack(CDMouseState& s);                     // 10
    virtual bool DoubleClick(CDMouseState& s);                  // 11
    virtual void CancelTrack(CDMouseState& s);                  // 12
    virtual bool OnCreated(CDMouseState& s);                    // 13
    virtual bool IsTool() const { return false; }               // 14
    // True unless a class can tell otherwise; CDSelectTracker answers from its moved counter, so a
    // press without movement need not count as an edit.
    virtual bool HasChanged() const { return true; }            // 15
    // CDPolyObject returns true, since its figure is built from several points and one press and
    // release does not complete it.
    virtual bool WantsMultiClick() const { return false; }      // 16
    virtual bool Draw(HDC dc, const RECT& device, const RECT& page);          // 17
    virtual bool PaintPixels(const RECT& r, COLORREF value);                  // 18
    virtual void DrawFrame(HDC dc, const RECT& device, const RECT& page);     // 19
    virtual void DrawHandles(HDC dc, const RECT& device, const RECT& page);   // 20
    virtual void Offset(LONG dx, LONG dy);                                    // 21
    virtual void ResizeAtHandle(LONG dx, LONG dy, int handle, bool live);     // 22
    virtual void Scale(double sx, double sy, int handle, bool scaleAnchor);   // 23
    virtual void Rotate(double degrees, LONG cx, LONG cy, LONG dx, LONG dy, RECT& out); // 24
    virtual bool CropTo(const RECT& r);                                       // 25
    // The caller supplies the array and the slot. A class without its own record, such as the
    // tools or CDCrossObject, falls back to this base version.
    virtual bool Serialize(HGLOBAL* handles, int index) const;                // 26
    // A plain function pointer, so a lambda with captures cannot be passed; the int is the one
    // value handed in besides the object.
    typedef int (*TraverseFn)(CDObject* o, int value);
    virtual int Traverse(TraverseFn fn, int value);                           // 27
    virtual bool ClipsHits() const { return true; }                           // 28
    virtual bool HitHandle(LONG x, LONG y, int& index);                       // 29
    virtual bool HandleEnabled(int index) const;                              // 30
    virtual bool BeginResize(int handle, CDMouseState* s);                    // 31
    virtual bool HitTest(LONG x, LONG y, LONG tolerance) const;               // 32
    virtual void GetResolution(LONG& x, LONG& y) const;                       // 33
    // Runs on records already turned into objects. A parent has to be an earlier group in the
    // array, so a group must be written before its children.
    virtual bool LinkParent(const LONG* gem, CDObject** objects, int count, CDPageObject* page); // 34
    virtual bool GetPoints(std::vector<POINT>& points) const;                 // 35
    // All three arguments are references, so r may come back altered; pass a copy if the original
    // area is still needed.
    virtual bool FindImageIn(RECT& r, CDImageObject*& image, int& clipped);   // 36
    // changed is meant to accumulate, as in MergeField, where it stays 1 once set. Set it to 0
    // before the first object and pass the same variable through the rest.
    virtual bool SetAttributes(const CDAttributeRecord& rec, int& changed);   // 37
    virtual bool GetAttributes(CDAttributeRecord& rec) const;                 // 38
    virtual void TraceBounds() const {}                                       // 39

    // Drawing helpers: whether the object shows in pageRect, and where.
    bool Visible(const RECT& page) const;
    CDMapper* Mapper() const;
    bool Selected() const { return (flags & DOF_SELECTED) != 0; }

    // In page units, so zooming does not alter it; device rectangles are worked out from it for
    // each drawing.
    RECT bounds;
    LONG spare1, spare2;
    DWORD flags;
    LONG spare3;
    // Renumber hands these out afresh in pre-order, so an id identifies an object only until the
    // next renumbering.
    LONG id;
    // On a text object the values 1000 to 1021 make WrapsField() true.
    LONG fieldCode;
    DWORD layoutFlags;
    // The link upwards that mirrors the group's children list; moving an object between groups has
    // to update both sides.
    CDGroupObject* parent;
    CDPageObject* page;

    // Gem reading (the record layout is in DGems.cpp).
    void ReadCommonFromGem(const LONG* gem);

protected:
    void CopyCommon(const CDObject& from);
    // Writes the common header of a gem record of `size` bytes into handles[index].
    LONG* BeginGem(HGLOBAL* handles, int index, DWORD size) const;
    void ReadCommon(const LONG* gem);
};

// Overrides drawing, painting, traversal and image search so that a call on a group can reach its
// children; nested groups work because a child may itself be a group.
class CDGroupObject : public CDObject
{
public:
    CDGroupObject();
    ~CDGroupObject() override;
    CDObject* Clone(bool deep) const override;
    int GetType() const override { return DOT_GROUP; }
    bool Draw(HDC dc, const RECT& device, const RECT& page) override;
    // Every image under r, children first to last.
    bool PaintPixels(const RECT& r, COLORREF value) override;
    void DrawFrame(HDC dc, const RECT& device, const RECT& page) override;
    bool Serialize(HGLOBAL* handles, int index) const override;
    int Traverse(TraverseFn fn, int value) override;
    void GetResolution(LONG& x, LONG& y) const override;
    bool FindImageIn(RECT& r, CDImageObject*& image, int& clipped) override;
    void TraceBounds() const override;
    // Takes slot 40, which CDPageObject inherits; the page's own first new virtual method is
    // therefore 41.
    virtual CDObject* HitChild(LONG x, LONG y, int type) const;   // 40

    // Detaches and returns a child (not destroyed); -1 when absent.
    int IndexOf(const CDObject* o) const;
    void Append(CDObject* o);

    LONG groupValue[4];
    // The vector does not delete what it points to: erasing an entry only drops the pointer, and
    // the object must be destroyed or handed on separately.
    std::vector<CDObject*> children;

protected:
    void CloneChildren(CDGroupObject& copy, bool deep) const;
    // Receives no index, unlike Serialize, so the slot of each child has to come from the objects
    // themselves.
    bool SerializeChildren(HGLOBAL* handles) const;
    void WriteGroupWords(LONG* w) const;
};

// Splits drawing into overridable steps: a shape must supply DrawPrimitive, while pen, brush and
// device width have shared versions. CDArrowObject replaces MakePen and MakeBrush, so changes to
// the shared ones do not reach it automatically.
class CDVectorObject : public CDObject
{
public:
    CDVectorObject();
    bool IsVector() const override { return true; }
    bool EndTrack(CDMouseState& s) override;
    bool OnCreated(CDMouseState& s) override;
    bool Draw(HDC dc, const RECT& device, const RECT& page) override;
    bool SetAttributes(const CDAttributeRecord& rec, int& changed) override;
    bool GetAttributes(CDAttributeRecord& rec) const override;
    virtual bool DrawShape(HDC dc, const RECT& device);               // 40
    // Hands back two GDI handles through its arguments. A handle must not be deleted while it is
    // still selected into a device context.
    virtual bool MakePenAndBrush(HBRUSH& brush, HPEN& pen);           // 41
    // Receives no pen or brush, so the shape is drawn with whatever the device context holds at
    // that moment.
    virtual void DrawPrimitive(HDC dc, const RECT& r) = 0;            // 42
    virtual HPEN MakePen();                                           // 43
    virtual HBRUSH MakeBrush();                                       // 44
    // Line widths are stored in page units and need scaling for the device: 250 units, one point,
    // come to about 1.33 pixels at 96 dpi.
    virtual LONG DeviceWidth(LONG pageWidth) const;                   // 45

    // Seven of these fields match the seven bits of AM_VECTOR (0x7F0, bits 4 to 10). spare,
    // drawMode and rop have no counterpart in CDAttributeRecord, so a record cannot carry them.
    struct Attributes
    {
        LONG penWidth, penStyle, filled, brushStyle, hatch, spare, drawMode, rop;
        COLORREF lineColour, fillColour;
    } attr;

    void ReadVectorWordsFromGem(const LONG* gem);

protected:
    void CopyVector(const CDVectorObject& from);
    void WriteVectorWords(LONG* w) const;
    void ReadVectorWords(const LONG* w);
    // Brushes that were created must be deleted, and shared ones must not, so ownership has to be
    // remembered rather than guessed from the handle.
    bool ownsBrush_ = false;
};

class CDRectObject : public CDVectorObject
{
public:
    CDObject* Clone(bool deep) const override;
    int GetType() const override { return DOT_RECT; }
    // Rectangles have their own cropping; the ellipse and the rounded rectangle use the version
    // inherited from CDObject.
    bool CropTo(const RECT& r) override;
    bool Serialize(HGLOBAL* handles, int index) const override;
    void DrawPrimitive(HDC dc, const RECT& r) override;
};

class CDEllipseObject : public CDVectorObject
{
public:
    CDObject* Clone(bool deep) const override;
    int GetType() const override { return DOT_ELLIPSE; }
    bool Serialize(HGLOBAL* handles, int index) const override;
    void DrawPrimitive(HDC dc, const RECT& r) override;
};

class CDRoundRectObject : public CDVectorObject
{
public:
    CDObject* Clone(bool deep) const override;
    int GetType() const override { return DOT_ROUNDRECT; }
    bool Serialize(HGLOBAL* handles, int index) const override;
    void DrawPrimitive(HDC dc, const RECT& r) override;
};

// Draws no rubber band, as DrawFeedback is empty, and has no Serialize of its own.
class CDCrossObject : public CDVectorObject
{
public:
    CDCrossObject();
    CDObject* Clone(bool deep) const override;
    int GetType() const override { return DOT_CROSS; }
    void DrawFeedback(HDC, const RECT&) override {}
    bool EndTrack(CDMouseState& s) override;
    void DrawPrimitive(HDC dc, const RECT& r) override;
    LONG halfSize;
};

// The bounds alone cannot tell which diagonal the line follows or which end is which, so two
// corner selectors are stored beside them. The heads are extra state as well, which is why the
// attribute methods are overridden on top of the vector ones.
class CDArrowObject : public CDVectorObject
{
public:
    CDArrowObject();
    CDObject* Clone(bool deep) const override;
    int GetType() const override { return DOT_ARROW; }
    void DrawFeedback(HDC dc, const RECT& r) override;
    bool EndTrack(CDMouseState& s) override;
    bool Draw(HDC dc, const RECT& device, const RECT& page) override;
    // Empty, so asking an arrow for its selection frame draws nothing.
    void DrawFrame(HDC, const RECT&, const RECT&) override {}
    void ResizeAtHandle(LONG dx, LONG dy, int handle, bool live) override;
    void Rotate(double degrees, LONG cx, LONG cy, LONG dx, LONG dy, RECT& out) override;
    bool Serialize(HGLOBAL* handles, int index) const override;
    bool HandleEnabled(int index) const override;
    // Has to come before ResizeAtHandle, which receives only a movement and a handle and relies on
    // the object for anything remembered about the drag.
    bool BeginResize(int handle, CDMouseState* s) override;
    bool HitTest(LONG x, LONG y, LONG tolerance) const override;
    bool SetAttributes(const CDAttributeRecord& rec, int& changed) override;
    bool GetAttributes(CDAttributeRecord& rec) const override;
    HPEN MakePen() override;
    HBRUSH MakeBrush() override;
    void DrawPrimitive(HDC dc, const RECT& r) override;

    POINT StartPoint() const;
    POINT EndPoint() const;
    // The head's outline points in page units (tip first), as drawn.
    static std::vector<POINT> HeadPoints(const CDArrowHead& head, POINT from, POINT tip);

    // Selectors and not coordinates. With bounds (100, 200, 500, 300), a start of {0, 1} is the
    // point (100, 300) and an end of {1, 0} is (500, 200).
    LONG startCorner[2];    // x flag (0 left, 1 right), y flag (0 top, 1 bottom)
    LONG endCorner[2];
    CDArrowHead startHead;
    CDArrowHead endHead;
    LONG resizeMode;        // 0 normal, 1 dragging the start, 2 the end
    POINT anchor;

private:
    void DrawHead(HDC dc, const CDArrowHead& head, POINT from, POINT tip);
};

// Keeps its points relative to the bounds, so moving or stretching the bounds carries the figure
// along without rewriting each point.
class CDPolyObject : public CDVectorObject
{
public:
    CDPolyObject();
    CDObject* Clone(bool deep) const override;
    int GetType() const override { return DOT_POLY; }
    bool BeginTrack(CDMouseState& s) override;
    void EraseFeedback(HDC dc, const RECT& r) override;
    void DrawFeedback(HDC dc, const RECT& r) override;
    bool EndTrack(CDMouseState& s) override;
    bool DoubleClick(CDMouseState& s) override;
    bool WantsMultiClick() const override { return true; }
    bool Draw(HDC dc, const RECT& device, const RECT& page) override;
    void Rotate(double degrees, LONG cx, LONG cy, LONG dx, LONG dy, RECT& out) override;
    bool Serialize(HGLOBAL* handles, int index) const override;
    bool GetPoints(std::vector<POINT>& points) const override;
    // Defined only because the base declares it pure; the figure is drawn through the overridden
    // Draw instead.
    void DrawPrimitive(HDC, const RECT&) override {}

    // Normalises page-unit points to the bounds (bounds = their bounding box).
    void SetPagePoints(const std::vector<POINT>& pts);
    void Finish();

    // With a left edge of 1000 and a width of 4000, x = 2000 is stored as 1000 / 4000 * 2^30 =
    // 268435456. Multiplying such a value by a width overflows 32 bits, so use 64-bit or
    // floating-point arithmetic; a zero width or height must not be used as a divisor.
    std::vector<POINT> points;   // normalised to the bounds, 0..2^30
    // Stored apart from the vector, so changing the size of points does not update it.
    LONG count;
    LONG leaveOpen;
    // Not normalised, because the bounding box is still growing while points are added.
    std::vector<POINT> raw;      // page units while the figure is being drawn
};

class CDImageObject : public CDObject
{
public:
    CDImageObject();
    // The caller's reference passes to this object, so the caller must not release it afterwards
    // unless it added one of its own.
    CDImageObject(int kind, IImageLibObject* image);   // takes the reference
    ~CDImageObject() override;
    CDObject* Clone(bool deep) const override;
    int GetType() const override { return DOT_IMAGE; }
    bool IsImage() const override { return true; }
    bool Draw(HDC dc, const RECT& device, const RECT& page) override;
    bool PaintPixels(const RECT& r, COLORREF value) override;
    bool CropTo(const RECT& r) override;
    bool Serialize(HGLOBAL* handles, int index) const override;
    void GetResolution(LONG& x, LONG& y) const override;
    bool FindImageIn(RECT& r, CDImageObject*& image, int& clipped) override;

    bool PrepareForEffect(long effect);
    // area is untyped and areaKind says how to read it, so the two must always be passed as a
    // matching pair.
    bool ApplyEffect(long effect, const void* area, long areaKind, const VARIANT& parameter);
    void FitIntoPage();
    // The pixel rectangle under a page-unit rectangle.
    RECT ToPixels(const RECT& r) const;
    // Size in page units of the held image at its resolution.
    SIZE NaturalSize() const;

    int kind;
    // Mutable so that const methods can exchange the library object. kind is not mutable, so such
    // a method cannot record a different kind along with it.
    mutable IImageLibObject* image;
    CDObject* replacedPlaceholder;
};

// Text settings kept apart from the text object, which holds them by pointer; hence the virtual
// destructor. Their bits, AM_TEXT (0x1FC00F), do not overlap AM_VECTOR, so one record can carry
// both sets without a clash.
struct CDTextAttributes
{
    CDTextAttributes();
    virtual ~CDTextAttributes() {}
    virtual bool SetAttributes(const CDAttributeRecord& rec, int& changed);   // 0
    virtual bool GetAttributes(CDAttributeRecord& rec) const;                 // 1

    // The size independent of any device: 12 points are 3000 page units. The height inside a
    // LOGFONTA depends on the device it is drawn on.
    LONG pointSize;
    LOGFONTA font;
    LONG reserved1;
    COLORREF textColour;
    COLORREF backColour;
    LONG transparent;
    LONG shadowOn, shadowOffset, shadowDirection;
    LONG shadowIntensity;
    COLORREF shadowColour;
    LONG curveLayout;
    LONG alignment;
};

// Text forms, each cut at kTextFormMax characters for drawing.
const size_t kTextFormMax = 999;
// These return new strings and leave the source untouched, so the cut for drawing never shortens
// the stored text.
std::string DisplayForm(const char* text);
std::string EditingForm(const char* text);
std::string SingleLineForm(const char* text);

class CDTextObject : public CDObject
{
public:
    explicit CDTextObject(bool opaque = false);
    ~CDTextObject() override;
    CDObject* Clone(bool deep) const override;
    int GetType() const override { return DOT_TEXT; }
    bool IsText() const override { return true; }
    bool EndTrack(CDMouseState& s) override;
    bool Draw(HDC dc, const RECT& device, const RECT& page) override;
    bool Serialize(HGLOBAL* handles, int index) const override;
    // Text has no pixels of its own, so it reports a fixed 300 dpi, or 60 page units to a pixel.
    void GetResolution(LONG& x, LONG& y) const override { x = 300; y = 300; }
    bool SetAttributes(const CDAttributeRecord& rec, int& changed) override;
    bool GetAttributes(CDAttributeRecord& rec) const override;

    bool SetText(const char* s);
    RECT InnerBox(const RECT& b) const;
    RECT OuterBox(const RECT& box) const;
    RECT CurveBox(const RECT& box) const;
    RECT ExpandCurveBox(const RECT& box) const;
    // Const and returning its result: the bounds stay as they are until the caller stores the new
    // box.
    RECT Measure(HDC dc, const RECT& pageRect, const RECT& deviceRect) const;
    // windows.h defines this name as a macro for the A or W function, so the method is really
    // compiled under that name; units built with different UNICODE settings would not link.
    HFONT CreateFont(const RECT& pageRect, const RECT& deviceRect) const;
    UINT DrawFlags() const;
    // Both ends count: 1021 qualifies and 1022 does not.
    bool WrapsField() const { return fieldCode >= 1000 && fieldCode <= 1021; }

    // A member-by-member copy would leave two objects sharing this buffer and the attributes
    // below; use Clone to duplicate a text.
    char* text;
    CDTextAttributes* attributes;
    // Not drawn while the in-place editor shows it; never copied or stored.
    bool editing = false;
};

// Tools: never put into a page, no gem record.
class CDSelectTracker : public CDObject
{
public:
    CDSelectTracker();
    CDObject* Clone(bool) const override { return nullptr; }
    int GetType() const override { return DOT_TRACKER; }
    bool IsTool() const override { return true; }
    bool HasChanged() const override { return moved != 0; }
    bool BeginTrack(CDMouseState& s) override;
    void Track(CDMouseState& s) override;
    bool EndTrack(CDMouseState& s) override;
    void DrawFeedback(HDC, const RECT&) override {}

    int handle;
    double aspect;
    int firstMove;
    // Non-zero makes HasChanged() true.
    int moved;
    CDPageObject* target;     // the page being edited
    POINT last, press;
    LONG totalDx, totalDy;
};

class CDEffectBrush : public CDObject
{
public:
    CDEffectBrush();
    ~CDEffectBrush() override;
    CDObject* Clone(bool) const override { return nullptr; }
    int GetType() const override { return DOT_BRUSH; }
    bool IsTool() const override { return true; }
    bool BeginTrack(CDMouseState& s) override;
    void EraseFeedback(HDC, const RECT&) override {}
    void DrawFeedback(HDC dc, const RECT& r) override;
    void Track(CDMouseState& s) override;
    bool EndTrack(CDMouseState& s) override;

    long effect;
    // A VARIANT must be initialised before it is first read or cleared; the attribute record
    // carries only integer parameters in its own copy.
    VARIANT parameter;
    LONG shape;
    CDImageObject* targetImage;
    SIZE deviceSize;
    SIZE pageSize;
    CDPageObject* target;
    bool prepared;
    POINT last;

private:
    void Dab(const POINT& at);
};

// BeginTrack only accepts the press and Track does nothing, so the colour is taken in EndTrack,
// where the button is released.
class CDColorPicker : public CDObject
{
public:
    explicit CDColorPicker(int mode) : mode(mode) {}
    CDObject* Clone(bool) const override { return nullptr; }
    int GetType() const override { return DOT_PICKER; }
    bool IsTool() const override { return true; }
    void Track(CDMouseState&) override {}
    bool EndTrack(CDMouseState& s) override;
    bool BeginTrack(CDMouseState&) override { return true; }
    int mode;   // 1 line colour, 2 fill colour, 3 text colour
    // Zero is also black, so this value alone does not show whether a colour was picked.
    COLORREF picked = 0;
};

// Adds to the group the state of an editing session: what is selected, which images an effect will
// touch, the zoom and the scroll position.
class CDPageObject : public CDGroupObject
{
public:
    CDPageObject();
    ~CDPageObject() override;
    CDObject* Clone(bool deep) const override;
    int GetType() const override { return DOT_PAGE; }
    bool Draw(HDC dc, const RECT& device, const RECT& page) override;
    bool CropTo(const RECT& r) override;
    bool Serialize(HGLOBAL* handles, int index) const override;
    bool HitHandle(LONG x, LONG y, int& index) override;
    bool BeginResize(int handle, CDMouseState* s) override;
    virtual bool SelectAt(LONG x, LONG y, DWORD keys, LONG tolerance);   // 41

    // Selection
    void Select(CDObject* o);
    void Deselect(CDObject* o);
    void DeselectAll();
    void SelectAll();
    void SelectNthImage(int n);
    CDObject* SingleSelected() const;
    CDImageObject* SingleSelectedImage() const;
    bool FirstSelectedIsVector() const;
    int CountSelectedOfType(int type) const;
    int IndexOfFirstSelectedImage(bool needsPlaceholder) const;
    int CountImages() const;
    bool AnySelectedWrappingField() const;
    CDTextObject* FindTextByField(LONG code) const;
    bool IsPageSized(const RECT& r) const;

    // Editing
    void Insert(CDObject* o, bool atFront, bool select);
    void InsertAt(CDObject* o, size_t position, bool select);
    // An object may be in the children, selection and target lists at once; it has to leave them
    // all before it is destroyed, or a later loop follows a dangling pointer.
    void Delete(CDObject* o);
    void DeleteSelection();
    // Takes an object out of the page's lists without destroying it.
    void Detach(CDObject* o);
    bool MoveSelection(LONG dx, LONG dy);
    void ResizeSelection(LONG dx, LONG dy, int handle, bool live);
    void ScaleSelection(double sx, double sy, int handle, bool scaleAnchor);
    bool Align(int command);
    bool CentreOnPage(int command);
    bool Distribute(int command);
    void BringToFront();
    void BringForward();
    void SendBackward();
    void SendToBack();

    // Images
    CDImageObject* AddImageFile(const char* path, bool select);
    CDImageObject* AddImage(int kind, HGLOBAL dib, bool growPage);
    // Reports an HRESULT, unlike its bool neighbours. S_OK is zero, so test it with SUCCEEDED or
    // FAILED and not as a truth value.
    HRESULT InsertBlankImage(const RECT& r, LONG xdpi, LONG ydpi);
    bool ReplacePlaceholder(const char* path, bool select, bool keep);
    bool ReplaceLastImageWithPage(const CDPageObject& other, bool atFront);
    // Comes first when applying an effect: PrepareTargets and ApplyEffectToTargets take no image
    // list and work on targets.
    int CollectTargets(RECT* r, int& clipped);
    bool PrepareTargets(long effect);
    // Null when nothing has been collected.
    CDImageObject* FirstTarget() const { return targets.empty() ? nullptr : targets[0]; }
    bool ApplyEffectToTargets(long effect, const void* area, long areaKind, const VARIANT& parameter);
    bool ConvertTargetsToGray();

    // Rendering
    bool DrawPage(HDC dc, const RECT& device, const RECT& page, HDC backBuffer);
    void GetResolutionOf(bool all, LONG& x, LONG& y) const;
    void GetBitDepthOf(LONG& bits, bool& allGray) const;
    // The resolution sets the bitmap size: 9000 units at 300 dpi are 9000 * 300 / 18000 = 150
    // pixels.
    bool FlattenObjects(HDC dc, bool selectionOnly, LONG xdpi, LONG ydpi);
    bool FlattenPage(HDC dc, bool usePageRect, LONG xdpi, LONG ydpi, int& changed);

    // Text
    bool AutoSizeTexts(const std::vector<CDObject*>& list, HDC dc, const RECT& pageRect,
                       const RECT& deviceRect);
    bool SetTextWidths(const std::vector<CDObject*>& list, LONG width);

    // Gives ids 0, 1, 2... in pre-order; returns the next free id.
    int Renumber();

    LONG pageSpare;
    LONG pageValue[2];
    COLORREF background;
    CDObject* referenceMark;
    // Repeats what DOF_SELECTED says on each object. Go through the selection methods, because
    // changing only the list or only the flag makes them disagree.
    std::vector<CDObject*> selection;
    // Plain pointers into the page's images, usable only as long as those images exist.
    std::vector<CDImageObject*> targets;
    LONG zoomCommand;
    double zoomFactor;
    LONG scrollX, scrollY;
    // Held by value, so a pointer to it must not outlive the page, and its scale is that of the
    // last Set.
    CDMapper mapper;
};

// Renders obj over rect (page units) into a 24-bit packed bitmap.
bool RenderToDIB(CDObject* obj, HDC dc, const RECT* rect, bool background, COLORREF fill,
                 LONG xdpi, LONG ydpi, LONG width, LONG height, HGLOBAL& dib);
bool FlattenObject(CDObject* obj, HDC dc, const RECT* rect, LONG xdpi, LONG ydpi,
                   CDObject*& out, bool& created);

// Bitmap utilities shared with the control.
HGLOBAL PackDIB(HDC dc, HBITMAP bitmap, LONG xdpi, LONG ydpi);
HGLOBAL MaskDIB(HDC dc, LONG width, LONG height, const RECT& r);
// A DIB header stores pixels per metre and not dpi, hence the conversion helper below.
void SetDIBResolution(HGLOBAL handle, LONG xdpi, LONG ydpi);
// In a DIB header a used count of zero means the full table, which is 256 entries for an 8-bit
// image.
DWORD ColourTableSize(int bitCount, DWORD used);
HGLOBAL CopyHandle(HGLOBAL handle);
// An inch is 0.0254 metres, so 300 dpi is about 11811 pixels per metre.
LONG DpiToPelsPerMetre(LONG dpi);
