/*
 * Gathers many feature saves into one store transaction and brings the view up to date once at the
 * end. The transaction is begun lazily by the first save or id reservation, and a refusal is
 * remembered, so the store is asked only once. Save takes ids from a reserved run, writes the row
 * through the object manager and records each feature once, holding a reference until the batch is
 * destroyed. NewFeaturesWith builds a hash index of the new features on first use and confirms
 * each candidate by a case-blind compare. End commits the transaction or rolls it back; the
 * destructor calls End when the caller has not.
 */
#include "app/FeatureBatch.h"

#include "app/OrografView.h"
#include "display/BaseOrografViewPort.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "foundation/AsciiString.h"

#include <cstring>

// A null field or any text other than exactly "Short name" (compared with case) gives slot 0.
int SummaryNameSlot(const char* p_szField)
{
    return p_szField && std::strcmp(p_szField, kaszSummaryNameFields[1]) == 0 ? 1 : 0;
}

uint64_t SummaryTextHash(const char* p_szText)
{
    // FNV-1a over the folded bytes.
    uint64_t n = 14695981039346656037ull;
    for (const char* p = p_szText ? p_szText : ""; *p; ++p) {
        // Only ASCII A to Z are folded, so "ABC" and "abc" hash alike, while bytes above 127 stay
        // as they are; a null text hashes as the empty one.
        const char c = *p >= 'A' && *p <= 'Z' ? static_cast<char>(*p - 'A' + 'a') : *p;
        n = (n ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    return n;
}

CFeatureBatch::CFeatureBatch(OrografView& p_view, std::string p_strWhat)
    : m_view(p_view), m_strWhat(std::move(p_strWhat))
{
}

bool CFeatureBatch::Begin()
{
    if (!m_bTried) {
        m_bTried = true;
        // Refused, it has said so.
        m_bBegun = m_view.BeginStoreChange(m_strWhat);
    }
    return m_bBegun;
}

CFeatureBatch::~CFeatureBatch()
{
    // End does nothing when it has already run, and the references are released only after it,
    // because End's view updates still use the saved features.
    if (!m_bEnded)
        End();
    for (CUserFeature* pFeature : m_apSaved)
        pFeature->Release();
}

void CFeatureBatch::ReserveIds(int p_nCount)
{
    if (p_nCount <= 0 || Refused() || !Begin())
        return;
    const int nFirst = m_view.m_pom->GetNextId(p_nCount);
    // A first id of 0 or less leaves no ids, so Save then refuses a new feature; for example,
    // GetNextId(3) answering 40 gives the ids 40, 41 and 42. A new reservation replaces whatever
    // run was left.
    m_nNextId = nFirst > 0 ? static_cast<uint32_t>(nFirst) : 0;
    m_nIdsLeft = nFirst > 0 ? p_nCount : 0;
}

bool CFeatureBatch::Save(CUserFeature* p_pFeature)
{
    if (Refused() || m_bEnded || !Begin()) {
        // Only the first refused feature is kept, so End's alert names the one that stopped the
        // batch.
        if (!m_pRefused)
            m_pRefused = p_pFeature;
        return false;
    }
    if (m_view.m_pmvp)
        m_view.m_pmvp->MatchProjection(p_pFeature);
    const bool bNew = p_pFeature->Id() == 0;
    if (bNew) {
        if (m_nIdsLeft == 0)
            ReserveIds(1);
        if (m_nIdsLeft == 0) {
            m_pRefused = p_pFeature;
            return false;
        }
        p_pFeature->SetId(m_nNextId++);
        --m_nIdsLeft;
    }
    p_pFeature->SetObjectManager(m_view.m_pom);
    // Once m_pRefused is set, Refused() is true and every later Save fails before writing.
    if (!m_view.m_pom->MaintainDatabaseObject(p_pFeature, eMaintainSave)) {
        m_pRefused = p_pFeature;
        return false;
    }
    // Saving the same feature again writes it again but adds no second reference or entry, and its
    // new flag stays as it was on the first save.
    if (m_setSaved.insert(p_pFeature).second) {
        p_pFeature->AddRef();
        m_apSaved.push_back(p_pFeature);
        m_abNew.push_back(bNew);
        if (bNew && m_bIndexed)
            IndexNew(p_pFeature);
    }
    return true;
}

void CFeatureBatch::IndexNew(CUserFeature* p_pFeature)
{
    m_amapNew[0][SummaryTextHash(p_pFeature->Name())].push_back(p_pFeature);
    m_amapNew[1][SummaryTextHash(p_pFeature->ShortName())].push_back(p_pFeature);
}

std::vector<CUserFeature*> CFeatureBatch::NewFeaturesWith(const char* p_szField, const char* p_szText)
{
    // The index covers the features saved before this first look-up, in saved order; Save then
    // adds each later new feature itself.
    if (!m_bIndexed) {
        m_bIndexed = true;
        for (size_t i = 0; i < m_apSaved.size(); ++i)
            if (m_abNew[i])
                IndexNew(m_apSaved[i]);
    }
    const int iSlot = SummaryNameSlot(p_szField);
    std::vector<CUserFeature*> apFound;
    // The hash only narrows the search, and the text compare drops any feature that merely
    // collides.
    if (auto it = m_amapNew[iSlot].find(SummaryTextHash(p_szText)); it != m_amapNew[iSlot].end())
        for (CUserFeature* p : it->second)
            if (TextCompareNoCase(iSlot == 0 ? p->Name() : p->ShortName(), p_szText) == 0)
                apFound.push_back(p);
    return apFound;
}

bool CFeatureBatch::End()
{
    if (m_bEnded)
        return true;
    m_bEnded = true;
    // m_bIndexed stays true, so a look-up after End finds nothing.
    m_amapNew[0].clear();
    m_amapNew[1].clear();
    // Nothing was asked of the store: nothing to commit.
    if (!m_bTried)
        return true;
    // Not begun, it has said so and nothing was saved.
    if (!m_bBegun)
        return false;
    bool bStored = m_view.m_pom->CommitTransaction();
    if (!bStored)
        m_view.m_pom->RollbackTransaction();
    if (!bStored) {
        // The store has none of them: the new ones must not be found in the
        // object manager's cache either.
        for (size_t i = 0; i < m_apSaved.size(); ++i)
            if (m_abNew[i])
                m_view.m_pom->MarkFeatureDeleted(m_apSaved[i]);
        // The alert names the refused feature, else the one saved feature, else gives the count;
        // none is shown when nothing was saved.
        if (m_pRefused)
            m_view.ShowStoreError("save", m_pRefused);
        else if (m_apSaved.size() == 1)
            m_view.ShowStoreError("save", m_apSaved.front());
        else if (!m_apSaved.empty())
            m_view.ShowStoreRefusal("save " + std::to_string(m_apSaved.size()) + " features");
        return false;
    }
    // The commit succeeded, so the rows saved before the refusal are stored, but the refused one
    // is still reported.
    if (m_pRefused)
        m_view.ShowStoreError("save", m_pRefused);
    if (m_apSaved.empty())
        return true;
    std::vector<uint32_t> anPoints;
    for (CUserFeature* pFeature : m_apSaved)
        if (pFeature->IsPointFeature())
            anPoints.push_back(pFeature->Id());
    m_view.ChangeFeatureSummaries(m_apSaved);
    // A saved point may lie on a stored route: the route's row and area follow.
    m_view.InvalidateRoutesContaining(anPoints);
    m_view.InvalidateFeatures(m_apSaved);
    m_view.ReloadViewPortFeatures();
    return true;
}
