// The main view's receiver commands: finding the receiver, bringing what it
// holds into the import review, sending features to it (over a serial or
// USB exchange, or as a GPX file on a receiver mounted as a disk), and live
// capture of its position into a track, an averaged point or only the
// pointer on the map.

#include "app/OrografView.h"

#include "app/CommunicatorDialog.h"
#include "app/FeatureDialogs.h"
#include "app/OptionsDialog.h"
#include "display/BaseOrografViewPort.h"
#include "features/DatabaseObjectCollection.h"
#include "features/GarminIdents.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "features/UserFeatureDefaults.h"
#include "foundation/AsciiString.h"
#include "foundation/DateTime.h"
#include "foundation/Options.h"
#include "foundation/StringLists.h"
#include "geodesy/ProjectedRect.h"
#include "gps/Comm.h"
#include "gps/MassStorage.h"
#include "gps/SerialGarminCommunicatorDialog.h"
#include "gps/USBGarminCommunicatorDialog.h"
#include "gps/records/GarminGPS.h"
#include "gps/records/GarminObjectArray.h"
#include "platform/system/NumberText.h"
#include "platform/ui/Services.h"
#include "platform/ui/WindowSystem.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Alert texts shared by import, export and capture.
constexpr const char* kszGPSNotFound = "Could not find GPS\nCheck GPS connected and turned on";
constexpr const char* kszGPSNotSupported =
    "Found GPS but it is not a supported model.\nUse the Help menu for further information.";
constexpr const char* kszMassCapture = "Can't do live capture with a mass mode GPS";
constexpr const char* kszDuplicatesSent = "Duplicate short named features sent.\nPossibly overwritten by GPS.";
constexpr const char* kszNoFeaturesInRange = "No features within the specified range";
// The first format is written into a captured feature's description; the second appears in the
// question about older features on a mass-storage unit.
constexpr const char* kszCaptureDateFormat = "dd/MM/yy HH:mm";
constexpr const char* kszBulkDateFormat = "dd/MM/yy HH:mm:ss";
// A track takes a fix 30 m or more from its last point; the pointer moves
// as far, or 40 m while nothing is recorded.
constexpr double kdTrackSpacingSqrd = 900;
constexpr double kdPointerMoveSqrd = 1600;
// A bearing that differs from the last one by more than 5 redraws the pointer even when the
// position barely changed.
constexpr int kBearingChange = 5;
// Squared limit, compared with SemiCircleDistanceSqrd from the view centre, past which the view
// recentres while recording; 90000 is 300 squared.
constexpr double kdRecordingRecentreSqrd = 90000;
// The counterpart used while only following, compared with the projected DistanceSqrd from the
// view centre; 250000 is 500 squared.
constexpr int64_t knFollowingRecentreSqrd = 250000;
// While recording, the feature is saved each time its path length is a multiple of this, so after
// 5, 10, 15 fixes.
constexpr int kSaveEvery = 5;
// Margin added around a new segment's bounds and around the pointer spot when they are
// invalidated.
constexpr int kRedrawMargin = 50;
// Spacing given to SmoothPath when imported tracks are thinned automatically.
constexpr double kdSmoothSpacing = 20;

// Compared without regard to case, so "mass" matches; a null connection is neither kind.
bool IsMass(const char* p_szConnection)
{
    return p_szConnection && strcasecmp(p_szConnection, "MASS") == 0;
}

bool IsUSB(const char* p_szConnection)
{
    // Unlike IsMass, only the exact "USB" matches.
    return p_szConnection && std::string(p_szConnection) == "USB";
}

// "tracks", "routes and tracks", "waypoints, tracks and routes".
std::string JoinKinds(const std::vector<const char*>& p_vszKinds)
{
    // An empty list gives an empty string. Each item after the first is preceded by ", ", except
    // the last, which gets " and ".
    std::string str;
    for (size_t i = 0; i < p_vszKinds.size(); ++i) {
        if (i > 0)
            str += i + 1 == p_vszKinds.size() ? " and " : ", ";
        str += p_vszKinds[i];
    }
    return str;
}

// One kind of feature read from a receiver: how many came, and whether its
// read ran to the end, was cut (nothing of it kept) or never began.
struct SReceived {
    // Singular and plural names used in the report.
    const char* szOne;
    const char* szMany;
    // A kind stays eNotRead when the loop stops before reaching it.
    enum EState { eNotRead, eKept, eCut } eState = eNotRead;
    int nKept = 0;
};

// What a receive that did not run to its end kept and what it did not, in
// one text; empty when every kind came whole. "The transfer of tracks from
// the GPS did not complete: none of them was kept.\nKept for review: 1 route
// and 14 waypoints."
template <size_t N>
std::string ReceiveReport(const SReceived (&p_aReceived)[N], bool p_bUserCanceled)
{
    std::vector<const char*> vszCut, vszNotRead, vszKept;
    std::vector<std::string> vstrKept;
    for (const SReceived& r : p_aReceived) {
        if (r.eState == SReceived::eCut)
            vszCut.push_back(r.szMany);
        else if (r.eState == SReceived::eNotRead)
            vszNotRead.push_back(r.szMany);
        if (r.nKept > 0)
            vstrKept.push_back(platform::FormatNumber("%d ", r.nKept) + (r.nKept == 1 ? r.szOne : r.szMany));
    }
    // A report is made only when some kind was cut or never read; kept counts alone do not make
    // one.
    if (vszCut.empty() && vszNotRead.empty())
        return {};
    std::string str;
    if (!vszCut.empty())
        str = "The transfer of " + JoinKinds(vszCut) + " from the GPS " +
              (p_bUserCanceled ? "was cancelled" : "did not complete") + ": none of them was kept.";
    if (!vszNotRead.empty()) {
        std::string strNotRead = JoinKinds(vszNotRead);
        // This is reached only with at least one kind in the list, so the first character exists.
        strNotRead[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(strNotRead[0])));
        str += (str.empty() ? "" : "\n") + strNotRead + " were not read.";
    }
    // Pointers are taken only after vstrKept is complete, because adding to it could move its
    // strings and leave earlier pointers dangling.
    for (std::string& strKept : vstrKept)
        vszKept.push_back(strKept.c_str());
    str += vszKept.empty() ? "\nNothing was kept." : "\nKept for review: " + JoinKinds(vszKept) + ".";
    return str;
}

}  // namespace

// ---------------------------------------------------------------- finding the receiver

class OrografView::CGPSServices : public IOptionsGPS {
public:
    // Lets the options dialog search for ports and the receiver through the view. A port finder
    // injected through the environment replaces the serial port scan.
    explicit CGPSServices(OrografView* p_pView) : m_pView(p_pView) {}
    void FindPorts(CAsciiStringVector* p_plist) override
    {
        if (m_pView->m_env.gpsSearch.fnFindPorts)
            m_pView->m_env.gpsSearch.fnFindPorts(p_plist);
        else
            CComm::FindPorts(p_plist);
    }
    bool FindGPS(CGarminGPS* p_pGPS, COrografOptions* p_popt, platform::IWindow* p_pParent) override
    {
        return m_pView->FindGPS(p_pGPS, p_popt, p_pParent);
    }

private:
    OrografView* m_pView;
};

// A service supplied by the environment wins. Otherwise one adapter is made on first use and kept
// by the view for later calls.
IOptionsGPS* OrografView::GPSServices()
{
    if (m_env.pGPS)
        return m_env.pGPS;
    if (!m_pGPSServices)
        m_pGPSServices = std::make_shared<CGPSServices>(this);
    return m_pGPSServices.get();
}

bool OrografView::FindGPS(CGarminGPS* p_pGPS, COrografOptions* p_popt, platform::IWindow*)
{
    if (!p_pGPS || !p_popt)
        return false;
    // The environment's search settings are the base; make, port and port settings come from the
    // options passed in. The parent window is not used.
    SFindGPSOptions options = m_env.gpsSearch;
    options.strMake = p_popt->GPS();
    options.strPort = p_popt->GPSPort();
    options.strSettings = p_popt->GPSComPortSettings();
    return ::FindGPS(p_pGPS, options);
}

// ---------------------------------------------------------------- the exchange window

// One exchange with its window, closed on every way out. While it runs,
// quitting cancels it (CancelExchange).
class OrografView::CExchange {
public:
    // USB units get a USB exchange, with the injected pipe factory when the environment has one;
    // anything else gets a serial exchange on the port named by the connection. The window is
    // created before the exchange is attached to it. The view's current exchange window is then
    // pointed here and the previous one remembered, so nested exchanges restore each other.
    CExchange(OrografView* p_pView, CGarminGPS* p_pGPS, platform::IWindow* p_pParent) : m_pView(p_pView)
    {
        const bool bUSB = IsUSB(p_pGPS->Connection());
        if (bUSB) {
            auto pUSB = std::make_unique<USBGarminCommunicatorDialog>();
            if (p_pView->m_env.gpsSearch.fnUsbPipes)
                pUSB->SetPipesFactory(p_pView->m_env.gpsSearch.fnUsbPipes);
            m_pExchange = std::move(pUSB);
        } else {
            m_pExchange = std::make_unique<SerialGarminCommunicatorDialog>();
            m_pExchange->SetPortSettings(p_pView->m_popt ? p_pView->m_popt->GPSComPortSettings() : "");
            m_pExchange->SetComPort(p_pGPS->Connection());
        }
        if (p_pView->m_env.fnExchangeClock)
            m_pExchange->SetClock(p_pView->m_env.fnExchangeClock);
        m_window.Create(bUSB ? CommunicatorDialog::kUSBLayout : CommunicatorDialog::kSerialLayout, p_pParent);
        m_pExchange->Create(&m_window);
        m_pPrevious = p_pView->m_pExchangeWindow;
        p_pView->m_pExchangeWindow = &m_window;
    }
    // Runs on every way out of the scope, early returns included, so the exchange is always closed
    // and the earlier window put back.
    ~CExchange()
    {
        Close();
        m_pView->m_pExchangeWindow = m_pPrevious;
        // Quitting asked while the exchange ran: now it can.
        if (m_pView->m_bQuitAfterExchange && !m_pView->m_pExchangeWindow) {
            m_pView->m_bQuitAfterExchange = false;
            if (m_pView->m_fnQuit)
                m_pView->m_fnQuit();
        }
    }
    CExchange(const CExchange&) = delete;
    CExchange& operator=(const CExchange&) = delete;

    BaseGarminCommunicatorDialog* operator->() const { return m_pExchange.get(); }
    BaseGarminCommunicatorDialog* Get() const { return m_pExchange.get(); }
    // Closes the exchange only once, though callers close it explicitly and the destructor calls
    // this again.
    void Close()
    {
        if (!m_bClosed) {
            m_bClosed = true;
            m_pExchange->Close(false);
        }
    }

private:
    OrografView* m_pView;
    CommunicatorDialog m_window;
    std::unique_ptr<BaseGarminCommunicatorDialog> m_pExchange;
    CommunicatorDialog* m_pPrevious = nullptr;
    bool m_bClosed = false;
};

// Returns false when no exchange is running, so the caller can quit at once. Otherwise the
// exchange is cancelled and the quit waits until the outermost CExchange ends.
bool OrografView::CancelExchange()
{
    if (!m_pExchangeWindow)
        return false;
    m_pExchangeWindow->Cancel();
    m_bQuitAfterExchange = true;
    return true;
}

// The common start of the import and export: the receiver, or null after
// the alert that says why not.
std::unique_ptr<CGarminGPS> OrografView::FindSupportedGPS(platform::IWindow* p_pParent, bool* p_pbMass)
{
    auto pGPS = std::make_unique<CGarminGPS>();
    *p_pbMass = false;
    if (!FindGPS(pGPS.get(), m_popt, p_pParent)) {
        ShowAlert("Error", kszGPSNotFound);
        return nullptr;
    }
    if (IsMass(pGPS->Connection())) {
        *p_pbMass = true;
        return pGPS;
    }
    if (!pGPS->Supported()) {
        ShowAlert("Error", kszGPSNotSupported);
        return nullptr;
    }
    return pGPS;
}

// ---------------------------------------------------------------- import

void OrografView::ApplyImportedOptions(CUserFeature* p_pFeature, TGPSColor p_nGPSColor)
{
    if (m_popt)
        SetOptionDefaults(*p_pFeature, *m_popt);
    // The receiver's colour, not the options'.
    p_pFeature->SetGPSColor(p_nGPSColor);
}

// Returns a point holding the reference from NewFeatureAt; callers release it after adding it to a
// route or a collection.
CUserFeature* OrografView::ImportedPoint(const char* p_szName, CWorldPoint p_wpt, int p_nSymbol, TGPSColor p_nGPSColor)
{
    CUserFeature* pPoint = NewFeatureAt(p_wpt, eFeaturePlace);
    pPoint->SetRoot(p_wpt);
    pPoint->SetName(p_szName);
    pPoint->SetShortName(p_szName);
    pPoint->SetSymbol(p_nSymbol);
    ApplyImportedOptions(pPoint, p_nGPSColor);
    pPoint->SetLayout(eLayoutRightLevel);
    return pPoint;
}

// The array must hold routes, as GetRoutes fills it. Each becomes a navigation route whose
// waypoints are new point features with their names hidden on the map. The array is cleared at the
// end so it can serve the next kind.
void OrografView::AddImportedRoutes(CGarminObjectArray* p_pArray, CDatabaseObjectCollection* p_pCollection)
{
    for (int i = 0; i < p_pArray->GetSize(); ++i) {
        auto* pGarmin = static_cast<CGarminRoute*>(p_pArray->GetAt(i));
        CUserFeature* pRoute = NewFeatureAt(CWorldPoint(), eFeatureNavigationRoute);
        pRoute->SetName(pGarmin->Name());
        pRoute->SetShortName(pGarmin->Name());
        ApplyImportedOptions(pRoute, static_cast<TGPSColor>(pGarmin->Color()));
        pRoute->SetLayout(eLayoutLeftLevel);
        for (int j = 0; j < pGarmin->Count(); ++j) {
            // A route's point has no colour of its own on the receiver.
            CUserFeature* pPoint = ImportedPoint(pGarmin->Name(j), pGarmin->Position(j), pGarmin->GetSymbol(j),
                                                 static_cast<TGPSColor>(0));
            pPoint->SetDontShowNameOnMap(true);
            pRoute->AddNavigationPoint(pPoint);
            pPoint->Release();
        }
        // An empty route keeps the default root point it was made with.
        if (pGarmin->Count() > 0)
            pRoute->SetRoot(pGarmin->Position(0));
        // One converted text, on the route or on any of its points, marks the whole collection so
        // the review can say so.
        bool bConverted = pGarmin->TextConverted();
        for (int j = 0; j < pGarmin->Count(); ++j)
            bConverted = bConverted || pGarmin->Point(j)->TextConverted();
        if (bConverted)
            p_pCollection->ImportNotes().bTextConverted = true;
        p_pCollection->Add(pRoute);
        pRoute->Release();
    }
    p_pArray->Clear();
}

// Waypoints keep the receiver's proximity and comment; the array is emptied for the next read, as
// with routes.
void OrografView::AddImportedWayPoints(CGarminObjectArray* p_pArray, CDatabaseObjectCollection* p_pCollection)
{
    for (int i = 0; i < p_pArray->GetSize(); ++i) {
        CGarminObject* pGarmin = p_pArray->GetAt(i);
        CUserFeature* pPoint = ImportedPoint(pGarmin->Name(), pGarmin->Position(), pGarmin->Symbol(),
                                             static_cast<TGPSColor>(pGarmin->Color()));
        pPoint->SetGPSProximity(pGarmin->Proximity());
        pPoint->SetDescription(pGarmin->Comment());
        if (pGarmin->TextConverted())
            p_pCollection->ImportNotes().bTextConverted = true;
        p_pCollection->Add(pPoint);
        pPoint->Release();
    }
    p_pArray->Clear();
}

// The first position becomes the root, and every position, the first included, becomes a path
// point.
void OrografView::AddImportedTracks(CGarminObjectArray* p_pArray, CDatabaseObjectCollection* p_pCollection)
{
    for (int i = 0; i < p_pArray->GetSize(); ++i) {
        auto* pGarmin = static_cast<CGarminTrack*>(p_pArray->GetAt(i));
        CUserFeature* pTrack = NewFeatureAt(pGarmin->Position(), eFeatureRoute);
        pTrack->SetRoot(pGarmin->Position());
        pTrack->SetName(pGarmin->Name());
        pTrack->SetShortName(pGarmin->Name());
        ApplyImportedOptions(pTrack, static_cast<TGPSColor>(pGarmin->Color()));
        for (int j = 0; j < pGarmin->Count(); ++j)
            pTrack->AddPathPoint(pGarmin->Position(j));
        pTrack->SetLayout(eLayoutRightLevel);
        if (pGarmin->TextConverted())
            p_pCollection->ImportNotes().bTextConverted = true;
        p_pCollection->Add(pTrack);
        pTrack->Release();
    }
    p_pArray->Clear();
}

// A null or empty collection ends here with no dialog. Features are first brought to the view's
// projection; then, if the options ask for it, each drawable feature whose path allows it is
// thinned before the review shows it. The review's reference point is the view centre, or a
// default point with no view port.
void OrografView::ReviewImportedFeatures(CDatabaseObjectCollection* p_pCollection, const std::string& p_strPartialNote)
{
    if (!p_pCollection || p_pCollection->Count() == 0)
        return;
    MatchProjection(p_pCollection);
    if (m_popt && m_popt->AutoRemoveExcessPoints())
        for (int i = 0; i < p_pCollection->Count(); ++i) {
            auto* pFeature = dynamic_cast<CUserFeature*>(p_pCollection->Item(i));
            if (!pFeature || !pFeature->CanDraw() || !pFeature->Path()->CanSmooth())
                continue;
            std::unique_ptr<CWorldPath> pSmooth(pFeature->Path()->SmoothPath(kdSmoothSpacing));
            if (pSmooth)
                pFeature->Path()->Assign(pSmooth.get());
        }
    if (!m_featureDialogs.newImport)
        return;
    std::unique_ptr<IImportUserFeaturesDialog> pDialog = m_featureDialogs.newImport();
    if (!pDialog)
        return;
    pDialog->SetUserFeatures(p_pCollection);
    pDialog->SetView(this);
    pDialog->SetReferencePoint(m_pmvp ? m_pmvp->WorldCenter() : CWorldPoint());
    pDialog->SetPartialNote(p_strPartialNote);
    pDialog->DoModal("ImportUserFeaturesDialog", ParentWindow());
}

// Mass-storage units go the file route. Others are read over one exchange, in the order routes,
// waypoints, tracks.
void OrografView::OnUserFeaturesImportFromGPS()
{
    if (!m_pom)
        return;
    platform::IWindow* pParent = ParentWindow();
    bool bMass = false;
    std::unique_ptr<CGarminGPS> pGPS = FindSupportedGPS(pParent, &bMass);
    if (!pGPS)
        return;
    if (bMass) {
        ImportUserFeaturesFromBulkModeGPS(pGPS.get());
        return;
    }
    std::unique_ptr<CDatabaseObjectCollection> pCollection(m_pom->NewUserFeatureCollection());
    // Each kind is read whole or not kept at all; a kind whose read failed
    // (cut link, wrong count) leaves the others to come unless the link is gone.
    SReceived aReceived[] = {{"route", "routes"}, {"waypoint", "waypoints"}, {"track", "tracks"}};
    bool bUserCanceled = false;
    {
        // The exchange lives only in this block, so its window is closed before any alert or the
        // review opens.
        CExchange exchange(this, pGPS.get(), pParent);
        exchange->SetCallerTellsIncomplete(true);
        CGarminObjectArray array;
        const std::function<void()> kaRead[] = {
            [&] {
                exchange->GetRoutes(&array, true);
                AddImportedRoutes(&array, pCollection.get());
            },
            [&] {
                exchange->GetWayPoints(&array, false);
                AddImportedWayPoints(&array, pCollection.get());
            },
            [&] {
                exchange->GetTracks(&array, true);
                AddImportedTracks(&array, pCollection.get());
            },
        };
        for (size_t i = 0; i < std::size(kaRead); ++i) {
            // The first kind is always tried. A later kind is skipped once the exchange is
            // cancelled, which leaves it eNotRead.
            if (i > 0 && exchange->Canceled())
                break;
            const int nBefore = pCollection->Count();
            kaRead[i]();
            // Example: 4 items before a waypoint read and 18 after it give nKept 14.
            aReceived[i].nKept = pCollection->Count() - nBefore;
            // A kind counts as cut when, after its read, the exchange reports a failed transfer or
            // a cancel.
            aReceived[i].eState = exchange->TransferFailed() || exchange->Canceled() ? SReceived::eCut : SReceived::eKept;
        }
        bUserCanceled = exchange->UserCanceled();
        exchange.Close();
    }
    const std::string strReport = ReceiveReport(aReceived, bUserCanceled);
    // A cut transfer says so before the review of what was kept; a Cancel
    // was the user's own doing and the review's note says what it left.
    if (!strReport.empty() && !bUserCanceled)
        ShowAlert("Error", strReport);
    // What comes back is matched against the store under the names this
    // unit was sent.
    m_unitNaming = SGarminNaming{pGPS->MaxPointName(), pGPS->MaxTrackName(), pGPS->MaxRouteName(),
                                 pGPS->ExtendedCharSet()};
    ReviewImportedFeatures(pCollection.get(), strReport);
    // Reset straight after the review, so later matching uses no unit's naming.
    m_unitNaming.reset();
}

// ---------------------------------------------------------------- export

void OrografView::ExportFeaturesToGPS(platform::IWindow* p_pParent, CDatabaseObjectCollection* p_pFeatures)
{
    if (!p_pFeatures)
        return;
    bool bMass = false;
    std::unique_ptr<CGarminGPS> pGPS = FindSupportedGPS(p_pParent, &bMass);
    if (!pGPS)
        return;
    if (bMass) {
        ExportFeaturesToBulkModeGPS(pGPS.get(), p_pParent, p_pFeatures);
        return;
    }
    CGarminObjectArray aWayPoints, aProximity, aTracks, aRoutes;
    // Nameless features get idents no other record of this export bears.
    CGarminIdents idents;
    for (int i = 0; i < p_pFeatures->Count(); ++i) {
        auto* pFeature = dynamic_cast<CUserFeature*>(p_pFeatures->Item(i));
        if (!pFeature)
            continue;
        if (pFeature->IsNavigationRoute()) {
            if (pFeature->Path()->Count() < 1)
                continue;
            auto* pRoute = new CGarminRoute;
            pFeature->LoadGarminRoute(pRoute, pGPS.get(), &idents);
            aRoutes.Add(pRoute);
        } else if (pFeature->CanDraw()) {
            if (pFeature->Path()->Count() < 2)
                continue;
            auto* pTrack = new CGarminTrack;
            pFeature->LoadGarminTrack(pTrack, pGPS.get(), &idents);
            aTracks.Add(pTrack);
        } else {
            auto* pPoint = new CGarminWayPoint;
            pFeature->LoadGarminObject(pPoint, pGPS.get(), &idents);
            (pFeature->GPSProximity() < 1 ? aWayPoints : aProximity).Add(pPoint);
        }
    }
    // Finish comes after the last load, so every nameless feature has been seen.
    idents.Finish();

    struct SKind {
        const char* szName;
        CGarminObjectArray* pArray;
        bool (BaseGarminCommunicatorDialog::*pfnSend)(CGarminObjectArray*);
    };
    // Sends run in this order. An empty kind is skipped and adds nothing to the totals.
    const SKind kKinds[] = {
        {"waypoints", &aWayPoints, &BaseGarminCommunicatorDialog::SendWayPoints},
        {"proximity waypoints", &aProximity, &BaseGarminCommunicatorDialog::SendProximityWayPoints},
        {"tracks", &aTracks, &BaseGarminCommunicatorDialog::SendTracks},
        {"routes", &aRoutes, &BaseGarminCommunicatorDialog::SendRoutes},
    };
    bool bDuplicates = false;
    bool bCancelled = false;
    bool bFailed = false;
    int nToSend = 0;
    int nSent = 0;
    std::vector<const char*> vszNotSent;
    {
        CExchange exchange(this, pGPS.get(), p_pParent);
        for (const SKind& kind : kKinds) {
            if (kind.pArray->GetSize() == 0)
                continue;
            nToSend += kind.pArray->GetSize();
            // Once a send has been cancelled or has failed, each remaining kind with features is
            // added to the total and listed as not sent, without being tried.
            if (bCancelled || bFailed || exchange->Canceled()) {
                vszNotSent.push_back(kind.szName);
                bCancelled = bCancelled || exchange->UserCanceled();
                continue;
            }
            // The duplicate warning stays on once any send reports duplicates.
            bDuplicates = (exchange.Get()->*kind.pfnSend)(kind.pArray) || bDuplicates;
            // Counts what the unit took, also from a send that stopped part way. Example: 5
            // waypoints go through, then tracks fail after 1 of 3, giving "6 of 8 features sent".
            nSent += exchange->ObjectsSent();
            // A Cancel also fails the send. A link that gave up without a
            // Cancel fails too.
            if (exchange->UserCanceled())
                bCancelled = true;
            else if (exchange->TransferFailed() || exchange->Canceled())
                bFailed = true;
            if (bCancelled || bFailed)
                vszNotSent.push_back(kind.szName);
        }
        exchange.Close();
    }
    // An interrupted send says how far it came: the transfer it stopped in
    // may have left part of its features on the unit.
    const std::string strSent =
        platform::FormatNumber("%d of %d features sent\nThe GPS may hold only part of the others", nSent, nToSend);
    // A cancel outranks a failure, and the duplicate warning shows only when every kind went
    // through.
    if (bCancelled) {
        ShowAlert("Export cancelled", strSent);
        return;
    }
    if (bFailed) {
        ShowAlert("Error", "Could not send " + JoinKinds(vszNotSent) +
                               " to GPS\nCheck GPS connected and turned on\n" + strSent);
        return;
    }
    if (bDuplicates)
        ShowAlert("Warning", kszDuplicatesSent);
}

void OrografView::OnOneFeatureExportToGPS()
{
    if (!m_pufClosest)
        return;
    // A collection around the one feature under the pointer.
    CDatabaseObjectCollection collection(m_pufClosest);
    ExportFeaturesToGPS(ParentWindow(), &collection);
}

// Counts features by kind for the confirmation. Example: two tracks and one point give "Export 2
// tracks 1 point ?"; an empty collection gives "Export ?".
std::string OrografView::ExportQuestion(CDatabaseObjectCollection* p_pFeatures)
{
    int nLines = 0;
    int nRoutes = 0;
    int nPoints = 0;
    for (int i = 0; i < p_pFeatures->Count(); ++i) {
        auto* pFeature = dynamic_cast<CUserFeature*>(p_pFeatures->Item(i));
        if (!pFeature)
            continue;
        if (pFeature->IsNavigationRoute())
            ++nRoutes;
        else if (pFeature->CanDraw())
            ++nLines;
        else
            ++nPoints;
    }
    std::string str = "Export ";
    auto Count = [&str](int p_n, const char* p_szOne, const char* p_szMany) {
        if (p_n > 0)
            str += platform::FormatNumber("%d", p_n) + (p_n == 1 ? p_szOne : p_szMany);
    };
    Count(nLines, " track ", " tracks ");
    Count(nRoutes, " navigation route ", " navigation routes ");
    Count(nPoints, " point ", " points ");
    return str + "?";
}

void OrografView::OnNearbyFeaturesExportToGPS()
{
    if (!m_featureDialogs.newProximity || !m_pom)
        return;
    std::unique_ptr<IProximityDialog> pDialog = m_featureDialogs.newProximity();
    if (!pDialog)
        return;
    pDialog->SetSaveDataName("NearbyFeaturesToFile");
    if (!pDialog->DoModal("ProximityDialog", ParentWindow()))
        return;
    // GetNearbyFeatures may return null; a null or empty result ends with a notice and nothing is
    // sent.
    std::unique_ptr<CDatabaseObjectCollection> pCollection(GetNearbyFeatures(pDialog->Proximity()));
    if (pCollection)
        m_pom->LoadCollection(pCollection.get(), 0, -1);
    if (!pCollection || pCollection->Count() == 0) {
        ShowAlert("Information", kszNoFeaturesInRange);
        return;
    }
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    // Yes is button 0; with no window system nothing is sent.
    if (pSystem && pSystem->Alerts().Run({"Verify", ExportQuestion(pCollection.get()), {"Yes", "No"}},
                                         ParentWindow()) == 0)
        ExportFeaturesToGPS(ParentWindow(), pCollection.get());
}

// ---------------------------------------------------------------- receivers mounted as a disk

void OrografView::ImportUserFeaturesFromBulkModeGPS(CGarminGPS* p_pGPS)
{
    // Each of the unit's four folders is read only when the unit names a path for it: GPX for the
    // first two, TCX for fitness history, FIT for activities. Every file adds to one collection
    // with duplicates skipped. A file that fails shows its own alert without stopping the rest.
    if (!p_pGPS || !m_pom)
        return;
    std::unique_ptr<CDatabaseObjectCollection> pCollection(m_pom->NewUserFeatureCollection());
    CAsciiStringVector list;
    if (*p_pGPS->OutputFromUnitPath()) {
        GetOutputFromUnitFileNames(&list, p_pGPS);
        for (int i = 0; i < list.GetSize(); ++i)
            AddUserFeaturesFromGPXFile(*list.GetAt(i), p_pGPS->CmtBug(), pCollection.get(), true);
    }
    if (*p_pGPS->UserDataSyncPath()) {
        list.Clear();
        GetUserDataSyncFileNames(&list, p_pGPS);
        for (int i = 0; i < list.GetSize(); ++i)
            AddUserFeaturesFromGPXFile(*list.GetAt(i), p_pGPS->CmtBug(), pCollection.get(), true);
    }
    if (*p_pGPS->FitnessHistoryPath()) {
        list.Clear();
        GetFitnessHistoryFileNames(&list, p_pGPS);
        for (int i = 0; i < list.GetSize(); ++i)
            AddUserFeaturesFromTCXFile(*list.GetAt(i), pCollection.get(), true);
    }
    if (*p_pGPS->ActivitiesHistoryPath()) {
        list.Clear();
        p_pGPS->GetActivitiesHistoryFileNames(&list);
        for (int i = 0; i < list.GetSize(); ++i)
            AddUserFeaturesFromFITFile(*list.GetAt(i), pCollection.get(), true);
    }
    // The review runs with no partial note; an empty collection shows nothing.
    ReviewImportedFeatures(pCollection.get());
}

void OrografView::ExportFeaturesToBulkModeGPS(CGarminGPS* p_pGPS, platform::IWindow* p_pParent,
                                              CDatabaseObjectCollection* p_pFeatures)
{
    if (!p_pGPS || !p_pFeatures)
        return;
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    // Features older than now minus the options' age margin count as previous ones; with no
    // options the margin is 0.
    const COleDateTime date = COleDateTime::Now() - (m_popt ? m_popt->AgeMargin() : 0.0);
    if (p_pGPS->HasBulkModeFeatures(date)) {
        std::unique_ptr<CAsciiString> pstrDate(date.FormatLocal(kszBulkDateFormat));
        const std::string strQuestion = std::string(p_pGPS->Description()) + " has features previously loaded before " +
                                        (pstrDate ? static_cast<const char*>(*pstrDate) : "") +
                                        "\nDo you want to delete them ?";
        // Button 0 keeps the old features, 1 deletes them and 2 cancels. With no window system the
        // answer is 0 and they stay.
        const int nAnswer =
            pSystem ? pSystem->Alerts().Run({"Existing features", strQuestion,
                                             {"Don't delete previous features", "Delete previous features",
                                              "Cancel export"}},
                                            p_pParent)
                    : 0;
        if (nAnswer == 2) {
            ShowAlert("Export cancelled", "User cancelled");
            return;
        }
        if (nAnswer == 1)
            p_pGPS->DeleteBulkModeFeatures(date);
    }
    // A failure names the unit and the folder the file was meant for.
    const std::string strWhere =
        std::string("\nDevice: ") + p_pGPS->Description() + "\nFolder: " + p_pGPS->BulkExportFolder();
    std::unique_ptr<CAsciiString> pstrFile(p_pGPS->GetAvailableBulkFileName());
    // No free name inside the unit's folders: nothing is written.
    if (!pstrFile || pstrFile->IsEmpty()) {
        ShowAlert("Error", "Export failed" + strWhere);
        return;
    }
    // A failed write has already shown its alert, with the device and folder appended.
    if (!ExportUserFeaturesToGpxFile(p_pParent, p_pFeatures, *pstrFile, nullptr, p_pGPS->CmtBug(), strWhere))
        return;
    char sz[128];
    // Fewer than two features give the singular message; snprintf cuts the text to fit the
    // 128-byte buffer.
    if (p_pFeatures->Count() < 2)
        std::snprintf(sz, sizeof sz, "One feature exported to %s", p_pGPS->Description());
    else
        std::snprintf(sz, sizeof sz, "%d features exported to %s", p_pFeatures->Count(), p_pGPS->Description());
    ShowAlert("Export complete", sz);
}

// ---------------------------------------------------------------- live capture

void OrografView::StartCapture(bool p_bTrack, bool p_bDontSave)
{
    m_bCapturingTrack = p_bTrack;
    m_bDontSaveTrack = p_bDontSave;
    Capture();
}

// Makes a route-type feature and stores it before the first fix, described by the time from the
// injected exchange clock or else the current time. Returns the store's copy with its own
// reference, or null when the store refused the feature.
CUserFeature* OrografView::NewCaptureFeature()
{
    CUserFeature* pFeature = NewFeatureAt(CWorldPoint(), eFeatureRoute);
    pFeature->SetProjection(static_cast<EProjection>(Projection()));
    if (m_popt)
        SetOptionDefaults(*pFeature, *m_popt);
    pFeature->SetLayout(eLayoutRightLevel);
    std::unique_ptr<CAsciiString> pstrNow(COleDateTime(m_env.fnExchangeClock ? m_env.fnExchangeClock()
                                                                              : static_cast<double>(COleDateTime::Now()))
                                              .FormatLocal(kszCaptureDateFormat));
    pFeature->SetDescription(pstrNow ? static_cast<const char*>(*pstrNow) : "");
    pFeature->SetDefaultName(FindConversionNumberRange(1));
    pFeature->SetShortName(pFeature->Name());
    if (!MaintainUserFeature(pFeature)) {
        pFeature->Release();
        return nullptr;
    }
    CUserFeature* pStored = m_pom->UserFeatureFactory(pFeature->Id());
    pFeature->Release();
    if (pStored)
        pStored->SetProjection(static_cast<EProjection>(Projection()));
    return pStored;
}

void OrografView::Capture()
{
    // The same checks as FindSupportedGPS, except that a mass-storage unit ends here, because
    // capture needs a live exchange.
    platform::IWindow* pParent = ParentWindow();
    auto pGPS = std::make_unique<CGarminGPS>();
    if (!FindGPS(pGPS.get(), m_popt, pParent)) {
        ShowAlert("Error", kszGPSNotFound);
        return;
    }
    if (IsMass(pGPS->Connection())) {
        ShowAlert("Error", kszMassCapture);
        return;
    }
    if (!pGPS->Supported()) {
        ShowAlert("Error", kszGPSNotSupported);
        return;
    }
    {
        CExchange exchange(this, pGPS.get(), pParent);
        // A feature is made only when saving and with an object manager; otherwise fixes move only
        // the pointer. An early return still closes the exchange through its destructor.
        if (!m_bDontSaveTrack && m_pom) {
            // A store that refuses the new feature has said so: no capture.
            CUserFeature* pFeature = NewCaptureFeature();
            if (!pFeature)
                return;
            // Holds the reference from NewCaptureFeature until EndCapture releases it.
            m_pufLiveCapture = pFeature;
        }
        SetLiveCaptureInProgress(true);
        const CaptureTarget target = [this](const CaptureData& p_data) { OnDataCapture(p_data); };
        exchange->SetSilenceTarget([this](bool p_bSilent) { OnCaptureSilence(p_bSilent); });
        // Without options the make is taken as Garmin. A make that is neither Garmin nor NMEA
        // starts no capture but still runs the teardown below.
        const char* szMake = m_popt ? m_popt->GPS() : "Garmin";
        if (strcasecmp(szMake, "Garmin") == 0)
            exchange->LiveCapture(target);
        else if (strcasecmp(szMake, "NMEA") == 0)
            exchange->NMEALiveCapture(target);
        exchange.Close();
        SetLiveCaptureInProgress(false);
        m_bCaptureSilent = false;
        HideDistanceDialog();
        // An empty point with bearing -1 takes the pointer off the map, since a projected east of
        // 0 counts as no pointer.
        SetCapturePoint(CWorldPoint(), -1);
        EndCapture();
    }
}

// Finishes the recorded feature, if any. A track is saved as it is, an averaging capture becomes a
// single place at the mean of its fixes, and a feature that got no fixes is deleted. In every case
// the live capture pointer is cleared and the reference released.
void OrografView::EndCapture()
{
    CUserFeature* pFeature = m_pufLiveCapture;
    if (!pFeature)
        return;
    InvalidateFeature(pFeature);
    CWorldPath* pPath = pFeature->Path();
    // Decided before the averaging empties the path.
    const bool bHadPoints = pPath->Count() > 0;
    if (bHadPoints && !m_bCapturingTrack) {
        double dLatitude = 0;
        double dLongitude = 0;
        double dAltitude = 0;
        const int n = pPath->Count();
        for (int i = 0; i < n; ++i) {
            const CWorldPoint& pt = pPath->Item(static_cast<unsigned long>(i));
            dLatitude += pt.Latitude();
            dLongitude += pt.Longitude();
            dAltitude += pt.Altitude();
        }
        CWorldPoint wpt;
        // Each mean is cut toward zero: fixes at latitudes 100, 110 and 121 sum to 331, and 331 /
        // 3 = 110.33 gives 110.
        wpt.Set(static_cast<int>(std::trunc(dLatitude / n)), static_cast<int>(std::trunc(dLongitude / n)),
                static_cast<int>(std::trunc(dAltitude / n)), 0.0);
        wpt.SetProjection(pFeature->Projection());
        pFeature->SetRoot(wpt);
        pPath->Clear();
        pFeature->SetType(eFeaturePlace);
        if (m_popt)
            pFeature->SetTrackColor(m_popt->PointColor());
    }
    if (bHadPoints) {
        // A refused final save is reported here, unlike the periodic saves during capture.
        if (m_pom->MaintainDatabaseObject(pFeature, eMaintainSave))
            ChangeFeatureSummary(pFeature);
        else
            ShowStoreError("save", pFeature);
    } else {
        DeleteUserFeature(pFeature, false, nullptr);
    }
    pFeature->SetDrawing(false);
    m_pufLiveCapture = nullptr;
    pFeature->Release();
}

void OrografView::OnDataCapture(const CaptureData& p_data)
{
    if (!m_pmvp)
        return;
    // A fix that cannot be put in the view's projection is dropped without effect.
    CWorldPoint wpt = p_data.WorldPoint();
    if (!wpt.SetProjection(static_cast<EProjection>(Projection())))
        return;
    const int nBearing = p_data.Bearing();
    // The status bar reads the last mouse point, so it shows the fix.
    m_gpointLastMouse = wpt.ProjectedPoint();
    UpdateStatusBar();
    double dLength = 0;
    if (CUserFeature* pFeature = m_pufLiveCapture) {
        CWorldPath* pPath = pFeature->Path();
        double dSqrd = 0;
        bool bFar = true;
        // Only the strip between the last point and the new fix, plus the margin, is redrawn.
        if (pPath->Count() > 0) {
            CWorldPoint last = pPath->Item(static_cast<unsigned long>(pPath->Count() - 1));
            CProjectedRect rect;
            rect.Set(last, wpt);
            rect.InflateRect(kRedrawMargin, kRedrawMargin);
            platform::CRect2D rectClient;
            m_pmvp->ProjectedToClient(rect, rectClient);
            InvalidateRect(rectClient);
            dSqrd = last.SemiCircleDistanceSqrd(wpt);
            bFar = dSqrd >= kdTrackSpacingSqrd;
        } else {
            // The first fix places the feature's root and reloads the view port's features, so the
            // new feature is among them.
            pFeature->SetRoot(wpt);
            InvalidateFeature(pFeature);
            ChangeFeatureSummary(pFeature);
            ReloadViewPortFeatures();
        }
        // Averaging takes every fix; a track takes only a fix at least the spacing from its last
        // point. Example: two fixes 25 apart give 625, below 900, so a track skips the second.
        if (!m_bCapturingTrack || bFar) {
            pPath->Add(wpt);
            // Saved as it grows; a refused save here stays silent, the final
            // save tells.
            if (pPath->Count() % kSaveEvery == 0)
                m_pom->MaintainDatabaseObject(pFeature, eMaintainSave);
            ChangeFeatureSummary(pFeature);
            pFeature->SetAltered(false);
        }
        if (bFar || std::abs(nBearing - m_nBearing) > kBearingChange)
            SetCapturePoint(wpt, nBearing);
        if (m_pmvp->WorldCenter().SemiCircleDistanceSqrd(wpt) > kdRecordingRecentreSqrd)
            CenterOnCapture(wpt);
        // The readout's length is the recorded path's length; with nothing recorded it stays 0.
        dLength = pPath->SemiCircleLength();
    } else {
        // With no recording the view follows the fix. The pointer is set on the first fix, then
        // only after it moves past kdPointerMoveSqrd or the bearing turns past the limit.
        if (m_pmvp->Center().DistanceSqrd(wpt.ProjectedPoint()) > knFollowingRecentreSqrd)
            CenterOnCapture(wpt);
        const bool bNoPointer = m_wpointCapture.ProjectedPoint().East() == 0;
        if (bNoPointer ||
            m_wpointCapture.ProjectedPoint().DistanceSqrd(wpt.ProjectedPoint()) > kdPointerMoveSqrd ||
            std::abs(nBearing - m_nBearing) > kBearingChange)
            SetCapturePoint(wpt, nBearing);
    }
    // Fixes carry metres a second; the readout takes metres an hour.
    SetSpeedDialog(dLength, nBearing, p_data.Velocity() * 3600);
}

void OrografView::OnCaptureSilence(bool p_bSilent)
{
    // A repeated report of the same state does nothing.
    if (m_bCaptureSilent == p_bSilent)
        return;
    m_bCaptureSilent = p_bSilent;
    // The pointer changes its look where it stands.
    if (m_wpointCapture.ProjectedPoint().East() != 0)
        InvalidateRect(SpotRect(m_wpointCapture.ProjectedPoint(), kRedrawMargin));
    // Heard again: the next fix writes the readout.
    if (p_bSilent)
        ShowReadout(SilentReadout(m_popt ? m_popt->DistanceUnits() : 0,
                                  m_pufLiveCapture ? m_pufLiveCapture->Path()->SemiCircleLength() : 0));
}

// Recentring repaints the whole view and reloads the features for the new area.
void OrografView::CenterOnCapture(CWorldPoint p_wpt)
{
    m_pmvp->SetCenter(p_wpt.ProjectedPoint());
    if (m_env.pHost)
        m_env.pHost->InvalidateAll();
    ReloadViewPortFeatures();
}

// Both the old and the new spot are invalidated, so the pointer is erased where it was and drawn
// where it is. A projected east of 0 means no pointer and nothing to redraw.
void OrografView::SetCapturePoint(CWorldPoint p_wpt, int p_nBearing)
{
    if (m_wpointCapture.ProjectedPoint().East() != 0)
        InvalidateRect(SpotRect(m_wpointCapture.ProjectedPoint(), kRedrawMargin));
    SetCapture(p_wpt, p_nBearing);
    if (p_wpt.ProjectedPoint().East() != 0)
        InvalidateRect(SpotRect(p_wpt.ProjectedPoint(), kRedrawMargin));
}

// ---------------------------------------------------------------- commands

void OrografView::RegisterGPSCommands(CommandMap& p_map)
{
    p_map["OnUserFeaturesImportFromGPS:"] = [this](const platform::SMenuItem&) { OnUserFeaturesImportFromGPS(); };
    p_map["OnNearbyFeaturesExportToGPS:"] = [this](const platform::SMenuItem&) { OnNearbyFeaturesExportToGPS(); };
    p_map["OnOneFeatureExportToGPS:"] = [this](const platform::SMenuItem&) { OnOneFeatureExportToGPS(); };
    // The three capture commands differ only in the two flags given to StartCapture.
    p_map["OnCaptureCaptureTrack:"] = [this](const platform::SMenuItem&) { StartCapture(true, false); };
    p_map["OnCaptureCapturePointByAveraging:"] = [this](const platform::SMenuItem&) { StartCapture(false, false); };
    p_map["OnCaptureTrackPosition:"] = [this](const platform::SMenuItem&) { StartCapture(true, true); };
}
