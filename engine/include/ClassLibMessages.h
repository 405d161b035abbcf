// Messages to the user and error texts of the class library.
#ifndef QUIRE_CLASSLIBMESSAGES_H
#define QUIRE_CLASSLIBMESSAGES_H

#include <afx.h>
#include "ClassLibExport.h"

// Shows a message through the message component and returns the button the
// user chose (IDOK, IDYES, ...), or -1 when the component is not available
// (nothing is shown then).  caption NULL or empty: none (the component shows
// the program's title); helpId 0: no help.  Callers pass style 3 for errors
// and 1 for notices, value 0.
CLASSLIB_API int WINAPI DisplayMessage(const char* text, const char* caption, UINT style,
                                       UINT value, UINT helpId);
// The text for a document-library result code; fileName replaces %1 in the
// texts that name the file (NULL or empty for none).
CLASSLIB_API CString WINAPI GetQuireErrorMsg(int code, const char* fileName);
// The system's text for a system error code, in the user's default
// language; empty for a code without text.
CLASSLIB_API CString WINAPI GetSysErrorMsg(DWORD code);
// Shows the text of the calling thread's last system error in the
// framework's message box; the first argument is not used.  Returns 0.
CLASSLIB_API UINT WINAPI HandleError(int, UINT type, UINT helpId);

#endif // QUIRE_CLASSLIBMESSAGES_H
