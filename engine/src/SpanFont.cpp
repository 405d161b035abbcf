// Font spans (the part the word leaves use).
#include "SpanFont.h"

IMPLEMENT_SERIAL(CSpanFont, CSpan, 1)

CSpanFont::CSpanFont()
    : m_nEscapement(0)
{
}

CSpanFont::~CSpanFont()
{
}
