// Resource identifiers of the class library's own services (messages and
// error texts).
#ifndef QUIRE_CLASSLIBRES_H
#define QUIRE_CLASSLIBRES_H

#define IDS_XML_EMPTY       2033   // document-library code 1
#define IDS_XML_VERSION     2034   // document-library code 6

#endif // QUIRE_CLASSLIBRES_H
