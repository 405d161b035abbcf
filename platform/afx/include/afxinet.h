// The framework's internet helpers: parsing a URL into its service, server,
// object and port through the system's URL cracker.
#ifndef QUIRE_AFXINET_H
#define QUIRE_AFXINET_H

#include <afx.h>
#include <wininet.h>

// Services of a parsed URL.
#define AFX_INET_SERVICE_FTP      INTERNET_SERVICE_FTP
#define AFX_INET_SERVICE_HTTP     INTERNET_SERVICE_HTTP
#define AFX_INET_SERVICE_GOPHER   INTERNET_SERVICE_GOPHER
#define AFX_INET_SERVICE_UNK      0x1000
#define AFX_INET_SERVICE_FILE     (AFX_INET_SERVICE_UNK + 1)
#define AFX_INET_SERVICE_MAILTO   (AFX_INET_SERVICE_UNK + 2)
#define AFX_INET_SERVICE_NEWS     (AFX_INET_SERVICE_UNK + 5)
#define AFX_INET_SERVICE_HTTPS    (AFX_INET_SERVICE_UNK + 11)

// FALSE (service unknown) for an empty text, a text the system cannot
// crack, or a scheme it does not know; otherwise the parts, the object "/"
// when the URL names none.
AFX_CORE_API BOOL AFXAPI AfxParseURL(LPCTSTR pstrURL, DWORD& dwServiceType, CString& strServer,
                                     CString& strObject, INTERNET_PORT& nPort);

#endif // QUIRE_AFXINET_H
