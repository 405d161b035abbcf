// Test plug-in that the linked test program imports directly.
#ifndef QUIRE_BROKER_LINKED_H
#define QUIRE_BROKER_LINKED_H

#include <afx.h>

class AFX_EXT_CLASS CLinkedTool : public CObject
{
    DECLARE_SERIAL(CLinkedTool)
public:
    CLinkedTool() {}
};

#endif // QUIRE_BROKER_LINKED_H
