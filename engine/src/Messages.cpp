// Messages through the message component, and error texts.
#include "ClassLibMessages.h"
#include <ClassLibRes.h>
#include <afxwin.h>
#include <afxres.h>
#include <QuireMessage.h>
#include "ClassLibInternal.h"
#include <ole2.h>
#include <oleauto.h>

namespace {

// An argument list of one call, filled in declaration order.
class CCallArgs
{
public:
    CCallArgs() : m_nCount(0) {}
    ~CCallArgs()
    {
        for (UINT i = 0; i < m_nCount; i++)
            ::VariantClear(&m_args[i]);
    }
    CCallArgs(const CCallArgs&) = delete;
    CCallArgs& operator=(const CCallArgs&) = delete;

    CCallArgs& Long(long n)
    {
        VARIANT& v = Next();
        V_VT(&v) = VT_I4;
        V_I4(&v) = n;
        return *this;
    }
    // FALSE when the text cannot be converted (out of memory).
    BOOL String(const char* psz)
    {
        if (psz == NULL)
            psz = "";
        int nChars = ::MultiByteToWideChar(CP_ACP, 0, psz, -1, NULL, 0);
        BSTR bstr = nChars > 0 ? ::SysAllocStringLen(NULL, (UINT)nChars - 1) : NULL;
        if (bstr == NULL)
            return FALSE;
        ::MultiByteToWideChar(CP_ACP, 0, psz, -1, bstr, nChars);
        VARIANT& v = Next();
        V_VT(&v) = VT_BSTR;
        V_BSTR(&v) = bstr;
        return TRUE;
    }

    HRESULT Invoke(IDispatch* pDisp, DISPID id, VARIANT* pResult = NULL)
    {
        // The last argument comes first.
        VARIANT reversed[2];
        for (UINT i = 0; i < m_nCount; i++)
            reversed[i] = m_args[m_nCount - 1 - i];
        DISPPARAMS params = {m_nCount > 0 ? reversed : NULL, NULL, m_nCount, 0};
        return pDisp->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                             pResult, NULL, NULL);
    }

private:
    VARIANT& Next()
    {
        VARIANT& v = m_args[m_nCount++];
        ::VariantInit(&v);
        return v;
    }

    VARIANT m_args[2];
    UINT m_nCount;
};

// The component reached through its dispatch interface, or NULL.
IDispatch* CreateMessageComponent()
{
    IUnknown* pUnknown = NULL;
    if (FAILED(::CoCreateInstance(CLSID_QuireMessage, NULL,
                                  CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                                  IID_IUnknown, (void**)&pUnknown)) || pUnknown == NULL)
        return NULL;
    IDispatch* pDisp = NULL;
    if (SUCCEEDED(::OleRun(pUnknown)))
        if (FAILED(pUnknown->QueryInterface(IID_IDispatch, (void**)&pDisp)))
            pDisp = NULL;
    pUnknown->Release();
    return pDisp;
}

// Sets the message up and shows it; -1 when it could not be shown.
int ShowMessage(IDispatch* pDisp, const char* text, const char* caption, UINT style,
                UINT value, UINT helpId)
{
    CCallArgs title, message, heading, button, kind, help, owner, show;
    title.Long(0xE000);   // the program's title string, for a box without caption
    if (!message.String(text))
        return -1;
    BOOL bCaption = caption != NULL && *caption != '\0';
    if (bCaption && !heading.String(caption))
        return -1;
    button.Long((long)value);
    kind.Long((long)style);
    if (helpId != 0)
    {
        if (!help.String("quireview.hlp"))
            return -1;
        help.Long((long)helpId);
    }
    owner.Long(0);        // owned by the active window

    title.Invoke(pDisp, DISPID_QMSG_TITLEID);
    message.Invoke(pDisp, DISPID_QMSG_TEXT);
    if (bCaption)
        heading.Invoke(pDisp, DISPID_QMSG_CAPTION);
    button.Invoke(pDisp, DISPID_QMSG_BUTTON);
    kind.Invoke(pDisp, DISPID_QMSG_STYLE);
    if (helpId != 0)
        help.Invoke(pDisp, DISPID_QMSG_HELP);
    owner.Invoke(pDisp, DISPID_QMSG_OWNER);

    VARIANT result;
    ::VariantInit(&result);
    int nButton = -1;
    if (SUCCEEDED(show.Invoke(pDisp, DISPID_QMSG_SHOW, &result))
        && SUCCEEDED(::VariantChangeType(&result, &result, 0, VT_I4)))
        nButton = V_I4(&result);
    ::VariantClear(&result);
    return nButton;
}

} // namespace

int WINAPI DisplayMessage(const char* text, const char* caption, UINT style, UINT value,
                          UINT helpId)
{
    // COM is ended again only when this call began it: a thread already in
    // another apartment keeps its own.
    HRESULT hrInit = ::CoInitialize(NULL);
    int nResult = -1;
    if (IDispatch* pDisp = CreateMessageComponent())
    {
        nResult = ShowMessage(pDisp, text, caption, style, value, helpId);
        pDisp->Release();
    }
    if (SUCCEEDED(hrInit))
        ::CoUninitialize();
    return nResult;
}

CString WINAPI GetSysErrorMsg(DWORD code)
{
    LPSTR pszBuffer = NULL;
    DWORD n = ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                   | FORMAT_MESSAGE_IGNORE_INSERTS,
                               NULL, code, LANG_USER_DEFAULT, (LPSTR)&pszBuffer, 0, NULL);
    CString strText;
    if (n > 0 && pszBuffer != NULL)
        strText = CString(pszBuffer, (int)n);
    if (pszBuffer != NULL)
        ::LocalFree(pszBuffer);
    return strText;
}

CString WINAPI GetQuireErrorMsg(int code, const char* fileName)
{
    CString strText;
    switch (code)
    {
    case 1:   // XML stream empty or without text
        LoadClassLibString(strText, IDS_XML_EMPTY);
        break;
    case 2:   // out of memory, no image
        strText.LoadString(AFX_IDS_MEMORY_EXCEPTION);
        break;
    case 3:   // no document, file not found, no path
        AfxFormatString1(strText, AFX_IDP_FILE_NOT_FOUND, fileName);
        break;
    case 4:   // storage or stream not opened, read-only, truncated
        AfxFormatString1(strText, AFX_IDP_FAILED_ACCESS_READ, fileName);
        break;
    case 5:   // XML not UTF-16 or malformed
        strText.LoadString(AFX_IDP_FAILED_INVALID_FORMAT);
        break;
    case 6:   // XML version not 1.0
        LoadClassLibString(strText, IDS_XML_VERSION);
        break;
    case 10:  // invalid name
        strText.LoadString(AFX_IDP_INVALID_FILENAME);
        break;
    default:  // other storage failures, summary unreadable, path already loaded
        AfxFormatString1(strText, AFX_IDP_FILE_GENERIC, fileName);
        break;
    }
    return strText;
}

UINT WINAPI HandleError(int, UINT type, UINT helpId)
{
    CString strText = GetSysErrorMsg(::GetLastError());
    AfxMessageBox(strText, type, helpId);
    return 0;
}
