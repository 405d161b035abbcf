// Font spans: the font of the words they cover.  The word leaves use their
// text angle; the rest of the font span comes with the span kinds.
#pragma once

#include "Span.h"

class CLASSLIB_API CSpanFont : public CSpan
{
    DECLARE_SERIAL(CSpanFont)

public:
    CSpanFont();
    virtual ~CSpanFont();

    // The span's own text angle, tenths of a degree.
    int GetEscapement() const { return m_nEscapement; }
    void SetEscapement(int nEscapement) { m_nEscapement = nEscapement; }

protected:
    int m_nEscapement;
};
