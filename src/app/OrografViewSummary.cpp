// The summary table of every stored user feature ("User features"), built
// from the store at start-up, and the default-name numbers read from the
// features' short names.

#include "app/OrografView.h"

#include "display/BaseOrografViewPort.h"
#include "mapdata/SourceMap.h"

#include "features/DatabaseObjectCollection.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "foundation/AsciiString.h"
#include "foundation/ByteStream.h"
#include "foundation/MemoryTable.h"
#include "foundation/StringLists.h"

#include <cctype>
#include <cstdlib>
#include <memory>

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
            if (auto* pFeature = dynamic_cast<CUserFeature*>(pCollection->Item(i))) {
                pFeature->SetProjection(static_cast<EProjection>(Projection()));
                if (const int n = ConversionNumber(pFeature->ShortName()))
                    AddConversionNumber(n);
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

void OrografView::SaveSummaryToByteStream(CByteStream* p_pStream, CUserFeature* p_pFeature)
{
    if (m_pmvp && m_pmvp->SourceMap())
        p_pFeature->SetProjection(m_pmvp->SourceMap()->Projection());
    CWorldBounds bounds;
    p_pFeature->GetWorldBounds(bounds, m_pmvp);
    const CWorldPoint wptRoot = p_pFeature->Root();
    p_pStream->WriteInteger(static_cast<int>(p_pFeature->Id()));
    p_pStream->WriteRawMBSString(FeatureFriendlyType(p_pFeature->Type()));
    p_pStream->WriteRawMBSString(p_pFeature->Name());
    p_pStream->WriteRawMBSString(p_pFeature->ShortName());
    p_pStream->WriteRawMBSString(p_pFeature->Group1());
    p_pStream->WriteRawMBSString(p_pFeature->Group2());
    p_pStream->WriteInteger(wptRoot.Longitude());
    p_pStream->WriteInteger(wptRoot.Latitude());
    p_pStream->WriteInteger(p_pFeature->ReportPrintOrder());
    p_pStream->WriteInteger(bounds.Left());
    p_pStream->WriteInteger(bounds.Top());
    p_pStream->WriteInteger(bounds.Right());
    p_pStream->WriteInteger(bounds.Bottom());
    p_pStream->WriteBool(p_pFeature->HideOnScreen());
    p_pStream->WriteInteger(p_pFeature->GPSProximity());
    p_pStream->WriteInteger(p_pFeature->Symbol());
    p_pStream->WriteInteger(static_cast<int>(p_pFeature->GPSColor()));
    p_pStream->WriteBool(p_pFeature->PresentPoint());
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
