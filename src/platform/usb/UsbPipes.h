#pragma once
// A USB device as three pipes: interrupt-in, bulk-in and bulk-out. The
// receiver's transport works on this interface only; the real device goes
// through libusb, tests put a fake unit behind it.

#include <memory>
#include <string>

namespace platform {

class IUsbPipes {
public:
    virtual ~IUsbPipes() = default;

    // Claims the device; false with a plain message in p_pstrError.
    virtual bool Open(std::string* p_pstrError) = 0;
    // Ends every read in progress and refuses later ones; safe from any
    // thread, and more than once. Open reads then return eClosed.
    virtual void Interrupt() = 0;
    // Releases the device. Call only once no read is in progress.
    virtual void Close() = 0;

    virtual int InterruptMaxPacketSize() const = 0;
    virtual int BulkInMaxPacketSize() const = 0;
    virtual int BulkOutMaxPacketSize() const = 0;

    // Results of a read: the count of bytes read (0 for an empty packet), or:
    static constexpr int eTimedOut = -1;
    static constexpr int eFailed = -2;
    static constexpr int eClosed = -3;
    // Each reads one packet of at most p_nSize bytes, waiting up to
    // p_nTimeoutMs.
    virtual int ReadInterrupt(unsigned char* p_pBuffer, int p_nSize, int p_nTimeoutMs) = 0;
    virtual int ReadBulk(unsigned char* p_pBuffer, int p_nSize, int p_nTimeoutMs) = 0;
    // Writes one piece (at most the bulk-out packet size; 0 for the
    // zero-length packet); false when it failed or the pipes are closed.
    virtual bool WriteBulk(unsigned char const* p_pData, int p_nSize) = 0;
};

// The first device with the given vendor and product ids, through libusb.
std::unique_ptr<IUsbPipes> NewLibUsbPipes(int p_nVendorID, int p_nProductID);

}  // namespace platform
