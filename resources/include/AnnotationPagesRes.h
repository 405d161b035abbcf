// Resource identifiers of the annotation property sheet, its pages and the
// small dialogs that belong to them (the URL of a hyperlink, a new stamp
// text, a custom zoom), and of the texts the box annotations show.
#ifndef QUIRE_ANNOTATIONPAGESRES_H
#define QUIRE_ANNOTATIONPAGESRES_H

// Dialog templates.
#define IDD_ZOOM                105
#define IDD_HYPERLINK_URL       138
#define IDD_FONT_PAGE           172   // text box and sticky note
#define IDD_HIGHLIGHT_PAGE      173
#define IDD_FREEHAND_PAGE       175
#define IDD_ARROW_PAGE          176
#define IDD_RUBBERSTAMP_PAGE    177
#define IDD_RUBBERSTAMP_TEXT    178
#define IDD_HYPERLINK_PAGE      179

// Controls.  A placeholder is a hidden static whose rectangle a control of
// the page takes over when the page opens.
#define IDC_ZOOM_PERCENT        1000
#define IDC_ZOOM_SPIN           1001
#define IDC_URL_TEXT            1002
#define IDC_FONT_FACE           1018
#define IDC_FONT_STYLE          1019
#define IDC_FONT_SIZE           1020
#define IDC_FONT_STRIKEOUT      1021
#define IDC_FONT_UNDERLINE      1022
#define IDC_FONT_SAMPLE         1023   // placeholder
#define IDC_FONT_COLOR          1024   // placeholder
#define IDC_FONT_BKCOLOR        1025   // placeholder
#define IDC_FONT_COLOR_LABEL    1026
#define IDC_FONT_BKCOLOR_LABEL  1027
#define IDC_HIGHLIGHT_SAMPLE    1029   // placeholder
#define IDC_HIGHLIGHT_FRAME     1030   // placeholder of the palette
#define IDC_HIGHLIGHT_PALETTE   174
#define IDC_FREEHAND_WIDTH_LABEL 1031
#define IDC_FREEHAND_WIDTH      1032   // placeholder
#define IDC_FREEHAND_SAMPLE     1034   // placeholder
#define IDC_FREEHAND_FRAME      1035   // placeholder of the palette
#define IDC_FREEHAND_PALETTE    1036
#define IDC_ARROW_WIDTH_LABEL   1037
#define IDC_ARROW_STYLE_LABEL   1038
#define IDC_ARROW_WIDTH         1040   // placeholder
#define IDC_ARROW_STYLE         1041   // placeholder
#define IDC_ARROW_SAMPLE        1042   // placeholder
#define IDC_ARROW_FRAME         1043   // placeholder of the palette
#define IDC_ARROW_PALETTE       1044
#define IDC_STAMP_LIST          1045
#define IDC_STAMP_ADD           1046
#define IDC_STAMP_REMOVE        1047
#define IDC_STAMP_FONT          1048
#define IDC_STAMP_TEXT          1049
#define IDC_HYPERLINK_SAMPLE    1050   // placeholder
#define IDC_HYPERLINK_FRAME     1051   // placeholder of the palette
#define IDC_HYPERLINK_URL_LABEL 1053
#define IDC_HYPERLINK_URL       1054
#define IDC_STAMP_ANGLE         1167
#define IDC_STAMP_ANGLE_SPIN    1168
#define IDC_HYPERLINK_FRAMED    1169
#define IDC_HYPERLINK_PALETTE   180

// Built-in stamp texts: the stamp list of a profile that holds none.
#define IDS_STAMP_FIRST         2035
#define IDS_STAMP_LAST          2040

// Texts.
#define IDS_TEXTBOX_STATUS      51202   // status bar over a text box
#define IDS_FONT_SAMPLE         51207   // the text of the font pages' sample
#define IDS_PAGE_STICKYNOTE     51209   // page captions
#define IDS_PAGE_ADDTEXT        51210
#define IDS_PAGE_HIGHLIGHT      51211
#define IDS_PAGE_FREEHAND       51212
#define IDS_PAGE_ARROW          51213
#define IDS_PAGE_RUBBERSTAMP    51214
#define IDS_STAMP_LIST_FULL     51215   // a 31st stamp text
#define IDS_PAGE_HYPERLINK      51216
#define IDS_ANNOTATION_SHEET    51217   // caption of every annotation sheet

#endif // QUIRE_ANNOTATIONPAGESRES_H
