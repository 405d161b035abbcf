// URLs parsed through the system's URL cracker: the schemes a link may
// carry, texts without a scheme and texts the cracker refuses.
#include <afxinet.h>

#include <gtest/gtest.h>

TEST(ParseURL, SchemesServersObjectsAndPorts)
{
    struct Case
    {
        const char* url;
        BOOL parsed;
        DWORD service;
        const char* server;
        const char* object;
        INTERNET_PORT port;
    } cases[] = {
        {"http://example.com/docs/a.html?x=1", TRUE, AFX_INET_SERVICE_HTTP, "example.com",
         "/docs/a.html?x=1", 80},
        {"https://example.com", TRUE, AFX_INET_SERVICE_HTTPS, "example.com", "/", 443},
        {"http://example.com:8080/", TRUE, AFX_INET_SERVICE_HTTP, "example.com", "/", 8080},
        {"ftp://files.example.com/pub", TRUE, AFX_INET_SERVICE_FTP, "files.example.com", "/pub",
         21},
        {"example.com/x", FALSE, AFX_INET_SERVICE_UNK, "", "", 0},
        {"bad url", FALSE, AFX_INET_SERVICE_UNK, "", "", 0},
        {"", FALSE, AFX_INET_SERVICE_UNK, "", "", 0},
        {"zzz://example.com/", FALSE, AFX_INET_SERVICE_UNK, "", "", 0},
    };
    for (const Case& c : cases)
    {
        DWORD service = 12345;
        CString server = "old", object = "old";
        INTERNET_PORT port = 7;
        EXPECT_EQ(c.parsed, AfxParseURL(c.url, service, server, object, port)) << c.url;
        EXPECT_EQ(c.service, service) << c.url;
        if (!c.parsed)
            continue;
        EXPECT_STREQ(c.server, server) << c.url;
        EXPECT_STREQ(c.object, object) << c.url;
        EXPECT_EQ(c.port, port) << c.url;
    }
    DWORD service = 0;
    CString server, object;
    INTERNET_PORT port = 0;
    EXPECT_FALSE(AfxParseURL(NULL, service, server, object, port));
    // Longer than any URL may be: refused before the system sees it.
    CString huge('a', INTERNET_MAX_URL_LENGTH + 10);
    EXPECT_FALSE(AfxParseURL("http://" + huge, service, server, object, port));
}
