// Saving: the tree committed, the pages and the hub into the working copy,
// the summary brought up to date, and the working copy written to the file
// as a new document beside the old one that then replaces it.  A save that
// fails anywhere says so, leaves the file on disk as it was and keeps the
// document modified.
#include "Engine.h"
#include "ClassLib.h"
#include "ClassLibMessages.h"
#include "CodexView.h"
#include "MediaAdaptorNLM.h"
#include <Quire.h>
#include <QuireXML.h>

#include "../../resources/include/ViewerRes.h"

namespace
{
const UINT kSaveFailed = 0xF102;    // the framework's "failed to save document"
const UINT kAppTitle = 0xE000;

CString ClassLibString(UINT nID)
{
    CCodexResourceSwitch resources(RUNTIME_CLASS(CCodexDoc));
    CString text;
    text.LoadString(nID);
    return text;
}

CString UserName()
{
    char name[257];
    DWORD size = sizeof(name);
    if (!::GetUserNameA(name, &size))
        return CString();
    name[sizeof(name) - 1] = 0;
    return CString(name);
}

void ReportSaveFailure(UINT nCode, const char* path)
{
    CString text;
    text.LoadString(kSaveFailed);
    DisplayMessage(text, GetQuireErrorMsg((int)nCode, path), 3, 0, 0);
}
} // namespace

BOOL CCodexDoc::OnSaveDocument(LPCTSTR lpszPathName)
{
    DWORD attributes = ::GetFileAttributesA(lpszPathName);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
    {
        CString format = ClassLibString(IDS_READ_ONLY_TEXT), text;
        text.Format(format, lpszPathName);
        CCodexResourceSwitch resources(RUNTIME_CLASS(CCodexDoc));
        DisplayMessage(text, ClassLibString(IDS_READ_ONLY_CAPTION), 3, 0, 0);
        return FALSE;
    }
    // A new document has no working copy: there is nothing of it to store.
    if (m_pRoot == NULL || m_pCopy == NULL)
        return FALSE;

    CWaitCursor wait;
    SetSelection(NULL, NULL);
    SetCaret(NULL);
    CCodexView* pView = GetView();
    BOOL bShown = TRUE;
    CSize zoom(100, 100);
    if (pView != NULL)
    {
        bShown = pView->GetShowAnnotations();
        pView->ShowAnnotations(FALSE);
        zoom = pView->GetZoom();
        if (zoom != CSize(100, 100))
        {
            pView->PutZoom(CSize(100, 100), zoom);
            m_pRoot->MarkDirtyDown();
            Format(1);
        }
    }

    CGraphicsContext context;
    m_pRoot->Commit(&context);

    // The pages and the hub go into the working copy; a failure there stops
    // the save before the file is touched.
    UINT nCode = Save() ? 0 : (UINT)QUIRE_STORAGE;
    if (nCode == 0)
    {
        UpdateSummaryForSave();
        // The new file is written beside the old one and moved over it once
        // complete; until then the opened file stays as it was.  The opened
        // file only holds the path (it is never written itself).
        CQuire* pWritten = NULL;
        if (m_pOpened != NULL)
            m_pOpened->Discard();
        pWritten = new CQuire(m_pCopy, lpszPathName);
        nCode = pWritten->GetCopyResult();
        if (nCode != 0)
        {
            delete pWritten;
            pWritten = NULL;
            // The file on disk is as it was: hold it again.
            if (m_pOpened != NULL && !m_path.IsEmpty())
                m_pOpened->Load(m_path);
        }
        else
        {
            if (m_pOpened != NULL)
                delete m_pOpened;
            m_pOpened = pWritten;
        }
        if (nCode != 0)
            ReportSaveFailure(nCode, lpszPathName);
    }

    if (pView != NULL)
    {
        pView->ShowAnnotations(bShown);
        if (zoom != CSize(100, 100))
        {
            pView->PutZoom(zoom, CSize(100, 100));
            m_pRoot->MarkDirtyDown();
        }
    }
    Format(1);
    if (nCode != 0)
        return FALSE;

    FlushUndo();
    SetModifiedFlag(FALSE);
    m_path = lpszPathName;
    return TRUE;
}

BOOL CCodexDoc::Save()
{
    return WriteHub();
}

BOOL CCodexDoc::WriteHub()
{
    CQuireXMLRoot hub("TESSARY");
    CQuireXMLNode* pElement = hub.GetDocument();
    UINT nPageCode = 0;
    CBehaviorWalk walk(m_pRoot->GetActive());
    for (int i = 0; i < walk.GetCount(); i++)
    {
        CBehavior* pBehavior = walk[i];
        if (pBehavior == NULL)
            continue;
        pBehavior->Save(pElement);
        // A page that could not be stored makes the hub worthless.
        CMediaAdaptorNLM* pPage = pBehavior->IsKindOf(RUNTIME_CLASS(CMediaAdaptorNLM))
                                      ? (CMediaAdaptorNLM*)pBehavior
                                      : NULL;
        if (pPage != NULL && pPage->GetSaveResult() != 0 && nPageCode == 0)
            nPageCode = pPage->GetSaveResult();
    }
    // Hub elements no class of this program understood are kept as they
    // were read: a missing plug-in must not cost the document its entries.
    CLayer* pBase = GetLayer("BASE");
    if (pBase != NULL)
    {
        CBehaviorWalk kept(*pBase->GetBehaviors());
        for (int i = 0; i < kept.GetCount(); i++)
            if (kept[i] != NULL && kept[i]->IsKindOf(RUNTIME_CLASS(CMediaAdaptorUnknown)) &&
                m_pRoot->GetActive().Find(kept[i]) == NULL)
                kept[i]->Save(pElement);
    }
    UINT nCode = nPageCode != 0 ? nPageCode : m_pCopy->SaveHub(&hub);
    if (nCode != 0)
    {
        ReportSaveFailure(nCode, NULL);
        return FALSE;
    }
    return TRUE;
}

void CCodexDoc::UpdateSummaryForSave()
{
    CSummary* pSummary = m_pCopy->GetSummary();
    if (pSummary->GetCreateDate().IsEmpty())
        pSummary->RecordCreateDate();
    CString title;
    title.LoadString(kAppTitle);
    pSummary->SetAppname(title);
    CString user = UserName();
    if (pSummary->GetAuthor().IsEmpty())
        pSummary->SetAuthor(user);
    pSummary->RecordSaveDate();
    pSummary->IncrRevNum();
    pSummary->SetLastAuthor(user);
    pSummary->AddCountToEditTime();
    pSummary->StartEditTimeCount();
}
