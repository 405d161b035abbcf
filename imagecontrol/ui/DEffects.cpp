/*
 * Tells which commands are effects and which of them open a preview first, works out the size of
 * the preview bitmap, and creates the COM object that shows it. The object's name sits in one
 * string shared by the whole module, so a change of name reaches later creations only. The calling
 * thread needs COM initialised, and the caller releases the interface it gets.
 */
#include "DEffects.h"
#include "DObject.h"
#include "QuirePreview.h"

#include <string>

#include <algorithm>

namespace {

// Ranges of the commands that open the preview before applying.
const UINT kPreview[][2] = {
    {40300, 40301}, {40304, 40310}, {40318, 40320}, {40323, 40328}, {40330, 40330},
    {40332, 40332}, {40334, 40336}, {40338, 40343}, {40345, 40345}, {40356, 40356}};

std::string g_previewName = "Snapwell.DPreviewDialog";

}  // namespace

bool IsEffectCommand(UINT id) { return (id >= 40300 && id <= 40357) || id == 40275 || id == 40276; }

bool EffectOpensPreview(UINT id)
{
    for (const auto& r : kPreview)
        if (id >= r[0] && id <= r[1]) return true;
    return false;
}

bool PreviewGeometryFor(long effect, LONG xres, LONG yres, const RECT* area, LONG pixelWidth,
                        LONG pixelHeight, CDPreviewGeometry& g)
{
    const bool full = effect == 40318;
    LONG larger = std::max(xres, yres);
    // An image without a resolution previews as one of 72 dots per inch.
    if (larger <= 0) larger = 72;
    g.dpi = full ? larger : 72;
    LONG w = pixelWidth, h = pixelHeight;
    if (area) {
        w = LONG(LONGLONG(RectWidth(*area)) * g.dpi / kUnitsPerInch);
        h = LONG(LONGLONG(RectHeight(*area)) * g.dpi / kUnitsPerInch);
    }
    LONG s = 1;
    // Halves the preview until one side is under 200 pixels or s reaches 64. An image of 3000 x
    // 2000 pixels at 300 dpi stops at s = 16, since 3000 is below 3200: the bitmap is 187 x 125,
    // and scale is 4 * 16 = 64.
    if (!full)
        while (w >= 200 * s && h >= 200 * s && s < 64) s *= 2;
    g.reduction = s;
    g.width = w / s;
    g.height = h / s;
    g.scale = LONG(double(larger) / g.dpi + 0.5) * s;
    return g.width > 0 && g.height > 0;
}

const char* PreviewComponentName() { return g_previewName.c_str(); }

void SetPreviewComponentName(const char* name) { g_previewName = name ? name : "Snapwell.DPreviewDialog"; }

HRESULT CreatePreviewComponent(IDPreviewDialog** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    const std::string& name = g_previewName;
    std::wstring wide(name.begin(), name.end());
    CLSID clsid;
    HRESULT hr = name.compare(0, 1, "{") == 0 ? CLSIDFromString(&wide[0], &clsid)
                                              : CLSIDFromProgID(wide.c_str(), &clsid);
    if (FAILED(hr)) return hr;
    IUnknown* unknown = nullptr;
    hr = CoCreateInstance(clsid, nullptr, 0x17, IID_IUnknown, reinterpret_cast<void**>(&unknown));
    if (FAILED(hr)) return hr;
    if (!unknown) return E_POINTER;
    OleRun(unknown);
    hr = unknown->QueryInterface(IID_IDPreviewDialog, reinterpret_cast<void**>(out));
    unknown->Release();
    // Success without a pointer becomes an error, so a caller that gets success can use the
    // interface.
    if (SUCCEEDED(hr) && !*out) hr = E_POINTER;
    return hr;
}
