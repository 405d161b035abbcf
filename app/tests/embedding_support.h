// What the viewer's embedding tests share: a container file holding a
// Quire document as an embedded object, the object's stored contents, and
// by-reference arguments for calls by name.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>
#include <string>

namespace embedding
{

// A container file whose object "Object" is of class clsid and holds these
// contents, as a container that saved one leaves it.
inline void WriteEmbedding(const std::wstring& path, REFCLSID clsid, const std::string& contents)
{
    IStorage* pRoot = NULL;
    IStorage* pObject = NULL;
    IStream* pStream = NULL;
    const DWORD mode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
    ASSERT_EQ(S_OK, StgCreateDocfile(path.c_str(), mode, 0, &pRoot));
    ASSERT_EQ(S_OK, pRoot->CreateStorage(L"Object", mode, 0, 0, &pObject));
    WriteClassStg(pObject, clsid);
    ASSERT_EQ(S_OK, pObject->CreateStream(L"Contents", mode, 0, 0, &pStream));
    ULONG n = 0;
    pStream->Write(contents.data(), (ULONG)contents.size(), &n);
    pStream->Release();
    pObject->Commit(STGC_DEFAULT);
    pObject->Release();
    pRoot->Commit(STGC_DEFAULT);
    pRoot->Release();
}

// The "Contents" stream of an object's storage (empty when there is none).
inline std::string ReadContents(IStorage* pObject)
{
    std::string bytes;
    IStream* pStream = NULL;
    if (pObject == NULL || pObject->OpenStream(L"Contents", NULL, STGM_READ | STGM_SHARE_EXCLUSIVE,
                                               0, &pStream) != S_OK)
        return bytes;
    char buffer[65536];
    ULONG n = 0;
    while (pStream->Read(buffer, sizeof(buffer), &n) == S_OK && n > 0)
        bytes.append(buffer, n);
    pStream->Release();
    return bytes;
}

inline VARIANT RefLong(long* p)
{
    VARIANT v;
    V_VT(&v) = VT_BYREF | VT_I4;
    V_I4REF(&v) = p;
    return v;
}

inline VARIANT RefVariant(VARIANT* p)
{
    VARIANT v;
    V_VT(&v) = VT_BYREF | VT_VARIANT;
    V_VARIANTREF(&v) = p;
    return v;
}

inline VARIANT RefString(BSTR* p)
{
    VARIANT v;
    V_VT(&v) = VT_BYREF | VT_BSTR;
    V_BSTRREF(&v) = p;
    return v;
}

} // namespace embedding
