// The program's own device file of a receiver mounted as a disk, as any bytes:
// the reader must not crash, and no folder it sets may leave the drive.
#include "gps/records/BulkPaths.h"
#include "gps/records/DeviceFileParser.h"
#include "gps/records/GarminGPS.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void CheckInside(char const* p_sz)
{
    if (!bulkpaths::IsSafeRelative(p_sz))
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* p_pData, size_t p_nSize)
{
    if (p_nSize > (1u << 16))
        return 0;
    CGarminGPS gps;
    gps.SetBulkDeviceDrive(nullptr);
    COrografDeviceFileParser parser(&gps);
    parser.Parse(reinterpret_cast<char const*>(p_pData), static_cast<int>(p_nSize));
    for (char const* sz : {gps.OutputFromUnitPath(), gps.InputToUnitPath(), gps.UserDataSyncPath(),
                           gps.FitnessHistoryPath(), gps.ActivitiesHistoryPath()})
        CheckInside(sz);
    return 0;
}
