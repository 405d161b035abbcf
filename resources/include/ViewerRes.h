// Identifiers of the viewer's resources in the resource library: the
// program's frames, menus, toolbars and dialogs, and the commands and
// strings of the document, the view and the frames.
#ifndef QUIRE_VIEWERRES_H
#define QUIRE_VIEWERRES_H

// Frames, menus, accelerators, toolbars, icons
#define IDR_MAINFRAME            128   // main frame: menu, accelerators, icon, title, toolbar
#define IDR_QUIRETYPE            129   // document type: menu, accelerators, icon, strings
#define IDR_SRVR_INPLACE         4     // in-place menu, accelerators and toolbar
#define IDR_SRVR_EMBEDDED        5     // embedded menu and accelerators
#define IDB_FIND_BUTTON          10
#define IDB_LENS_BUTTON          207
#define IDD_ABOUTBOX             100

// Controls of the About box
#define IDC_ABOUT_VERSION        2022
#define IDC_ABOUT_NOTICE         2023
#define IDC_ABOUT_TEXT           2079

// Strings
#define IDS_OLE_INIT_FAILED      101
#define IDS_ABOUT_VERSION        2032  // "%s": the version text
#define IDS_STAMP_FIRST          2035  // six built-in stamp texts, 2035..2040
#define IDS_STAMP_LAST           2040
#define IDS_ABOUT_TEXT           2072
#define IDS_DRAW_FAILED_CAPTION  2073  // shared with the page content
#define IDS_READ_ONLY_TEXT       2074  // shared with the page content
#define IDS_READ_ONLY_CAPTION    2075
#define IDS_STAMP_PROPERTIES     2086
#define IDS_FIND_BUTTON          2087
#define IDS_LENS_BUTTON          2088
#define IDS_FIND_NO_MATCH        51200
#define IDS_ANNPROP_CAPTION      51217

// Commands
#define ID_CANCEL_EDIT_SRVR      0xE206   // the framework's (afxole.h)
#define ID_VIEW_IMAGE            32772
#define ID_VIEW_TEXT             32773
#define ID_ZOOM_25               32774
#define ID_ZOOM_50               32775
#define ID_ZOOM_75               32776
#define ID_ZOOM_100              32777
#define ID_ZOOM_125              32778
#define ID_ZOOM_150              32779
#define ID_ZOOM_175              32780
#define ID_ZOOM_200              32781
#define ID_ZOOM_250              32782
#define ID_ZOOM_300              32783
#define ID_ZOOM_CUSTOM           32784
#define ID_VIEW_TOOLBAR_TEXT     32785
#define ID_POINT_MODE            32793
#define ID_SELECT_MODE           32794
#define ID_TOOL_FREEHAND         32795
#define ID_TOOL_HIGHLIGHT        32796
#define ID_TOOL_RUBBERSTAMP      32798
#define ID_TOOL_ARROW            32799
#define ID_TOOL_ADDTEXT          32800
#define ID_SHOW_ANNOTATIONS      32802
#define ID_OCR_LENS              32804
#define ID_ANNOTATION_PROPERTIES 32810
#define ID_PAGE_PREVIOUS         32827
#define ID_PAGE_NEXT             32828
#define ID_PAGE_FIRST            32829
#define ID_PAGE_LAST             32830
#define IDS_NO_CLASS_LIBRARY     32831
#define ID_CUSTOMIZE_TOOLBAR     32833
#define ID_PAGE_N_FIRST          50000 // 50000 + n: page n
#define ID_PAGE_N_LAST           50999

#endif // QUIRE_VIEWERRES_H
