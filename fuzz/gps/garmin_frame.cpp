// Serial frames as they come off a port, in pieces of any size: the first
// byte chooses the piece sizes, the rest is the byte stream. Every packet
// read must end in a clean state with a payload no longer than the frame's
// size field allows; a complete packet framed again must read back the same.
#include "gps/records/GarminPacket.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* p_pData, size_t p_nSize)
{
    if (p_nSize < 2 || p_nSize > (1u << 16))
        return 0;
    const unsigned nSeed = p_pData[0];
    CGarminPacket packet;
    size_t i = 1;
    unsigned nPiece = 0;
    while (i < p_nSize) {
        size_t nLength = 1 + ((nSeed * 31u + nPiece++ * 17u) % 9u);
        if (nLength > p_nSize - i)
            nLength = p_nSize - i;
        CByteStream piece;
        piece.Write(p_pData + i, static_cast<int>(nLength));
        piece.SetPosition(0);
        while (piece.Position() < piece.GetSize()) {
            const int nBefore = piece.Position();
            if (!packet.Input(&piece))
                break;
            if (packet.State() != CGarminPacket::eComplete && packet.State() != CGarminPacket::eError)
                abort();
            if (packet.PayloadSize() > kMaxSerialPayload)
                abort();
            if (packet.State() == CGarminPacket::eComplete) {
                CByteStream framed;
                if (!packet.Output(&framed))
                    abort();
                framed.SetPosition(0);
                CGarminPacket again;
                if (!again.Input(&framed) || again.State() != CGarminPacket::eComplete ||
                    again.PacketID() != packet.PacketID() || again.PayloadSize() != packet.PayloadSize() ||
                    (packet.PayloadSize() > 0 &&
                    std::memcmp(again.Payload()->GetData(), packet.Payload()->GetData(),
                                static_cast<size_t>(packet.PayloadSize())) != 0))
                    abort();
            }
            packet.Clear();
            if (piece.Position() == nBefore)
                piece.Skip(1);
        }
        i += nLength;
    }
    return 0;
}
