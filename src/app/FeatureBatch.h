#pragma once
// The save road of a command that saves many features one after another in
// an order that matters (an import, whose routes are built through points it
// saves first): every row in one transaction of the store, and the summary,
// the routes through saved points, the redisplay and the view's list of
// features brought up to date once, at the end. Until then the view's
// matching (GetExistingFeature) finds the features saved with new ids as if
// they were in the summary already.
// A row the store refuses ends the batch: the rows saved before it stay, the
// refused one and any later one are not written, and one "Error" alert
// names the refused feature.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CUserFeature;
class OrografView;

// A hash of a text as the summary's equality (ecEqual) compares it: ASCII
// letters folded, every other byte as it is. Texts equal that way hash
// alike.
uint64_t SummaryTextHash(const char* p_szText);

// The summary's name columns that matching looks features up by, in slot
// order: "Name" is slot 0, "Short name" slot 1.
inline constexpr const char* kaszSummaryNameFields[] = {"Name", "Short name"};
// The slot of p_szField among them; any other field looks up by "Name".
int SummaryNameSlot(const char* p_szField);

class CFeatureBatch {
public:
    // p_strWhat names the batch's writes in a refusal of the store to
    // begin ("import 3 features"); the store is asked at the first save.
    CFeatureBatch(OrografView& p_view, std::string p_strWhat);
    // Ends the batch when End has not.
    ~CFeatureBatch();
    CFeatureBatch(const CFeatureBatch&) = delete;
    CFeatureBatch& operator=(const CFeatureBatch&) = delete;

    // Takes ids for the next p_n new features at once.
    void ReserveIds(int p_n);
    // Saves the feature in the view's projection with the view's object
    // manager, a feature without an id taking a new one. False when the
    // store refused it or an earlier feature of the batch.
    bool Save(CUserFeature* p_pFeature);
    bool Refused() const { return m_pRefused != nullptr || (m_bTried && !m_bBegun); }
    // Commits what was saved and brings the view up to date with it. False
    // when nothing saved is stored after all (the transaction could not be
    // committed): the features saved as new are then forgotten by the
    // object manager again, and the caller puts back what it changed.
    bool End();

    // The features saved as new whose "Name" or "Short name" (p_szField)
    // equals the text, letter case aside as the summary compares, in the
    // order saved.
    std::vector<CUserFeature*> NewFeaturesWith(const char* p_szField, const char* p_szText);

private:
    // Begins the transaction at the first call.
    bool Begin();

    OrografView& m_view;
    std::string m_strWhat;
    bool m_bTried = false;
    bool m_bBegun = false;
    bool m_bEnded = false;
    CUserFeature* m_pRefused = nullptr;
    uint32_t m_nNextId = 0;
    int m_nIdsLeft = 0;
    void IndexNew(CUserFeature* p_pFeature);

    // Each feature once, in the order first saved, with one reference of the batch's.
    std::vector<CUserFeature*> m_apSaved;
    std::unordered_set<CUserFeature*> m_setSaved;
    std::vector<bool> m_abNew;
    // The new ones by the hash of their name and of their short name; made
    // at the first look-up (an import without routes makes none).
    bool m_bIndexed = false;
    std::unordered_map<uint64_t, std::vector<CUserFeature*>> m_amapNew[2];
};
