// The libusb device with no such device attached: the open fails with a
// plain message and holds nothing (the leak checker sees what stays).

#include "platform/usb/UsbPipes.h"

#include <gtest/gtest.h>

TEST(UsbPipes, OpenWithoutTheDeviceFailsAndHoldsNothing)
{
    // A vendor and product no device has.
    auto pPipes = platform::NewLibUsbPipes(0xFFFF, 0xFFFE);
    std::string strError;
    EXPECT_FALSE(pPipes->Open(&strError));
    EXPECT_NE(strError.find("ffff:fffe"), std::string::npos) << strError;
    unsigned char ab[64];
    EXPECT_EQ(pPipes->ReadInterrupt(ab, sizeof ab, 10), platform::IUsbPipes::eClosed);
    EXPECT_EQ(pPipes->ReadBulk(ab, sizeof ab, 10), platform::IUsbPipes::eClosed);
    EXPECT_FALSE(pPipes->WriteBulk(ab, 0));
    // Again, and closing what never opened.
    EXPECT_FALSE(pPipes->Open(&strError));
    pPipes->Interrupt();
    pPipes->Close();
}
