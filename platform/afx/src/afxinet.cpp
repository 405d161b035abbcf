// URL parsing of the framework's internet helpers.
#include <afxinet.h>

#include <vector>

// Splits a URL into service type, server, object and port by letting WinINet crack it. The outputs
// are reset before the first check and filled only once the scheme is recognised, so a failed call
// leaves them at unknown, empty and zero.
BOOL AFXAPI AfxParseURL(LPCTSTR pstrURL, DWORD& dwServiceType, CString& strServer,
                        CString& strObject, INTERNET_PORT& nPort)
{
    dwServiceType = AFX_INET_SERVICE_UNK;
    strServer.Empty();
    strObject.Empty();
    nPort = 0;
    if (pstrURL == NULL || *pstrURL == '\0')
        return FALSE;
    size_t nLength = strlen(pstrURL);
    if (nLength >= INTERNET_MAX_URL_LENGTH)
        return FALSE;
    // No component is longer than the whole URL, so its length plus one for the terminator fits
    // each of them.
    std::vector<char> host(nLength + 1), path(nLength + 1), extra(nLength + 1);
    URL_COMPONENTSA parts;
    memset(&parts, 0, sizeof(parts));
    parts.dwStructSize = sizeof(parts);
    parts.lpszHostName = &host[0];
    parts.dwHostNameLength = (DWORD)host.size();
    parts.lpszUrlPath = &path[0];
    parts.dwUrlPathLength = (DWORD)path.size();
    parts.lpszExtraInfo = &extra[0];
    parts.dwExtraInfoLength = (DWORD)extra.size();
    if (!::InternetCrackUrlA(pstrURL, (DWORD)nLength, 0, &parts))
        return FALSE;
    switch (parts.nScheme)
    {
    case INTERNET_SCHEME_FTP: dwServiceType = AFX_INET_SERVICE_FTP; break;
    case INTERNET_SCHEME_GOPHER: dwServiceType = AFX_INET_SERVICE_GOPHER; break;
    case INTERNET_SCHEME_HTTP: dwServiceType = AFX_INET_SERVICE_HTTP; break;
    case INTERNET_SCHEME_HTTPS: dwServiceType = AFX_INET_SERVICE_HTTPS; break;
    case INTERNET_SCHEME_FILE: dwServiceType = AFX_INET_SERVICE_FILE; break;
    case INTERNET_SCHEME_MAILTO: dwServiceType = AFX_INET_SERVICE_MAILTO; break;
    case INTERNET_SCHEME_NEWS: dwServiceType = AFX_INET_SERVICE_NEWS; break;
    default: return FALSE;
    }
    strServer = CString(&host[0], (int)parts.dwHostNameLength);
    // Query and fragment stay with the object: path "/a" and extra "?b=1" give "/a?b=1".
    strObject = CString(&path[0], (int)parts.dwUrlPathLength) +
                CString(&extra[0], (int)parts.dwExtraInfoLength);
    if (strObject.IsEmpty() && dwServiceType != AFX_INET_SERVICE_MAILTO)
        strObject = "/";
    nPort = parts.nPort;
    return TRUE;
}
