// Resource identifiers of the frames' toolbars and the merged toolbar: the
// toolbar resources with their images, the commands on the buttons and the
// customise palette, and the button texts.
#ifndef QUIRE_TOOLBARRES_H
#define QUIRE_TOOLBARRES_H

// Toolbar resources (type 241) with their bitmaps of the same identifier:
// the main frame's (also the frame resource) and the in-place frame's.
#define IDR_FRAME_TOOLBAR        128
#define IDR_INPLACE_TOOLBAR      4
// One-image bitmaps of the buttons the frames append.
#define IDB_FIND_BUTTON          10
#define IDB_LENS_BUTTON          207

// Button texts of the appended buttons.
#define IDS_FIND_BUTTON          2087
#define IDS_LENS_BUTTON          2088

// Commands on the frames' toolbars and in the customise palette (the
// class library's local identifiers).
#define ID_VIEW_TOOLBAR_TEXT     32785
#define ID_CUSTOMIZE_TOOLBAR     32833
#define ID_POINT_MODE            32793
#define ID_SELECT_MODE           32794
#define ID_TOOL_FREEHAND         32795
#define ID_TOOL_HIGHLIGHT        32796
#define ID_TOOL_STICKYNOTE       32797
#define ID_TOOL_RUBBERSTAMP      32798
#define ID_TOOL_ARROW            32799
#define ID_TOOL_ADDTEXT          32800
#define ID_TOOL_CROP             32801
#define ID_LENS_OCR              32804
#define ID_TOOL_HYPERLINK        32807
#define ID_EDIT_FIND_BUTTON      0xE124   // the framework's find command

// Help context of the toolbar (WM_HELPHITTEST).
#define HID_TOOLBAR              3

#endif // QUIRE_TOOLBARRES_H
