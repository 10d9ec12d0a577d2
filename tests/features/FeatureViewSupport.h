#pragma once
// What the tests of features on map views share: a view of the demo Topo50
// at 1 m a pixel over a known corner, a feature store in a temporary folder,
// and the feature summary table the views load from.

#include "display/BaseOrografViewPort.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "foundation/ByteStream.h"
#include "foundation/MemoryTable.h"
#include "mapdata/SourceMap.h"

#include "DisplayTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace featureview {

constexpr int kWest = 1690000, kSouth = 5650000;

inline CWorldPoint At(int p_nEast, int p_nNorth)
{
    CWorldPoint pt;
    pt.SetFromProjectedCoordinates(kWest + p_nEast, kSouth + p_nNorth, 0, 0, eProjNZTM);
    return pt;
}

// The summary table's record of a feature: id and bounds in semicircles.
inline void WriteSummary(CByteStream& p_stream, CUserFeature* p_pFeature)
{
    p_stream.WriteInteger(static_cast<int>(p_pFeature->Id()));
    if (p_pFeature->IsPointFeature()) {
        const CWorldPoint root = p_pFeature->Root();
        for (int n : {root.Longitude(), root.Latitude(), root.Longitude(), root.Latitude()})
            p_stream.WriteInteger(n);
        return;
    }
    p_pFeature->CalcBounds();
    p_stream.WriteInteger(static_cast<int>(p_pFeature->Left()));
    p_stream.WriteInteger(static_cast<int>(p_pFeature->Top()));
    p_stream.WriteInteger(static_cast<int>(p_pFeature->Right()));
    p_stream.WriteInteger(static_cast<int>(p_pFeature->Bottom()));
}

// A store, a summary table and a view of 640 × p_nHeight points at 1 m a
// point whose bottom-left corner is (kWest, kSouth).
class CFeatureView {
public:
    explicit CFeatureView(int p_nHeight = 480)
    {
        EXPECT_TRUE(m_manager.InitDatabase(m_folder.Path().c_str()));
        CByteStream header;
        header.WriteInteger(5);
        for (char const* sz : {"Id", "Left", "Top", "Right", "Bottom"}) {
            header.WriteShort(eftInteger);
            header.WriteRawMBSString(sz);
        }
        header.SetPosition(0);
        m_table.LoadFromStreamReader(&header, nullptr);
        Place(*m_pPort, p_nHeight);
        m_pPort->SetObjectManager(&m_manager);
        m_pPort->SetUserFeatures(&m_table);
    }
    ~CFeatureView()
    {
        m_pPort.reset();
        m_held.clear();
    }
    CFeatureView(CFeatureView const&) = delete;
    CFeatureView& operator=(CFeatureView const&) = delete;

    void Place(CBaseOrografViewPort& p_port, int p_nHeight)
    {
        p_port.SetCGViewPort(platform::CRect2D(0, 0, 640, p_nHeight));
        p_port.SetScaleX(1);
        p_port.SetScaleY(1);
        p_port.SetScalePercent(100);
        p_port.SetLeft(kWest);
        p_port.SetBottom(kSouth);
        p_port.SetTop(kSouth + p_nHeight);
    }
    // Saves the feature in the store and appends its summary row; the
    // fixture keeps one reference.
    CUserFeature* Store(CUserFeature* p_pFeature)
    {
        p_pFeature->SetObjectManager(&m_manager);
        p_pFeature->SetId(static_cast<uint32_t>(m_manager.GetNextId(1)));
        EXPECT_TRUE(p_pFeature->Commit(eMaintainSave));
        p_pFeature->AddRef();
        m_held.emplace_back(p_pFeature);
        CByteStream record;
        WriteSummary(record, p_pFeature);
        record.SetPosition(0);
        CLocker lock(m_table.TableLock());
        m_table.AddRecord(&record);
        return p_pFeature;
    }
    CUserFeature* Point(TFeatureType p_nType, int p_nEast, int p_nNorth)
    {
        auto* p = new CUserFeature();
        p->SetType(p_nType);
        p->SetRoot(At(p_nEast, p_nNorth));
        p->SetTrackColor(0xFF0000);
        return Store(p);
    }
    CUserFeature* Line(TFeatureType p_nType, std::vector<std::pair<int, int>> const& p_vPoints)
    {
        auto* p = new CUserFeature();
        p->SetType(p_nType);
        for (auto const& pt : p_vPoints)
            p->AddPathPoint(At(pt.first, pt.second));
        p->SetRoot(At(p_vPoints.front().first, p_vPoints.front().second));
        return Store(p);
    }

    CBaseOrografViewPort& Port() { return *m_pPort; }
    COrografObjectManager& Manager() { return m_manager; }
    CMemoryTable& Table() { return m_table; }
    CSourceMap* Map() { return m_pMap.get(); }

private:
    struct SHeld {
        explicit SHeld(CDatabaseObject* p_p) : m_p(p_p) {}
        SHeld(SHeld&& p_o) noexcept : m_p(p_o.m_p) { p_o.m_p = nullptr; }
        ~SHeld()
        {
            if (m_p)
                m_p->Release();
        }
        CDatabaseObject* m_p;
    };

    testsupport::CTempFolder m_folder;
    COrografObjectManager m_manager;
    CMemoryTable m_table{"User features"};
    std::unique_ptr<CSourceMap> m_pMap = displaytest::DemoSeries("Demo Topo50");
    std::unique_ptr<CBaseOrografViewPort> m_pPort = std::make_unique<CBaseOrografViewPort>(m_pMap.get());
    std::vector<SHeld> m_held;
};

}  // namespace featureview
