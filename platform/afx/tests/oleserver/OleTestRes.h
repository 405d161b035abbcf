// Resource identifiers of the OLE test server.
#ifndef QUIRE_OLETESTRES_H
#define QUIRE_OLETESTRES_H

#define IDR_SRVR_INPLACE    4     // in-place menu and toolbar
#define IDR_SRVR_EMBEDDED   5     // menu of an embedded document opened in its own window
#define IDR_MAINFRAME       128
#define IDR_TESTDOC         129   // the document type: menu and strings

#define ID_TEST_FILL        32800
#define ID_TEST_HELLO       32801
#define ID_TEST_ABOUT       32802

#endif // QUIRE_OLETESTRES_H
