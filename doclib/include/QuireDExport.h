// Export macro of the document library (QuireviewD.dll). The library's own
// sources are compiled with QUIREVIEWD_BUILD; every other module imports.
#pragma once

#ifdef QUIREVIEWD_BUILD
#define QUIRED_API __declspec(dllexport)
#else
#define QUIRED_API __declspec(dllimport)
#endif
