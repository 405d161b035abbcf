// State shared by the flat C interface: the one current document of the
// process and the generation that tells one opening of it from the next.
#pragma once

#include "Quire.h"

namespace QuireFlat
{
// NULL when no document is current.
CQuire* Current();
// Changes on every Create, Load and Close, so that building state begun on
// one document is never written into the next.
unsigned Generation();
// Number of the page being built, 0 when none.
int BuildingPage();
}
