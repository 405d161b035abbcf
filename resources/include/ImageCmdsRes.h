// Identifiers of the page-image commands, the word editor and the lenses
// in the resource library: the tool managers' menus, their commands (local
// identifiers of the class library) and their strings.
#ifndef QUIRE_IMAGECMDSRES_H
#define QUIRE_IMAGECMDSRES_H

// Menus of the managers (merged into the document's menu)
#define IDR_LENS_MANAGER         151
#define IDR_IMAGE_MANAGER        168

// Commands of the page-image manager
#define ID_IMAGE_ROTATE_LEFT     32820
#define ID_IMAGE_ROTATE_RIGHT    32821
#define ID_IMAGE_COLORS          32822
#define ID_IMAGE_BRIGHTNESS      32823
#define ID_IMAGE_CONTRAST        32824
#define ID_IMAGE_FLIP_HORZ       32825
#define ID_IMAGE_FLIP_VERT       32826
#define ID_IMAGE_BKGRND_REMOVE   32832

// Commands of the lens manager
#define ID_LENS_IMAGE_ANALYSIS   32803
#define ID_LENS_OCR_CORRECTION   32804

// Strings
#define IDS_COLORS_NO_IMAGE      2080
#define IDS_COLORS_CAPTION       2081
#define IDS_BRIGHTNESS_NO_IMAGE  2082
#define IDS_BRIGHTNESS_CAPTION   2083
#define IDS_CONTRAST_CAPTION     2084
#define IDS_CONTRAST_NO_IMAGE    2085
#define IDS_OCR_LENS_STATUS      2090
#define IDS_EDIT_OCR_STATUS      2091
#define IDS_NO_PREVIEW           2092  // "%08lX": the preview component could not be created
#define IDS_LENS_LABEL_IMAGE     32805
#define IDS_LENS_LABEL_TEXT      32806
#define IDS_IMAGE_LENS_CAPTION   32808
#define IDS_OCR_LENS_CAPTION     32809

#endif // QUIRE_IMAGECMDSRES_H
