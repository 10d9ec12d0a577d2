/*
 * Keeps window frames by name in a text file, one "name<tab>x y width height" line each, and fits
 * saved frames back onto the screens. ParseFrames and FormatFrames are the file's two directions:
 * parsing drops every line it cannot read or that is out of range, and formatting skips every name
 * a line could not carry. CFrameStore reads the file once, on its first Get or Set, and each Set
 * rewrites the whole file from its map. PlaceSavedFrame and KeepAspectRatio are plain geometry on
 * SFrame.
 */
#include "platform/ui/FrameStore.h"

#include "platform/system/Folders.h"
#include "platform/system/WholeFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform {
namespace {

// Frames farther out or larger than this are damage, not desktops.
constexpr int kLimit = 1 << 20;

// Exactly four integers separated by spaces, with extra spaces allowed before each. "10 -20 300
// 200" parses, while "10 20 300 200 " fails because the text must end right after the fourth
// number.
bool ParseInts(const std::string& p_str, int (&p_an)[4])
{
    const char* p = p_str.data();
    const char* pEnd = p + p_str.size();
    for (int i = 0; i < 4; ++i) {
        while (p < pEnd && *p == ' ')
            ++p;
        const auto result = std::from_chars(p, pEnd, p_an[i]);
        if (result.ec != std::errc() || (i < 3 && (result.ptr == pEnd || *result.ptr != ' ')))
            return false;
        p = result.ptr;
    }
    return p == pEnd;
}

// The area two frames share, as a long long so that large frames cannot overflow int; it is 0 when
// they do not intersect.
long long Overlap(const SFrame& p_a, const SFrame& p_b)
{
    const long long nW = std::min<long long>(p_a.x + p_a.width, p_b.x + p_b.width) - std::max(p_a.x, p_b.x);
    const long long nH = std::min<long long>(p_a.y + p_a.height, p_b.y + p_b.height) - std::max(p_a.y, p_b.y);
    return nW > 0 && nH > 0 ? nW * nH : 0;
}

}  // namespace

std::map<std::string, SFrame> ParseFrames(const std::string& p_strText)
{
    std::map<std::string, SFrame> map;
    std::istringstream in(p_strText);
    std::string strLine;
    while (std::getline(in, strLine)) {
        const size_t nTab = strLine.find('\t');
        // A line with no tab or an empty name is skipped, since no name could be read from it.
        if (nTab == std::string::npos || nTab == 0)
            continue;
        int an[4];
        if (!ParseInts(strLine.substr(nTab + 1), an))
            continue;
        const SFrame frame{an[0], an[1], an[2], an[3]};
        if (frame.width <= 0 || frame.height <= 0 || frame.width > kLimit || frame.height > kLimit ||
            frame.x < -kLimit || frame.x > kLimit || frame.y < -kLimit || frame.y > kLimit)
            continue;
        // When a name appears twice, the later line wins.
        map[strLine.substr(0, nTab)] = frame;
    }
    return map;
}

std::string FormatFrames(const std::map<std::string, SFrame>& p_mapFrames)
{
    std::string str;
    for (const auto& [strName, frame] : p_mapFrames) {
        // Names that ParseFrames could not read back (empty, or containing a tab or newline) are
        // left out.
        if (strName.empty() || strName.find_first_of("\t\n") != std::string::npos)
            continue;
        str += strName + '\t' + std::to_string(frame.x) + ' ' + std::to_string(frame.y) + ' ' +
               std::to_string(frame.width) + ' ' + std::to_string(frame.height) + '\n';
    }
    return str;
}

const SFrame* ScreenOf(const SFrame& p_frame, const std::vector<SFrame>& p_aScreens)
{
    if (p_aScreens.empty())
        return nullptr;
    // When the frame overlaps no screen, the first screen is used; on a tie, the earlier screen is
    // kept.
    const SFrame* pScreen = &p_aScreens.front();
    long long nBest = 0;
    for (const SFrame& screen : p_aScreens) {
        const long long n = Overlap(p_frame, screen);
        if (n > nBest) {
            nBest = n;
            pScreen = &screen;
        }
    }
    return pScreen;
}

SFrame PlaceSavedFrame(const SFrame& p_saved, const SFrame& p_current, bool p_bResizable,
                       const std::vector<SFrame>& p_aScreens)
{
    SFrame frame = p_saved;
    // A window that cannot be resized keeps its current size and takes only its position from the
    // saved frame.
    if (!p_bResizable) {
        frame.width = p_current.width;
        frame.height = p_current.height;
    }
    const SFrame* pScreen = ScreenOf(frame, p_aScreens);
    if (!pScreen)
        return frame;
    // Not larger than the screen, and inside it.
    frame.width = std::min(frame.width, pScreen->width);
    frame.height = std::min(frame.height, pScreen->height);
    frame.x = std::clamp(frame.x, pScreen->x, pScreen->x + pScreen->width - frame.width);
    frame.y = std::clamp(frame.y, pScreen->y, pScreen->y + pScreen->height - frame.height);
    return frame;
}

SFrame KeepAspectRatio(const SFrame& p_old, const SFrame& p_new, int p_nRatioWidth, int p_nRatioHeight,
                       const SFrame& p_limit)
{
    if (p_nRatioWidth <= 0 || p_nRatioHeight <= 0 || p_new.IsEmpty())
        return p_new;
    const long long nRatioWidth = p_nRatioWidth, nRatioHeight = p_nRatioHeight;
    // Height for a width and width for a height, rounded to the nearest pixel.
    const auto HeightFor = [&](long long p_nWidth) {
        // This rounds half up and never goes below 1. At 4:3, a width of 1000 gives (6000+4)/8 =
        // 750.
        return static_cast<int>(std::max(1LL, (2 * p_nWidth * nRatioHeight + nRatioWidth) / (2 * nRatioWidth)));
    };
    const auto WidthFor = [&](long long p_nHeight) {
        return static_cast<int>(std::max(1LL, (2 * p_nHeight * nRatioWidth + nRatioHeight) / (2 * nRatioHeight)));
    };
    SFrame frame = p_new;
    const long long nOff = std::llabs(frame.width * nRatioHeight - frame.height * nRatioWidth);
    // A frame within about one pixel of the ratio is left alone. At 4:3, 1001×750 is off by 3,
    // which is not more than 4.
    if (nOff > std::max(nRatioWidth, nRatioHeight)) {
        const double dWidthChange =
            p_old.width > 0 ? std::abs(p_new.width - p_old.width) / static_cast<double>(p_old.width) : 1;
        const double dHeightChange =
            p_old.height > 0 ? std::abs(p_new.height - p_old.height) / static_cast<double>(p_old.height) : 0;
        // The side that changed more relative to its old length is kept, and the other is derived
        // from it. With no old width, the width is kept.
        if (dWidthChange >= dHeightChange)
            frame.height = HeightFor(frame.width);
        else
            frame.width = WidthFor(frame.height);
    }
    if (!p_limit.IsEmpty() && (frame.width > p_limit.width || frame.height > p_limit.height)) {
        // The side that meets the limit first decides.
        if (p_limit.width * nRatioHeight <= p_limit.height * nRatioWidth) {
            frame.width = p_limit.width;
            frame.height = HeightFor(frame.width);
        } else {
            frame.height = p_limit.height;
            frame.width = WidthFor(frame.height);
        }
    }
    return frame;
}

CFrameStore::CFrameStore() : m_strPath(StateFolder(false) + "/Frames") {}

CFrameStore::CFrameStore(std::string p_strPath) : m_strPath(std::move(p_strPath)) {}

void CFrameStore::Load()
{
    if (m_bLoaded)
        return;
    // The store is marked loaded before reading, so it reads at most once even when the file is
    // missing.
    m_bLoaded = true;
    std::ifstream in(m_strPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    m_mapFrames = ParseFrames(text.str());
}

std::optional<SFrame> CFrameStore::Get(const std::string& p_strName)
{
    Load();
    const auto it = m_mapFrames.find(p_strName);
    if (it == m_mapFrames.end())
        return std::nullopt;
    return it->second;
}

bool CFrameStore::Set(const std::string& p_strName, const SFrame& p_frame)
{
    // The file is loaded first so that the rewrite keeps the frames already stored there.
    Load();
    // This check matches FormatFrames, so every name that is accepted is also written.
    if (p_strName.empty() || p_strName.find_first_of("\t\n") != std::string::npos || p_frame.IsEmpty())
        return false;
    // The map keeps the new frame even when making the folder or writing the file fails.
    m_mapFrames[p_strName] = p_frame;
    const size_t nSlash = m_strPath.find_last_of('/');
    if (nSlash != std::string::npos && !MakeFolders(m_strPath.substr(0, nSlash)))
        return false;
    const std::string strText = FormatFrames(m_mapFrames);
    return WriteFileWhole(m_strPath, strText.data(), strText.size());
}

}  // namespace platform
