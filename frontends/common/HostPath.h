// File names from COM hosts, as the document library takes them.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>

// A host's wide file name in the process's ANSI code page, converted into a
// buffer of twice its length plus 2 bytes.  A null name is no path
// (isNull); a name with a NUL before its end is refused (false), since the
// library would open the file named by its first part only.
bool HostPathToAnsi(BSTR name, std::string& path, bool& isNull);
