#pragma once
// A Garmin receiver on USB: the device's three pipes, a reader thread per
// input pipe filling a locked queue, and short waits for the main thread to
// take what came. Writes go out on the bulk-out pipe in pieces of the pipe's
// packet size, ended by a zero-length write.

#include "foundation/ByteStream.h"
#include "platform/usb/UsbPipes.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A first-in first-out queue changed under its own lock; Wait returns once
// it holds something, it was woken, or the time passed.
template <class T>
class CLockedFifo {
public:
    void Queue(T p_item)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_items.push_back(std::move(p_item));
        }
        m_cv.notify_one();
    }
    // False when empty.
    bool Unqueue(T* p_pItem)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_items.empty())
            return false;
        *p_pItem = std::move(m_items.front());
        m_items.pop_front();
        return true;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_items.clear();
    }
    int GetSize()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<int>(m_items.size());
    }
    void Wait(int p_nMilliseconds)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait_for(lock, std::chrono::milliseconds(p_nMilliseconds), [this] { return !m_items.empty() || m_bWoken; });
        m_bWoken = false;
    }
    void Wake()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bWoken = true;
        }
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<T> m_items;
    bool m_bWoken = false;
};

// One interrupt read each; one bulk transfer each.
using CInterruptArray = CLockedFifo<std::vector<unsigned char>>;
using CBulkDataArray = CLockedFifo<std::unique_ptr<CByteStream>>;

using UsbPipesFactory = std::function<std::unique_ptr<platform::IUsbPipes>()>;

class CGarminUSBComm {
public:
    static constexpr int kVendorID = 0x091E;
    static constexpr int kProductID = 0x0003;
    static constexpr int kInterruptWaitMs = 100;
    static constexpr int kBulkWaitMs = 200;

    // The first receiver attached, through libusb; or the pipes the
    // factory makes.
    CGarminUSBComm();
    explicit CGarminUSBComm(UsbPipesFactory const& p_fnPipes);
    virtual ~CGarminUSBComm();
    CGarminUSBComm(CGarminUSBComm const&) = delete;
    CGarminUSBComm& operator=(CGarminUSBComm const&) = delete;

    // Claims the device and starts both readers; true at once when open.
    // A failure leaves nothing held; LastError says why.
    bool OpenComm();
    // Ends the readers' reads, joins both readers, then releases the
    // device. Nothing when not open.
    void CloseComm();
    bool IsOpen() const { return m_bOpen; }
    std::string const& LastError() const { return m_strError; }

    // The stream's whole content in pieces, then one zero-length write.
    bool BulkOut(CByteStream* p_pStream);
    // Appends the next interrupt block at the stream's end (waiting up to
    // 100 ms when none is queued); false when none came.
    bool GetInterruptData(CByteStream* p_pStream);
    // The next bulk transfer (the caller owns it), waiting up to 200 ms;
    // null when none came or the connection is not open.
    CByteStream* GetBulkData();
    void PurgeInterruptData();

    // Shorter waits for the fuzzing of the packet layer.
    void SetWaits(int p_nInterruptMs, int p_nBulkMs)
    {
        m_nInterruptWaitMs = p_nInterruptMs;
        m_nBulkWaitMs = p_nBulkMs;
    }

    int InterruptQueueSize() { return m_interruptQueue.GetSize(); }
    int BulkQueueSize() { return m_bulkQueue.GetSize(); }

private:
    void RunInterruptReader();
    void RunBulkReader();

    UsbPipesFactory m_fnPipes;
    std::unique_ptr<platform::IUsbPipes> m_pPipes;
    std::atomic<bool> m_bStop{false};
    bool m_bOpen = false;
    std::string m_strError;
    int m_nInterruptWaitMs = kInterruptWaitMs;
    int m_nBulkWaitMs = kBulkWaitMs;
    CInterruptArray m_interruptQueue;
    CBulkDataArray m_bulkQueue;
    std::thread m_interruptReader;
    std::thread m_bulkReader;
};
