// Identifiers of the page bar's and the print dialog's resources in the
// resource library.
#ifndef QUIRE_PAGEBARRES_H
#define QUIRE_PAGEBARRES_H

#define IDS_PAGE_ITEM            32817 // "%d": the page bar's text of a page
#define IDD_PRINT_CUSTOM         158   // the print dialog's template

// The template's own controls (the others are the common print dialog's)
#define IDC_PRINT_IMAGE          2024
#define IDC_PRINT_TEXT           2025
#define IDC_PRINT_ANNOTATIONS    2027
#define IDC_PRINT_BACKGROUND     2089

#define HELP_CONTEXT_PRINT       8

#endif // QUIRE_PAGEBARRES_H
