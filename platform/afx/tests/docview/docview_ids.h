// Identifiers of the document and frame tests' program.
#ifndef QUIRE_DOCVIEW_IDS_H
#define QUIRE_DOCVIEW_IDS_H

#define IDR_MAINFRAME       128
#define IDR_TEXTTYPE        129
#define IDR_DRAWTYPE        130

#define ID_ROUTE_VIEW       32770   // handled by view, document, frames and application
#define ID_ROUTE_DOC        32771   // by document, frames and application
#define ID_ROUTE_CHILD      32772   // by the child frame, the main frame and the application
#define ID_ROUTE_MAIN       32773   // by the main frame and the application
#define ID_ROUTE_APP        32774   // by the application only
#define ID_TEST_DISABLED    32775   // update handler disables it
#define ID_TEST_ENABLED     32776
#define ID_TEST_TOGGLE      32777   // checked while the view's flag is set
#define ID_TEXT_ONLY        32778   // in the text type's menu only
#define ID_DRAW_ONLY        32779   // in the draw type's menu only

#endif
