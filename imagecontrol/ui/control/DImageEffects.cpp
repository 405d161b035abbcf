// The control's image effects: which images an effect works on, the
// preview component that asks for its parameter, undo, the hint window of
// the long effects, and the two-stage effects that first need a reference
// point or a lasso.
#include "DSheet.h"

#include "DEffects.h"
#include "DQuickWindow.h"
#include "QuirePreview.h"

namespace {

// Runs image effects on the page's targets. A command goes from OnEffect to EffectCommand, which
// passes it to RunEffect or, for the two effects that need a mark, selects a tool and stores the
// command to come again with a stage number. RunEffect collects the targets, refuses or warns,
// takes an undo step, gets the parameter from the preview or the caller, applies the effect and
// notifies. A failed or cancelled preview drops the step again.
const long kRedEye = 40318;
const long kLongEffect = 40342;
const long kPaintColour = 40345;
const long kClone = 40355;
const long kLasso = 40357;

// The wait cursor while an effect runs; the cursor before comes back.
struct WaitCursor
{
    WaitCursor() : old(SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32514)))) {}   // IDC_WAIT
    ~WaitCursor() { SetCursor(old); }
    HCURSOR old;
};

// The page's target list is emptied however the effect ends.
struct TargetsEmptied
{
    explicit TargetsEmptied(CDImage& c) : control(c) {}
    ~TargetsEmptied()
    {
        // The cell and page are looked up again at the end, because dialogs and notifications may
        // run during the effect.
        if (control.m_cell && control.Page()) control.Page()->targets.clear();
    }
    CDImage& control;
};

// The effect's number is also the identifier of its string resource. Part 0 of that string is the
// caption; the brush page lists the effects by part 1.
std::string Caption(long effect)
{
    std::string caption;
    ExtractLine(LoadResString(UINT(effect)).c_str(), caption, 0);
    return caption;
}

// The user first marks what the effect needs with the tool; the end of
// that gesture posts the effect again, at its second stage.
void AskForArea(CDImage& c, long tool, UINT effect, LPARAM stage)
{
    CDPageObject* p = c.Page();
    // An old mark must go first: EffectCommand recognises the second stage by the mark's type and
    // would take a leftover for the new one.
    delete p->referenceMark;
    p->referenceMark = nullptr;
    c.DoSelectTool(tool);
    c.m_deferId = effect;
    // OnEffect ignores a message whose wParam is not 0, so the stored command carries 0 here and
    // its stage in lParam.
    c.m_deferW = 0;
    c.m_deferL = stage;
}

}  // namespace

LRESULT CDImage::OnEffect(UINT msg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    if (wParam != 0) return 0;
    EffectCommand(msg, lParam);
    return 0;
}

// A two-stage effect goes ahead only when both its stage number and the mark's type fit: 1 with a
// cross, 2 with a polygon. Any other mix, such as stage 2 after the mark was removed, asks for the
// mark again.
void CDImage::EffectCommand(UINT id, LPARAM lParam)
{
    CDPageObject* p = Page();
    CDObject* mark = p->referenceMark;
    if (id == kClone) {
        if (lParam == 1 && mark && mark->GetType() == DOT_CROSS) {
            // The brush now paints from the reference point.
            long effect, width, height, shape;
            VARIANT parameter;
            VariantInit(&parameter);
            // The brush's settings are read first so that only the effect changes; size, shape and
            // parameter are written back as they were.
            if (SUCCEEDED(GetPaintProperties(&effect, &width, &height, &shape, &parameter)))
                SetPaintProperties(kClone, width, height, shape, parameter);
            VariantClear(&parameter);
            DoSelectTool(ID_TOOL_BRUSH);
            return;
        }
        AskForArea(*this, ID_TOOL_CROSS, kClone, 1);
        return;
    }
    if (id == kLasso) {
        if (lParam == 2 && mark && mark->GetType() == DOT_POLY) {
            RunEffect(kLasso, 0, 0, 1);
            return;
        }
        AskForArea(*this, ID_TOOL_LASSO, kLasso, 2);
        return;
    }
    RunEffect(long(id), EffectOpensPreview(id) ? 1 : 0, 0, 1);
}

// S_OK does not prove that the effect was applied: it is also returned after a refusal with a
// message and after a cancelled preview. E_FAIL means there is no page or the effect was not
// applied.
HRESULT CDImage::RunEffect(long effect, long showPreview, long param, long pushUndo)
{
    if (!m_cell || !Page()) return E_FAIL;
    TargetsEmptied emptied(*this);
    VARIANT parameter;
    VariantInit(&parameter);
    try {
        CDPageObject* p = Page();
        CDObject* mark = p->referenceMark;
        RECT areaRect = {};
        RECT* area = nullptr;
        // A cross is just a point and limits nothing, so area stays null. Any other mark limits
        // the effect to its bounds, copied here because the mark is fetched anew after PushStep.
        if (mark && mark->GetType() != DOT_CROSS) {
            areaRect = mark->bounds;
            area = &areaRect;
        }
        int clipped = 0;
        int targets = p->CollectTargets(area, clipped);
        HINSTANCE res = ResourceInstance();
        // Without a marked area this effect only opens its dialog and selects the area tool, so it
        // returns before any undo step.
        if (effect == kRedEye && !area) {
            ShowRedEyeDialog(1);
            DoSelectTool(ID_TOOL_AREA);
            Notify(7, 4, 1);
            return S_OK;
        }
        if (targets == 0) {
            MessageBoxFor(m_hWnd, res, area ? 42002 : 42001, 0);
            return S_OK;
        }
        // Several targets are accepted only with an area. Three targets, no area and one selected
        // object give message 42006; with two selected objects it is 42005.
        if (targets >= 2 && !area) {
            MessageBoxFor(m_hWnd, res, p->selection.size() < 2 ? 42006 : 42005, 0);
            return S_OK;
        }
        if (clipped && MessageBoxFor(m_hWnd, res, 42003, MB_OKCANCEL) == IDCANCEL) return S_OK;
        // The reference-point effect is painted by the brush; nothing is
        // applied here, so no step is taken either.
        if (effect == kClone) return S_OK;
        bool pushed = false;
        if (pushUndo) {
            PushStep();
            // While m_undoOff is set, pushed stays false, so a cancelled preview does not drop a
            // step that was never taken.
            pushed = !m_undoOff;
            // Page and mark are fetched again, since the pointers from before PushStep may no
            // longer be the current ones.
            p = Page();
            mark = p->referenceMark;
        }
        // The parameter is the current fill colour, whatever the caller passed, and no preview is
        // shown.
        if (effect == kPaintColour) {
            showPreview = 0;
            param = LONG(m_attr.record.fillColour);
        }
        if (!showPreview) {
            parameter.vt = VT_I4;
            parameter.lVal = param;
        } else {
            bool accepted = false;
            HRESULT hr = ShowPreview(effect, area, parameter, accepted);
            if (FAILED(hr) || !accepted) {
                if (pushed) DropStep();
                VariantClear(&parameter);
                return FAILED(hr) ? hr : S_OK;
            }
        }
        // The images are made ready only now: a cancelled preview leaves the
        // page exactly as it was.
        p->PrepareTargets(effect);
        bool applied;
        {
            // The cursor is restored at the end of this block, before the refresh and the
            // notification.
            WaitCursor wait;
            std::vector<POINT> points;
            // The untyped pointer and kind must agree: kind 1 goes with a RECT or null, kind 3
            // with the vector of lasso points.
            const void* where = area;
            long kind = 1;
            if (effect == kLasso && mark) {
                mark->GetPoints(points);
                where = &points;
                kind = 3;
            }
            if (effect == kLongEffect) ShowHint();
            applied = p->ApplyEffectToTargets(effect, where, kind, parameter);
            if (effect == kLongEffect) HideHint();
            if (effect == kLasso) {
                // The lasso is used up whether or not the effect applied, so the next one needs a
                // new mark. From here on mark must not be used.
                delete p->referenceMark;
                p->referenceMark = nullptr;
            }
        }
        VariantClear(&parameter);
        Refresh(0);
        if (applied) Notify(7, 1, WORD(effect));
        DoSelectTool(ID_TOOL_SELECT);
        return applied ? S_OK : E_FAIL;
    } catch (const _com_error& e) {
        // The exception may have come while the hint was up; without a hint this does nothing.
        HideHint();
        VariantClear(&parameter);
        Refresh(0);
        return FAILED(e.Error()) ? e.Error() : E_FAIL;
    } catch (const std::bad_alloc&) {
        HideHint();
        VariantClear(&parameter);
        return E_OUTOFMEMORY;
    }
}

// Returns S_OK with accepted false when there is no target, no geometry or no rendered picture,
// which RunEffect handles like a cancelled preview.
HRESULT CDImage::ShowPreview(long effect, const RECT* area, VARIANT& value, bool& accepted)
{
    accepted = false;
    CDImageObject* target = Page()->FirstTarget();
    if (!target) return S_OK;
    LONG xres = 0, yres = 0;
    target->GetResolution(xres, yres);
    CDPreviewGeometry g;
    if (!PreviewGeometryFor(effect, xres, yres, area, ImgLib::Width(target->image),
                            ImgLib::Height(target->image), g))
        return S_OK;
    HWND w = m_hWnd ? m_hWnd : GetDesktopWindow();
    HDC dc = ::GetDC(w);
    HGLOBAL dib = nullptr;
    bool rendered = RenderToDIB(target, dc, area, true, GetSysColor(COLOR_3DFACE), g.dpi, g.dpi, g.width,
                                g.height, dib);
    ::ReleaseDC(w, dc);
    if (!rendered || !dib) return S_OK;
    IDPreviewDialog* preview = nullptr;
    HRESULT hr = CreatePreviewComponent(&preview);
    if (SUCCEEDED(hr)) {
        preview->SetOwner(LONG(LONG_PTR(NotifyTarget())));
        // The kind the image will have for the effect: the preview applies
        // it as that library does.
        long kind = ImgLib::IsEffectSupported(target->image, effect) ? target->kind : OtherKind(target->kind);
        VARIANT image;
        VariantInit(&image);
        image.vt = VT_I4;
        // The bitmap is passed as a handle in a 32-bit integer. It stays owned here and is freed
        // once the modal result is in.
        image.lVal = LONG(LONG_PTR(dib));
        BSTR caption = AnsiToBstr(Caption(effect));
        VARIANT_BOOL ok = VARIANT_FALSE;
        long scale = (effect == 40336 || effect == kLongEffect) ? g.scale : 1;
        hr = preview->Show(effect, kind, image, scale, caption, &value, &ok);
        SysFreeString(caption);
        preview->Release();
        accepted = SUCCEEDED(hr) && ok != VARIANT_FALSE;
    }
    GlobalFree(dib);
    return hr;
}

STDMETHODIMP CDImage::Transform(long operation, long showPreview, long param, long pushUndo)
{
    return RunEffect(operation, showPreview, param, pushUndo);
}

STDMETHODIMP CDImage::ShowRedEyeDialog(long stage)
{
    IDPreviewDialog* preview = nullptr;
    HRESULT hr = CreatePreviewComponent(&preview);
    if (FAILED(hr)) return hr;
    preview->SetOwner(m_hWnd ? LONG(LONG_PTR(::GetParent(m_hWnd))) : 0);
    hr = preview->RedEye(stage);
    preview->Release();
    return hr;
}

// The window is created hidden on first use and kept for later effects. If creation fails it is
// deleted, so the next call tries again. It is painted at once because the effect then runs in the
// same call, before messages are handled again.
void CDImage::ShowHint()
{
    if (!m_hWnd) return;
    if (!m_hint) {
        m_hint = new CDExampleChildWindow;
        if (!m_hint->Create(LoadResString(IDS_HINTCAPTION).c_str(), LoadResString(IDS_HINTTEXT).c_str(), m_hWnd,
                            SW_HIDE)) {
            FreeHint();
            return;
        }
    }
    if (!m_hint->hwnd) return;
    m_hint->CentreOver(m_hWnd);
    ::SetWindowPos(m_hint->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ::ShowWindow(m_hint->hwnd, SW_SHOW);
    ::RedrawWindow(m_hint->hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_NOERASE);
}

void CDImage::HideHint()
{
    if (m_hint && m_hint->hwnd) ::ShowWindow(m_hint->hwnd, SW_HIDE);
}

void CDImage::FreeHint()
{
    delete m_hint;
    m_hint = nullptr;
}
