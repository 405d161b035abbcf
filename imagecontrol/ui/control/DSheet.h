// The object property sheet of the control: the text page, the line and
// fill page and the paint-brush page over one attribute record, the colour
// choosers they share and the nested control that previews their settings.
#pragma once

#include "DImageCtl.h"

#include <atlhost.h>

#include <commctrl.h>
#include <prsht.h>

#include <iterator>

#include "DDialogIds.h"
#include "DDialogUtil.h"

// What the pages of the one open sheet share.
struct CDSheetState
{
    CDAttributeRecord* record = nullptr;   // the record every page edits
    HWND control = nullptr;                // receives the help requests
    HINSTANCE resources = nullptr;
    bool grey = false;                     // grey-scale mode: grey colour dialog, no brush page
};
extern CDSheetState g_sheet;

// The sheet over the selection's attributes (page 0 text, 1 line and fill,
// 2 brush); OK applies the edited record to the selection.
void ShowPropertySheet(CDImage* control, HWND window, HINSTANCE resources, int startPage);

// The colour dialog (the grey one in grey-scale mode); true and the colour
// on OK. The custom colours last as long as the module.
bool ChooseColourFor(COLORREF initial, COLORREF& chosen, bool grey);

// Grey levels of the grey colour dialog: button i shows g(i).
int GreyLevel(int i);
int GreyIndex(COLORREF colour);

// A second instance of the control in a dialog item, showing a page of its
// own (a preview of the settings).
class CDNestedPreview
{
public:
    ~CDNestedPreview() { Release(); }
    // False when the control cannot be made or hosted; the item stays empty.
    bool Create(HWND item);
    // The page is let go by the control before it is deleted.
    void Release();
    IDImage* image = nullptr;
    long page = 0;
};

// A text of the process's code page as a new BSTR.
BSTR AnsiToBstr(const std::string& text);

// Help: posts message 2929 (code 8) to the control window.
void PostHelp(WORD sub, LPARAM topic);
// Help of a page (WM_NOTIFY with PSN_HELP, WM_HELP): the Help button and
// items without a topic give (1, 40269), items with one (8, topic); with
// `itemsWithout` false, items without a topic give nothing. True for
// WM_HELP (handled).
INT_PTR PageHelp(UINT msg, LPARAM l, LPARAM (*topicOf)(int), bool itemsWithout);
// Deletes the bitmaps and clears the handles.
void FreeBitmaps(HBITMAP* first, size_t count);
// Tells the sheet that a page changed.
void PageChanged(HWND page);

// Dialog procedures and page callbacks.
INT_PTR CALLBACK TextPageProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK LinePageProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK ImagePageProc(HWND, UINT, WPARAM, LPARAM);
UINT CALLBACK PageCallback(HWND, UINT, PROPSHEETPAGEA*);
// The brush page's preview, sample and brush control, let go after the sheet.
void ReleaseImagePage();
