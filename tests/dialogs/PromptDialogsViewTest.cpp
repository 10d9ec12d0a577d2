// The time-gap dialog the program uses, answered through the scripted window
// system, splitting a stored track at its gaps from the main view's command.

#include "RoutesTestSupport.h"

#include "dialogs/TimeGapDialog.h"

#include <gtest/gtest.h>

using namespace routetest;
using platform::fake::CDialogWindow;

namespace {

class TimeGapThroughTheView : public CViewFixture {
protected:
    TimeGapThroughTheView()
    {
        SFeatureDialogs dialogs;
        dialogs.newTimeGap = [] { return std::make_unique<TimeGapDialog>(); };
        View().SetFeatureDialogs(dialogs);
    }
    void Split(const char* p_szGap)
    {
        run.System().ExpectModal(TimeGapDialog::kLayout, [p_szGap](CDialogWindow& p_window) {
            p_window.Text("m_tfTimeGap").SetText(p_szGap);
            p_window.Press("OnOk");
            return 0;
        });
        platform::SMenuItem item;
        item.strSelector = "OnSplitAtTimeGaps:";
        View().DoCommand(item);
    }
};

}  // namespace

TEST_F(TimeGapThroughTheView, TheHoursEnteredSplitTheTrack)
{
    // Runs of points 1.9 hours apart.
    const double d = 45000;
    const double h = 1.0 / 24;
    const uint32_t nDay = StoreTrack("Day", {{0, 0}, {100, 0}, {200, 0}, {300, 0}, {400, 0}, {500, 0}},
                                     {d, d + 0.1 * h, d + 2 * h, d + 2.1 * h, d + 4 * h, d + 4.1 * h});
    ContextAt(0, 0, nDay);

    // A gap longer than any: nothing to split.
    Alerts().Expect(0);
    Split("2.5");
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].strMessage, "No gaps large enough to split");
    EXPECT_TRUE(Stored(nDay));

    Shown().clear();
    Alerts().Expect(0);
    Split("1.5");
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].strMessage, "Split track Day into 3 sections");
    EXPECT_FALSE(Stored(nDay));
}
