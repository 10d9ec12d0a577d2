/*
 * Opens one USB device, found by vendor and product id, through libusb and exposes three of its
 * endpoints as separate pipes: interrupt-in, bulk-in and bulk-out. Open must succeed before any
 * transfer, because it fills the endpoint addresses and packet sizes that the reads and writes
 * use. Reads wait in short slices and check the atomic m_bClosed flag between slices, so Interrupt
 * can end a read from another thread. Close undoes in reverse order whatever Open acquired, and
 * every failure path in Open goes through Fail, which calls Close.
 */
#include "platform/usb/UsbPipes.h"

#include <libusb.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace platform {

namespace {

// A read waits in slices of this length so that Interrupt ends it soon.
constexpr int kSliceMs = 50;

class CLibUsbPipes : public IUsbPipes {
public:
    CLibUsbPipes(int p_nVendorID, int p_nProductID) : m_nVendorID(p_nVendorID), m_nProductID(p_nProductID) {}
    // Interrupt comes before Close so that a read still looping sees m_bClosed and stops instead
    // of using a handle that Close is about to free.
    ~CLibUsbPipes() override
    {
        Interrupt();
        Close();
    }

    bool Open(std::string* p_pstrError) override;
    // Only raises the flag. A later successful Open clears it again, so an Interrupt before Open
    // does not block the reads that follow.
    void Interrupt() override { m_bClosed = true; }
    void Close() override;
    int InterruptMaxPacketSize() const override { return m_nInterruptSize; }
    int BulkInMaxPacketSize() const override { return m_nBulkInSize; }
    int BulkOutMaxPacketSize() const override { return m_nBulkOutSize; }
    int ReadInterrupt(unsigned char* p_pBuffer, int p_nSize, int p_nTimeoutMs) override
    {
        return Read(m_nInterruptIn, true, p_pBuffer, p_nSize, p_nTimeoutMs);
    }
    int ReadBulk(unsigned char* p_pBuffer, int p_nSize, int p_nTimeoutMs) override
    {
        return Read(m_nBulkIn, false, p_pBuffer, p_nSize, p_nTimeoutMs);
    }
    bool WriteBulk(unsigned char const* p_pData, int p_nSize) override;

private:
    int Read(unsigned char p_nEndpoint, bool p_bInterrupt, unsigned char* p_pBuffer, int p_nSize, int p_nTimeoutMs);
    bool Fail(std::string* p_pstrError, char const* p_szWhat, int p_nError);

    int m_nVendorID;
    int m_nProductID;
    libusb_context* m_pContext = nullptr;
    libusb_device_handle* m_pHandle = nullptr;
    // Stays -1 until Open finds the first interface; Close uses it only while m_pHandle is set.
    int m_nInterface = -1;
    bool m_bClaimed = false;
    bool m_bDetached = false;
    // Endpoint addresses include the direction bit; 0 means that no endpoint of that kind has been
    // found yet.
    unsigned char m_nInterruptIn = 0;
    unsigned char m_nBulkIn = 0;
    unsigned char m_nBulkOut = 0;
    int m_nInterruptSize = 0;
    int m_nBulkInSize = 0;
    int m_nBulkOutSize = 0;
    // Atomic because Interrupt may set it while another thread is in Read.
    std::atomic<bool> m_bClosed{false};
};

// Formats "USB device vvvv:pppp: what", with the ids in four hex digits, and adds the libusb text
// only for a nonzero error. It always calls Close, so Open can return this result at any point and
// leave nothing held.
bool CLibUsbPipes::Fail(std::string* p_pstrError, char const* p_szWhat, int p_nError)
{
    if (p_pstrError) {
        char sz[300];
        std::snprintf(sz, sizeof sz, "USB device %04x:%04x: %s%s%s", m_nVendorID, m_nProductID, p_szWhat,
                      p_nError != 0 ? ": " : "", p_nError != 0 ? libusb_strerror(p_nError) : "");
        *p_pstrError = sz;
    }
    Close();
    return false;
}

bool CLibUsbPipes::Open(std::string* p_pstrError)
{
    // Returns true without touching the device again while a handle is already held.
    if (m_pHandle)
        return true;
    int nError = libusb_init(&m_pContext);
    if (nError != 0) {
        // Nulled so that Close does not call libusb_exit on a context that never started.
        m_pContext = nullptr;
        return Fail(p_pstrError, "USB is not available", nError);
    }
    libusb_device** ppList = nullptr;
    const ssize_t nDevices = libusb_get_device_list(m_pContext, &ppList);
    libusb_device* pDevice = nullptr;
    // The first device whose descriptor matches both ids is used; devices whose descriptor cannot
    // be read are skipped.
    for (ssize_t i = 0; i < nDevices && !pDevice; ++i) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(ppList[i], &descriptor) == 0 && descriptor.idVendor == m_nVendorID &&
            descriptor.idProduct == m_nProductID)
            pDevice = ppList[i];
    }
    if (pDevice)
        nError = libusb_open(pDevice, &m_pHandle);
    // The config descriptor is read before the device list is freed, because pDevice is an entry
    // of that list.
    libusb_config_descriptor* pConfig = nullptr;
    if (pDevice && nError == 0)
        nError = libusb_get_config_descriptor(pDevice, 0, &pConfig);
    if (ppList)
        libusb_free_device_list(ppList, 1);
    if (!pDevice)
        return Fail(p_pstrError, "not attached", 0);
    // Checked after "not attached", so an access error from either libusb_open or the config read
    // gets the permission message.
    if (nError == LIBUSB_ERROR_ACCESS)
        return Fail(p_pstrError, "no permission to use it (is the udev rule installed?)", nError);
    if (nError != 0) {
        if (pConfig)
            libusb_free_config_descriptor(pConfig);
        return Fail(p_pstrError, "cannot be opened", nError);
    }
    const int nConfiguration = pConfig->bConfigurationValue;
    // Only the first interface and its first alternate setting are used.
    libusb_interface_descriptor const* pInterface =
        pConfig->bNumInterfaces > 0 && pConfig->interface[0].num_altsetting > 0 ? &pConfig->interface[0].altsetting[0]
                                                                               : nullptr;
    if (pInterface) {
        m_nInterface = pInterface->bInterfaceNumber;
        for (int i = 0; i < pInterface->bNumEndpoints; ++i) {
            libusb_endpoint_descriptor const& endpoint = pInterface->endpoint[i];
            const int nType = endpoint.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK;
            const bool bIn = (endpoint.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_IN;
            // For each kind, the first matching endpoint wins and later duplicates are ignored.
            // Any other kind, such as interrupt-out, is skipped.
            if (nType == LIBUSB_TRANSFER_TYPE_INTERRUPT && bIn && m_nInterruptIn == 0) {
                m_nInterruptIn = endpoint.bEndpointAddress;
                m_nInterruptSize = endpoint.wMaxPacketSize;
            } else if (nType == LIBUSB_TRANSFER_TYPE_BULK && bIn && m_nBulkIn == 0) {
                m_nBulkIn = endpoint.bEndpointAddress;
                m_nBulkInSize = endpoint.wMaxPacketSize;
            } else if (nType == LIBUSB_TRANSFER_TYPE_BULK && !bIn && m_nBulkOut == 0) {
                m_nBulkOut = endpoint.bEndpointAddress;
                m_nBulkOutSize = endpoint.wMaxPacketSize;
            }
        }
    }
    // Freed before the checks below, since every value needed has already been copied into
    // members.
    libusb_free_config_descriptor(pConfig);
    if (!pInterface)
        return Fail(p_pstrError, "has no interface", 0);
    // A pipe whose max packet size is 0 counts as missing, so all three packet sizes are positive
    // after a successful Open.
    if (m_nInterruptIn == 0 || m_nBulkIn == 0 || m_nBulkOut == 0 || m_nInterruptSize <= 0 || m_nBulkInSize <= 0 ||
        m_nBulkOutSize <= 0)
        return Fail(p_pstrError, "lacks an interrupt-in, bulk-in or bulk-out pipe", 0);
    int nCurrent = 0;
    // The configuration is set only when it differs from the current one or the current one is
    // unknown.
    if (libusb_get_configuration(m_pHandle, &nCurrent) != 0 || nCurrent != nConfiguration) {
        nError = libusb_set_configuration(m_pHandle, nConfiguration);
        if (nError != 0)
            return Fail(p_pstrError, "its configuration cannot be set", nError);
    }
    if (libusb_kernel_driver_active(m_pHandle, m_nInterface) == 1) {
        nError = libusb_detach_kernel_driver(m_pHandle, m_nInterface);
        if (nError != 0)
            return Fail(p_pstrError, "a system driver holds it and cannot be detached", nError);
        // Recorded so that Close reattaches the kernel driver it detached.
        m_bDetached = true;
    }
    nError = libusb_claim_interface(m_pHandle, m_nInterface);
    if (nError != 0)
        return Fail(p_pstrError, nError == LIBUSB_ERROR_BUSY ? "another program uses it" : "cannot be claimed", nError);
    m_bClaimed = true;
    // Reads refused by an earlier Interrupt work again after a fresh Open.
    m_bClosed = false;
    return true;
}

void CLibUsbPipes::Close()
{
    // Release, reattach and close happen in the reverse of the order Open used.
    if (m_pHandle) {
        if (m_bClaimed)
            libusb_release_interface(m_pHandle, m_nInterface);
        if (m_bDetached)
            libusb_attach_kernel_driver(m_pHandle, m_nInterface);
        libusb_close(m_pHandle);
    }
    // All fields go back to their initial values, so a second Close finds nothing to release and
    // Open can run again. m_bClosed is left as it is, but reads still return eClosed because
    // m_pHandle is null.
    m_pHandle = nullptr;
    m_bClaimed = m_bDetached = false;
    m_nInterruptIn = m_nBulkIn = m_nBulkOut = 0;
    m_nInterruptSize = m_nBulkInSize = m_nBulkOutSize = 0;
    if (m_pContext)
        libusb_exit(m_pContext);
    m_pContext = nullptr;
}

int CLibUsbPipes::Read(unsigned char p_nEndpoint, bool p_bInterrupt, unsigned char* p_pBuffer, int p_nSize,
                       int p_nTimeoutMs)
{
    for (int nWaited = 0;;) {
        if (m_bClosed || !m_pHandle)
            return eClosed;
        // max(1, …) keeps the slice from reaching 0, which libusb treats as no timeout. With
        // p_nTimeoutMs 120, the slices are 50, 50 and 20. With 0, a single 1 ms slice runs and
        // then nWaited 1 ≥ 0 returns eTimedOut.
        const int nSlice = std::min(kSliceMs, std::max(1, p_nTimeoutMs - nWaited));
        int nRead = 0;
        const int nError = p_bInterrupt
                               ? libusb_interrupt_transfer(m_pHandle, p_nEndpoint, p_pBuffer, p_nSize, &nRead, nSlice)
                               : libusb_bulk_transfer(m_pHandle, p_nEndpoint, p_pBuffer, p_nSize, &nRead, nSlice);
        // Any bytes count as a result, even when they arrive alongside an error such as a timeout.
        // A success with no bytes returns 0, for an empty packet.
        if (nRead > 0 || nError == 0)
            return nRead;
        // Only a timeout moves on to the next slice; any other libusb error ends the read.
        if (nError != LIBUSB_ERROR_TIMEOUT)
            return eFailed;
        nWaited += nSlice;
        if (nWaited >= p_nTimeoutMs)
            return eTimedOut;
    }
}

bool CLibUsbPipes::WriteBulk(unsigned char const* p_pData, int p_nSize)
{
    if (m_bClosed || !m_pHandle)
        return false;
    int nWritten = 0;
    // One transfer with a fixed 1000 ms limit and no slicing, so Interrupt does not cut a write
    // short. const_cast is needed because libusb_bulk_transfer takes a non-const buffer for both
    // directions.
    const int nError = libusb_bulk_transfer(m_pHandle, m_nBulkOut, const_cast<unsigned char*>(p_pData), p_nSize,
                                            &nWritten, 1000);
    // A short write counts as a failure.
    return nError == 0 && nWritten == p_nSize;
}

}  // namespace

// Construction touches no USB resources; the caller must Open before transferring.
std::unique_ptr<IUsbPipes> NewLibUsbPipes(int p_nVendorID, int p_nProductID)
{
    return std::make_unique<CLibUsbPipes>(p_nVendorID, p_nProductID);
}

}  // namespace platform
