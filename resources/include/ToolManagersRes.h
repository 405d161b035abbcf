// Resource identifiers of the tool managers: each manager's menu,
// accelerators and toolbar (with its bitmap) share one number; the cursors
// shown while a tool holds the mouse.  The commands are the toolbar's
// (ToolBarRes.h).
#ifndef QUIRE_TOOLMANAGERSRES_H
#define QUIRE_TOOLMANAGERSRES_H

#define IDR_HYPERLINK_TOOL       139
#define IDR_STICKYNOTE_TOOL      161
#define IDR_HIGHLIGHT_TOOL       162
#define IDR_FREEHAND_TOOL        163
#define IDR_ADDTEXT_TOOL         164
#define IDR_ARROW_TOOL           165
#define IDR_RUBBERSTAMP_TOOL     166

#define IDC_FREEHAND_TOOL        143
#define IDC_STICKYNOTE_TOOL      147
#define IDC_HIGHLIGHT_AREA       153
#define IDC_HIGHLIGHT_TEXT       159
#define IDC_CROP_TOOL            169
#define IDC_RUBBERSTAMP_TOOL     192
#define IDC_HYPERLINK_TEXT       200
#define IDC_HYPERLINK_AREA       201

// A URL that neither parses as it is nor as a web address.
#define IDS_INVALID_URL          51201

#endif // QUIRE_TOOLMANAGERSRES_H
