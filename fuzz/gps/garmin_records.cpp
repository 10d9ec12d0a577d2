// Every record reader over damaged payloads: waypoints (D103, D108, D109,
// D110, D154), routes, tracks (D300, D301/D302) and D800 position records.
// The first byte chooses the reader; the rest is cut into packets at each
// 0xFE byte (a route's or track's packets, header first).
#include "gps/records/CaptureData.h"
#include "gps/records/GarminObjectArray.h"
#include "gps/records/GarminPacket.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* p_pData, size_t p_nSize)
{
    if (p_nSize < 1 || p_nSize > (1u << 14))
        return 0;
    CGarminPacketArray packets;
    CGarminPacketBase* pPacket = packets.CreatePacket();
    packets.Add(pPacket);
    for (size_t i = 1; i < p_nSize; ++i) {
        if (p_pData[i] == 0xFE) {
            pPacket = packets.CreatePacket();
            pPacket->SetPacketID(i + 1 < p_nSize && p_pData[i + 1] % 3 == 0 ? kPidRteLink : kPidRteWpt);
            packets.Add(pPacket);
        } else {
            pPacket->WriteByte(p_pData[i]);
        }
    }
    CGarminPacketBase* pFirst = packets.GetAt(0);
    pFirst->Payload()->SetPosition(0);
    CGarminWayPoint wpt;
    CGarminRoute route;
    CGarminTrack track;
    switch (p_pData[0] % 13) {
    case 0: wpt.LoadFromD103Format(pFirst); break;
    case 1: wpt.LoadFromD108Format(pFirst); break;
    case 2: wpt.LoadFromD109Format(pFirst); break;
    case 3: wpt.LoadFromD110Format(pFirst); break;
    case 4: wpt.LoadFromD154Format(pFirst); break;
    case 5: route.LoadFromD103Format(&packets); break;
    case 6: route.LoadFromD154Format(&packets); break;
    case 7: route.LoadFromD108Format(&packets); break;
    case 8: route.LoadFromD109Format(&packets); break;
    case 9: route.LoadFromD110Format(&packets); break;
    case 10: track.LoadFromD300Format(&packets); break;
    case 11: track.LoadFromD301Format(&packets); break;
    default: {
        const CaptureData fix = FixFromD800(pFirst, 46369.25);
        if (fix.Bearing() < 0 || fix.Bearing() > 359 || !(fix.Velocity() >= 0))
            abort();
        break;
    }
    }
    if (wpt.Color() < 0 || wpt.Color() > 16 || wpt.Proximity() < 0 || wpt.Proximity() > 99999)
        abort();
    for (int i = 0; i < route.Count(); ++i)
        if (route.Point(i)->Color() > 16)
            abort();
    return 0;
}
