// Both device files of a receiver mounted as a disk, as any bytes: neither
// reader may crash, and no folder either sets may climb out of the drive it
// is joined to.
#include "gps/records/BulkPaths.h"
#include "gps/records/DeviceFileParser.h"
#include "gps/records/GarminGPS.h"

#include <cstdint>
#include <cstdlib>

namespace {

template <class TParser>
void Run(uint8_t const* p_pData, size_t p_nSize)
{
    CGarminGPS gps;
    TParser parser(&gps);
    parser.Parse(reinterpret_cast<char const*>(p_pData), static_cast<int>(p_nSize));
    for (char const* sz : {gps.OutputFromUnitPath(), gps.InputToUnitPath(), gps.UserDataSyncPath(),
                           gps.FitnessHistoryPath(), gps.ActivitiesHistoryPath()}) {
        // An empty folder is stored as "/": the drive's top.
        while (*sz == '/')
            ++sz;
        if (!bulkpaths::IsSafeRelative(sz))
            abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* p_pData, size_t p_nSize)
{
    if (p_nSize > (1u << 16))
        return 0;
    Run<CGarminDeviceFileParser>(p_pData, p_nSize);
    Run<COrografDeviceFileParser>(p_pData, p_nSize);
    return 0;
}
