// Image objects through the registered image library: drawing, effects and
// their targets, kind switching, placeholders, flattening and the undo
// stack, pixels read back from memory contexts.
#include "fixtures.h"
#include "DUndoStack.h"
#include <fstream>
#include <cstring>
#include <memory>

namespace {

// Writes a 40 x 20 BMP (left half red, right half blue) at 72 dpi.
std::string WriteBmp(const char* name)
{
    IImageLibObject* o = NewLib(40, 20, 72);
    // Left, top, right and bottom in pixels; the right edge is exclusive, so the two halves meet
    // at x = 20 without overlap.
    LONG left[4] = {0, 0, 20, 20}, right[4] = {20, 0, 40, 20};
    ImgLib::ApplyEffect(o, ILE_PAINT, left, 1, I4(RGB(255, 0, 0)));
    ImgLib::ApplyEffect(o, ILE_PAINT, right, 1, I4(RGB(0, 0, 255)));
    char dir[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, dir);
    std::string path = std::string(dir) + "\\" + name;
    std::wstring w(path.begin(), path.end());
    BSTR b = SysAllocString(w.c_str());
    EXPECT_EQ(S_OK, o->SaveFile(b, 6, 0));
    SysFreeString(b);
    o->Release();
    return path;
}

// Reads the reference count and leaves it unchanged; valid only while the caller holds a
// reference.
ULONG Refs(IUnknown* u) { u->AddRef(); return u->Release(); }

} // namespace

TEST(Images, DrawStretchedIntoTheirBounds)
{
    ComInit com;
    std::unique_ptr<CDPageObject> p(NewPage());
    // At 250 units a pixel the bounds cover canvas pixels 20 to 60 across and 20 to 40 down. The
    // 20 x 10 image is doubled in each direction.
    CDImageObject* img = NewImage(5000, 5000, 15000, 10000, 20, 10);
    p->Insert(img, false, false);
    LONG area[4] = {0, 0, 10, 10};
    ImgLib::ApplyEffect(img->image, ILE_PAINT, area, 1, I4(RGB(0, 200, 0)));
    // The canvas starts in a colour the page does not use, so white read back shows that the page
    // or the image was really drawn there.
    Canvas c(100, 100, RGB(9, 9, 9));
    p->DrawPage(c.dc(), R(0, 0, 100, 100), p->bounds, nullptr);
    // The ten painted image columns end at canvas x = 40: 25 lies in the green half and 55 in the
    // white one.
    EXPECT_EQ(RGB(0, 200, 0), c.At(25, 30));
    EXPECT_EQ(RGB(255, 255, 255), c.At(55, 30));
    EXPECT_EQ(RGB(255, 255, 255), c.At(10, 10));   // the page's own white
    EXPECT_EQ(RGB(255, 255, 255), c.At(25, 45));
}

TEST(Images, AddFromFileFitsIntoThePageAndReportsFailures)
{
    ComInit com;
    // Installed before the file that cannot be opened, so the failure is recorded and no message
    // box stops the run.
    MessageLog log;
    std::string path = WriteBmp("halves.bmp");
    std::unique_ptr<CDPageObject> p(NewPage(8000, 8000));
    CDImageObject* img = p->AddImageFile(path.c_str(), true);
    ASSERT_TRUE(img != nullptr);
    // 40 x 20 pixels at 72 dpi are 40 x 20 points, or 10000 x 5000 units. Scaled by 0.8 to the
    // page width they become 8000 x 4000, and centring leaves 2000 above and below.
    EXPECT_TRUE(SameRect(img->bounds, R(0, 2000, 8000, 6000)));   // 10000 x 5000, fitted
    EXPECT_EQ(img, p->SingleSelected());
    EXPECT_EQ(nullptr, p->AddImageFile("no such file.bmp", true));
    EXPECT_EQ(1u, p->children.size());
    ASSERT_EQ(1u, MessageLog::texts.size());   // message 7003 went through the sink
}

TEST(Images, EffectsOnTargetsAndTheirAreas)
{
    ComInit com;
    std::unique_ptr<CDPageObject> p(NewPage());
    CDImageObject* a = NewImage(0, 0, 5000, 5000, 20, 20);
    CDImageObject* b = NewImage(10000, 10000, 15000, 15000, 20, 20);
    p->Insert(a, false, false);
    p->Insert(b, false, false);
    int clipped = 0;
    EXPECT_EQ(2, p->CollectTargets(nullptr, clipped));   // nothing selected: every image
    p->Select(b);
    EXPECT_EQ(1, p->CollectTargets(nullptr, clipped));
    EXPECT_EQ(b, p->FirstTarget());
    RECT area = R(-1000, -1000, 2500, 2500);
    // A given area takes precedence over the selection: image b is still selected, yet the one
    // under the area is found. The area is trimmed in place and clipped reports that.
    EXPECT_EQ(1, p->CollectTargets(&area, clipped));
    EXPECT_EQ(a, p->FirstTarget());
    EXPECT_EQ(1, clipped);
    EXPECT_TRUE(SameRect(area, R(0, 0, 2500, 2500)));
    // Preparing comes before applying, because it may have to switch a target to another library
    // kind or depth.
    ASSERT_TRUE(p->PrepareTargets(ILE_PAINT));
    ASSERT_TRUE(p->ApplyEffectToTargets(ILE_PAINT, &area, 1, I4(RGB(255, 0, 0))));
    // Page units are converted to image pixels: 5000 units hold 20 pixels, so the area of 2500
    // paints columns and rows 0 to 9. Pixel 5 is red and 15 untouched.
    EXPECT_EQ(RGB(255, 0, 0), PixelOfLib(a->image, 5, 5));      // the top-left quarter
    EXPECT_EQ(RGB(255, 255, 255), PixelOfLib(a->image, 15, 5));
    // A polygon area, in page units.
    std::vector<POINT> tri = {{0, 2500}, {5000, 2500}, {5000, 5000}};
    // In pixels the triangle is (0, 10), (20, 10), (20, 20), with a slanted edge at y = 10 + x /
    // 2. At x = 18 the edge is at 19, so y = 12 is inside; at x = 2 it is at 11, so y = 18 is
    // outside.
    p->targets = {a};
    // For a polygon the area argument is the point vector and the count its number of points; for
    // a rectangle the count is 1.
    ASSERT_TRUE(p->ApplyEffectToTargets(ILE_LASSO_INVERT, &tri, 3, I4(0)));
    EXPECT_EQ(RGB(0, 0, 0), PixelOfLib(a->image, 18, 12));
    EXPECT_EQ(RGB(255, 255, 255), PixelOfLib(a->image, 2, 18));
    // The area lies on the page but over no image, so there is no target even though b is
    // selected.
    EXPECT_EQ(0, p->CollectTargets(&(area = R(20000, 0, 21000, 1000)), clipped));
}

TEST(Images, PrepareSwitchesKindAndDepthForTheEffect)
{
    ComInit com;
    CDImageObject img(3, NewLib(8, 8));
    // Starting at one bit per pixel makes the change of depth visible in the check for 24.
    ImgLib::ApplyEffect(img.image, ILE_TO_1BIT, nullptr, 0, I4(0));
    ASSERT_TRUE(img.PrepareForEffect(ILE_MOSAIC));   // kind 3 cannot: moved to kind 5
    EXPECT_EQ(5, img.kind);
    long k = 0;
    img.image->GetKind(&k);
    // The field in the image object and the kind reported by the library object must agree after a
    // switch.
    EXPECT_EQ(5, k);
    EXPECT_EQ(24, ImgLib::BitDepth(img.image));       // the depth the effect needs
    ASSERT_TRUE(img.PrepareForEffect(ILE_REDEYE));    // kind 5 cannot: back to 3
    EXPECT_EQ(3, img.kind);
    // When neither kind supports the effect, the call returns false.
    EXPECT_FALSE(img.PrepareForEffect(40305));        // nobody can
}

TEST(Images, RotationTurnsThePageWhenTheImageCoversIt)
{
    ComInit com;
    struct Case { RECT image; RECT pageAfter; RECT imageAfter; };
    // The first image fills the page, so both turn and swap their sides. The second is turned
    // about its centre (2000, 1000), which gives 1000 to 3000 across and -1000 to 3000 down; it is
    // then moved down to start at 0, and the page keeps its shape.
    const Case cases[] = {
        {R(0, 0, 20000, 10000), R(0, 0, 10000, 20000), R(0, 0, 10000, 20000)},
        {R(0, 0, 4000, 2000), R(0, 0, 20000, 10000), R(1000, 0, 3000, 4000)},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CDPageObject> p(NewPage(20000, 10000));
        CDImageObject* img = NewImage(c.image.left, c.image.top, c.image.right, c.image.bottom, 40, 20);
        p->Insert(img, false, true);
        int clipped;
        p->CollectTargets(nullptr, clipped);
        ASSERT_TRUE(p->ApplyEffectToTargets(ILE_ROTATE, nullptr, 0, I4(90)));
        EXPECT_TRUE(SameRect(p->bounds, c.pageAfter));
        EXPECT_TRUE(SameRect(img->bounds, c.imageAfter))
            << img->bounds.left << "," << img->bounds.top << "," << img->bounds.right << "," << img->bounds.bottom;
        // The pixels themselves are turned as well: 40 x 20 becomes 20 x 40.
        EXPECT_EQ(20, ImgLib::Width(img->image));
        EXPECT_EQ(40, ImgLib::Height(img->image));
    }
}

TEST(Images, CropAndPageCrop)
{
    ComInit com;
    std::unique_ptr<CDPageObject> p(NewPage());
    CDImageObject* img = NewImage(0, 0, 10000, 10000, 40, 40);
    p->Insert(img, false, false);
    p->Insert(NewRect(5000, 5000, 15000, 15000), false, false);
    CDEllipseObject* e = new CDEllipseObject;
    e->bounds = R(8000, 8000, 12000, 12000);
    p->Insert(e, false, false);
    p->Insert(NewRect(20000, 20000, 21000, 21000), false, false);
    // Everything is shifted by 2500 so that the new page starts at 0. The rectangle is cut at
    // 10000 and ends up at 2500 to 7500, while an ellipse crossing the edge is removed, not cut.
    ASSERT_TRUE(p->CropTo(R(2500, 2500, 10000, 10000)));
    EXPECT_TRUE(SameRect(p->bounds, R(0, 0, 7500, 7500)));
    ASSERT_EQ(2u, p->children.size());   // the cut ellipse and the rectangle outside are gone
    EXPECT_TRUE(SameRect(img->bounds, R(0, 0, 7500, 7500)));
    // 40 pixels over 10000 units are 250 units a pixel, so the 7500 units that remain hold 30.
    EXPECT_EQ(30, ImgLib::Width(img->image));
    EXPECT_TRUE(SameRect(p->children[1]->bounds, R(2500, 2500, 7500, 7500)));
}

TEST(Images, ClonesShareOrCopyTheLibraryObject)
{
    ComInit com;
    CDImageObject img(3, NewLib(4, 4));
    ULONG before = Refs(img.image);
    {
        // A shallow clone points to the same library object and adds one reference. The deep clone
        // gets an object of its own, so it leaves this count alone.
        std::unique_ptr<CDObject> shallow(img.Clone(false));
        EXPECT_EQ(img.image, static_cast<CDImageObject*>(shallow.get())->image);
        EXPECT_EQ(before + 1, Refs(img.image));
        std::unique_ptr<CDObject> deep(img.Clone(true));
        CDImageObject* d = static_cast<CDImageObject*>(deep.get());
        EXPECT_NE(img.image, d->image);
        // Painting the original must not show in the deep clone, which stays white.
        ImgLib::SetPixelValue(img.image, 1, 1, RGB(0, 0, 0));
        EXPECT_EQ(RGB(255, 255, 255), PixelOfLib(d->image, 1, 1));
    }
    // Both clones are gone at the end of the block, and with them the shared reference.
    EXPECT_EQ(before, Refs(img.image));
}

TEST(Images, FlattenPageIntoOneImage)
{
    ComInit com;
    // 18000 units are 72 points, so at 72 dpi the flattened page is 72 pixels wide and the blue
    // rectangle covers the first 36.
    std::unique_ptr<CDPageObject> p(NewPage(18000, 18000));
    p->Insert(NewRect(0, 0, 9000, 9000, true, RGB(0, 0, 255)), false, false);
    // Starts at a value the call does not report, so that both 1 and 0 are known to have been
    // written.
    int changed = -1;
    ASSERT_TRUE(p->FlattenPage(nullptr, true, 72, 72, changed));
    EXPECT_EQ(1, changed);
    ASSERT_EQ(1u, p->children.size());
    ASSERT_TRUE(p->children[0]->IsImage());
    CDImageObject* img = static_cast<CDImageObject*>(p->children[0]);
    EXPECT_EQ(72, ImgLib::Width(img->image));
    EXPECT_EQ(RGB(0, 0, 255), PixelOfLib(img->image, 10, 10));
    EXPECT_EQ(RGB(255, 255, 255), PixelOfLib(img->image, 50, 50));
    // Already one page-sized image at that resolution: nothing to do.
    ASSERT_TRUE(p->FlattenPage(nullptr, true, 72, 72, changed));
    // Success and change are separate answers: the call returns true, reports 0 and leaves the
    // same image object in place.
    EXPECT_EQ(0, changed);
    EXPECT_EQ(img, p->children[0]);
    // Selection only, at the objects' own resolution.
    p->Insert(NewRect(0, 0, 3600, 3600), false, true);
    // Only the selected rectangle is turned into an image; the page image below it stays, and the
    // new one is selected in its turn.
    ASSERT_TRUE(p->FlattenObjects(nullptr, true, 0, 0));
    ASSERT_EQ(2u, p->children.size());
    EXPECT_TRUE(p->children[1]->IsImage());
    EXPECT_EQ(p->children[1], p->SingleSelected());
}

TEST(Images, PlaceholdersAreReplacedAndBroughtBack)
{
    ComInit com;
    std::string path = WriteBmp("placeholder.bmp");
    std::unique_ptr<CDPageObject> p(NewPage());
    p->Insert(NewRect(0, 0, 100, 100), false, false);
    CDImageObject* ph = NewImage(1000, 1000, 5000, 9000, 10, 20);   // taller than wide
    p->Insert(ph, false, true);
    // The new picture takes over the placeholder's index, bounds and selection and keeps the
    // placeholder for a later return.
    ASSERT_TRUE(p->ReplacePlaceholder(path.c_str(), true, true));
    ASSERT_EQ(2u, p->children.size());
    CDImageObject* img = static_cast<CDImageObject*>(p->children[1]);
    EXPECT_EQ(ph, img->replacedPlaceholder);
    // The file is 40 x 20 and the placeholder taller than wide, so the picture is turned to 20 x
    // 40. That matches the 4000 x 8000 bounds exactly, so they need no change.
    EXPECT_EQ(20, ImgLib::Width(img->image));   // turned to match the placeholder
    EXPECT_EQ(img, p->SingleSelected());
    EXPECT_TRUE(SameRect(img->bounds, R(1000, 1000, 5000, 9000)));
    // A null path asks for the kept placeholder. The same object returns to its old place and
    // selection, and a second request fails because nothing is kept any more.
    ASSERT_TRUE(p->ReplacePlaceholder(nullptr, true, false));
    EXPECT_EQ(ph, p->children[1]);
    EXPECT_EQ(ph, p->SingleSelected());
    EXPECT_FALSE(p->ReplacePlaceholder(nullptr, true, false));   // nothing kept to bring back
    ASSERT_TRUE(p->ReplacePlaceholder("", true, false));
    EXPECT_EQ(1u, p->children.size());
}

TEST(Tools, EffectBrushPaintsDabsAndClonesFromTheCross)
{
    ComInit com;
    std::unique_ptr<CDPageObject> p(NewPage());
    // Page, canvas and image all measure 100 pixels a side, so 250 units are one pixel in each of
    // them.
    p->mapper.Set(p->bounds, R(0, 0, 100, 100));
    CDImageObject* img = NewImage(0, 0, 25000, 25000, 100, 100);
    p->Insert(img, false, false);
    CDMergeState rec = {};
    MakeDefaultRecord(rec.record, false, nullptr);
    rec.record.effect = ILE_PAINT;
    rec.record.fillColour = RGB(0, 128, 0);
    rec.record.brushWidth = rec.record.brushHeight = 10;
    rec.record.brushShape = 1;
    CDEffectBrush brush;
    brush.target = p.get();
    CDMouseState s = {};
    s.page = {5000, 5000};
    s.record = &rec;
    // The first dab falls at pixel (20, 20) as soon as tracking begins. With a brush 10 pixels
    // wide it reaches about five to each side, so 26 stays white.
    ASSERT_TRUE(brush.BeginTrack(s));
    EXPECT_EQ(RGB(0, 128, 0), PixelOfLib(img->image, 20, 20));
    EXPECT_EQ(RGB(255, 255, 255), PixelOfLib(img->image, 26, 20));
    s.page = {15000, 5000};
    // The end of the stroke paints too, here at pixel 60.
    brush.EndTrack(s);
    EXPECT_EQ(RGB(0, 128, 0), PixelOfLib(img->image, 60, 20));

    // Clone: the cross at (20, 20) pixels; painting at (70, 70) copies from 50 pixels up-left.
    p->referenceMark = new CDCrossObject;
    // The centre of these bounds, 5000, is pixel 20, where the first dab left green to copy from.
    p->referenceMark->bounds = R(2500, 2500, 7500, 7500);
    rec.record.effect = ILE_CLONE;
    CDEffectBrush clone;
    clone.target = p.get();
    s.page = {17500, 17500};
    ASSERT_TRUE(clone.BeginTrack(s));
    EXPECT_EQ(VT_I4, clone.parameter.vt);
    // The offset from brush to source, 20 - 70 = -50, is packed twice into one 32-bit value, one
    // axis in each 16-bit half.
    EXPECT_EQ(short(-50), short(clone.parameter.lVal & 0xFFFF));
    EXPECT_EQ(short(-50), short(clone.parameter.lVal >> 16));   // the low word's sign stays out
    EXPECT_EQ(RGB(0, 128, 0), PixelOfLib(img->image, 70, 70));
    CDEffectBrush none;
    none.target = p.get();
    s.page = {30000, 30000};
    // The point lies outside the page of 25000 units, so there is nothing to paint on and tracking
    // does not begin.
    EXPECT_FALSE(none.BeginTrack(s));
}

TEST(Tools, ColourPickerMergesIntoTheDefaults)
{
    // The buffer has one colour throughout; the picker reads the pixel under the device position
    // from it.
    Canvas back(10, 10, RGB(10, 20, 30));
    struct Case { int mode; DWORD bits; };
    const Case cases[] = {{1, AM_LINECOLOUR}, {2, AM_TEXTBACK | AM_FILLCOLOUR}, {3, AM_TEXTCOLOUR}};
    for (const Case& c : cases) {
        CDMergeState rec = {};
        MakeDefaultRecord(rec.record, false, nullptr);
        // Set to known values before the pick, so that a merge writing more than the picked colour
        // would be noticed.
        rec.record.transparent = 1;
        rec.record.alignment = 2;
        CDColorPicker picker(c.mode);
        CDMouseState s = {};
        s.backBufferDC = back.dc();
        s.device = {4, 4};
        s.record = &rec;
        ASSERT_TRUE(picker.EndTrack(s));
        EXPECT_EQ(RGB(10, 20, 30), picker.picked);
        // Comparing two conditions checks both directions: the field takes the colour in its own
        // mode and keeps its default in the others.
        EXPECT_EQ(c.mode == 1, rec.record.lineColour == RGB(10, 20, 30)) << c.mode;
        EXPECT_EQ(c.mode == 2, rec.record.fillColour == RGB(10, 20, 30)) << c.mode;
        EXPECT_EQ(c.mode == 3, rec.record.textColour == RGB(10, 20, 30)) << c.mode;
        // Picking a text colour leaves the background, transparency and alignment.
        EXPECT_EQ(c.mode == 2 ? RGB(10, 20, 30) : 0xFFFFFFu, rec.record.textBack) << c.mode;
        EXPECT_EQ(1, rec.record.transparent);
        EXPECT_EQ(2, rec.record.alignment);
    }
}

TEST(Undo, TrimmingTicksAndRestoringThePixels)
{
    ComInit com;
    DWORD now = 100;
    // A lambda converts to a plain function pointer only if it captures nothing, so the test clock
    // is reached through a static pointer.
    static DWORD* clock;
    clock = &now;
    // Each reading returns the current value and then steps it, which gives every push its own
    // tick, beginning with 100.
    CDUndoStack::Clock = [] { return (*clock)++; };
    CDUndoStack undo;
    CDPageObject* holder = NewPage();
    CDImageObject* img = NewImage(0, 0, 5000, 5000, 10, 10);
    holder->Insert(img, false, false);
    ASSERT_TRUE(undo.PushLimited(holder));
    // The push moved the original page into the stack and left a deep clone in the holder, so the
    // live image has to be looked up again.
    CDImageObject* live = static_cast<CDImageObject*>(holder->children[0]);
    ImgLib::ApplyEffect(live->image, ILE_PAINT, nullptr, 0, I4(RGB(0, 0, 0)));
    holder->Offset(0, 0);
    holder->children[0]->Offset(1000, 0);
    DWORD tick = 0;
    ASSERT_TRUE(undo.IsAvailable(tick));
    EXPECT_EQ(100u, tick);
    // Deletes the edited page and hands back the original, whose position and pixels were never
    // touched.
    ASSERT_TRUE(undo.Undo(holder));
    live = static_cast<CDImageObject*>(holder->children[0]);
    EXPECT_EQ(0, live->bounds.left);
    EXPECT_EQ(RGB(255, 255, 255), PixelOfLib(live->image, 5, 5));   // the pixels came back
    // On an empty stack both calls return false, and the holder keeps its page.
    EXPECT_FALSE(undo.Undo(holder));
    EXPECT_FALSE(undo.DropNewest());

    // Limit 10: eleven deep pushes keep ten.
    for (int i = 0; i < 11; ++i) ASSERT_TRUE(undo.PushLimited(holder));
    // The eleventh push finds the tenth deep entry at index 0 and drops it before adding its own.
    EXPECT_EQ(10u, undo.Size());
    // Limit 3 over deep, shallow, deep, deep: only the oldest goes.
    undo.Destroy();
    undo.limit = 3;
    undo.PushLimited(holder);
    undo.Push(holder);
    undo.PushLimited(holder);
    undo.PushLimited(holder);
    undo.PushLimited(holder);
    // The fourth deep push removes only index 0; the shallow entry above it does not count against
    // the limit and moves to the bottom.
    ASSERT_EQ(4u, undo.Size());
    EXPECT_EQ(0, undo.entries[0].deep);
    EXPECT_EQ(1, undo.entries[1].deep);
    ASSERT_TRUE(undo.IsAvailable(tick));
    EXPECT_EQ(undo.entries.back().tick, tick);
    // A limit of 0 keeps no deep steps.
    undo.limit = 0;
    EXPECT_FALSE(undo.PushLimited(holder));
    // The refused push has also emptied the stack, but the holder still has its page, which the
    // test deletes below.
    EXPECT_EQ(0u, undo.Size());
    undo.Destroy();
    delete holder;
    // Clock is static and the test version reads a local variable, so the real one must be back
    // before this function returns.
    CDUndoStack::Clock = [] { return GetTickCount(); };
}

TEST(Undo, ShallowEntriesShareTheLibraryObjects)
{
    ComInit com;
    CDUndoStack undo;
    CDPageObject* holder = NewPage();
    holder->Insert(NewImage(0, 0, 5000, 5000, 4, 4), false, false);
    IImageLibObject* lib = static_cast<CDImageObject*>(holder->children[0])->image;
    ULONG before = Refs(lib);
    ASSERT_TRUE(undo.Push(holder));
    // The filed page and the clone in the holder both refer to the same library object, hence one
    // reference more.
    EXPECT_EQ(before + 1, Refs(lib));
    EXPECT_EQ(lib, static_cast<CDImageObject*>(holder->children[0])->image);
    // Releases only the filed page's share; the page in the holder and its image stay usable.
    undo.Destroy();
    EXPECT_EQ(before, Refs(lib));
    delete holder;
}

TEST(LibrarySelection, ConfiguredKindAndSwitching)
{
    ComInit com;
    char windows[MAX_PATH], self[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string win = std::string(windows) + "\\imagelib_kindtest.ini";
    // The end of the range is one past the last backslash, so the folder keeps its separator. Full
    // paths matter because a bare file name would be written to the Windows directory.
    std::string mine = std::string(self, std::strrchr(self, '\\') + 1) + "imagelib_kindtest.ini";
    SetImageLibIniName("imagelib_kindtest.ini");
    auto write = [](const std::string& path, const char* value) {
        // Deleting first means that a null value leaves no file, and nothing from the previous
        // case can be read.
        DeleteFileA(path.c_str());
        if (value) WritePrivateProfileStringA("Test", "Library", value, path.c_str());
    };
    struct Case { const char* windows; const char* module; int kind; };
    // A value in the Windows directory wins even if unusable: 7 gives the default 3 and the 4
    // beside the module is not consulted. That one counts only when the first is absent, and text
    // that is no number gives 3 as well.
    const Case cases[] = {{"7", "4", 3}, {"5", nullptr, 5}, {nullptr, "4", 4}, {nullptr, nullptr, 3},
                          {nullptr, "x", 3}};
    for (const Case& c : cases) {
        write(win, c.windows);
        write(mine, c.module);
        EXPECT_EQ(c.kind, ConfiguredKind()) << (c.windows ? c.windows : "-") << " " << (c.module ? c.module : "-");
    }
    // Removes both files and the test name, so that later tests do not pick up a kind from here.
    write(win, nullptr);
    write(mine, nullptr);
    SetImageLibIniName(nullptr);
    // Kind 5 is paired with 3, and both 3 and 4 lead to 5.
    EXPECT_EQ(3, OtherKind(5));
    EXPECT_EQ(5, OtherKind(3));
    EXPECT_EQ(5, OtherKind(4));
    EXPECT_EQ(nullptr, CreateImageLib(6));

    IImageLibObject* o = NewLib(3, 3);
    // One black pixel in the corner serves as a mark to show that the content came along with the
    // switch.
    ImgLib::SetPixelValue(o, 2, 2, RGB(0, 0, 0));
    IImageLibObject* moved = SwitchKind(o, 5);   // releases o
    ASSERT_TRUE(moved != nullptr);
    EXPECT_EQ(RGB(0, 0, 0), PixelOfLib(moved, 2, 2));
    IImageLibObject* empty = CreateImageLib(3);
    // After a failed switch the caller still owns the old object with its single reference and has
    // to release it.
    EXPECT_EQ(nullptr, SwitchKind(empty, 5));   // nothing to move: the old one is kept
    EXPECT_EQ(1u, Refs(empty));
    empty->Release();
    moved->Release();
    IImageLibObject* bad = CreateImageLib(3);
    try {
        ImgLib::SetPixelValue(bad, 9, 9, 0);   // holds no image
        // Reached only if the call returns normally, which would mean the error was lost.
        ADD_FAILURE() << "no error raised";
    } catch (const _com_error& e) {
        EXPECT_EQ(E_UNEXPECTED, e.Error());
        // The identifier comes from the error information, so the library must have supplied that
        // along with the error code.
        EXPECT_TRUE(IsEqualGUID(IID_IImageLibObject, e.GUID_()));
    }
    bad->Release();
}
