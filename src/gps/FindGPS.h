#pragma once
// The search for the receiver the options name: on a disk, on USB, or on a
// serial port. It fills the receiver description and sets its connection to
// "MASS", "USB" or the serial port's name. Its exchanges never show a
// window.

#include "foundation/StringLists.h"
#include "gps/GarminUSBComm.h"
#include "platform/system/Volumes.h"

#include <functional>

class CGarminGPS;
class ICommunicatorWindow;

struct SFindGPSOptions {
    CAsciiString strMake = "Garmin";          // "Garmin" or "NMEA"
    CAsciiString strPort = "AUTO";            // "AUTO", "USB", "MASS" or a serial port
    CAsciiString strSettings = "9600,N,8,1";
    // Where the search looks; each has the machine's own by default.
    platform::SVolumeSource volumes;
    std::function<void(CAsciiStringVector*)> fnFindPorts;
    UsbPipesFactory fnUsbPipes;
    // Given to the exchanges, which never show it.
    ICommunicatorWindow* pWindow = nullptr;
};

// Port names are compared ignoring case. NMEA receivers are only looked
// for on a named port, and taken without traffic. Otherwise: mass storage
// (for "MASS" and "AUTO"), then USB ("USB", "AUTO"), then the named port or,
// for "AUTO", every serial port in turn.
bool FindGPS(CGarminGPS* p_pGPS, SFindGPSOptions const& p_options);
