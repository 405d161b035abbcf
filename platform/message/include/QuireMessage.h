// The message component: an in-process COM object (apartment threaded) that
// shows one message box and answers the button the user chose.  Clients
// drive it through late-bound automation, setting what the box shows with
// the methods below and then calling Show.
#ifndef QUIRE_MESSAGE_H
#define QUIRE_MESSAGE_H

#include <windows.h>

// {6BEA07B4-853F-46A5-9D7F-60C5656A6543}
static const CLSID CLSID_QuireMessage =
    {0x6bea07b4, 0x853f, 0x46a5, {0x9d, 0x7f, 0x60, 0xc5, 0x65, 0x6a, 0x65, 0x43}};

// Dispatch identifiers (all methods; their names, for GetIDsOfNames, in
// brackets).  Arguments convert as automation does (VariantChangeType).
enum QuireMessageDispId
{
    DISPID_QMSG_OWNER = 1,      // [Owner](long hwnd): the owner window; 0 = the
                                //   calling thread's active window
    DISPID_QMSG_TEXT = 2,       // [Text](string)
    DISPID_QMSG_CAPTION = 3,    // [Caption](string); without one, the title
    DISPID_QMSG_BUTTON = 4,     // [DefaultButton](long): 0-based, 0 to 3
    DISPID_QMSG_STYLE = 7,      // [Style](long): one of QuireMessageStyle
    DISPID_QMSG_SHOW = 8,       // [Show]() -> long: the button chosen (IDOK,
                                //   IDCANCEL, IDYES, ...), 0 when no box showed
    DISPID_QMSG_HELP = 13,      // [Help](string file, long context): adds a Help
                                //   button that opens that topic
    DISPID_QMSG_TITLEID = 21,   // [TitleId](long): string resource of the program
                                //   that is the title when no caption is given
                                //   (else the program's file name)
};

// Icons and buttons of each style.
enum QuireMessageStyle
{
    QMSG_PLAIN = 0,             // OK
    QMSG_INFORMATION = 1,       // information icon, OK
    QMSG_WARNING = 2,           // warning icon, OK
    QMSG_ERROR = 3,             // error icon, OK
    QMSG_YESNO = 4,             // question icon, Yes and No
    QMSG_YESNOCANCEL = 5,       // question icon, Yes, No and Cancel
    QMSG_OKCANCEL = 6,          // warning icon, OK and Cancel
    QMSG_RETRYCANCEL = 7,       // warning icon, Retry and Cancel
};

#endif // QUIRE_MESSAGE_H
