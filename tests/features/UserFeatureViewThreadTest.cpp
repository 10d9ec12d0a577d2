// A thread of its own (as the 3D view's loaders are) loads the features of
// its own view over and over while the main thread changes the summary
// table and reloads its view: every load sees whole rows, and features are
// brought into a projection under their own lock (also under ThreadSanitizer).
#include "features/DatabaseObjectCollection.h"

#include "FeatureViewSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using featureview::CFeatureView;

TEST(UserFeatureViewThread, LoadsBesideSummaryChanges)
{
    CFeatureView view;
    constexpr int kFeatures = 40;
    std::vector<CUserFeature*> vFeatures;
    for (int i = 0; i < kFeatures; ++i)
        vFeatures.push_back(i % 4 == 0 ? view.Line(eFeatureTrack, {{10 * i, 10}, {10 * i + 5, 200}})
                                       : view.Point(eFeatureHut, 10 * i + 3, 100 + i));

    std::atomic<bool> bStop{false};
    std::atomic<int> nLoads{0}, nBadLoads{0};
    std::thread loader([&] {
        CBaseOrografViewPort port(view.Map());
        view.Place(port, 480);
        port.SetObjectManager(&view.Manager());
        port.SetUserFeatures(&view.Table());
        while (!bStop.load() || nLoads.load() < 50) {
            port.LoadUserFeatures();
            // Each row is either in the view or moved far away: never torn.
            const int n = port.UserFeatureCollection()->Count();
            if (n > kFeatures)
                ++nBadLoads;
            ++nLoads;
        }
    });
    const int iLeft = view.Table().FieldIndexOf("Left"), iRight = view.Table().FieldIndexOf("Right");
    for (int k = 0; k < 300; ++k) {
        const int i = k % kFeatures;
        CByteStream record;
        featureview::WriteSummary(record, vFeatures[static_cast<size_t>(i)]);
        record.SetPosition(0);
        {
            CLocker lock(view.Table().TableLock());
            view.Table().ChangeRecord(i, &record);
            if (k % 2) {
                // Far east of the view: not loaded.
                view.Table().SetInt(i, iLeft, 2140000000);
                view.Table().SetInt(i, iRight, 2140000000);
            }
        }
        view.Port().LoadUserFeatures();
    }
    bStop = true;
    loader.join();
    EXPECT_GE(nLoads.load(), 50);
    EXPECT_EQ(nBadLoads.load(), 0);
    EXPECT_LE(view.Port().UserFeatureCollection()->Count(), kFeatures);
}
