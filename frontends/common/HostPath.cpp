/*
 * Converts by the BSTR's stored length, not up to a terminator, which is how a NUL inside the name
 * is noticed.
 */
#include "HostPath.h"

#include <vector>

bool HostPathToAnsi(BSTR name, std::string& path, bool& isNull)
{
    path.clear();
    isNull = name == NULL;
    if (name == NULL)
        return true;
    UINT length = SysStringLen(name);
    for (UINT i = 0; i < length; i++)
        if (name[i] == 0)
            return false;
    std::vector<char> buffer((size_t)length * 2 + 2, '\0');
    // WideCharToMultiByte fails on a zero length, so an empty name skips it and gives an empty
    // path.
    if (length > 0
        && WideCharToMultiByte(CP_ACP, 0, name, (int)length, buffer.data(), (int)buffer.size() - 1,
                               NULL, NULL) == 0)
        return false;
    path = buffer.data();
    return true;
}
