// In-place text editors: a borderless multi-line EDIT laid over a text
// object while it is edited, and the hidden RICHEDIT the commit runs the
// text through to turn the EDIT's soft line breaks into explicit ones.
#pragma once

#include <atlbase.h>
#include <atlwin.h>
#include <string>

class CDImage;
class CDTextObject;

const int kEditorId = 1000;
const int kRichEditId = 2001;
const size_t kEditorTextMax = 1000;
// Stored at every soft line break: the text object then shows the same
// lines at every zoom.
const char* const kSoftBreak = "\r\r";
// EN_MAXTEXT reaches the editor back from the control as this message.
const UINT kEditorMaxText = 0x501;

// Growth of the editor as the user types: the size for the measured text,
// given the client size, the room left to the page's right and bottom
// edges, the minimum size, the line count and the pending characters.
SIZE EditorGrowth(SIZE measured, SIZE client, SIZE room, SIZE minimum, int lines,
                  const char* pending);
// Line breaks of a laid-out text as explicit markers: wherever a new line
// starts at a character that does not follow a line feed, `marker` goes in
// before it. lineOf(i) is the line of character i.
std::string InsertSoftBreaks(const std::string& text, const char* marker,
                             int (*lineOf)(void* context, int index), void* context);

class CDInPlaceRichEdit : public CWindowImpl<CDInPlaceRichEdit>
{
public:
    DECLARE_WND_SUPERCLASS("QuireImageRichEdit", "RICHEDIT")
    // Everything goes to the rich edit's own procedure.
    BOOL ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&, DWORD = 0) override { return FALSE; }

    // The rich-edit library is loaded from the system folder on first use
    // and kept.
    bool Create(HWND parent, HFONT font, int width, int height);
    void SetText(const char* text);
    std::string GetTextWithBreaks(const char* marker, size_t limit);
    void Destroy();
};

class CDInPlaceEdit : public CWindowImpl<CDInPlaceEdit>
{
public:
    DECLARE_WND_SUPERCLASS("QuireImageEdit", "EDIT")
    BEGIN_MSG_MAP(CDInPlaceEdit)
        MESSAGE_HANDLER(WM_LBUTTONDOWN, OnButtonDown)
        MESSAGE_HANDLER(WM_RBUTTONDOWN, OnButtonDown)
        MESSAGE_HANDLER(WM_LBUTTONUP, OnButtonUp)
        MESSAGE_HANDLER(WM_RBUTTONUP, OnButtonUp)
        MESSAGE_HANDLER(WM_KILLFOCUS, OnKillFocus)
        MESSAGE_HANDLER(WM_CHAR, OnChar)
        MESSAGE_HANDLER(WM_IME_CHAR, OnChar)
    END_MSG_MAP()

    CDInPlaceEdit();
    ~CDInPlaceEdit();

    // Refused unless obj is a text object, the control has a window and no
    // editor is open.
    bool StartEdit(CDTextObject* obj, CDImage* control);
    // Writes the text back (once per editing); the window closes afterwards.
    void Commit();
    bool Editing() const { return m_hWnd != NULL && !m_committed; }
    CDTextObject* Object() const { return m_object; }

    SIZE MeasureEditor(const char* pending);
    void AutoSize(const char* pending);
    // The font goes with the window, which holds it to the end.
    void OnFinalMessage(HWND) override;

    RECT m_rect;        // client pixels of the control
    SIZE m_minimum;

private:
    LRESULT OnButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnButtonUp(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnKillFocus(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnChar(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
    std::string Text() const;

    CDImage* m_control;
    CDTextObject* m_object;
    HFONT m_font;
    bool m_committed;
};
