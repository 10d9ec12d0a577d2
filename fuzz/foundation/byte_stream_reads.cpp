// Typed reads of damaged streams (state files, feature blobs, device packets):
// the first bytes choose a sequence of reads, the whole input is the stream.
#include "foundation/ByteStream.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* p_pData, size_t p_nSize)
{
    // Byte 0 is always read, so empty input is refused; the cap is 64 KiB.
    if (p_nSize == 0 || p_nSize > (1u << 16))
        return 0;
    CByteStream stream;
    stream.Write(p_pData, static_cast<int>(p_nSize));
    // Byte 0 starts the reads at position 0 to 3.
    stream.SetPosition(p_pData[0] % 4);
    // Byte 0 went to the position, so at most 31 steps run; a 5-byte input runs 4.
    const size_t nSteps = p_nSize < 32 ? p_nSize : 32;
    for (size_t i = 1; i < nSteps; ++i) {
        switch (p_pData[i] % 14) {
        case 0: stream.ReadInteger(); break;
        case 1: stream.ReadShort(); stream.ReadUnsignedShort(); break;
        case 2: stream.ReadDouble(); stream.ReadBool(); break;
        case 3: stream.ReadChar(); stream.ReadByte(); break;
        // ReadString hands back a new string, which unique_ptr deletes at once.
        case 4: std::unique_ptr<CAsciiString>(stream.ReadString()); break;
        case 5: std::unique_ptr<CAsciiString>(stream.ReadNullTerminatedString()); break;
        case 6: {
            char const* sz = stream.ReadAsciiString();
            // A string longer than the whole stream could only come from reading past its end.
            if (sz && CAsciiString(sz).GetLength() > stream.GetSize())
                abort();
            break;
        }
        case 7: {
            CULongArray array;
            stream.ReadULongArray(array);
            break;
        }
        case 8: {
            // nested already holds the byte from WriteChars before it is filled from stream.
            CByteStream nested;
            nested.WriteChars("x");
            stream.ReadByteStream(nested);
            std::unique_ptr<CAsciiString>(nested.ReadString());
            break;
        }
        case 9: stream.RemoveStart(p_pData[i] / 14); break;
        // The step byte also sets the target: SetPosition gets byte*7-300, so byte 10 asks for
        // -230 and byte 248 for 1436.
        case 10:
            // Skip is unchecked: reads from any position must stay inside the data.
            if (p_pData[i] & 1)
                stream.Skip(static_cast<signed char>(p_pData[i]) * 1000);
            else
                stream.SetPosition(p_pData[i] * 7 - 300);
            break;
        case 11: {
            unsigned char ab[16];
            // The count is 0 to 16, never more than ab holds.
            stream.Read(ab, p_pData[i] % 17);
            break;
        }
        case 12: {
            CByteStream copy;
            // The count passed is -1 to 3.
            copy.WriteByteStream(stream, p_pData[i] % 5 - 1);
            break;
        }
        case 13: {
            CByteStream attached;
            if (stream.GetSize() >= 4 && stream.ReadInteger() >= 0) {
                // Twelve bytes: the first four are 8,0,0,0, and the rest are zero, room for one
                // double.
                unsigned char ab[4 + 8] = {8, 0, 0, 0};
                attached.Attach(ab);
                attached.ReadDouble();
                attached.WriteInteger(1);
            }
            break;
        }
        }
        // No step may drive the size below zero.
        if (stream.GetSize() < 0)
            abort();
    }
    return 0;
}
