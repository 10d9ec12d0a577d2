/*
 * Simulates a serial GPS receiver on a pseudo-terminal so that host software can be run against
 * it. A fixture text, loaded before Start, fills the product identity, the protocol list, the
 * per-category record stores and a list of prepared position records. Start then runs Loop on its
 * own thread: Loop reads host frames through Poll, answers them in HandleHostPacket and streams
 * position records while they are switched on. Outgoing records go through SendAndWait, which can
 * inject faults and pauses chosen by m_switches and resends until the host acknowledges. The
 * accessors read stores and counters under m_mutex, which also guards the byte queue filled by
 * WriteRaw.
 */
#include "ReceiverSimulator.h"

#include "foundation/DateTime.h"
#include "gps/records/GarminObjectArray.h"
#include "platform/system/NumberText.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>

namespace gpssim {

namespace {

using Clock = std::chrono::steady_clock;

// Time one attempt in SendAndWait waits for the host's ACK before the frame is sent again.
constexpr int kAckWaitMs = 2000;
// Attempts per packet in SendAndWait; together with kAckWaitMs, a host that never answers holds
// one packet for about eight seconds.
constexpr int kSendAttempts = 4;
// Poll timeout Loop uses while muted, so a change of m_bMuted is noticed within this time even
// without a wake.
constexpr int kMutedLookMs = 50;

// Splits on p_ch and keeps empty fields. getline drops a trailing empty field, so it is added
// back: "a|b|" gives "a", "b", "", while "" gives no fields.
std::vector<std::string> Split(std::string const& p_str, char p_ch)
{
    std::vector<std::string> v;
    std::string strField;
    std::istringstream in(p_str);
    while (std::getline(in, strField, p_ch))
        v.push_back(strField);
    if (!p_str.empty() && p_str.back() == p_ch)
        v.push_back("");
    return v;
}

// Converts degrees to the 32-bit semicircle scale, where 180 degrees maps to 2^31: 90 gives
// 1073741824 and 45 gives 536870912.
int Semicircles(std::string const& p_strDegrees)
{
    return static_cast<int>(std::lround(platform::ParseDouble(p_strDegrees.c_str()) * 2147483648.0 / 180.0));
}

// Turns date text into a COleDateTime day value. Empty text, "0" and text the parser refuses all
// give 0. One trailing 'Z' is stripped before parsing.
double DateValue(std::string const& p_str)
{
    COleDateTime dt;
    if (p_str.empty() || p_str == "0")
        return 0;
    std::string str = p_str;
    if (!str.empty() && str.back() == 'Z')
        str.pop_back();
    return dt.ParseUTCDateTime(str.c_str()) ? static_cast<double>(dt) : 0;
}

// Copies a packet's ID and its payload bytes into an SPacket.
SPacket PacketOf(CGarminPacketBase* p_pPacket)
{
    CByteStream* p = p_pPacket->Payload();
    return SPacket{p_pPacket->PacketID(), std::vector<unsigned char>(p->GetData(), p->GetData() + p->GetSize())};
}

// Converts each packet of the array, in order, into one Transfer.
Transfer TransferOf(CGarminPacketArray& p_array)
{
    Transfer t;
    for (int i = 0; i < p_array.GetSize(); ++i)
        t.push_back(PacketOf(p_array.GetAt(i)));
    return t;
}

// Builds the complete wire frame for an ID and payload by letting CGarminPacket write its output;
// SendRaw sends these bytes unchanged.
std::vector<unsigned char> Framed(int p_nID, std::vector<unsigned char> const& p_data)
{
    CGarminPacket packet;
    packet.SetPacketID(p_nID);
    packet.WriteData(p_data.data(), static_cast<int>(p_data.size()));
    CByteStream out;
    packet.Output(&out);
    return std::vector<unsigned char>(out.GetData(), out.GetData() + out.GetSize());
}

// Makes a little-endian 16-bit value, low byte first: 300 gives 0x2C, 0x01. Bits above 16 are
// dropped.
std::vector<unsigned char> Short(int p_n)
{
    return {static_cast<unsigned char>(p_n), static_cast<unsigned char>(p_n >> 8)};
}

// Fills a waypoint from the fields name|lat|lon|alt|symbol|comment|proximity. Missing fields read
// as empty text, so the atoi fields become 0. The altitude goes both into the position and into
// the waypoint's own altitude.
void CWayPointFrom(std::vector<std::string> const& p_v, CGarminWayPoint& p_wpt)
{
    auto at = [&p_v](size_t i) { return i < p_v.size() ? p_v[i] : std::string(); };
    p_wpt.SetName(at(0).c_str());
    CWorldPoint pt;
    pt.Set(Semicircles(at(1)), Semicircles(at(2)), std::atoi(at(3).c_str()), 0);
    p_wpt.SetPosition(pt);
    p_wpt.SetAltitude(std::atoi(at(3).c_str()));
    p_wpt.SetSymbol(static_cast<short>(std::atoi(at(4).c_str())));
    p_wpt.SetComment(at(5).c_str());
    p_wpt.SetProximity(std::atoi(at(6).c_str()));
}

// Writes the waypoint in the named data type; any other text, including the empty one, falls back
// to D108.
void SaveWayPoint(CGarminWayPoint& p_wpt, std::string const& p_strFormat, CGarminPacketBase* p_pPacket)
{
    if (p_strFormat == "D103")
        p_wpt.SaveToD103Format(p_pPacket, nullptr);
    else if (p_strFormat == "D109")
        p_wpt.SaveToD109Format(p_pPacket, nullptr);
    else if (p_strFormat == "D110")
        p_wpt.SaveToD110Format(p_pPacket, nullptr);
    else if (p_strFormat == "D154")
        p_wpt.SaveToD154Format(p_pPacket, nullptr);
    else
        p_wpt.SaveToD108Format(p_pPacket, nullptr);
}

}  // namespace

CReceiverSimulator::CReceiverSimulator() = default;

// Stops the loop thread and closes the descriptors before the members go away.
CReceiverSimulator::~CReceiverSimulator()
{
    Stop();
}

// Reads the whole file and hands it to LoadFixtureText; only an unreadable file is reported here,
// with the path in the message.
bool CReceiverSimulator::LoadFixture(char const* p_szPath, std::string* p_pstrError)
{
    std::ifstream in(p_szPath);
    if (!in) {
        if (p_pstrError)
            *p_pstrError = std::string("cannot read ") + p_szPath;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return LoadFixtureText(text.str(), p_pstrError);
}

// Parses the fixture line by line as "key rest", with rest split on '|'; each call appends to what
// earlier calls loaded. A route or track line opens a record that collects the following point or
// trackpoint lines, until flush stores it when the next record begins or the text ends. On error
// it returns false with "line N: why". Records stored before that line stay, and an open route or
// track is discarded.
bool CReceiverSimulator::LoadFixtureText(std::string const& p_strText, std::string* p_pstrError)
{
    std::istringstream in(p_strText);
    std::string strLine;
    int nLine = 0;
    std::unique_ptr<CGarminRoute> pRoute;
    std::unique_ptr<CGarminTrack> pTrack;
    CWorldPath path;
    auto fail = [&](std::string const& p_strWhy) {
        if (p_pstrError)
            *p_pstrError = "line " + std::to_string(nLine) + ": " + p_strWhy;
        return false;
    };
    // Stores the open route or track, if any, as one Transfer each, using the data types known
    // when flush runs.
    auto flush = [&]() {
        // Route link packets are kept only when A201 is listed among the protocols.
        const bool bLinks = std::find(m_vstrProtocols.begin(), m_vstrProtocols.end(), "A201") != m_vstrProtocols.end();
        if (pRoute) {
            CGarminPacketArray array;
            // m_strFormats and m_store share one index: 0 waypoints, 1 proximity, 2 routes, 3
            // tracks, the same order the accessors use.
            const std::string& strFormat = m_strFormats[2];
            // The number of routes stored so far numbers this route, so the first route stored
            // gets 0; only the D103 and D154 formats take the number.
            const unsigned char nNumber = static_cast<unsigned char>(m_store[2].size());
            if (strFormat == "D103")
                pRoute->SaveToD103Format(&array, nullptr, nNumber);
            else if (strFormat == "D154")
                pRoute->SaveToD154Format(&array, nullptr, nNumber);
            else if (strFormat == "D109")
                pRoute->SaveToD109Format(&array, nullptr);
            else if (strFormat == "D110")
                pRoute->SaveToD110Format(&array, nullptr);
            else
                pRoute->SaveToD108Format(&array, nullptr);
            Transfer t = TransferOf(array);
            if (!bLinks)
                std::erase_if(t, [](SPacket const& p) { return p.nID == kPidRteLink; });
            m_store[2].push_back(t);
            pRoute.reset();
        }
        if (pTrack) {
            // The path gathered from trackpoint lines is attached only now. It is cleared after
            // saving so the next track starts empty.
            pTrack->SetPath(&path);
            CGarminPacketArray array;
            if (m_strFormats[3] == "D300")
                pTrack->SaveToD300Format(&array, nullptr);
            else if (m_strFormats[3] == "D302")
                pTrack->SaveToD302Format(&array, nullptr);
            else
                pTrack->SaveToD301Format(&array, nullptr);
            m_store[3].push_back(TransferOf(array));
            pTrack.reset();
            path.Clear();
        }
    };
    while (std::getline(in, strLine)) {
        ++nLine;
        // Strips a CR so files with CRLF endings parse the same way.
        if (!strLine.empty() && strLine.back() == '\r')
            strLine.pop_back();
        const size_t iStart = strLine.find_first_not_of(" \t");
        if (iStart == std::string::npos || strLine[iStart] == '#')
            continue;
        strLine.erase(0, iStart);
        const size_t iSpace = strLine.find(' ');
        const std::string strKey = strLine.substr(0, iSpace);
        const std::string strRest = iSpace == std::string::npos ? "" : strLine.substr(iSpace + 1);
        const std::vector<std::string> v = Split(strRest, '|');
        if (strKey == "product") {
            std::istringstream fields(strRest);
            // "product ID version description": two numbers, then the rest of the line without its
            // leading blanks as the description.
            fields >> m_nProductID >> m_nSoftwareVersion;
            std::getline(fields >> std::ws, m_strDescription);
        } else if (strKey == "protocols") {
            // Every ID is listed for the product reply. Each D ID belongs to the last A ID before
            // it, and only the first fitting D ID sets a category's format: "A100 D108 D109"
            // selects D108 for waypoints.
            std::istringstream fields(strRest);
            std::string strID, strProtocol;
            while (fields >> strID) {
                m_vstrProtocols.push_back(strID);
                if (strID[0] == 'A') {
                    strProtocol = strID;
                    continue;
                }
                if (strID[0] != 'D')
                    continue;
                // D201, D202 and D210 are never chosen for routes, and D310 never for tracks, so
                // the first other D ID after the route or track A ID sets that format.
                if (strProtocol == "A100" && m_strFormats[0].empty())
                    m_strFormats[0] = strID;
                else if (strProtocol == "A400" && m_strFormats[1].empty())
                    m_strFormats[1] = strID;
                else if ((strProtocol == "A200" || strProtocol == "A201") && strID != "D201" && strID != "D202" &&
                         strID != "D210" && m_strFormats[2].empty())
                    m_strFormats[2] = strID;
                else if ((strProtocol == "A300" || strProtocol == "A301") && strID != "D310" &&
                         m_strFormats[3].empty())
                    m_strFormats[3] = strID;
            }
        } else if (strKey == "waypoint" || strKey == "proximity") {
            // A waypoint line ends any open route or track, so a later point line fails as outside
            // a route.
            flush();
            const int iCategory = strKey == "waypoint" ? 0 : 1;
            // A waypoint or proximity line that comes before a protocols line giving its data type
            // is an error.
            if (m_strFormats[iCategory].empty())
                return fail("no data type for " + strKey);
            CGarminWayPoint wpt;
            CWayPointFrom(v, wpt);
            CGarminPacket packet;
            packet.SetPacketID(iCategory == 0 ? kPidWpt : kPidProxWpt);
            SaveWayPoint(wpt, m_strFormats[iCategory], &packet);
            // All waypoints of one category share a single Transfer at index 0, and each line adds
            // one packet to it.
            if (m_store[iCategory].empty())
                m_store[iCategory].emplace_back();
            m_store[iCategory][0].push_back(PacketOf(&packet));
        } else if (strKey == "route") {
            flush();
            pRoute = std::make_unique<CGarminRoute>();
            pRoute->SetName(strRest.c_str());
        } else if (strKey == "point") {
            if (!pRoute)
                return fail("point outside a route");
            CGarminWayPoint* pWpt = new CGarminWayPoint;
            CWayPointFrom(v, *pWpt);
            pRoute->AddWayPoint(pWpt);
        } else if (strKey == "track") {
            flush();
            pTrack = std::make_unique<CGarminTrack>();
            // "track name|color"; a missing color becomes 0.
            pTrack->SetName(v.empty() ? "" : v[0].c_str());
            pTrack->SetColor(v.size() > 1 ? std::atoi(v[1].c_str()) : 0);
        } else if (strKey == "trackpoint") {
            // "trackpoint lat|lon|alt|time" needs all four fields; the time goes through
            // DateValue.
            if (!pTrack || v.size() < 4)
                return fail("trackpoint outside a track or short");
            CWorldPoint pt;
            pt.Set(Semicircles(v[0]), Semicircles(v[1]), std::atoi(v[2].c_str()), DateValue(v[3]));
            path.Add(pt);
        } else if (strKey == "pvt") {
            // Builds one prepared position record, which SendPvt sends later. The altitude float
            // comes first, followed by values that every record shares.
            if (v.size() < 6)
                return fail("pvt needs lat|lon|alt|east|north|up");
            CGarminPacket packet;
            packet.WriteFloat(static_cast<float>(platform::ParseDouble(v[2].c_str())));
            packet.WriteFloat(3.0f);
            packet.WriteFloat(2.0f);
            packet.WriteFloat(2.0f);
            packet.WriteShort(3);
            // Each double goes out as two integers, its low 32 bits first and then its high 32
            // bits.
            auto writeDouble = [&packet](double p_d) {
                uint64_t n;
                std::memcpy(&n, &p_d, 8);
                packet.WriteInteger(static_cast<int>(n));
                packet.WriteInteger(static_cast<int>(n >> 32));
            };
            const double dNow = COleDateTime::Now();
            const double dToday = std::floor(dNow);
            // The week start is the latest whole day d, not after today, with (d - 1) mod 7 == 0;
            // the doubled fmod keeps this right for negative days. Day 10 gives fmod(9, 7) = 2 and
            // a start of 8; day 8 is itself a start.
            const double dWeekStart = dToday - std::fmod(std::fmod(dToday - 1, 7.0) + 7.0, 7.0);
            // The seconds since that week start are computed at load time, so every replay of this
            // record carries the same time.
            writeDouble((dNow - dWeekStart) * 86400.0 + 18);
            // Latitude and longitude go out in radians.
            writeDouble(platform::ParseDouble(v[0].c_str()) * 3.1415926535 / 180.0);
            writeDouble(platform::ParseDouble(v[1].c_str()) * 3.1415926535 / 180.0);
            // The east, north and up fields go out as floats.
            for (int i = 3; i < 6; ++i)
                packet.WriteFloat(static_cast<float>(platform::ParseDouble(v[static_cast<size_t>(i)].c_str())));
            packet.WriteFloat(0.0f);
            packet.WriteShort(18);
            packet.WriteInteger(7000);
            packet.SetPacketID(kPidPvt);
            m_vPvt.push_back(PacketOf(&packet));
        } else {
            return fail("unknown line " + strKey);
        }
    }
    // The text's last route or track is stored only here.
    flush();
    return true;
}

// Opens a pseudo-terminal master, keeps the slave path in m_strSlave for the host to open, and
// starts Loop on a new thread. If the terminal cannot be opened, unlocked or named, or the eventfd
// cannot be made, Stop closes what was opened and false is returned.
bool CReceiverSimulator::Start()
{
    m_nMaster = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_nMaster < 0 || grantpt(m_nMaster) != 0 || unlockpt(m_nMaster) != 0) {
        Stop();
        return false;
    }
    char ab[256];
    if (ptsname_r(m_nMaster, ab, sizeof ab) != 0) {
        Stop();
        return false;
    }
    m_strSlave = ab;
    // The master side passes bytes as they are.
    termios tio{};
    if (tcgetattr(m_nMaster, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(m_nMaster, TCSANOW, &tio);
    }
    // The master is non-blocking, so reads and writes on the loop thread never stall; SendRaw and
    // WaitForLine wait in poll instead.
    fcntl(m_nMaster, F_SETFL, fcntl(m_nMaster, F_GETFL) | O_NONBLOCK);
    // Wake writes to this eventfd, so a poll on the loop thread returns at once.
    m_nWake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_nWake < 0) {
        Stop();
        return false;
    }
    // Once the host has hung up, the master side reports nothing but the
    // hang-up until a host opens the slave side again, which only the
    // file's open events tell.
    m_nOpenWatch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // Without the watch the loop still works: WaitForLine then looks at a hung-up line every 50
    // ms.
    if (m_nOpenWatch >= 0 && inotify_add_watch(m_nOpenWatch, m_strSlave.c_str(), IN_OPEN) < 0) {
        close(m_nOpenWatch);
        m_nOpenWatch = -1;
    }
    // Both flags are reset, so a simulator can be started again after Stop.
    m_bHungUp = false;
    m_bStop = false;
    m_thread = std::thread(&CReceiverSimulator::Loop, this);
    return true;
}

// Runs Loop on the calling thread instead of a new one; it returns only once m_bStop is set.
void CReceiverSimulator::Run()
{
    Loop();
}

// Must not be called from the loop thread, because joining one's own thread throws. Resetting each
// descriptor to -1 after closing it means a second call, such as the destructor's, closes nothing
// twice.
void CReceiverSimulator::Stop()
{
    m_bStop = true;
    Wake();
    if (m_thread.joinable())
        m_thread.join();
    for (int* pfd : {&m_nMaster, &m_nWake, &m_nOpenWatch}) {
        if (*pfd >= 0)
            close(*pfd);
        *pfd = -1;
    }
}

// Makes the eventfd readable, so the loop's current poll returns; does nothing while the
// descriptor is -1.
void CReceiverSimulator::Wake()
{
    if (m_nWake >= 0)
        eventfd_write(m_nWake, 1);
}

// The wake makes Loop recompute its wait at once rather than after a long poll.
void CReceiverSimulator::SetMuted(bool p_b)
{
    m_bMuted = p_b;
    Wake();
}

// Queues bytes for the loop thread, which sends them from Poll before it reads. Callers on other
// threads use this instead of writing to the line.
void CReceiverSimulator::WriteRaw(std::string const& p_str)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vbRawOut.insert(m_vbRawOut.end(), p_str.begin(), p_str.end());
    }
    Wake();
}

// Waits up to p_nMilliseconds, or without end when negative, for a wake or for the line, and
// appends what arrived to m_vbInput. m_bHungUp selects what is watched: the master while the host
// is connected, and after a hang-up the slave's open events. Without open events the wait is
// capped at 50 ms.
void CReceiverSimulator::WaitForLine(int p_nMilliseconds)
{
    pollfd afd[2] = {{m_nWake, POLLIN, 0}, {-1, POLLIN, 0}};
    if (!m_bHungUp)
        afd[1].fd = m_nMaster;
    else if (m_nOpenWatch >= 0)
        afd[1].fd = m_nOpenWatch;
    else if (p_nMilliseconds < 0 || p_nMilliseconds > 50)
        p_nMilliseconds = 50;  // no open events: look at the line again now and then
    const int n = poll(afd, 2, p_nMilliseconds);
    // Counts every return from poll, wakes and timeouts alike.
    ++m_nWakeups;
    if (afd[0].revents & POLLIN) {
        eventfd_t nIgnored;
        // Resets the eventfd counter so the next poll does not return at once again.
        eventfd_read(m_nWake, &nIgnored);
    }
    if (m_bHungUp) {
        if (afd[1].fd >= 0 && (afd[1].revents & POLLIN)) {
            alignas(inotify_event) char ab[4096];
            // Drains all queued open events; the loop stops once the non-blocking descriptor is
            // empty.
            while (read(m_nOpenWatch, ab, sizeof ab) > 0) {
            }
        }
        // An open event, or no way to hear one: the line is looked at again.
        if (afd[1].fd < 0 || (afd[1].revents & POLLIN))
            m_bHungUp = false;
        return;
    }
    // A timeout, a poll error or only a wake leaves nothing to read from the line.
    if (n <= 0 || afd[1].revents == 0)
        return;
    if (afd[1].revents & POLLIN) {
        unsigned char ab[4096];
        const ssize_t nRead = read(m_nMaster, ab, sizeof ab);
        if (nRead > 0) {
            m_vbInput.insert(m_vbInput.end(), ab, ab + nRead);
            m_nBytesIn += nRead;
            return;
        }
        // An interrupt, or nothing there after all, keeps the line counted as up.
        if (nRead < 0 && (errno == EAGAIN || errno == EINTR))
            return;
    }
    // The host closed the slave side (a read gives EIO then).
    m_bHungUp = true;
}

// Writes all bytes unless Stop is under way. With pacing on it writes at most 64 bytes at a time
// and sleeps as long as they would take at nBaud with 10 bits per byte: 64 bytes at 9600 baud cost
// about 66.7 ms. A full buffer, an interrupt, EIO or a zero-byte write waits in poll for room or a
// wake; any other error drops the rest.
void CReceiverSimulator::SendRaw(std::vector<unsigned char> const& p_bytes)
{
    size_t nDone = 0;
    while (nDone < p_bytes.size() && !m_bStop) {
        size_t nChunk = p_bytes.size() - nDone;
        if (m_switches.bPaced && nChunk > 64)
            nChunk = 64;
        const ssize_t n = write(m_nMaster, p_bytes.data() + nDone, nChunk);
        if (n > 0) {
            nDone += static_cast<size_t>(n);
            m_nBytesOut += n;
            if (m_switches.bPaced && m_switches.nBaud > 0)
                std::this_thread::sleep_for(std::chrono::microseconds(n * 10LL * 1000000 / m_switches.nBaud));
        } else if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) {
            return;
        } else {
            // The wake descriptor is polled too, so Stop can end this wait.
            pollfd afd[2] = {{m_nMaster, POLLOUT, 0}, {m_nWake, POLLIN, 0}};
            poll(afd, 2, -1);
            ++m_nWakeups;
            // Nobody on the line: what is sent now is lost, as on a cable
            // with nothing at its end.
            if (afd[0].revents & (POLLHUP | POLLERR))
                return;
        }
    }
}

// Reads what the host sent for up to the time (without end when negative);
// true with one complete, good packet. Broken frames are refused with a NAK.
bool CReceiverSimulator::Poll(int p_nMilliseconds, SPacket* p_pPacket)
{
    // A negative time still yields a deadline of now, but that path never reads it.
    const auto tEnd = Clock::now() + std::chrono::milliseconds(std::max(p_nMilliseconds, 0));
    for (;;) {
        {
            // Bytes queued by WriteRaw go out first. They are taken under the lock so that the
            // write itself runs unlocked.
            std::vector<unsigned char> vbRaw;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                vbRaw.swap(m_vbRawOut);
            }
            if (!vbRaw.empty())
                SendRaw(vbRaw);
        }
        // Frames already received.
        while (!m_vbInput.empty()) {
            size_t iStart = 0;
            // Bytes before the next DLE cannot start a frame and are dropped.
            while (iStart < m_vbInput.size() && m_vbInput[iStart] != kDLE)
                ++iStart;
            m_vbInput.erase(m_vbInput.begin(), m_vbInput.begin() + static_cast<long>(iStart));
            if (m_vbInput.empty())
                break;
            CByteStream stream;
            stream.Write(m_vbInput.data(), static_cast<int>(m_vbInput.size()));
            stream.SetPosition(0);
            CGarminPacket packet;
            // When Input refuses the buffer, its bytes stay in m_vbInput until later reads add to
            // them.
            if (!packet.Input(&stream))
                break;
            // At least one byte is consumed, so a frame that used none cannot stall this loop.
            const int nUsed = stream.Position() > 0 ? stream.Position() : 1;
            ++m_nFramesIn;
            m_vbInput.erase(m_vbInput.begin(), m_vbInput.begin() + nUsed);
            // Packets still buffered after a complete one wait for the next call.
            if (packet.State() == CGarminPacket::eComplete) {
                *p_pPacket = PacketOf(&packet);
                return true;
            }
            // Broken ACK and NAK frames are never answered, and neither is anything while silent
            // or in NMEA mode.
            if (packet.PacketID() != kPidAck && packet.PacketID() != kPidNak && !m_bSilent && !m_bNmea)
                Acknowledge(packet.PacketID(), true);
        }
        if (m_bStop)
            return false;
        if (p_nMilliseconds < 0) {
            WaitForLine(-1);
            continue;
        }
        const auto tNow = Clock::now();
        if (tNow >= tEnd)
            return false;
        // Rounded up, so that the wait never ends just before the time.
        WaitForLine(static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(tEnd - tNow).count()));
    }
}

// The payload names the acknowledged packet ID in its low byte, with a zero high byte.
void CReceiverSimulator::Acknowledge(int p_nID, bool p_bNak)
{
    SendRaw(Framed(p_bNak ? kPidNak : kPidAck, {static_cast<unsigned char>(p_nID), 0}));
}

// Sent once, with no wait for a reply; SendPvt uses this for position records.
void CReceiverSimulator::SendUnacknowledged(int p_nID, std::vector<unsigned char> const& p_data)
{
    SendRaw(Framed(p_nID, p_data));
}

// Waits dPauseSeconds before a record. With bPauseUntilNak the wait listens in slices of at most
// 50 ms and ends early at the first NAK, which is recorded; packets other than NAKs are dropped.
void CReceiverSimulator::Pause()
{
    const auto tEnd = Clock::now() + std::chrono::milliseconds(static_cast<int>(m_switches.dPauseSeconds * 1000));
    if (!m_switches.bPauseUntilNak) {
        std::this_thread::sleep_for(tEnd - Clock::now());
        return;
    }
    // Listening meanwhile: what the host sends during the pause is only noted.
    while (!m_bStop) {
        const auto tNow = Clock::now();
        if (tNow >= tEnd)
            return;
        SPacket packet;
        // One extra millisecond, so the last slice does not end just short of the deadline after
        // truncation.
        if (!Poll(static_cast<int>(std::min<long long>(
                      50, std::chrono::duration_cast<std::chrono::milliseconds>(tEnd - tNow).count() + 1)),
                  &packet) ||
            packet.nID != kPidNak)
            continue;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vnNaks.push_back(packet.vbData.empty() ? -1 : packet.vbData[0]);
        return;
    }
}

// Sends one packet and waits for the host's ACK naming its ID; a NAK for that ID or 2 s of silence
// resends a clean frame, up to four times, and true comes only with that ACK. p_iRecord numbers
// data records and selects the injected faults; -1 marks headers, completions and product data,
// which never get faults. A host packet that is neither ACK nor NAK is handled at once and ends
// this transfer with false.
bool CReceiverSimulator::SendAndWait(int p_nID, std::vector<unsigned char> const& p_data, int p_iRecord)
{
    if (p_iRecord >= 0) {
        // Once nSilenceAfter records have been acknowledged, m_bSilent is set: Loop then ignores
        // the host and Poll sends no NAKs.
        if (m_switches.nSilenceAfter >= 0 && m_nRecordsSent >= m_switches.nSilenceAfter) {
            m_bSilent = true;
            return false;
        }
        if (p_iRecord == m_switches.nPauseAt && m_switches.dPauseSeconds > 0)
            Pause();
    }
    for (int nAttempt = 0; nAttempt < kSendAttempts && !m_bStop; ++nAttempt) {
        std::vector<unsigned char> vb = Framed(p_nID, p_data);
        // Faults touch only the first attempt, so the resend after the host's NAK goes out intact.
        if (nAttempt == 0 && p_iRecord >= 0) {
            if (p_iRecord == m_switches.nBadChecksumAt)
                vb[vb.size() - 3] ^= 0x5A;
            // Inserts DLE and 0x42 after the first three bytes of the frame.
            if (p_iRecord == m_switches.nBrokenStuffingAt) {
                // A lone DLE inside the frame.
                vb.insert(vb.begin() + 3, {kDLE, 0x42});
            }
            // Halves the frame, cutting off its end.
            if (p_iRecord == m_switches.nTruncatedAt)
                vb.resize(vb.size() / 2);
        }
        SendRaw(vb);
        const auto tEnd = Clock::now() + std::chrono::milliseconds(kAckWaitMs);
        for (;;) {
            const auto tNow = Clock::now();
            if (tNow >= tEnd || m_bStop)
                break;
            SPacket reply;
            if (!Poll(static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(tEnd - tNow).count()),
                      &reply))
                break;
            const int nFor = reply.vbData.empty() ? -1 : reply.vbData[0];
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Every NAK is recorded, whatever packet it names; ACKs and NAKs for other IDs
                // only let the wait go on to the same deadline.
                if (reply.nID == kPidNak)
                    m_vnNaks.push_back(nFor);
            }
            if (reply.nID == kPidAck && nFor == p_nID) {
                if (p_iRecord >= 0)
                    ++m_nRecordsSent;
                return true;
            }
            if (reply.nID == kPidNak && nFor == p_nID)
                break;
            if (reply.nID != kPidAck && reply.nID != kPidNak) {
                // The host asks something else: this transfer is over.
                HandleHostPacket(reply);
                return false;
            }
        }
    }
    return false;
}

// Product data holds the product ID and the software version as little-endian shorts, then the
// description with a closing zero. The protocol array has three bytes per listed ID, its letter
// and its number as a short, so "A100" gives 'A', 100, 0.
Transfer CReceiverSimulator::ProductReply() const
{
    std::vector<unsigned char> vb = Short(m_nProductID);
    const std::vector<unsigned char> vbVersion = Short(m_nSoftwareVersion);
    vb.insert(vb.end(), vbVersion.begin(), vbVersion.end());
    vb.insert(vb.end(), m_strDescription.begin(), m_strDescription.end());
    vb.push_back(0);
    std::vector<unsigned char> vbArray;
    for (std::string const& str : m_vstrProtocols) {
        vbArray.push_back(static_cast<unsigned char>(str[0]));
        // atoi of the text after the letter; a non-numeric tail gives 0.
        const std::vector<unsigned char> vbNumber = Short(std::atoi(str.c_str() + 1));
        vbArray.insert(vbArray.end(), vbNumber.begin(), vbNumber.end());
    }
    return {SPacket{kPidProductData, vb}, SPacket{kPidProtocolArray, vbArray}};
}

// Builds under the lock, without sending it, the sequence a download command would send: the
// records header with CountDelta applied, every packet of the category's transfers, and the
// completion naming the command. Commands other than 7, 3, 4 and 6 give an empty Transfer.
Transfer CReceiverSimulator::DownloadFor(int p_nCommand)
{
    static constexpr struct {
        int nCommand;
        ECategory category;
    } kDownloads[] = {{7, ECategory::eWaypoints}, {3, ECategory::eProximity}, {4, ECategory::eRoutes},
                      {6, ECategory::eTracks}};
    for (auto const& d : kDownloads) {
        if (d.nCommand != p_nCommand)
            continue;
        std::lock_guard<std::mutex> lock(m_mutex);
        Transfer records;
        for (Transfer const& t : Store(d.category))
            records.insert(records.end(), t.begin(), t.end());
        Transfer all{SPacket{kPidRecords, Short(static_cast<int>(records.size()) + CountDelta(p_nCommand))}};
        all.insert(all.end(), records.begin(), records.end());
        all.push_back(SPacket{kPidXferComplete, Short(p_nCommand)});
        return all;
    }
    return {};
}

// Takes records as if the host had uploaded them after announcing p_nExpected, and commits them at
// once, counting the upload as kept or refused.
void CReceiverSimulator::TakeUpload(Transfer const& p_records, int p_nExpected)
{
    m_bUploading = true;
    m_nUploadExpected = p_nExpected;
    m_upload = p_records;
    CommitUpload();
}

// The protocol array is sent only after the product data was acknowledged.
void CReceiverSimulator::SendProduct()
{
    const Transfer reply = ProductReply();
    if (SendAndWait(reply[0].nID, reply[0].vbData, -1))
        SendAndWait(reply[1].nID, reply[1].vbData, -1);
}

// A negative nRecordsCountCommand applies the delta to every command, otherwise only to that one;
// a delta of 1 makes the header claim one packet more than follows.
int CReceiverSimulator::CountDelta(int p_nCommand) const
{
    return m_switches.nRecordsCountCommand < 0 || m_switches.nRecordsCountCommand == p_nCommand
               ? m_switches.nRecordsCountDelta
               : 0;
}

// The count is of packets, not transfers, so a route's header and links count too. iRecord runs
// over all packets of all transfers, so fault positions index that flat sequence. A failed packet
// ends the download without the completion.
void CReceiverSimulator::SendCategory(int p_nCommand, std::vector<Transfer> const& p_transfers)
{
    int nCount = 0;
    for (Transfer const& t : p_transfers)
        nCount += static_cast<int>(t.size());
    if (!SendAndWait(kPidRecords, Short(nCount + CountDelta(p_nCommand)), -1))
        return;
    int iRecord = 0;
    for (Transfer const& t : p_transfers)
        for (SPacket const& p : t)
            if (!SendAndWait(p.nID, p.vbData, iRecord++))
                return;
    SendAndWait(kPidXferComplete, Short(p_nCommand), -1);
}

// The category's enum value is its index into m_store.
std::vector<Transfer>& CReceiverSimulator::Store(ECategory p_category)
{
    return m_store[static_cast<int>(p_category)];
}

// Stores the collected upload when its packet count matches the announced one and otherwise counts
// it as refused. m_bUploading is cleared first, so a second call does nothing. The first packet's
// ID picks the category, and waypoints are the fallback. Waypoint and proximity packets join the
// category's single Transfer, while each route or track upload becomes a Transfer of its own.
void CReceiverSimulator::CommitUpload()
{
    if (!m_bUploading)
        return;
    m_bUploading = false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (static_cast<int>(m_upload.size()) != m_nUploadExpected) {
        ++m_nRefused;
        return;
    }
    ++m_nKept;
    // An empty upload announced as 0 counts as kept but stores nothing.
    if (m_upload.empty())
        return;
    const int nFirst = m_upload.front().nID;
    ECategory category = ECategory::eWaypoints;
    if (nFirst == kPidProxWpt)
        category = ECategory::eProximity;
    else if (nFirst == kPidRteHdr)
        category = ECategory::eRoutes;
    else if (nFirst == kPidTrkHdr || nFirst == kPidTrkData)
        category = ECategory::eTracks;
    if (category == ECategory::eWaypoints || category == ECategory::eProximity) {
        std::vector<Transfer>& store = Store(category);
        if (store.empty())
            store.emplace_back();
        store[0].insert(store[0].end(), m_upload.begin(), m_upload.end());
    } else {
        // A unit without links (A200) keeps none.
        const bool bLinks =
            std::find(m_vstrProtocols.begin(), m_vstrProtocols.end(), "A201") != m_vstrProtocols.end();
        if (!bLinks)
            std::erase_if(m_upload, [](SPacket const& p) { return p.nID == kPidRteLink; });
        Store(category).push_back(m_upload);
    }
}

// Answers one host packet. ACKs and NAKs are ignored; every other packet gets a running index that
// the fault switches use. From index nNoAckFrom on, nothing is answered or acted on, and the
// packet at index nNakAt is refused with a NAK and otherwise ignored. All other packets are ACKed
// before any reply and then dispatched by ID. SendAndWait can enter this again when the host
// interrupts a download.
void CReceiverSimulator::HandleHostPacket(SPacket const& p_packet)
{
    if (p_packet.nID == kPidAck || p_packet.nID == kPidNak)
        return;
    const int nHostPacket = m_nHostPackets++;
    if (m_switches.nNoAckFrom >= 0 && nHostPacket >= m_switches.nNoAckFrom)
        return;
    if (nHostPacket == m_switches.nNakAt) {
        Acknowledge(p_packet.nID, true);
        return;
    }
    // What an upload brought is kept before the host hears it went.
    if (p_packet.nID == kPidXferComplete)
        CommitUpload();
    Acknowledge(p_packet.nID, false);
    // The first two payload bytes as a little-endian word, or -1 for a shorter payload, so a short
    // command matches no case.
    const int nWord = p_packet.vbData.size() >= 2 ? p_packet.vbData[0] | (p_packet.vbData[1] << 8) : -1;
    switch (p_packet.nID) {
    case kPidProductRequest:
        SendProduct();
        return;
    case kPidCommand:
        switch (nWord) {
        case 7: SendCategory(7, Store(ECategory::eWaypoints)); return;
        case 3: SendCategory(3, Store(ECategory::eProximity)); return;
        case 4: SendCategory(4, Store(ECategory::eRoutes)); return;
        case 6: SendCategory(6, Store(ECategory::eTracks)); return;
        // Commands 49 and 50 switch the position stream on and off; only the stops are counted.
        case 49: m_bPvt = true; return;
        case 50:
            m_bPvt = false;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                ++m_nStopPvt;
            }
            return;
        default: return;
        }
    case kPidXferComplete:
        return;
    // A records header starts a new upload, drops any uncommitted packets, and gives the count
    // that CommitUpload checks.
    case kPidRecords:
        m_bUploading = true;
        m_nUploadExpected = nWord;
        m_upload.clear();
        return;
    default:
        // Outside an upload, other packets are ACKed and then dropped.
        if (m_bUploading)
            m_upload.push_back(p_packet);
        return;
    }
}

// Position records go out in fixture order and start over after the last; nothing is sent when the
// fixture has no pvt lines.
void CReceiverSimulator::SendPvt()
{
    if (m_vPvt.empty())
        return;
    SPacket const& p = m_vPvt[m_iPvt++ % m_vPvt.size()];
    SendUnacknowledged(p.nID, p.vbData);
}

// Runs on the simulator thread. It waits for the host and counts product requests even while it
// answers nothing; otherwise it handles each packet and sends a position record every 200 ms while
// the stream is on.
void CReceiverSimulator::Loop()
{
    auto tNextPvt = Clock::now();
    while (!m_bStop) {
        SPacket packet;
        // Asleep until the host speaks, unless position records are due; a
        // unit muted while running looks now and then whether it may speak.
        int nWait = -1;
        if (m_bMuted)
            nWait = kMutedLookMs;
        else if (m_bPvt)
            nWait = static_cast<int>(std::max<long long>(
                0, std::chrono::ceil<std::chrono::milliseconds>(tNextPvt - Clock::now()).count()));
        const bool bGot = Poll(nWait, &packet);
        if (bGot && packet.nID == kPidProductRequest) {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_nProductRequests;
        }
        // A muted or silenced unit keeps reading, so the line stays drained, but it answers
        // nothing and sends no position records.
        if (m_bNmea || m_switches.bMute || m_bSilent || m_bMuted)
            continue;
        if (bGot)
            HandleHostPacket(packet);
        if (m_bPvt && Clock::now() >= tNextPvt) {
            SendPvt();
            // The next record is timed from after this send, so the time spent sending adds to the
            // 200 ms gap.
            tNextPvt = Clock::now() + std::chrono::milliseconds(200);
        }
    }
}

// Each accessor returns by value under m_mutex, so the caller gets a copy that later changes do
// not touch.
#define ACCESSOR(type, name, expr)                 \
    type CReceiverSimulator::name()                \
    {                                              \
        std::lock_guard<std::mutex> lock(m_mutex); \
        return expr;                               \
    }
ACCESSOR(std::vector<Transfer>, Waypoints, m_store[0])
ACCESSOR(std::vector<Transfer>, Routes, m_store[2])
ACCESSOR(std::vector<Transfer>, Tracks, m_store[3])
ACCESSOR(int, UploadsRefused, m_nRefused)
ACCESSOR(int, UploadsKept, m_nKept)
ACCESSOR(std::vector<int>, NaksReceived, m_vnNaks)
ACCESSOR(int, ProductRequests, m_nProductRequests)
ACCESSOR(int, StopPvtCommands, m_nStopPvt)
#undef ACCESSOR

}  // namespace gpssim
