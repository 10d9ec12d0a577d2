/*
 * Drives a Garmin GPS from a progress window: identification, reading and writing waypoints,
 * proximity waypoints, routes and tracks, and live position capture. Each operation first calls
 * DoShow, which opens the port and identifies the unit into m_pggps, and then Choose picks the
 * record format from preference rows that the unit supports. Reads go through RunCommand, which
 * retries until data arrives, the link is judged lost or the user cancels, and ForEachGroup splits
 * route and track streams at their header packets. Results are built in local arrays and appended
 * only when a read completes. In this class the transport primitives open nothing and return false
 * or null.
 */
#include "gps/BaseGarminCommunicatorDialog.h"

#include "foundation/DateTime.h"
#include "gps/CommunicatorWindow.h"
#include "gps/records/GarminObjectArray.h"
#include "gps/records/GarminPacket.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// Rows of protocol and format, in order of preference.
char const* const kaszReadWayPoints[] = {"A100 D108", "A100 D109", "A100 D110", "A100 D103", "A100 D154", nullptr};
// Each row is a protocol, a space and a format; Choose splits a row as Left(4) and Mid(5).
char const* const kaszProximity[] = {"A400 D108", "A400 D109", "A400 D110", nullptr};
char const* const kaszReadRoutes[] = {"A201 D110", "A201 D108", "A201 D109", "A200 D103", "A200 D154", nullptr};
// Writing routes prefers D108 first, while reading prefers D110.
char const* const kaszWriteRoutes[] = {"A201 D108", "A201 D109", "A201 D110", "A200 D103", "A200 D154", nullptr};
char const* const kaszTracks[] = {"A301 D301", "A301 D302", "A300 D300", nullptr};
// Used for the final packet group, which may have no header, so A300 D300 is tried ahead of A301
// D302.
char const* const kaszLastTrack[] = {"A301 D301", "A300 D300", "A301 D302", nullptr};

}  // namespace

// The default clock gives the current time as a COleDateTime day count, the same count CWorldPoint
// keeps as its time.
BaseGarminCommunicatorDialog::BaseGarminCommunicatorDialog() : m_fnNow([] { return double(COleDateTime::Now()); })
{
}

BaseGarminCommunicatorDialog::~BaseGarminCommunicatorDialog() = default;

void BaseGarminCommunicatorDialog::Create(ICommunicatorWindow* p_pWindow)
{
    m_pWindow = p_pWindow;
    // A fresh unit object drops any earlier identification.
    m_pggps = std::make_unique<CGarminGPS>();
}

// ---- Window ----

bool BaseGarminCommunicatorDialog::DoShow()
{
    // Repeated calls while showing do not reopen the port or identify again.
    if (m_bShowing)
        return true;
    // Covers a dialog that was never given Create.
    if (!m_pggps)
        m_pggps = std::make_unique<CGarminGPS>();
    // Turns on progress text, alerts and message pumping for the rest of the session.
    m_bUserInterface = true;
    if (m_pWindow)
        m_pWindow->Show();
    // Pumps once before opening, so a cancel made while the window appears stops the open.
    ProcessMessages();
    if (!Canceled() && OpenCommunications(m_strPort, m_strPortSettings)) {
        // m_bShowing is set before identification; callers test it instead of the return value.
        m_bShowing = true;
        InternalGetGPSType(m_pggps.get());
        return true;
    }
    // A failed open counts as a cancel, and the window is closed.
    m_bCanceled = true;
    if (m_pWindow)
        m_pWindow->Close();
    return false;
}

void BaseGarminCommunicatorDialog::Close(bool p_bShowCancelled)
{
    if (m_pWindow)
        m_pWindow->Close();
    // Communications are left open here; only the window and the showing flag change.
    m_bShowing = false;
    if (p_bShowCancelled)
        UserCancelled();
}

void BaseGarminCommunicatorDialog::ProcessMessages()
{
    // Every wait of a live capture passes here, whichever transport waits.
    if (m_bLiveCaptureInProgress)
        WatchLiveSilence();
    // PumpOnce returning false means the window asked to stop, which is recorded as a user cancel.
    if (m_pWindow && m_bUserInterface && !m_pWindow->PumpOnce())
        m_bUserCanceled = true;
}

void BaseGarminCommunicatorDialog::ShowProgressText()
{
    if (!m_bUserInterface || !m_pWindow)
        return;
    char sz[64];
    // Output longer than the 64-byte buffer is cut short by snprintf.
    std::snprintf(sz, sizeof sz, "%d packets sent\n%d packets received%s", m_nPacketsSent, m_nPacketsReceived,
                  m_bNoResponse ? "\nGPS not responding" : "");
    m_pWindow->SetProgressText(sz);
}

void BaseGarminCommunicatorDialog::DisplayProgress()
{
    ShowProgressText();
    ProcessMessages();
}

// ---- Silence during a live capture ----

void BaseGarminCommunicatorDialog::BeginLiveCapture()
{
    // The received count and the time are taken as a baseline, so silence is measured from the
    // start of the capture.
    m_bLiveCaptureInProgress = true;
    m_bLiveSilent = false;
    m_nLastHeardCount = m_nPacketsReceived;
    m_tLastHeard = std::chrono::steady_clock::now();
}

void BaseGarminCommunicatorDialog::EndLiveCapture()
{
    m_bLiveCaptureInProgress = false;
    m_bLiveSilent = false;
}

// Runs on every pump of a live capture and reports each change between hearing and silence once. A
// new packet resets the timer and, only if silence had been reported, clears the "not responding"
// line and calls the target with false. With no new packet, silence is reported once
// kLiveSilenceSeconds have passed since the last one; m_bLiveSilent keeps later pumps from
// reporting it again.
void BaseGarminCommunicatorDialog::WatchLiveSilence()
{
    const auto tNow = std::chrono::steady_clock::now();
    if (m_nPacketsReceived != m_nLastHeardCount) {
        m_nLastHeardCount = m_nPacketsReceived;
        m_tLastHeard = tNow;
        if (!m_bLiveSilent)
            return;
        m_bLiveSilent = false;
        m_bNoResponse = false;
        ShowProgressText();
        if (m_silenceTarget)
            m_silenceTarget(false);
        return;
    }
    if (m_bLiveSilent || std::chrono::duration<double>(tNow - m_tLastHeard).count() < kLiveSilenceSeconds)
        return;
    m_bLiveSilent = true;
    m_bNoResponse = true;
    ShowProgressText();
    if (m_silenceTarget)
        m_silenceTarget(true);
}

void BaseGarminCommunicatorDialog::Unsupported()
{
    // No alert after a cancel or without the user interface, so a cancelled session does not also
    // report the unit as unsupported.
    if (Canceled() || !m_bUserInterface || !m_pWindow)
        return;
    char sz[64];
    std::snprintf(sz, sizeof sz, "Unsupported GPS (ID: %lld)", m_pggps ? m_pggps->ID() : 0LL);
    m_pWindow->Alert("Error", sz, "OK");
}

void BaseGarminCommunicatorDialog::UnsupportedFeature()
{
    if (Canceled() || !m_bUserInterface || !m_pWindow)
        return;
    char sz[64];
    std::snprintf(sz, sizeof sz, "Unsupported feature (ID: %lld)", m_pggps ? m_pggps->ID() : 0LL);
    m_pWindow->Alert("Error", sz, "OK");
}

void BaseGarminCommunicatorDialog::UserCancelled()
{
    // Shown whenever there is a window, even when m_bUserInterface is off.
    if (m_pWindow)
        m_pWindow->Alert("Information", "User cancelled", "OK");
}

void BaseGarminCommunicatorDialog::TransferIncomplete()
{
    // Silent when the user cancelled, or while m_bCallerTellsIncomplete is set.
    if (!m_bUserInterface || !m_pWindow || m_bUserCanceled || m_bCallerTellsIncomplete)
        return;
    m_pWindow->Alert("Error", "The transfer with the GPS did not complete; nothing of it was kept", "OK");
}

// ---- Identification ----

bool BaseGarminCommunicatorDialog::GetGPSType(CGarminGPS* p_pGPS)
{
    try {
        if (!OpenCommunications(m_strPort, m_strPortSettings))
            return false;
        InternalGetGPSType(p_pGPS);
        CloseCommunications();
    } catch (...) {
        CloseCommunications();
        return false;
    }
    // A cancel made during identification turns the result into failure.
    return !Canceled();
}

bool BaseGarminCommunicatorDialog::TestConnection(char const* p_szPort)
{
    if (m_pWindow) {
        m_pWindow->Show();
        char sz[300];
        std::snprintf(sz, sizeof sz, "Scanning for port %s", p_szPort ? p_szPort : "");
        m_pWindow->SetProgressText(sz);
    }
    // Uses the given port rather than m_strPort, but keeps the stored settings.
    if (!OpenCommunications(p_szPort, m_strPortSettings))
        return false;
    if (!Canceled())
        InternalGetGPSType(m_pggps.get());
    CloseCommunications();
    return !Canceled();
}

void BaseGarminCommunicatorDialog::TakeProductData(CGarminPacketBase* p_pPacket, CGarminGPS* p_pGPS)
{
    // The payload is rewound, because the packet may already have been read.
    p_pPacket->Payload()->SetPosition(0);
    p_pGPS->SetID(p_pPacket->ReadShort());
    // The second short of the product data is read and dropped.
    p_pPacket->ReadShort();
    p_pGPS->SetDescription(p_pPacket->ReadString());
    // The protocol list is looked up after the ID is set, so it is found by that ID.
    p_pGPS->GetProtocolsFromXML();
    // A product answer proves the unit is heard, so the "not responding" line is cleared.
    m_bNoResponse = false;
    DisplayProgress();
}

// ---- Record choice ----

BaseGarminCommunicatorDialog::EFormat BaseGarminCommunicatorDialog::Choose(bool p_bExport,
                                                                          char const* const* p_aszRows) const
{
    // Returns the format of the first row whose protocol and format the unit both supports, for
    // export or for import. For example, with import support for A100, D109 and D110, "A100 D108"
    // fails and "A100 D109" gives eD109. A row whose format is missing from kFormats is skipped.
    // Needs m_pggps.
    for (char const* const* p = p_aszRows; *p; ++p) {
        const CAsciiString strRow(*p);
        const CAsciiString strProtocol = strRow.Left(4);
        const CAsciiString strFormat = strRow.Mid(5);
        const bool bHas = p_bExport ? m_pggps->ExportSupports(strProtocol) && m_pggps->ExportSupports(strFormat)
                                    : m_pggps->ImportSupports(strProtocol) && m_pggps->ImportSupports(strFormat);
        if (!bHas)
            continue;
        static constexpr struct {
            char const* sz;
            EFormat format;
        } kFormats[] = {{"D103", EFormat::eD103}, {"D108", EFormat::eD108}, {"D109", EFormat::eD109},
                        {"D110", EFormat::eD110}, {"D154", EFormat::eD154}, {"D300", EFormat::eD300},
                        {"D301", EFormat::eD301}, {"D302", EFormat::eD302}};
        for (auto const& f : kFormats)
            if (strFormat == f.sz)
                return f.format;
    }
    return EFormat::eNone;
}

bool BaseGarminCommunicatorDialog::LoadWayPoint(EFormat p_format, CGarminPacketBase* p_pPacket,
                                                CGarminObjectArray* p_pArray)
{
    // With an unknown format, the unique_ptr frees the new waypoint before the false return.
    auto pWpt = std::make_unique<CGarminWayPoint>();
    // Each loader reads from the start of the payload.
    p_pPacket->Payload()->SetPosition(0);
    switch (p_format) {
    case EFormat::eD103: pWpt->LoadFromD103Format(p_pPacket); break;
    case EFormat::eD108: pWpt->LoadFromD108Format(p_pPacket); break;
    case EFormat::eD109: pWpt->LoadFromD109Format(p_pPacket); break;
    case EFormat::eD110: pWpt->LoadFromD110Format(p_pPacket); break;
    case EFormat::eD154: pWpt->LoadFromD154Format(p_pPacket); break;
    default: return false;
    }
    // After release, the array keeps the raw pointer.
    p_pArray->Add(pWpt.release());
    return true;
}

// ---- Reading ----

void BaseGarminCommunicatorDialog::LinkLost()
{
    // Setting m_bCanceled as well stops any later step that tests for a cancel.
    m_bTransferFailed = true;
    m_bCanceled = true;
    m_bNoResponse = true;
    ShowProgressText();
}

// Sends the command and collects its answer. The caller owns the returned array. The result is
// null on failure or cancel.
CGarminPacketBaseArray* BaseGarminCommunicatorDialog::RunCommand(int p_nCommand)
{
    m_bTransferFailed = false;
    // The unit answered the identification: a command it no longer hears,
    // asked again and again, means the link is gone.
    int nSilent = 0;
    for (;;) {
        const int nHeard = m_nPacketsReceived;
        if (SendCommand(p_nCommand)) {
            if (CGarminPacketBaseArray* pArray = GetData())
                return pArray;
        }
        // Counts rounds in a row in which no packet at all arrived; any packet resets the count.
        // With kLinkLostWaits at N, the Nth silent round in a row declares the link lost.
        nSilent = m_nPacketsReceived == nHeard ? nSilent + 1 : 0;
        if (!m_bTransferFailed && !Canceled() && nSilent >= kLinkLostWaits)
            LinkLost();
        // The flag may also have been raised during the send or the read, not only by LinkLost.
        if (m_bTransferFailed) {
            TransferIncomplete();
            return nullptr;
        }
        // Pumps before retrying, so the user can cancel an endless retry.
        ProcessMessages();
        if (Canceled())
            return nullptr;
    }
}

void BaseGarminCommunicatorDialog::GetProximityWayPoints(CGarminObjectArray* p_pArray)
{
    DoShow();
    if (!m_bShowing)
        return;
    if (!m_pggps->Supported()) {
        Unsupported();
        return;
    }
    const EFormat format = Choose(false, kaszProximity);
    if (format == EFormat::eNone) {
        UnsupportedFeature();
        return;
    }
    std::unique_ptr<CGarminPacketBaseArray> pPackets(RunCommand(kCmdTransferPrx));
    if (!pPackets || Canceled())
        return;
    // Built in a local array, so a cancel or failure leaves the caller's array untouched.
    // Waypoints in an unknown format are dropped without notice.
    CGarminObjectArray read;
    for (int i = 0; i < pPackets->GetSize(); ++i)
        LoadWayPoint(format, pPackets->GetAt(i), &read);
    p_pArray->Append(&read);
}

void BaseGarminCommunicatorDialog::GetWayPoints(CGarminObjectArray* p_pArray, bool p_bShow)
{
    if (p_bShow)
        DoShow();
    // When p_bShow is false, the caller must already have shown the window.
    if (!m_bShowing)
        return;
    if (!m_pggps->Supported()) {
        Unsupported();
        return;
    }
    CGarminObjectArray proximity;
    CGarminObjectArray routes;
    bool bFailed = false;
    if (m_pggps->ImportSupports("A400")) {
        GetProximityWayPoints(&proximity);
        // Taken only when the proximity read ran, so a flag left by an earlier transfer is not
        // used.
        bFailed = m_bTransferFailed;
    }
    if (Canceled() || bFailed)
        return;
    // The routes are read only to filter names and are not appended. Passing false avoids showing
    // the window again.
    GetRoutes(&routes, false);
    if (Canceled() || m_bTransferFailed)
        return;
    // Any failure or cancel from here on returns before anything is appended, so the caller gets
    // all lists or none.
    CGarminObjectArray read;
    if (m_pggps->ImportSupports("A100")) {
        const EFormat format = Choose(false, kaszReadWayPoints);
        if (format == EFormat::eNone) {
            UnsupportedFeature();
            return;
        }
        std::unique_ptr<CGarminPacketBaseArray> pPackets(RunCommand(kCmdTransferWpt));
        if (!pPackets || Canceled())
            return;
        for (int i = 0; i < pPackets->GetSize(); ++i)
            LoadWayPoint(format, pPackets->GetAt(i), &read);
        // Route points and proximity waypoints come with their own lists.
        for (int i = read.GetSize() - 1; i >= 0; --i) {
            char const* szName = read.GetAt(i)->Name();
            if (routes.Contains(szName) || proximity.Contains(szName))
                read.RemoveAt(i);
        }
    }
    // Without A100 support, only the proximity waypoints are appended.
    p_pArray->Append(&read);
    p_pArray->Append(&proximity);
}

std::unique_ptr<CGarminPacketBaseArray> BaseGarminCommunicatorDialog::ReadLines(bool p_bShow, char const* p_szProtocol1,
                                                                              char const* p_szProtocol2, int p_nCommand)
{
    if (p_bShow)
        DoShow();
    if (!m_bShowing)
        return nullptr;
    if (!m_pggps->Supported()) {
        Unsupported();
        return nullptr;
    }
    // Returns null without an alert when neither protocol is supported.
    if (!m_pggps->ImportSupports(p_szProtocol1) && !m_pggps->ImportSupports(p_szProtocol2))
        return nullptr;
    std::unique_ptr<CGarminPacketBaseArray> pPackets(RunCommand(p_nCommand));
    // Packets read before a cancel are discarded.
    if (Canceled())
        return nullptr;
    return pPackets;
}

bool BaseGarminCommunicatorDialog::ForEachGroup(CGarminPacketBaseArray* p_pPackets, int p_nHeaderID,
                                                std::function<bool(CGarminPacketBaseArray*, bool)> const& p_fnLoad)
{
    // Starts a new group at each packet with the header ID and calls p_fnLoad with the group that
    // came before it. The last group is passed with p_bLast true. For the stream H P P H P, it
    // calls with an empty group, then H P P, then H P (last). The first false stops the walk and
    // is returned. The group holds copies made by CreatePacket and Assign, so clearing it leaves
    // p_pPackets intact.
    std::unique_ptr<CGarminPacketBaseArray> pGroup(CreatePacketArray());
    for (int i = 0; i < p_pPackets->GetSize(); ++i) {
        CGarminPacketBase* pPacket = p_pPackets->GetAt(i);
        if (pPacket->PacketID() == p_nHeaderID) {
            if (!p_fnLoad(pGroup.get(), false))
                return false;
            pGroup->Clear();
        }
        CGarminPacketBase* pCopy = CreatePacket();
        pCopy->Assign(*pPacket);
        pGroup->Add(pCopy);
    }
    return p_fnLoad(pGroup.get(), true);
}

void BaseGarminCommunicatorDialog::GetRoutes(CGarminObjectArray* p_pArray, bool p_bShow)
{
    std::unique_ptr<CGarminPacketBaseArray> pPackets = ReadLines(p_bShow, "A201", "A200", kCmdTransferRte);
    if (!pPackets)
        return;
    // One format is chosen for the whole stream; when it is eNone, any group other than the last
    // stops the walk.
    const EFormat format = Choose(false, kaszReadRoutes);
    CGarminObjectArray read;
    // A group of a header and a single point makes no route.
    const bool bAll = ForEachGroup(pPackets.get(), kPidRteHdr, [&](CGarminPacketBaseArray* p_pGroup, bool p_bLast) {
        // Also skips the empty group that ForEachGroup passes before the first header.
        if (p_pGroup->GetSize() <= 2)
            return true;
        if (format == EFormat::eNone && !p_bLast)
            return false;
        auto pRoute = std::make_unique<CGarminRoute>();
        switch (format) {
        case EFormat::eD103: pRoute->LoadFromD103Format(p_pGroup); break;
        case EFormat::eD108: pRoute->LoadFromD108Format(p_pGroup); break;
        case EFormat::eD109: pRoute->LoadFromD109Format(p_pGroup); break;
        case EFormat::eD110: pRoute->LoadFromD110Format(p_pGroup); break;
        case EFormat::eD154: pRoute->LoadFromD154Format(p_pGroup); break;
        default: break;
        }
        read.Add(pRoute.release());
        return true;
    });
    // Routes loaded before the stop are still appended after the alert.
    if (!bAll)
        Unsupported();
    p_pArray->Append(&read);
}

void BaseGarminCommunicatorDialog::GetTracks(CGarminObjectArray* p_pArray, bool p_bShow)
{
    std::unique_ptr<CGarminPacketBaseArray> pPackets = ReadLines(p_bShow, "A301", "A300", kCmdTransferTrk);
    if (!pPackets)
        return;
    CGarminObjectArray read;
    // The last group may have no header (A300 sends none).
    const bool bAll = ForEachGroup(pPackets.get(), kPidTrkHdr, [&](CGarminPacketBaseArray* p_pGroup, bool p_bLast) {
        // A group of one packet, a bare header or the empty leading group, holds no track.
        if (p_pGroup->GetSize() <= 1)
            return true;
        // Chosen per group, because the last group may differ in protocol.
        const EFormat format = Choose(false, p_bLast ? kaszLastTrack : kaszTracks);
        if (format == EFormat::eNone && !p_bLast)
            return false;
        auto pTrack = std::make_unique<CGarminTrack>();
        switch (format) {
        case EFormat::eD300: pTrack->LoadFromD300Format(p_pGroup); break;
        case EFormat::eD301: pTrack->LoadFromD301Format(p_pGroup); break;
        case EFormat::eD302: pTrack->LoadFromD302Format(p_pGroup); break;
        default: break;
        }
        read.Add(pTrack.release());
        return true;
    });
    if (!bAll)
        Unsupported();
    p_pArray->Append(&read);
}

// ---- Writing ----

bool BaseGarminCommunicatorDialog::SaveWayPoints(CGarminObjectArray* p_pArray, int p_nPacketID, int p_nCommand)
{
    // Proximity packets take the proximity rows; all others take the waypoint read rows, which
    // also serve for export.
    const EFormat format = Choose(true, p_nPacketID == kPidProxWpt ? kaszProximity : kaszReadWayPoints);
    if (format == EFormat::eNone) {
        UnsupportedFeature();
        return false;
    }
    std::unique_ptr<CGarminPacketBaseArray> pPackets(CreatePacketArray());
    for (int i = 0; i < p_pArray->GetSize(); ++i) {
        CGarminWayPoint* pWpt = dynamic_cast<CGarminWayPoint*>(p_pArray->GetAt(i));
        // Objects that are not waypoints are skipped.
        if (pWpt == nullptr)
            continue;
        CGarminPacketBase* pPacket = CreatePacket();
        pPacket->SetPacketID(p_nPacketID);
        switch (format) {
        case EFormat::eD103: pWpt->SaveToD103Format(pPacket, m_pggps.get()); break;
        case EFormat::eD108: pWpt->SaveToD108Format(pPacket, m_pggps.get()); break;
        case EFormat::eD109: pWpt->SaveToD109Format(pPacket, m_pggps.get()); break;
        case EFormat::eD110: pWpt->SaveToD110Format(pPacket, m_pggps.get()); break;
        // Since the rows hold only D103, D108, D109, D110 and D154, the default case is D154.
        default: pWpt->SaveToD154Format(pPacket, m_pggps.get()); break;
        }
        pPackets->Add(pPacket);
    }
    // All waypoints are sent in one call, so m_nObjectsSent is either the full count or stays 0. A
    // failed send still returns true; the failure is only in m_bTransferFailed.
    if (!SendData(static_cast<unsigned char>(p_nCommand), pPackets.get()))
        m_bTransferFailed = true;
    else
        m_nObjectsSent = pPackets->GetSize();
    return true;
}

namespace {

bool Collide(CGarminGPS* p_pGPS, CGarminObjectArray* p_pArray, int p_nMaximum)
{
    // True only when the unit reports a name limit of at least 1 and the array reports duplicates
    // for that limit.
    return p_pGPS->MaxPointName() >= 1 && p_pArray->HasDuplicates(p_nMaximum);
}

}  // namespace

bool BaseGarminCommunicatorDialog::SendWayPoints(CGarminObjectArray* p_pArray)
{
    m_bTransferFailed = false;
    m_nObjectsSent = 0;
    if (!DoShow())
        return false;
    if (!m_pggps->Supported()) {
        Unsupported();
        return false;
    }
    // The result reports likely name clashes, not success. Success is read from m_bTransferFailed
    // and m_nObjectsSent.
    const bool bCollide = Collide(m_pggps.get(), p_pArray, m_pggps->MaxPointName());
    if (!SaveWayPoints(p_pArray, kPidWpt, kCmdTransferWpt))
        return false;
    return bCollide;
}

bool BaseGarminCommunicatorDialog::SendProximityWayPoints(CGarminObjectArray* p_pArray)
{
    m_bTransferFailed = false;
    m_nObjectsSent = 0;
    if (!DoShow())
        return false;
    if (!m_pggps->Supported()) {
        Unsupported();
        return false;
    }
    if (!m_pggps->ExportSupports("A400"))
        return SendWayPoints(p_pArray);
    const bool bCollide = Collide(m_pggps.get(), p_pArray, m_pggps->MaxPointName());
    if (!SaveWayPoints(p_pArray, kPidProxWpt, kCmdTransferPrx))
        return false;
    return bCollide;
}

bool BaseGarminCommunicatorDialog::SendRoutes(CGarminObjectArray* p_pArray)
{
    m_bTransferFailed = false;
    m_nObjectsSent = 0;
    if (!DoShow())
        return false;
    if (!m_pggps->Supported()) {
        Unsupported();
        return false;
    }
    const bool bCollide = Collide(m_pggps.get(), p_pArray, m_pggps->MaxRouteName());
    const EFormat format = Choose(true, kaszWriteRoutes);
    if (format == EFormat::eNone) {
        UnsupportedFeature();
        return false;
    }
    std::unique_ptr<CGarminPacketBaseArray> pPackets(CreatePacketArray());
    // Each route goes in its own SendData call. A cancel is honoured between routes.
    for (int i = 0; i < p_pArray->GetSize() && !Canceled(); ++i) {
        CGarminRoute* pRoute = dynamic_cast<CGarminRoute*>(p_pArray->GetAt(i));
        if (pRoute == nullptr)
            continue;
        pPackets->Clear();
        // The number is the route's index in the array, counting non-route entries too, and wraps
        // past 255: index 300 gives 44. Only the D103 and D154 writers take it.
        const unsigned char nNumber = static_cast<unsigned char>(i);
        switch (format) {
        case EFormat::eD103: pRoute->SaveToD103Format(pPackets.get(), m_pggps.get(), nNumber); break;
        case EFormat::eD154: pRoute->SaveToD154Format(pPackets.get(), m_pggps.get(), nNumber); break;
        case EFormat::eD109: pRoute->SaveToD109Format(pPackets.get(), m_pggps.get()); break;
        case EFormat::eD110: pRoute->SaveToD110Format(pPackets.get(), m_pggps.get()); break;
        default: pRoute->SaveToD108Format(pPackets.get(), m_pggps.get()); break;
        }
        if (!SendData(kCmdTransferRte, pPackets.get())) {
            m_bTransferFailed = true;
            // Stops at the first failed route; m_nObjectsSent keeps the count of routes sent
            // before it.
            break;
        }
        ++m_nObjectsSent;
    }
    return bCollide;
}

bool BaseGarminCommunicatorDialog::SendTracks(CGarminObjectArray* p_pArray)
{
    m_bTransferFailed = false;
    m_nObjectsSent = 0;
    if (!DoShow())
        return false;
    if (!m_pggps->Supported()) {
        Unsupported();
        return false;
    }
    const bool bCollide = Collide(m_pggps.get(), p_pArray, m_pggps->MaxTrackName());
    const EFormat format = Choose(true, kaszTracks);
    if (format == EFormat::eNone) {
        UnsupportedFeature();
        return false;
    }
    // A MaxTracks of 0 skips the check. The warning does not stop the send.
    if (m_pggps->MaxTracks() > 0 && p_pArray->GetSize() > m_pggps->MaxTracks() && m_bUserInterface && m_pWindow)
        m_pWindow->Alert("Warning", "Sending more tracks than this GPS supports", "OK");
    std::unique_ptr<CGarminPacketBaseArray> pPackets(CreatePacketArray());
    for (int i = 0; i < p_pArray->GetSize() && !Canceled(); ++i) {
        CGarminTrack* pTrack = dynamic_cast<CGarminTrack*>(p_pArray->GetAt(i));
        if (pTrack == nullptr)
            continue;
        pPackets->Clear();
        switch (format) {
        case EFormat::eD300: pTrack->SaveToD300Format(pPackets.get(), m_pggps.get()); break;
        case EFormat::eD302: pTrack->SaveToD302Format(pPackets.get(), m_pggps.get()); break;
        default: pTrack->SaveToD301Format(pPackets.get(), m_pggps.get()); break;
        }
        // The pause comes before every track, including the first.
        if (m_pggps->PauseBetweenTracks() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_pggps->PauseBetweenTracks()));
        if (!SendData(kCmdTransferTrk, pPackets.get())) {
            m_bTransferFailed = true;
            break;
        }
        ++m_nObjectsSent;
    }
    return bCollide;
}

// ---- Live capture ----

void BaseGarminCommunicatorDialog::LiveCapture(CaptureTarget p_target)
{
    // The result is not checked, but DoShow always leaves m_pggps set.
    DoShow();
    if (!m_pggps->Supported()) {
        Unsupported();
        return;
    }
    // Started before the start command, so WatchLiveSilence times from the request.
    BeginLiveCapture();
    if (!SendCommand(kCmdStartPvtData)) {
        EndLiveCapture();
        return;
    }
    while (!Canceled()) {
        // Waits up to kPacketWait for each packet; packets other than PVT are read and dropped.
        std::unique_ptr<CGarminPacketBase> pPacket(ReadPacket(false, kPacketWait));
        if (pPacket && pPacket->PacketID() == kPidPvt) {
            const CaptureData fix = FixFromD800(pPacket.get(), Now());
            // The bearing of the latest fix is kept in m_nBearing.
            m_nBearing = fix.Bearing();
            if (p_target)
                p_target(fix);
        }
        // Each round pumps messages, which also runs the silence check.
        ProcessMessages();
    }
    // Must come before EndLiveCapture, because BeforeCancel acts only while the capture flag is
    // set.
    BeforeCancel();
    EndLiveCapture();
}

void BaseGarminCommunicatorDialog::NMEALiveCapture(CaptureTarget)
{
}

void BaseGarminCommunicatorDialog::BeforeCancel()
{
    if (!m_bLiveCaptureInProgress)
        return;
    // m_bSendingStop is true only for the duration of the stop command.
    m_bSendingStop = true;
    SendCommand(kCmdStopPvtData);
    m_bSendingStop = false;
}

// ---- Transport primitives: nothing without a transport ----

bool BaseGarminCommunicatorDialog::OpenCommunications(char const*, char const*)
{
    // Opens nothing here, so DoShow, GetGPSType and TestConnection fail in this class.
    return false;
}

void BaseGarminCommunicatorDialog::CloseCommunications()
{
}

void BaseGarminCommunicatorDialog::InternalGetGPSType(CGarminGPS*)
{
}

bool BaseGarminCommunicatorDialog::SendCommand(int)
{
    // Reports every send as failed here.
    return false;
}

CGarminPacketBase* BaseGarminCommunicatorDialog::ReadPacket(bool, double)
{
    return nullptr;
}

CGarminPacketBaseArray* BaseGarminCommunicatorDialog::GetData()
{
    // With no data here, RunCommand retries until the link is judged lost or the user cancels.
    return nullptr;
}

bool BaseGarminCommunicatorDialog::SendData(unsigned char, CGarminPacketBaseArray*)
{
    // Every write here ends with m_bTransferFailed set.
    return false;
}

CGarminPacketBase* BaseGarminCommunicatorDialog::CreatePacket()
{
    return nullptr;
}

CGarminPacketBaseArray* BaseGarminCommunicatorDialog::CreatePacketArray()
{
    return nullptr;
}

void BaseGarminCommunicatorDialog::CancelCommunications()
{
}
