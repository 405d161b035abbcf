// Image effects of the control: which commands ask the preview component
// for their parameter first, how the preview bitmap is sized, and the
// preview component itself (an outside COM server, made per use).
#pragma once

#include <windows.h>
#include <ole2.h>

// The effect commands: 40300-40357, 40275 and 40276.
bool IsEffectCommand(UINT id);
// Whether the command opens the preview before applying.
bool EffectOpensPreview(UINT id);

// Size of the preview bitmap of a target: dpi the bitmap is rendered at,
// its pixel size, the reduction s and the scale factor handed on.
struct CDPreviewGeometry
{
    LONG dpi;
    LONG width, height;
    LONG reduction;
    LONG scale;
};
// area: the marked area in page units, or null for the whole target of
// pixelWidth x pixelHeight pixels at (xres, yres). False when the bitmap
// would be empty.
bool PreviewGeometryFor(long effect, LONG xres, LONG yres, const RECT* area, LONG pixelWidth,
                        LONG pixelHeight, CDPreviewGeometry& g);

// The preview component's name: "Snapwell.DPreviewDialog", or a class
// identifier in braces.
const char* PreviewComponentName();
void SetPreviewComponentName(const char* name);   // null: the usual name again
// The component, made for one use (CoCreateInstance, OleRun, then its
// interface): the creation's error, E_POINTER when no object came back.
struct IDPreviewDialog;
HRESULT CreatePreviewComponent(IDPreviewDialog** out);
