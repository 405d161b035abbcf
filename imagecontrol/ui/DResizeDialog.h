// The page-size dialog: the page's width and height in inches, centimetres,
// pixels or percent of the opening size, with or without keeping the
// proportions, and whether the page's objects scale with it.
#pragma once

#include <windows.h>
#include "DDialogUtil.h"

class CDPageObject;

class CDResizeDialog
{
public:
    // The page's size in page units and the resolution its pixels count in
    // (72 for a resolution of 0).
    CDResizeDialog(LONG pageWidth, LONG pageHeight, LONG xdpi, LONG ydpi);

    // Modal over owner; help requests are posted to control. IDOK or IDCANCEL.
    INT_PTR Run(HWND owner, HWND control, HINSTANCE resources);

    // Limits (inches) of the current proportions.
    void ComputeAspectLimits();
    // The ranges the fields check and the up-down controls allow.
    struct Ranges { double minW, maxW, minH, maxH; };
    Ranges EditRanges() const;
    struct Spin { int lowerW, upperW, lowerH, upperH; };
    Spin SpinRanges() const;
    // Widths and heights as the fields show them.
    int PercentW() const;
    int PercentH() const;
    // The new page rectangle in page units.
    RECT NewRect() const;

    double curW, curH, openW, openH, aspect;
    double minW = 0.2, minH = 0.2, maxW = 110, maxH = 110;
    double L1 = 0, L2 = 0, L3 = 0, L4 = 0;
    int lastEdited = 1;
    bool scaleObjects = true;
    bool keep = true;
    LONG xres, yres, openXres, openYres;

    // The dialog, while it runs.
    HWND hwnd = nullptr;
    HWND control = nullptr;
    HINSTANCE resources = nullptr;
    CDNumericEdit inchesW, inchesH, cmW, cmH, pixelsW, pixelsH;

private:
    static INT_PTR CALLBACK Proc(HWND h, UINT msg, WPARAM w, LPARAM l);
    BOOL OnInit();
    void OnCommand(int id, int code);
    void OnEditUpdate(int id);
    void OnPercent(int id, bool fromList);
    void OnSpin(int id);
    void WriteFields(int except);
    void WritePercent(int id, int value);
    void SetRanges();
    void EnableSizeFields(bool sizes);
    bool AcceptSizes();
    void End(INT_PTR result);
    CDNumericEdit* EditOf(int id);
};

// Applies an accepted dialog to the page: with scaleObjects the page takes
// the new size and every object scales with it; otherwise the page is cut
// or extended to the new size and its marked area is deleted.
void ApplyResize(CDPageObject* page, const CDResizeDialog& d);
