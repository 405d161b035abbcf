// Dialogs, strings and bitmaps of the control's dialogs: the object property
// sheet with its text, line and image pages, the grey colour dialog, the
// page-size dialog and the calendar and hint texts. Included by the code and
// by the language libraries' resource scripts.
#ifndef IMAGECONTROL_DIALOG_IDS_H
#define IMAGECONTROL_DIALOG_IDS_H

// Templates
#define IDD_TEXTPAGE         107
#define IDD_RESIZE           206
#define IDD_LINEPAGE         207
#define IDD_GREYCOLOUR       209
#define IDD_IMAGEPAGE        210

// Text page (107)
#define IDC_TP_FACE          201
#define IDC_TP_SIZE          202
#define IDC_TP_BOLD          203
#define IDC_TP_ITALIC        204
#define IDC_TP_UNDERLINE     205
#define IDC_TP_STRIKEOUT     206
#define IDC_TP_SHADOW        225
#define IDC_TP_SHADOWCOLOUR  227
#define IDC_TP_PREVIEW       229
#define IDC_TP_TEXTCOLOUR    230
#define IDC_TP_BACKCOLOUR    231
#define IDC_TP_TRANSPARENT   234
#define IDC_TP_DISTANCE      235
#define IDC_TP_DIRECTION0    240      // 240..247: directions 0..7
#define IDC_TP_DIRECTION7    247
#define IDC_TP_CURVE         261
#define IDC_TP_PICTURE       317
#define IDC_TP_ALIGNLEFT     324
#define IDC_TP_ALIGNRIGHT    325
#define IDC_TP_ALIGNCENTRE   326

// Resize dialog (206)
#define IDC_RS_PIXELSW       224
#define IDC_RS_PIXELSH       225
#define IDC_RS_CMW           226
#define IDC_RS_CMH           227
#define IDC_RS_INCHESW       228
#define IDC_RS_KEEP          229
#define IDC_RS_BYSIZE        230
#define IDC_RS_INCHESH       231
#define IDC_RS_PERCENTW      233
#define IDC_RS_PERCENTH      234
#define IDC_RS_BYPERCENT     235
#define IDC_RS_SCALE         236
#define IDC_RS_SPINW         241
#define IDC_RS_SPINH         242
#define IDC_RS_RESX          320
#define IDC_RS_RESY          322
#define IDC_RS_HELP          9

// Line and fill page (207)
#define IDC_LP_NOFILL        234
#define IDC_LP_LINECOLOUR    250
#define IDC_LP_FILLCOLOUR    251
#define IDC_LP_WIDTH1        252      // 252..256: 250, 500, 1000, 2000, 4000
#define IDC_LP_WIDTH16       256
#define IDC_LP_NOLINE        257
#define IDC_LP_NOHEADS       259
#define IDC_LP_STARTHEAD     260
#define IDC_LP_STYLEOPEN     261
#define IDC_LP_STYLETRIANGLE 262
#define IDC_LP_ENDHEAD       263
#define IDC_LP_BOTHHEADS     264
#define IDC_LP_STYLEDART     265

// Grey colour dialog (209): 32 buttons
#define IDC_GC_FIRST         283
#define IDC_GC_LAST          314

// Image page (210)
#define IDC_IP_PREVIEW       229
#define IDC_IP_EFFECT        261
#define IDC_IP_STRENGTH      262
#define IDC_IP_MIN           273
#define IDC_IP_MAX           275
#define IDC_IP_HEIGHT        278
#define IDC_IP_WIDTH         279
#define IDC_IP_SHAPE         280
#define IDC_IP_SAMESIZE      281
#define IDC_IP_SIZELABEL     282
#define IDC_IP_HIDDEN        283
#define IDC_IP_ELLIPSE       323
#define IDC_IP_RECTANGLE     324

// Strings
#define IDS_FONT_SMALL       1001     // calendar fonts of sizes 0, 1 and 2
#define IDS_FONT_MEDIUM      1002
#define IDS_FONT_LARGE       1003
#define IDS_SAMPLETEXT       8000
#define IDS_MONTH0           10200    // 10200..10211: January..December
#define IDS_WEEKDAY0         10212    // 10212..10218: Sunday..Saturday
#define IDS_SHEETCAPTION     40451
#define IDS_HINTCAPTION      40452
#define IDS_HINTTEXT         40453
#define IDS_RANGE_INT        61714
#define IDS_RANGE_REAL       61715

// Bitmaps
#define IDB_TP_PICTURE       206
#define IDB_TP_SHADOWCOLOUR  207
#define IDB_LP_WIDTH1        208      // 208..212: the five pen widths
#define IDB_GREYSWATCH       213
#define IDB_SAMPLE           214
#define IDB_LP_NOHEADS       215      // 215..218: none, start, end, both
#define IDB_LP_STYLEDART     221
#define IDB_LP_STYLEOPEN     223
#define IDB_LP_STYLETRIANGLE 224
#define IDB_TP_ALIGNLEFT     227
#define IDB_TP_ALIGNCENTRE   228
#define IDB_TP_ALIGNRIGHT    229
#define IDB_TEXTCOLOUR       31050
#define IDB_FILLCOLOUR       31059
#define IDB_LINECOLOUR       31060

#endif
