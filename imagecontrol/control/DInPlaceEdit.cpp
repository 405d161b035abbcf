// The in-place text editors.
#include "DImageCtl.h"

#include <algorithm>
#include <richedit.h>
#include <cstring>

namespace {

// Reads at most limit characters. The extra byte is for the terminator that GetWindowTextA writes,
// and the string is then cut to the count returned, which is 0 for an empty window.
std::string WindowText(HWND w, size_t limit)
{
    std::string s(limit + 1, '\0');
    int n = GetWindowTextA(w, &s[0], int(limit + 1));
    s.resize(size_t(std::max(n, 0)));
    return s;
}

} // namespace

// Works out the client size the editor needs, without touching a window. AutoSize supplies the
// measurements and applies the result. Measured {90, 16}, client {60, 20}, ample room and a
// minimum of {12, 16} on one line give {90, 20}.
SIZE EditorGrowth(SIZE measured, SIZE client, SIZE room, SIZE minimum, int lines, const char* pending)
{
    LONG w = measured.cx, h = measured.cy;
    if (lines <= 1) {
        // The control still reports one line when Enter is pressed, so carriage returns in the
        // pending text are counted here. One of them with a text height of 16 gives two lines, or
        // 32, at the present width.
        LONG n = pending ? LONG(std::count(pending, pending + std::strlen(pending), '\r')) : 0;
        // A line too wide for the room will wrap, so it is given a second line instead of more
        // width.
        if (w > room.cx && n == 0) n = 1;
        if (n > 0) {
            h = (n + 1) * h;
            w = client.cx;
        }
    } else {
        w = client.cx;
    }
    // The order matters: height is limited to the room first, then raised to the minimum and the
    // present client size. The editor therefore grows but never shrinks, even when the room is
    // smaller.
    h = std::min(h, room.cy);
    w = std::max(w, minimum.cx);
    h = std::max(h, minimum.cy);
    w = std::max(w, client.cx);
    h = std::max(h, client.cy);
    return {w, h};
}

// Asks lineOf for the line of each character and puts the marker where the line changes. If "two"
// of "one two" wraps, the marker goes between "one " and "two". After a newline the change is a
// real break and gets no marker.
std::string InsertSoftBreaks(const std::string& text, const char* marker,
                             int (*lineOf)(void* context, int index), void* context)
{
    std::string out;
    int previous = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        int line = lineOf(context, int(i));
        if (i > 0 && line != previous && text[i - 1] != '\n') out += marker;
        previous = line;
        out += text[i];
    }
    return out;
}

// Rich edit ----------------------------------------------------------------------------------------

bool CDInPlaceRichEdit::Create(HWND parent, HFONT font, int width, int height)
{
    // The library registers the rich edit window class, so it must be loaded before the window is
    // created. It stays loaded for later calls, and a failed load is tried again next time.
    static bool loaded = false;
    if (!loaded) {
        // From the system folder only: never a copy lying beside the host.
        char path[MAX_PATH];
        UINT n = GetSystemDirectoryA(path, MAX_PATH);
        // The appended name has 13 characters and a terminator, hence the 14 kept free in the
        // buffer.
        if (n && n < MAX_PATH - 14) {
            lstrcatA(path, "\\RICHED32.DLL");
            loaded = LoadLibraryA(path) != nullptr;
        }
    }
    if (!loaded) return false;
    RECT r = {0, 0, width, std::max(height, 1)};
    // The window is created without WS_VISIBLE: it serves to lay out text so that its line breaks
    // can be read.
    if (!CWindowImpl<CDInPlaceRichEdit>::Create(parent, r, nullptr, WS_CHILD | ES_MULTILINE | ES_WANTRETURN, 0,
                                                kRichEditId))
        return false;
    SendMessage(WM_SETFONT, WPARAM(font), FALSE);
    SendMessage(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    return true;
}

void CDInPlaceRichEdit::SetText(const char* text)
{
    SetWindowText(text);
}

static int RichLineOf(void* context, int index)
{
    return int(::SendMessage(HWND(context), EM_EXLINEFROMCHAR, 0, index));
}

// Needs the font and text to be set already, as the breaks come from the window's current layout.
// The limit applies to the text with its markers, which count towards it.
std::string CDInPlaceRichEdit::GetTextWithBreaks(const char* marker, size_t limit)
{
    std::string text = WindowText(m_hWnd, 1024);
    std::string out = InsertSoftBreaks(text, marker, RichLineOf, m_hWnd);
    if (out.size() > limit) out.resize(limit);
    return out;
}

void CDInPlaceRichEdit::Destroy()
{
    if (m_hWnd) DestroyWindow();
}

// Editor -------------------------------------------------------------------------------------------

CDInPlaceEdit::CDInPlaceEdit()
    : m_rect{}, m_minimum{}, m_control(nullptr), m_object(nullptr), m_font(nullptr), m_committed(false)
{
}

CDInPlaceEdit::~CDInPlaceEdit()
{
    // Too late to write anything back: the control is going.
    m_committed = true;
    // Destroying a focused window sends WM_KILLFOCUS, which leads to Commit; the flag set above
    // makes that call return at once.
    if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
    if (m_font) DeleteObject(m_font);
}

std::string CDInPlaceEdit::Text() const
{
    return WindowText(m_hWnd, kEditorTextMax);
}

// Opens the editor over the object's text. It refuses while a window is still open, so one editor
// handles one object at a time. The host hears (9, 1) at the start and (9, 0) from Commit, or from
// the failure path here.
bool CDInPlaceEdit::StartEdit(CDTextObject* obj, CDImage* control)
{
    if (!obj || obj->GetType() != DOT_TEXT || !control || !control->m_hWnd || m_hWnd) return false;
    m_object = obj;
    m_control = control;
    m_committed = false;
    control->Notify(9, 1, 0);
    // Set before the refresh, so that the repaint already sees the object as being edited.
    obj->editing = true;
    control->Refresh(0);
    control->SetMapper();
    // The inner box is mapped from page to device units here; Commit goes the opposite way with
    // RectToPage and OuterBox.
    RECT r = obj->InnerBox(obj->bounds);
    control->Page()->mapper.RectToDevice(r);
    m_rect = r;
    if (m_font) DeleteObject(m_font);
    m_font = obj->CreateFont(control->VisibleRect(), control->PageDeviceRect());
    HDC dc = ::GetDC(control->m_hWnd);
    HGDIOBJ old = SelectObject(dc, m_font);
    TEXTMETRICA tm = {};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ::ReleaseDC(control->m_hWnd, dc);
    // The editor is at least as large as one character of the font's greatest width and height.
    m_minimum = {tm.tmMaxCharWidth, tm.tmHeight};
    if (!Create(control->m_hWnd, m_rect, nullptr, WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN, 0,
                kEditorId)) {
        obj->editing = false;
        m_committed = true;
        control->Notify(9, 0, 0);
        return false;
    }
    SendMessage(WM_SETFONT, WPARAM(m_font), TRUE);
    SendMessage(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    std::string text = EditingForm(obj->text);
    if (text.size() > kEditorTextMax) text.resize(kEditorTextMax);
    SetWindowText(text.c_str());
    // Comes after the font and the text are set, since both enter into the measurement.
    AutoSize(nullptr);
    ::SetFocus(m_hWnd);
    ::SetCapture(m_hWnd);
    return true;
}

// Measures the text as it will be once the pending characters are in. They replace the selection,
// as typing does: "abcd" with 1 to 3 selected and "X" pending is measured as "aXd".
SIZE CDInPlaceEdit::MeasureEditor(const char* pending)
{
    std::string text = Text();
    if (pending) {
        DWORD start = 0, end = 0;
        SendMessage(EM_GETSEL, WPARAM(&start), LPARAM(&end));
        size_t s = std::min<size_t>(std::min<DWORD>(start, 999), text.size());
        // Both ends are held within the text, and the end is never before the start, so the substr
        // calls stay in range.
        size_t e = std::max(s, std::min<size_t>(std::min<DWORD>(end, 999), text.size()));
        text = text.substr(0, s) + pending + text.substr(e);
    }
    // An empty last line counts as a line.
    if (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text += ' ';
    HDC dc = GetDC();
    HGDIOBJ old = SelectObject(dc, m_font);
    SIZE size = {0, 0};
    if (SendMessage(EM_GETLINECOUNT) > 1) {
        RECT rc;
        GetClientRect(&rc);
        // DT_CALCRECT only computes the rectangle, wrapping at the client width; a single line is
        // measured unwrapped instead.
        DrawTextA(dc, text.c_str(), int(text.size()), &rc,
                  DT_CALCRECT | DT_NOPREFIX | DT_RTLREADING | DT_WORDBREAK | DT_EDITCONTROL);
        size = {RectWidth(rc), RectHeight(rc)};
    } else {
        GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &size);
    }
    SelectObject(dc, old);
    ReleaseDC(dc);
    return size;
}

void CDInPlaceEdit::AutoSize(const char* pending)
{
    if (!m_hWnd || !m_control) return;
    SIZE measured = MeasureEditor(pending);
    RECT c;
    GetClientRect(&c);
    RECT w;
    GetWindowRect(&w);
    ::MapWindowPoints(nullptr, m_control->m_hWnd, reinterpret_cast<POINT*>(&w), 2);
    const RECT& pd = m_control->PageDeviceRect();
    // The room runs from the editor's top left corner to the right and bottom edges of the page,
    // which is why the window rectangle was mapped to the control's coordinates.
    SIZE room = {pd.right - w.left, pd.bottom - w.top};
    int lines = int(SendMessage(EM_GETLINECOUNT));
    SIZE g = EditorGrowth(measured, {c.right, c.bottom}, room, m_minimum, lines, pending);
    if (g.cx != c.right || g.cy != c.bottom)
        SetWindowPos(nullptr, 0, 0, g.cx, g.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Writes the text back to the object and closes the editor. A second call does nothing.
void CDInPlaceEdit::Commit()
{
    if (m_committed || !m_hWnd) return;
    // Set before anything else, because later steps can take the focus away and call Commit again
    // through OnKillFocus.
    m_committed = true;
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    CDImage* control = m_control;
    CDTextObject* obj = m_object;
    RECT client;
    GetClientRect(&client);
    RECT w;
    GetWindowRect(&w);
    ::MapWindowPoints(nullptr, control->m_hWnd, reinterpret_cast<POINT*>(&w), 2);
    std::string text = Text();
    int lines = int(SendMessage(EM_GETLINECOUNT));
    int width = client.right + 3 + (lines > 1 ? m_minimum.cx / 10 : 0);
    std::string result = text;
    CDInPlaceRichEdit rich;
    // If the rich edit cannot be created, the text is stored without soft breaks.
    if (rich.Create(control->m_hWnd, m_font, width, std::max<LONG>(client.bottom, 1))) {
        rich.SetText(text.c_str());
        result = rich.GetTextWithBreaks(kSoftBreak, kEditorTextMax);
        rich.Destroy();
    }
    if (result.size() > kEditorTextMax) result.resize(kEditorTextMax);
    // The object may have left the page meanwhile (the page went with the
    // control, or was replaced).
    CDPageObject* page = control->m_cell ? control->Page() : nullptr;
    // Looks the pointer up in the page before using it, since the object may no longer exist.
    bool present = page && page->IndexOf(obj) >= 0;
    if (present) {
        obj->SetText(result.c_str());
        obj->layoutFlags |= 1;
        control->SetMapper();
        RECT r = {w.left, w.top, w.left + client.right, w.top + client.bottom};
        page->mapper.RectToPage(r);
        obj->bounds = obj->OuterBox(r);
        obj->editing = false;
        control->Refresh(0);
        // An object left without text is removed. This comes last, as obj must not be used
        // afterwards.
        if (text.empty()) page->Delete(obj);
    }
    m_object = nullptr;
    // Posted rather than destroyed directly, because Commit can be running inside one of this
    // window's own message handlers.
    PostMessage(WM_CLOSE);
    control->Notify(9, 0, 0);
}

// With the mouse captured, clicks outside the editor arrive here too. The coordinates are read as
// signed, since a point left of or above the window is negative. A click inside goes on to the
// edit control; one outside ends the edit.
LRESULT CDInPlaceEdit::OnButtonDown(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    POINT pt = {short(LOWORD(lParam)), short(HIWORD(lParam))};
    RECT c;
    GetClientRect(&c);
    if (PtInRect(&c, pt)) {
        handled = FALSE;
        return 0;
    }
    Commit();
    return 0;
}

LRESULT CDInPlaceEdit::OnButtonUp(UINT msg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // The edit control gives up the capture when the button is released, so it handles the message
    // first and the capture is then taken again.
    LRESULT r = DefWindowProc(msg, wParam, lParam);
    if (!m_committed && m_hWnd) ::SetCapture(m_hWnd);
    return r;
}

LRESULT CDInPlaceEdit::OnKillFocus(UINT, WPARAM, LPARAM, BOOL& handled)
{
    Commit();
    handled = FALSE;
    return 0;
}

// Runs before the edit control inserts the character, so that the window has already grown when
// the text arrives. Leaving handled false lets the insertion follow. Backspace is skipped because
// it adds nothing.
LRESULT CDInPlaceEdit::OnChar(UINT msg, WPARAM wParam, LPARAM, BOOL& handled)
{
    handled = FALSE;
    if (wParam == 8 || m_committed) return 0;
    char pending[3] = {};
    // A double-byte character carries its lead byte in the high half: 0x82A0 becomes 0x82, then
    // 0xA0. The third element stays zero as terminator.
    if (msg == WM_IME_CHAR && (wParam >> 8)) {
        pending[0] = char(wParam >> 8);
        pending[1] = char(wParam & 0xFF);
    } else {
        pending[0] = char(wParam);
    }
    AutoSize(pending);
    return 0;
}

// The font is kept until the window is gone, as the control draws with it. Clearing the handle
// keeps the destructor and the next StartEdit from deleting it twice.
void CDInPlaceEdit::OnFinalMessage(HWND)
{
    if (m_font) DeleteObject(m_font);
    m_font = nullptr;
}
