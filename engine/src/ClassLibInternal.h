// What the class library's own sources share and nobody else sees.
#ifndef QUIRE_CLASSLIBINTERNAL_H
#define QUIRE_CLASSLIBINTERNAL_H

#include <afx.h>

// A string of the class library's own resources (the resource library).
BOOL LoadClassLibString(CString& rString, UINT nID);

#endif // QUIRE_CLASSLIBINTERNAL_H
