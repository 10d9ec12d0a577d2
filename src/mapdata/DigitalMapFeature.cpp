#include "mapdata/DigitalMapFeature.h"

#include "foundation/ByteStream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string>

namespace {

// Record format numbers, the series' "iDigitalFormat".
constexpr int kFormatClassCoded = 0;
constexpr int kFormatIdentified = 1;
constexpr int kFormatCompact = 2;

// Point encodings of a path: differences in int8 or int16, absolute int32
// points; every other value repeats the previous point.
constexpr int kEncodingByteDeltas = 0;
constexpr int kEncodingShortDeltas = 1;
constexpr int kEncodingAbsolute = 2;
// Repeated points cost no bytes: all the paths of one record repeat at most
// this many (one whole path's worth), so a few bytes cannot claim gigabytes.
constexpr int kMaxRepeatedPointsPerRecord = 65535;

// The stream's bytes are the record's bounds: nothing is made from what lies
// beyond them, however large the counts read before. A stream positioned
// outside its bytes has none left.
int Remaining(CByteStream* p_pStream)
{
    const int nPosition = p_pStream->Position();
    return nPosition < 0 || nPosition >= p_pStream->Length() ? 0 : p_pStream->Length() - nPosition;
}

bool AtEnd(CByteStream* p_pStream)
{
    return Remaining(p_pStream) == 0;
}

int16_t Int16At(unsigned char const* p_p)
{
    return static_cast<int16_t>(p_p[0] | (p_p[1] << 8));
}

int32_t Int32At(unsigned char const* p_p)
{
    return static_cast<int32_t>(p_p[0] | (p_p[1] << 8) | (p_p[2] << 16) | (static_cast<uint32_t>(p_p[3]) << 24));
}

float ReadFloat(CByteStream* p_pStream)
{
    unsigned char ab[4] = {};
    p_pStream->Read(ab, 4);
    const uint32_t nBits = ab[0] | (ab[1] << 8) | (ab[2] << 16) | (static_cast<uint32_t>(ab[3]) << 24);
    float f;
    memcpy(&f, &nBits, sizeof f);
    return f;
}

// A text without its NUL before the end of the stream reads as empty.
char const* ReadText(CByteStream* p_pStream)
{
    char const* sz = p_pStream->ReadAsciiString();
    return sz ? sz : "";
}

// Bytes per point after the first; repeated points have none.
int StrideOf(int p_nEncoding)
{
    switch (p_nEncoding) {
    case kEncodingByteDeltas: return 2;
    case kEncodingShortDeltas: return 4;
    case kEncodingAbsolute: return 8;
    default: return 0;
    }
}

// Label texts of the place-name and feature-name classes.
bool IsLabelTextClass(int p_nClass)
{
    if (p_nClass >= 4000 && p_nClass <= 4016)
        return p_nClass != 4008;
    if (p_nClass == 4103 || p_nClass == 4107 || p_nClass == 4112 || p_nClass == 4116)
        return true;
    // The same name classes recur in each hundred from 5000 to 5400.
    if (p_nClass >= 5000 && p_nClass < 5500 && p_nClass != 5420) {
        static constexpr int kanNameClassEnds[] = {1, 2, 3, 5, 8, 14, 20};
        return std::find(std::begin(kanNameClassEnds), std::end(kanNameClassEnds), p_nClass % 100)
            != std::end(kanNameClassEnds);
    }
    return false;
}

}  // namespace

void CDigitalMapAttribute::LoadFromStream(CByteStream* p_pStream)
{
    m_nType = p_pStream->ReadShort();
    m_fValue = ReadFloat(p_pStream);
    char const* sz = ReadText(p_pStream);
    if (*sz)
        SetStringValue(sz);
}

void CDigitalMapAttribute::SetStringValue(char const* p_sz)
{
    if (!p_sz)
        return;
    const size_t n = strlen(p_sz) + 1;
    m_szText.reset(new char[n]);
    memcpy(m_szText.get(), p_sz, n);
}

CDigitalMapFeature::CDigitalMapFeature()
    : m_nId(0), m_nClass(0), m_nSecondCode(0), m_pNext(nullptr), m_nPathCount(0), m_nAttributeCount(0),
      m_bPolygon(false), m_bSelectable(false)
{
}

CDigitalMapFeature::~CDigitalMapFeature()
{
    Clear();
}

void CDigitalMapFeature::Clear()
{
    for (CDigitalMapAttribute* pAttribute : m_apAttributes)
        delete pAttribute;
    m_apAttributes.clear();
    for (CDigitalMapPath* pPath : m_apPaths)
        delete pPath;
    m_apPaths.clear();
    m_nId = 0;
    m_nClass = 0;
    m_nSecondCode = 0;
    m_nPathCount = 0;
    m_nAttributeCount = 0;
    m_bPolygon = false;
    m_bSelectable = false;
    m_rectBounds = CProjectedRect();
}

bool CDigitalMapFeature::LoadFromStream(CByteStream* p_pStream, int p_nFormat)
{
    Clear();
    try {
        // Every text operation allocates, even emptying: a text is swapped out
        // here (only a feature read twice has one) and the new one swapped in
        // at the end, so that running out of memory cannot throw again while
        // the feature is being emptied.
        if (!m_strText.IsEmpty()) {
            CAsciiString strEmpty;
            m_strText = std::move(strEmpty);
        }
        std::optional<CAsciiString> strText;
        int nNumeric = 0, nTexts = 0;
        switch (p_nFormat) {
        case kFormatClassCoded: {
            m_nClass = p_pStream->ReadUnsignedShort();
            m_nSecondCode = p_pStream->ReadShort();
            const int n = p_pStream->ReadUnsignedShort();
            // Counts are reserved only as far as the bytes left can hold.
            m_apAttributes.reserve(static_cast<size_t>(std::min(n, Remaining(p_pStream) / 7)));
            for (int i = 0; i < n && !AtEnd(p_pStream); ++i)
                AddAttribute()->LoadFromStream(p_pStream);
            break;
        }
        case kFormatIdentified:
            m_nId = p_pStream->ReadInteger();
            m_nClass = p_pStream->ReadUnsignedShort();
            m_bPolygon = p_pStream->ReadBool();
            m_bSelectable = p_pStream->ReadBool();
            nNumeric = p_pStream->ReadByte();
            nTexts = p_pStream->ReadByte();
            break;
        case kFormatCompact:
            m_nId = p_pStream->ReadInteger();
            m_nClass = p_pStream->ReadUnsignedShort();
            m_nSecondCode = p_pStream->ReadShort();
            nNumeric = p_pStream->ReadByte();
            nTexts = p_pStream->ReadByte();
            break;
        default:
            break;
        }
        m_apAttributes.reserve(static_cast<size_t>(std::min(nNumeric + nTexts, Remaining(p_pStream) / 3)));
        for (int i = 0; i < nNumeric && !AtEnd(p_pStream); ++i) {
            CDigitalMapAttribute* pAttribute = AddAttribute();
            pAttribute->SetType(p_pStream->ReadShort());
            pAttribute->SetFloatValue(ReadFloat(p_pStream));
        }
        for (int i = 0; i < nTexts && !AtEnd(p_pStream); ++i) {
            CDigitalMapAttribute* pAttribute = AddAttribute();
            pAttribute->SetType(p_pStream->ReadShort());
            pAttribute->SetStringValue(ReadText(p_pStream));
        }
        m_nAttributeCount = static_cast<int>(m_apAttributes.size());
        if (p_nFormat == kFormatIdentified) {
            // Lines are separated by tabs in the record and end with CR LF in memory.
            std::string str;
            for (char const* p = ReadText(p_pStream); *p; ++p) {
                if (*p == '\t')
                    str += "\r\n";
                else
                    str += *p;
            }
            str += "\r\n";
            strText.emplace(str.c_str(), static_cast<int>(str.size()));
        }
        ReadPaths(p_pStream);
        if (strText)
            m_strText = std::move(*strText);
    } catch (std::bad_alloc const&) {
        Clear();
        p_pStream->SetPosition(p_pStream->Length());
        return false;
    }
    return true;
}

CDigitalMapAttribute* CDigitalMapFeature::AddAttribute()
{
    // The slot first: should the attribute then fail to allocate, the empty
    // slot is all there is to clear.
    m_apAttributes.push_back(nullptr);
    m_apAttributes.back() = new CDigitalMapAttribute();
    return m_apAttributes.back();
}

void CDigitalMapFeature::ReadPaths(CByteStream* p_pStream)
{
    const int nPaths = p_pStream->ReadUnsignedShort();
    int nRepeatsLeft = kMaxRepeatedPointsPerRecord;
    m_apPaths.reserve(static_cast<size_t>(std::min(nPaths, Remaining(p_pStream) / 2)));
    for (int i = 0; i < nPaths && !AtEnd(p_pStream); ++i) {
        const int nClaimed = p_pStream->ReadUnsignedShort();
        int nEncoding = 0;
        int nEast = 0, nNorth = 0;
        int nFurther = -1;
        if (nClaimed > 0 && !AtEnd(p_pStream)) {
            nEncoding = p_pStream->ReadByte();
            if (!AtEnd(p_pStream)) {
                nEast = p_pStream->ReadInteger();
                nNorth = p_pStream->ReadInteger();
                nFurther = nClaimed - 1;
                // Encoded points stop where the bytes do; repeated points
                // cost none and share the record's allowance.
                const int nStride = StrideOf(nEncoding);
                if (nStride > 0) {
                    const int nLeft = Remaining(p_pStream);
                    nFurther = std::min(nFurther, nLeft / nStride + (nLeft % nStride != 0));
                } else {
                    nFurther = std::min(nFurther, nRepeatsLeft);
                    nRepeatsLeft -= nFurther;
                }
            }
        }
        auto pPath = std::make_unique<CDigitalMapPath>(nFurther + 1);
        if (nFurther >= 0) {
            pPath->SetPoint(0, nEast, nNorth);
            // The points are decoded in place: they are most of a tile's bytes.
            unsigned char const* pBytes = p_pStream->Current();
            const int nLeft = Remaining(p_pStream);
            const int nStride = StrideOf(nEncoding);
            const int nWhole = nStride > 0 ? std::min(nFurther, nLeft / nStride) : nFurther;
            auto decode = [&](auto p_fnNext) {
                for (int k = 1; k <= nWhole; ++k) {
                    p_fnNext(pBytes + (k - 1) * nStride);
                    pPath->SetPoint(k, nEast, nNorth);
                }
                if (nWhole < nFurther) {
                    // The last point of a record cut short: its missing bytes read as 0.
                    unsigned char abLast[8] = {};
                    memcpy(abLast, pBytes + nWhole * nStride, static_cast<size_t>(nLeft - nWhole * nStride));
                    p_fnNext(abLast);
                    pPath->SetPoint(nFurther, nEast, nNorth);
                }
            };
            switch (nEncoding) {
            case kEncodingByteDeltas:
                decode([&](unsigned char const* p) {
                    nEast = Sum32(nEast, static_cast<signed char>(p[0]));
                    nNorth = Sum32(nNorth, static_cast<signed char>(p[1]));
                });
                break;
            case kEncodingShortDeltas:
                decode([&](unsigned char const* p) {
                    nEast = Sum32(nEast, Int16At(p));
                    nNorth = Sum32(nNorth, Int16At(p + 2));
                });
                break;
            case kEncodingAbsolute:
                decode([&](unsigned char const* p) {
                    nEast = Int32At(p);
                    nNorth = Int32At(p + 4);
                });
                break;
            default:
                decode([](unsigned char const*) {});
                break;
            }
            p_pStream->Skip(std::min(nFurther * nStride, nLeft));
            pPath->CalculateBounds();
        }
        m_apPaths.push_back(pPath.get());
        pPath.release();
    }
    m_nPathCount = static_cast<int>(m_apPaths.size());
    bool bFirst = true;
    for (CDigitalMapPath* pPath : m_apPaths) {
        if (pPath->Count() == 0)
            continue;
        if (bFirst)
            m_rectBounds = *pPath->ProjectedBounds();
        else
            m_rectBounds.ExpandRect(*pPath->ProjectedBounds());
        bFirst = false;
    }
}

float CDigitalMapFeature::NumericAttribute(int p_nType) const
{
    const short nType = static_cast<short>(p_nType);
    for (CDigitalMapAttribute* pAttribute : m_apAttributes) {
        if (pAttribute->Type() == nType)
            return pAttribute->FloatValue();
    }
    return 0;
}

char const* CDigitalMapFeature::StringAttribute(int p_nType) const
{
    const short nType = static_cast<short>(p_nType);
    for (CDigitalMapAttribute* pAttribute : m_apAttributes) {
        if (pAttribute->Type() == nType)
            return pAttribute->StringValue();
    }
    return nullptr;
}

bool CDigitalMapFeature::HitTest(CProjectedPoint& p_pt)
{
    if (!m_bPolygon || m_apPaths.empty() || !m_rectBounds.PointInRect(p_pt))
        return false;
    if (!m_apPaths[0]->PointInPolygon(p_pt))
        return false;
    for (size_t i = 1; i < m_apPaths.size(); ++i) {
        if (m_apPaths[i]->PointInPolygon(p_pt))
            return false;
    }
    return true;
}

bool CDigitalMapFeature::IsSQLiteTextFeature() const
{
    return IsLabelTextClass(m_nClass);
}

void CDigitalMapFeatureArray::RemoveAll()
{
    for (CDigitalMapFeature* pFeature : m_apFeatures)
        delete pFeature;
    m_apFeatures.clear();
}

size_t CDigitalMapFeature::MemoryHeld() const
{
    size_t n = sizeof(*this) + static_cast<size_t>(std::max(m_strText.GetLength(), 0)) +
               (m_apAttributes.capacity() + m_apPaths.capacity()) * sizeof(void*);
    for (const CDigitalMapAttribute* pAttribute : m_apAttributes)
        if (pAttribute)
            n += sizeof(*pAttribute) + (pAttribute->StringValue() ? std::strlen(pAttribute->StringValue()) + 1 : 0);
    for (const CDigitalMapPath* pPath : m_apPaths)
        if (pPath)
            n += sizeof(*pPath) + static_cast<size_t>(std::max(pPath->Count(), 0)) * sizeof(CDigitalMapPoint);
    for (int i = 0; i < m_TextLines.Count(); ++i)
        if (const char* sz = m_TextLines.GetAtConst(i))
            n += sizeof(CAsciiString) + std::strlen(sz) + 1;
    return n;
}
