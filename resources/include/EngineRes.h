// Resource identifiers of the document engine.
#ifndef QUIRE_ENGINERES_H
#define QUIRE_ENGINERES_H

// Commands of every context listener (local identifiers).
#define ID_CLISTENER_REMOVE      32815
#define ID_CLISTENER_PROPERTIES  32816

// Popup menus: context listeners, pages, word leaves.
#define IDR_CLISTENER_POPUP      195
#define IDR_PAGE_POPUP           206
#define IDR_TEXT_POPUP           142

#endif // QUIRE_ENGINERES_H
