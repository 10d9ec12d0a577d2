// Every file the program writes for its user gets the mode any new file
// gets under the umask (a saved PDF was private to its owner: 0600), and a
// file written over keeps its mode: the map as PDF, the e-mailed PDF and
// GPX, the GPX, XMLF and CSV exports and the backup.

#include "PrintTestSupport.h"

#include "display/BaseOrografViewPort.h"
#include "features/DatabaseObjectCollection.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>

using printtest::CPrintRun;
namespace fs = std::filesystem;

TEST(UserFileModes, NewFilesFollowTheUmaskFilesWrittenOverKeepTheirMode)
{
    CPrintRun r;
    OrografView& view = r.View();
    // A hut and a track in the store, so that every export has something to
    // write (and the CSV export a track-points file too).
    const CProjectedPoint ptCenter = view.ViewPort()->Center();
    const auto eProjection = static_cast<EProjection>(view.Projection());
    auto At = [&](int p_nDEast) {
        CWorldPoint wpt;
        wpt.SetFromProjectedCoordinates(ptCenter.East() + p_nDEast, ptCenter.North(), 0, 0, eProjection);
        return wpt;
    };
    for (const TFeatureType type : {eFeatureHut, eFeatureTrack}) {
        auto* p = new CUserFeature;
        p->AddRef();
        p->SetType(type);
        p->SetName(type == eFeatureHut ? "Hut" : "Walk");
        p->SetRoot(At(0));
        if (type == eFeatureTrack)
            for (const int n : {0, 100, 200})
                p->AddPathPoint(At(n));
        ASSERT_TRUE(view.MaintainUserFeature(p));
        p->Release();
    }
    std::unique_ptr<CDatabaseObjectCollection> pAll(view.ObjectManager()->NewUserFeatureCollection());
    ASSERT_TRUE(view.ObjectManager()->GetAllDatabaseObjectIDs(pAll.get()));
    auto Export = [&](const std::string& p_strPath, const std::string& p_strTrackPoints = "") {
        r.run.System().panels.ExpectSave(p_strPath);
        if (!p_strTrackPoints.empty())
            r.run.System().panels.ExpectSave(p_strTrackPoints);
        return view.ExportUserFeaturesToFile(nullptr, pAll.get());
    };
    // The path a mailed file took.
    auto Mailed = [&]() -> std::optional<std::string> {
        const std::vector<std::string>& astr = r.run.System().desktop.astrMail;
        return astr.empty() ? std::nullopt : std::optional<std::string>(astr.back());
    };

    struct SWriter {
        const char* szName;
        const char* szFile;  // null: a file of its own in the temporary folder, mailed
        std::function<bool(const std::string&)> write;
    };
    const SWriter aWriters[] = {
        {"Save Map as PDF", "map.pdf", [&](const std::string& p) { return r.pPrint->SaveToPDF(p); }},
        {"GPX export", "trip.gpx", [&](const std::string& p) { return Export(p); }},
        {"XMLF export", "trip.xmlf", [&](const std::string& p) { return Export(p); }},
        {"CSV export", "trip.csv",
         [&](const std::string& p) { return Export(p, p.substr(0, p.size() - 4) + "-points.csv"); }},
        {"Backup All Features", "backup.gpx",
         [&](const std::string& p) {
             r.run.System().panels.ExpectSave(p);
             return view.OnBackupAllFeatures();
         }},
        {"E-mail Map", nullptr,
         [&](const std::string&) { return r.run.System().menus.Choose("OnEmailMap:") && Mailed(); }},
        {"E-mail features", nullptr, [&](const std::string&) { return view.SendUserFeaturesByEmail(pAll.get()); }},
    };
    for (const mode_t nMask : {mode_t{022}, mode_t{027}}) {
        testsupport::CScopedUmask mask(nMask);
        testsupport::CTempFolder folder;
        for (const SWriter& w : aWriters) {
            SCOPED_TRACE(std::string(w.szName) + ", umask 0" + std::to_string(nMask / 8) + std::to_string(nMask % 8));
            r.run.System().desktop.astrMail.clear();
            const std::string strPath = w.szFile ? folder.File(w.szFile) : "";
            ASSERT_TRUE(w.write(strPath));
            // With the CSV export's track-points file beside its file.
            std::vector<std::string> astrFiles{w.szFile ? strPath : Mailed().value_or("")};
            if (w.szFile && fs::exists(strPath.substr(0, strPath.size() - 4) + "-points.csv"))
                astrFiles.push_back(strPath.substr(0, strPath.size() - 4) + "-points.csv");
            for (const std::string& str : astrFiles)
                EXPECT_EQ(testsupport::FileMode(str), 0666u & ~nMask) << str;
            if (!w.szFile)
                continue;
            for (const unsigned nKept : {0600u, 0664u}) {
                for (const std::string& str : astrFiles)
                    ASSERT_EQ(chmod(str.c_str(), nKept), 0);
                ASSERT_TRUE(w.write(strPath));
                for (const std::string& str : astrFiles)
                    EXPECT_EQ(testsupport::FileMode(str), nKept) << "written over: " << str;
            }
        }
    }
    EXPECT_TRUE(r.run.Alerts().empty());
}
