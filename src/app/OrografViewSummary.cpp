// The summary table of every stored user feature ("User features"), built
// from the store at start-up, and the default-name numbers read from the
// features' short names.

#include "app/OrografView.h"

#include "app/FeatureSummaryRecord.h"
#include "display/BaseOrografViewPort.h"
#include "mapdata/SourceMap.h"

#include "features/DatabaseObjectCollection.h"
#include "features/OrografObjectManager.h"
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
    const int nProjection = m_pmvp && m_pmvp->SourceMap() ? m_pmvp->SourceMap()->Projection() : 0;
    WriteFeatureSummaryRecord(p_pStream, p_pFeature, nProjection);
}

void OrografView::RegisterConversionNumber(CDatabaseObject* p_pFeature)
{
    if (const int n = ConversionNumber(FeatureShortName(p_pFeature)))
        AddConversionNumber(n);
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
