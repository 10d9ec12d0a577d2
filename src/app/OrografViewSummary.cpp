// The summary table of every stored user feature ("User features"), built
// from the store at start-up, and the default-name numbers read from the
// features' short names.

#include "app/OrografView.h"

#include "features/DatabaseObjectCollection.h"
#include "features/OrografObjectManager.h"
#include "foundation/AsciiString.h"
#include "foundation/ByteStream.h"
#include "foundation/MemoryTable.h"
#include "foundation/StringLists.h"

#include <cctype>
#include <cstdlib>
#include <memory>

#if __has_include("features/UserFeature.h")
#include "display/BaseOrografViewPort.h"
#include "features/UserFeature.h"
#include "mapdata/SourceMap.h"
#define OROGRAF_HAS_USER_FEATURE 1
#endif

namespace {

constexpr short kText = 1;
constexpr short kInteger = 3;
constexpr short kBoolean = 5;

struct SSummaryField {
    short nType;
    const char* szName;
};

constexpr SSummaryField kaSummaryFields[] = {
    {kInteger, "Id"},          {kText, "Type"},           {kText, "Name"},          {kText, "Short name"},
    {kText, "Group 1"},        {kText, "Group 2"},        {kInteger, "East"},       {kInteger, "North"},
    {kInteger, "Print order"}, {kInteger, "Left"},        {kInteger, "Top"},        {kInteger, "Right"},
    {kInteger, "Bottom"},      {kBoolean, "HideOnScreen"}, {kInteger, "GPSProximity"}, {kInteger, "GPSSymbol"},
    {kInteger, "GPSColor"},    {kBoolean, "PresentPoint"},
};

}  // namespace

const char* const OrografView::kSummaryVisibleFields = "Type,Name,Short name,Group 1,Group 2,East,North";

void OrografView::WriteSummaryHeader(CByteStream* p_pStream)
{
    p_pStream->WriteInteger(static_cast<int>(std::size(kaSummaryFields)));
    for (const SSummaryField& field : kaSummaryFields) {
        p_pStream->WriteShort(field.nType);
        p_pStream->WriteRawMBSString(field.szName);
    }
}

void OrografView::LoadUserFeatureSummary()
{
    CByteStream stream(8192);
    WriteSummaryHeader(&stream);
    if (m_pom) {
        std::unique_ptr<CDatabaseObjectCollection> pCollection(m_pom->NewUserFeatureCollection());
        m_pom->GetAllDatabaseObjectIDs(pCollection.get());
        for (int i = 0; i < pCollection->Count(); ++i) {
            // One feature at a time is held.
            if (CDatabaseObject* pFeature = pCollection->Item(i)) {
                RegisterConversionNumber(pFeature);
                SaveSummaryToByteStream(&stream, pFeature);
            }
            pCollection->Element(i)->ReleaseObject();
        }
    }
    stream.SetSize(stream.GetSize());
    stream.SetPosition(0);
    CAsciiStringVector listVisible;
    listVisible.SetAsCommaText(kSummaryVisibleFields);
    m_pmtUserFeatures->LoadFromStreamReader(&stream, &listVisible);
    m_bUserFeaturesLoaded = true;
}

void OrografView::SaveSummaryToByteStream(CByteStream* p_pStream, CDatabaseObject* p_pFeature)
{
#ifdef OROGRAF_HAS_USER_FEATURE
    auto* pFeature = dynamic_cast<CUserFeature*>(p_pFeature);
    if (!pFeature)
        return;
    if (m_pmvp && m_pmvp->SourceMap())
        pFeature->SetProjection(m_pmvp->SourceMap()->Projection());
    // The bounds of what the feature covers on the ground, in semicircles:
    // its path, or its position.
    const CWorldPoint wptRoot = pFeature->Root();
    long nTop = wptRoot.Latitude(), nLeft = wptRoot.Longitude();
    long nBottom = nTop, nRight = nLeft;
    if (pFeature->IsTrackOrNavRoute() && pFeature->Path()->GetSize() > 0)
        pFeature->Path()->CalcBounds(nTop, nLeft, nBottom, nRight);
    p_pStream->WriteInteger(static_cast<int>(pFeature->Id()));
    p_pStream->WriteRawMBSString(FeatureFriendlyType(pFeature->Type()));
    p_pStream->WriteRawMBSString(pFeature->Name());
    p_pStream->WriteRawMBSString(pFeature->ShortName());
    p_pStream->WriteRawMBSString(pFeature->Group1());
    p_pStream->WriteRawMBSString(pFeature->Group2());
    p_pStream->WriteInteger(wptRoot.Longitude());
    p_pStream->WriteInteger(wptRoot.Latitude());
    p_pStream->WriteInteger(pFeature->ReportPrintOrder());
    p_pStream->WriteInteger(static_cast<int>(nLeft));
    p_pStream->WriteInteger(static_cast<int>(nTop));
    p_pStream->WriteInteger(static_cast<int>(nRight));
    p_pStream->WriteInteger(static_cast<int>(nBottom));
    p_pStream->WriteBool(pFeature->HideOnScreen());
    p_pStream->WriteInteger(pFeature->GPSProximity());
    p_pStream->WriteInteger(pFeature->Symbol());
    p_pStream->WriteInteger(static_cast<int>(pFeature->GPSColor()));
    p_pStream->WriteBool(pFeature->PresentPoint());
#else
    // Without the feature model a stored row has no type, position or
    // bounds to summarise: the table stays empty until it is here.
    (void)p_pStream;
    (void)p_pFeature;
#endif
}

void OrografView::RegisterConversionNumber(CDatabaseObject* p_pFeature)
{
#ifdef OROGRAF_HAS_USER_FEATURE
    if (auto* pFeature = dynamic_cast<CUserFeature*>(p_pFeature))
        if (const int n = ConversionNumber(pFeature->ShortName()))
            AddConversionNumber(n);
#else
    (void)p_pFeature;
#endif
}

int OrografView::ConversionNumber(const char* p_szShortName)
{
    CAsciiString str(p_szShortName ? p_szShortName : "");
    str.MakeUpper();
    str.Trim();
    if (str.IsEmpty() || str.GetLength() >= 6 || str[0] != 'Z')
        return 0;
    return static_cast<int>(std::strtol(static_cast<const char*>(str) + 1, nullptr, 10));
}

void OrografView::AddConversionNumber(int p_n)
{
    for (int i = 0; i < m_panConversionNumbers->GetSize(); ++i) {
        const int n = m_panConversionNumbers->GetAt(i);
        if (n == p_n)
            return;
        if (n > p_n) {
            m_panConversionNumbers->InsertAt(i, p_n);
            return;
        }
    }
    m_panConversionNumbers->Add(p_n);
}
