// Command identifiers, resource identifiers and notification codes of the
// image-editing control. Commands reach the control as window messages whose
// number is the command; menus and accelerators of the language library
// carry the same numbers. Included by the control's code and by the
// language libraries' resource scripts.
#ifndef IMAGECONTROL_IDS_H
#define IMAGECONTROL_IDS_H

// Arrange the selection
#define ID_ALIGN_LEFT        40001
#define ID_ALIGN_HCENTRE     40002
#define ID_ALIGN_RIGHT       40003
#define ID_ALIGN_TOP         40004
#define ID_ALIGN_VCENTRE     40005
#define ID_ALIGN_BOTTOM      40006
#define ID_DISTRIBUTE_H      40007
#define ID_DISTRIBUTE_V      40008
#define ID_BRING_TO_FRONT    40009
#define ID_BRING_FORWARD     40010
#define ID_SEND_BACKWARD     40011
#define ID_SEND_TO_BACK      40012
#define ID_CENTRE_H          40013
#define ID_CENTRE_V          40014

// Pen widths: none, 1, 2, 4, 8 and 16 points; two that keep the width
#define ID_PEN_0             40020
#define ID_PEN_1             40021
#define ID_PEN_2             40022
#define ID_PEN_4             40023
#define ID_PEN_8             40024
#define ID_PEN_16            40025
#define ID_PEN_KEEP1         40026
#define ID_PEN_KEEP2         40027

// Editing and the clipboard
#define ID_EDIT_HOST         40109
#define ID_EDIT_DELETE       40113
#define ID_EDIT_SELECTALL    40114
#define ID_EDIT_SELECTNONE   40115
#define ID_CLIP_COPY         57634
#define ID_CLIP_CUT          57635
#define ID_CLIP_FIND         57636
#define ID_CLIP_PASTE        57637

// Zoom
#define ID_ZOOM_1_32         40200
#define ID_ZOOM_1_16         40201
#define ID_ZOOM_1_8          40202
#define ID_ZOOM_1_4          40203
#define ID_ZOOM_1_2          40204
#define ID_ZOOM_1            40205
#define ID_ZOOM_2            40206
#define ID_ZOOM_4            40207
#define ID_ZOOM_8            40208
#define ID_ZOOM_16           40209
#define ID_ZOOM_32           40210
#define ID_ZOOM_IN           40211
#define ID_ZOOM_OUT          40212
#define ID_ZOOM_FIT          40214

// Tools
#define ID_TOOL_SELECT       40250
#define ID_TOOL_AREA         40251
#define ID_TOOL_TEXT         40252
#define ID_TOOL_ARROW        40253
#define ID_TOOL_RECT         40254
#define ID_TOOL_RECT_FILLED  40255
#define ID_TOOL_ELLIPSE      40256
#define ID_TOOL_ELLIPSE_FILLED 40257
#define ID_TOOL_POLY         40258
#define ID_TOOL_POLY_FILLED  40259
#define ID_TOOL_ROUND        40260
#define ID_TOOL_ROUND_FILLED 40261
#define ID_TOOL_BRUSH        40262
#define ID_TOOL_TEXT_OPAQUE  40263
#define ID_TOOL_PICK_LINE    40264
#define ID_TOOL_PICK_FILL    40265
#define ID_TOOL_PICK_TEXT    40266
#define ID_TOOL_CROSS        40267
#define ID_TOOL_LASSO        40268

// Page and object commands
#define ID_PROPERTIES        40269
#define ID_CROP              40270
#define ID_RESIZE            40271
#define ID_ROTATE            40272
#define ID_ROTATE_LEFT       40273
#define ID_ROTATE_RIGHT      40274
#define ID_FLIP_H            40275
#define ID_FLIP_V            40276
#define ID_FLATTEN_SELECTION 40278
#define ID_FLATTEN_PAGE      40279
#define ID_EFFECT_FIRST      40300
#define ID_EFFECT_LAST       40357

// The message the control posts to its host: wParam = (code << 16) | sub-code.
//   code sub    lParam          when
//   1    0      0               the pointer moved (MouseLocX/Y are updated)
//   3    0      0               the zoom changed
//   4    0      0               the page is about to change (before every undo
//                               snapshot, also with undo off)
//   5    40109  0               command 40109, left to the host
//   5    2931   file name       a file was dropped on an image object (the
//                               name stays valid until the next drop)
//   5    2938   0               a tool gesture ended (after 7/8)
//   6    0      0               the left button was released
//   7    1      command         an effect, a crop or a transform was applied
//   7    2      tool            the current tool changed
//   7    3      0               Tab was typed in the control
//   7    4      1               red-eye removal started its area selection
//   7    5      0               an area was marked
//   7    8      0               a tool gesture ended
//   8    id     command         help asked for in a dialog of the control
//   9    1 / 0  0               in-place text editing started / ended
// A 2929 the control receives (from its own dialogs) goes on unchanged.
#define WM_DIMAGE_NOTIFY     2929

// Resources of the language library
#define IDM_TOOLS            201
#define IDM_CONTEXT          203
#define IDM_APP3             216
#define IDM_EDITVIEW         217
#define IDM_APP4             218
#define IDM_APP2             219
#define IDM_CONTEXT_APP34    221
#define IDA_CONTROL          215
#define IDC_PICKER           1000
#define IDS_FILEFILTER       11000
#define IDS_NOAREA           42000
#define IDR_HIDDENIMAGE      101

#endif
