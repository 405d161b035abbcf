// Resource identifiers of the engine's page content (media adaptors, span
// kinds).
#ifndef QUIRE_CONTENTRES_H
#define QUIRE_CONTENTRES_H

// Captions of the page-image failures; the read-only one names the file
// (printf %s), so that it also serves as a text.
#define IDS_CONTENT_NO_MEMORY   2073
#define IDS_CONTENT_READ_ONLY   2074

// The pointer over a hyperlink.
#define IDC_CONTENT_LINK        131

#endif // QUIRE_CONTENTRES_H
