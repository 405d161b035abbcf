// Resource identifiers of the controls the annotation property pages are
// built from: the colour palette, the two named colour sets and the texts
// of the previews.
#ifndef QUIRE_ANNOTATIONCONTROLSRES_H
#define QUIRE_ANNOTATIONCONTROLSRES_H

// Number tables (RCDATA of hexadecimal strings, 0x00BBGGRR colours).
#define IDR_PALETTE_COLORS      9     // the colour palette, five to a column
#define IDR_COLORSET1_COLORS    199   // colour set 1 (text colours)
#define IDR_COLORSET2_COLORS    203   // colour set 2 (background colours)

// Names of colour set 2, in the order of its colours.
#define IDS_BKCOLOR_WHITE       2041
#define IDS_BKCOLOR_IVORY       2042
#define IDS_BKCOLOR_LEMON       2043
#define IDS_BKCOLOR_YELLOW      2044
#define IDS_BKCOLOR_PEACH       2045
#define IDS_BKCOLOR_ROSE        2046
#define IDS_BKCOLOR_LAVENDER    2047
#define IDS_BKCOLOR_SKY         2048
#define IDS_BKCOLOR_AQUA        2049
#define IDS_BKCOLOR_MINT        2050
#define IDS_BKCOLOR_LIME        2051
#define IDS_BKCOLOR_SILVER      2052
#define IDS_BKCOLOR_GREY        2053
#define IDS_BKCOLOR_SAND        2054

// Names of colour set 1, in the order of its colours.
#define IDS_COLOR_BLACK         2055
#define IDS_COLOR_MAROON        2056
#define IDS_COLOR_GREEN         2057
#define IDS_COLOR_OLIVE         2058
#define IDS_COLOR_NAVY          2059
#define IDS_COLOR_PURPLE        2060
#define IDS_COLOR_TEAL          2061
#define IDS_COLOR_GREY          2062
#define IDS_COLOR_SILVER        2063
#define IDS_COLOR_RED           2064
#define IDS_COLOR_LIME          2065
#define IDS_COLOR_YELLOW        2066
#define IDS_COLOR_BLUE          2067
#define IDS_COLOR_FUCHSIA       2068
#define IDS_COLOR_AQUA          2069
#define IDS_COLOR_WHITE         2070

// The texts the highlight and hyperlink previews show.
#define IDS_HIGHLIGHT_SAMPLE    51220
#define IDS_HYPERLINK_SAMPLE    51223

#endif // QUIRE_ANNOTATIONCONTROLSRES_H
