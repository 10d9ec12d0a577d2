// Every grid against PROJ at towns across New Zealand, the Chatham Islands and
// the Cook Islands, forward and inverse. Whole-metre outputs must equal PROJ's
// rounded values (the points were nudged away from .5 ties by 5 cm or more);
// inverse positions and datum shifts are compared in metres on the ground.
//
// Values made by PROJ 9.1.1 (Debian proj-bin, proj-data) with cct -d 9 on
// "lon lat 0 0" lines, forward and with -I for the inverse, using
//   U     = +step +proj=unitconvert +xy_in=deg +xy_out=rad
//   SHIFT = +step +proj=hgridshift +grids=nzgd2kgrid0005.gsb
//   NZMG  = +step +proj=nzmg +lat_0=-41 +lon_0=173 +x_0=2510000 +y_0=6023150 +ellps=intl   (EPSG:27200)
//   NZTM  = +step +proj=tmerc +lat_0=0 +lon_0=173 +k=0.9996 +x_0=1600000 +y_0=10000000 +ellps=GRS80 (EPSG:2193)
//   CITM  = +step +proj=tmerc +lat_0=0 +lon_0=-176.5 +k=1 +x_0=3500000 +y_0=10000000 +ellps=GRS80 (EPSG:3793)
//   UTM4  = +step +proj=utm +zone=4 +south +ellps=GRS80
// as the pipelines "+proj=pipeline U NZTM", "+proj=pipeline U NZMG" (NZGD49 input),
// "+proj=pipeline U +step +inv +proj=hgridshift +grids=nzgd2kgrid0005.gsb NZMG"
// (NZGD2000 input), "+proj=pipeline U CITM", "+proj=pipeline U UTM4" and
// "+proj=pipeline U SHIFT +step +proj=unitconvert +xy_in=rad +xy_out=deg"
// (the same operation cs2cs EPSG:4272 EPSG:4167 runs). Inverse columns are
// the inverse of the rounded grid coordinates.
#include "geodesy/DatumShift.h"
#include "geodesy/NZMapGrid.h"
#include "geodesy/TransverseMercator.h"

#include "GeodesyTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace geodesytest;

struct TNZTown {
    const char* szName;
    double dLat, dLon;                   // NZGD2000
    int nNZTMEast, nNZTMNorth;           // its NZTM
    double dNZTMLat, dNZTMLon;           // NZTM inverse of those whole metres
    int nNZMGEast, nNZMGNorth;           // its NZMG, through the datum grid
    double dNZMGLat, dNZMGLon;           // NZGD2000 of those whole metres
    int nNZMG49East, nNZMG49North;       // NZMG of the same numbers taken as NZGD49
    double dNZMG49Lat, dNZMG49Lon;       // NZGD49 of those whole metres
    double dLat2000, dLon2000;           // the numbers taken as NZGD49, shifted to NZGD2000
    double dLat49, dLon49;               // the numbers taken as NZGD2000, shifted to NZGD49
};

struct TTMPoint {
    const char* szName;
    EProjection proj;
    double dLat, dLon;
    int nEast, nNorth;
    double dInvLat, dInvLon;
};

const TNZTown kNZTowns[] = {
    {"Cape Reinga", -34.42095, 172.68045, 1570637, 6191122, -34.420950303, 172.680454839, 2481686, 6753414, -34.420946896, 172.680451425, 2481702, 6753616, -34.420948757, 172.680451902,
     -34.419127211, 172.680623439, -34.422772771, 172.680276550},
    {"Kaitaia", -35.115, 173.263, 1623966, 6114172, -35.115001004, 173.263004518, 2534812, 6676265, -35.115003159, 173.263001692, 2534829, 6676467, -35.115001941, 173.262996059,
     -35.113179960, 173.263180053, -35.116820029, 173.262819938},
    {"Whangarei", -35.72547, 174.32347, 1719697, 6045693, -35.725469514, 174.323473705, 2630408, 6607504, -35.725468242, 174.323469074, 2630428, 6607705, -35.725471684, 174.323469705,
     -35.723652550, 174.323654876, -35.727287426, 174.323285123},
    {"Auckland", -36.8485, 174.7633, 1757209, 5920483, -36.848498320, 174.763297119, 2667645, 6482181, -36.848496194, 174.763302816, 2667666, 6482380, -36.848502814, 174.763300830,
     -36.846696656, 174.763491693, -36.850303307, 174.763108303},
    {"Hamilton", -37.78626, 175.27976, 1800750, 5815452, -37.786256450, 175.279763264, 2710994, 6377080, -37.786262796, 175.279760317, 2711017, 6377278, -37.786260357, 175.279762452,
     -37.784473496, 175.279960650, -37.788046475, 175.279559353},
    {"East Cape", -37.689, 178.548, 2089344, 5814180, -37.688998403, 178.548003730, 2999246, 6375325, -37.689003775, 178.548002198, 2999277, 6375520, -37.689003544, 178.548002083,
     -37.687229888, 178.548215703, -37.690770096, 178.547784305},
    {"Gisborne", -38.6623, 178.0176, 2036664, 5708735, -38.662302296, 178.017601919, 2946536, 6270174, -38.662297911, 178.017595296, 2946566, 6270368, -38.662302818, 178.017602591,
     -38.660535338, 178.017812835, -38.664064663, 178.017387183},
    {"New Plymouth", -39.0556, 174.0752, 1693032, 5676503, -39.055603247, 174.075203730, 2603118, 6238257, -39.055601923, 174.075198121, 2603138, 6238452, -39.055602079, 174.075200989,
     -39.053841075, 174.075399788, -39.057358893, 174.075000191},
    {"Napier", -39.49243, 176.91223, 1936457, 5621264, -39.492429671, 176.912234807, 2846418, 6182886, -39.492426678, 176.912231605, 2846445, 6183080, -39.492430392, 176.912230986,
     -39.490669929, 176.912445363, -39.494190048, 176.912014658},
    {"Wellington", -41.28576, 174.77666, 1748776, 5427998, -41.285758576, 174.776662879, 2658798, 5989710, -41.285759880, 174.776665126, 2658817, 5989901, -41.285761535, 174.776654853,
     -41.284035316, 174.776850707, -41.287484613, 174.776469345},
    {"Nelson", -41.2706, 173.284, 1623787, 5431164, -41.270601593, 173.284001253, 2533782, 5992868, -41.270598217, 173.284003493, 2533797, 5993060, -41.270603704, 173.284002137,
     -41.268865153, 173.284172997, -41.272334797, 173.283827016},
    {"Westport", -41.7545, 171.6034, 1483892, 5376538, -41.754502831, 171.603398997, 2393841, 5938203, -41.754495964, 171.603400811, 2393850, 5938395, -41.754503690, 171.603400681,
     -41.752765433, 171.603546329, -41.756234528, 171.603253693},
    {"Kaikoura", -42.40043, 173.68163, 1656096, 5305538, -42.400429333, 173.681632432, 2566118, 5867205, -42.400432863, 173.681632715, 2566132, 5867395, -42.400426544, 173.681634472,
     -42.398724894, 173.681780162, -42.402135063, 173.681479849},
    {"Hokitika", -42.71633, 170.96693, 1433525, 5268681, -42.716333940, 170.966933587, 2343487, 5830306, -42.716329096, 170.966933145, 2343492, 5830496, -42.716332375, 170.966925282,
     -42.714618062, 170.967055183, -42.718041897, 170.966804830},
    {"Christchurch", -43.53247, 172.63597, 1570586, 5179988, -43.532471751, 172.635969932, 2480586, 5741600, -43.532469601, 172.635965475, 2480596, 5741786, -43.532468519, 172.635968614,
     -43.530797363, 172.636100560, -43.534142582, 172.635839454},
    {"Milford Sound", -44.64103, 167.89763, 1195345, 5044248, -44.641028950, 167.897628670, 2105446, 5606023, -44.641028660, 167.897631982, 2105439, 5606206, -44.641026209, 167.897634660,
     -44.639384895, 167.897682489, -44.642675031, 167.897577515},
    {"Queenstown", -45.03083, 168.66283, 1258348, 5004467, -45.030833024, 168.662828290, 2168332, 5566251, -45.030831214, 168.662825295, 2168328, 5566432, -45.030833681, 168.662824192,
     -45.029199032, 168.662901354, -45.032460917, 168.662758639},
    {"Dunedin", -45.87843, 170.50303, 1406233, 4916428, -45.878427315, 170.503034820, 2316023, 5478076, -45.878432925, 170.503032009, 2316025, 5478256, -45.878433796, 170.503028652,
     -45.876811082, 170.503128166, -45.880048887, 170.502931811},
    {"Invercargill", -46.41283, 168.35403, 1242956, 4849586, -46.412830486, 168.354033337, 2152714, 5411582, -46.412827907, 168.354035085, 2152710, 5411758, -46.412829584, 168.354025992,
     -46.411245398, 168.354116474, -46.414414561, 168.353943486},
    {"Oban", -46.89863, 168.12773, 1228912, 4794567, -46.898628278, 168.127725731, 2138550, 5356669, -46.898626339, 168.127736149, 2138546, 5356843, -46.898629725, 168.127728031,
     -46.897061999, 168.127821213, -46.900197948, 168.127638756},
    {"South Cape", -47.287, 167.541, 1187254, 4748473, -47.287002809, 167.541002326, 2096815, 5310770, -47.286998973, 167.541004250, 2096810, 5310942, -47.287003345, 167.540999655,
     -47.285449014, 167.541090545, -47.288550940, 167.540909429},
};
const TTMPoint kPacificPoints[] = {
    {"Waitangi", eProjCITM, -43.9535, -176.5597, 3495208, 5131343, -43.953496362, -176.559699400},
    {"Pitt Island", eProjCITM, -44.283, -176.221, 3522271, 5094694, -44.283002018, -176.220998617},
    {"Avarua", eProjUTM4, -21.2075, -159.775, 419565, 7654691, -21.207497207, -159.775001828},
    {"Aitutaki", eProjUTM4, -18.856, -159.785, 417306, 7914923, -18.855996521, -159.784999630},
    {"Mangaia", eProjUTM4, -21.92, -157.933, 610203, 7575645, -21.919997998, -157.932999370},
    {"Atiu", eProjUTM4, -19.99, -158.123, 591747, 7789385, -19.990002172, -158.123003241},
};

TEST(GoldenProj, NewZealandTownsForward)
{
    for (const TNZTown& t : kNZTowns) {
        SCOPED_TRACE(t.szName);
        int nEast = 0, nNorth = 0;
        ASSERT_TRUE(SemiCirclesToNZTM(nEast, nNorth, Semi(t.dLon), Semi(t.dLat)));
        EXPECT_EQ(nEast, t.nNZTMEast);
        EXPECT_EQ(nNorth, t.nNZTMNorth);

        ASSERT_TRUE(SemiCirclesToNZMG(nEast, nNorth, Semi(t.dLon), Semi(t.dLat)));
        EXPECT_EQ(nEast, t.nNZMGEast);
        EXPECT_EQ(nNorth, t.nNZMGNorth);

        double dEast = 0, dNorth = 0;
        ASSERT_TRUE(NZGD49ToNZMG(dEast, dNorth, t.dLon, t.dLat));
        EXPECT_EQ(int(dEast + 0.5), t.nNZMG49East);
        EXPECT_EQ(int(dNorth + 0.5), t.nNZMG49North);
    }
}

TEST(GoldenProj, NewZealandTownsInverse)
{
    for (const TNZTown& t : kNZTowns) {
        SCOPED_TRACE(t.szName);
        double dLat = 0, dLon = 0;
        ASSERT_TRUE(NZTMToNZDG2000(t.nNZTMEast, t.nNZTMNorth, dLon, dLat));
        EXPECT_LT(MetresApart(dLat, dLon, t.dNZTMLat, t.dNZTMLon), 0.001);

        NZMGToWGS84(t.nNZMGEast, t.nNZMGNorth, dLon, dLat);
        EXPECT_LT(MetresApart(dLat, dLon, t.dNZMGLat, t.dNZMGLon), 0.003);

        NZMGToNZGD49(t.nNZMG49East, t.nNZMG49North, dLon, dLat);
        EXPECT_LT(MetresApart(dLat, dLon, t.dNZMG49Lat, t.dNZMG49Lon), 0.003);

        // Through semicircles, truncated: within one semicircle (under 1 cm).
        int nLat = 0, nLon = 0;
        ASSERT_TRUE(NZMGToSemiCircles(t.nNZMGEast, t.nNZMGNorth, nLon, nLat));
        EXPECT_LT(MetresApart(Degrees(nLat), Degrees(nLon), t.dNZMGLat, t.dNZMGLon), 0.015);
        ASSERT_TRUE(NZTMToSemiCircles(t.nNZTMEast, t.nNZTMNorth, nLon, nLat));
        EXPECT_LT(MetresApart(Degrees(nLat), Degrees(nLon), t.dNZTMLat, t.dNZTMLon), 0.015);
    }
}

TEST(GoldenProj, DatumShiftWithinOneMillimetre)
{
    for (const TNZTown& t : kNZTowns) {
        SCOPED_TRACE(t.szName);
        double dLat = 0, dLon = 0;
        ASSERT_TRUE(NZGD49ToNZGD2000(t.dLat, t.dLon, dLat, dLon));
        EXPECT_LT(MetresApart(dLat, dLon, t.dLat2000, t.dLon2000), 0.001);
        ASSERT_TRUE(NZGD2000ToNZGD49(t.dLat, t.dLon, dLat, dLon));
        EXPECT_LT(MetresApart(dLat, dLon, t.dLat49, t.dLon49), 0.001);
    }
}

TEST(GoldenProj, NZMGAndNZTMBetweenEachOther)
{
    // Both chains pass through NZGD2000, so PROJ's two projections of one
    // position meet, to the metre, away from ties.
    for (const TNZTown& t : kNZTowns) {
        SCOPED_TRACE(t.szName);
        int nEast = 0, nNorth = 0;
        NZTMToNZMG(t.nNZTMEast, t.nNZTMNorth, nEast, nNorth);
        EXPECT_LE(std::abs(nEast - t.nNZMGEast), 1);
        EXPECT_LE(std::abs(nNorth - t.nNZMGNorth), 1);
        NZMGToNZTM(t.nNZMGEast, t.nNZMGNorth, nEast, nNorth);
        EXPECT_LE(std::abs(nEast - t.nNZTMEast), 1);
        EXPECT_LE(std::abs(nNorth - t.nNZTMNorth), 1);
    }
}

TEST(GoldenProj, ChathamAndCookIslands)
{
    for (const TTMPoint& t : kPacificPoints) {
        SCOPED_TRACE(t.szName);
        int nEast = 0, nNorth = 0, nLat = 0, nLon = 0;
        double dLat = 0, dLon = 0;
        if (t.proj == eProjCITM) {
            ASSERT_TRUE(SemiCirclesToCITM(Semi(t.dLat), Semi(t.dLon), nEast, nNorth));
            ASSERT_TRUE(CITMToNZGD2000(t.nEast, t.nNorth, dLon, dLat));
            EXPECT_LT(MetresApart(dLat, dLon, t.dInvLat, t.dInvLon), 0.001);
            ASSERT_TRUE(CITMToSemiCircles(t.nEast, t.nNorth, nLat, nLon));
        } else {
            ASSERT_TRUE(SemiCirclesToUTM4(Semi(t.dLat), Semi(t.dLon), nEast, nNorth));
            ASSERT_TRUE(UTM4ToSemiCircles(t.nEast, t.nNorth, nLat, nLon));
        }
        EXPECT_EQ(nEast, t.nEast);
        EXPECT_EQ(nNorth, t.nNorth);
        EXPECT_LT(MetresApart(Degrees(nLat), Degrees(nLon), t.dInvLat, t.dInvLon), 0.015);
    }
}

}  // namespace
