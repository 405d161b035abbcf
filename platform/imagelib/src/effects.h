// Pixel effects of the image library.
#pragma once

#include "picture.h"
#include <oaidl.h>

// Which effects a library kind applies, and the depth each needs.
bool EffectSupported(int kind, long effect);
long EffectRequiredDepth(long effect);

// Applies an effect; area as documented in ImageLib.h (null: whole image).
// Returns S_OK, E_NOTIMPL for an effect it does not know, E_INVALIDARG for
// a bad area or parameter, E_OUTOFMEMORY.
HRESULT ApplyPictureEffect(Picture& p, long effect, const LONG* area, long areaKind,
                           const VARIANT& parameter);
