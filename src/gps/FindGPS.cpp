/*
 * Looks for a receiver in the order the port option sets. An NMEA receiver is taken on the named
 * port without any exchange; otherwise mass storage, then USB, then serial ports are tried, each
 * through a dialog that asks the unit for its type. Each success sets the description's
 * connection. "AUTO" falls through from one kind to the next, while "MASS" and "USB" stop at their
 * own kind.
 */
#include "gps/FindGPS.h"

#include "gps/Comm.h"
#include "gps/MassStorage.h"
#include "gps/SerialGarminCommunicatorDialog.h"
#include "gps/USBGarminCommunicatorDialog.h"
#include "gps/records/GarminGPS.h"

namespace {

bool TrySerialPort(CGarminGPS* p_pGPS, SFindGPSOptions const& p_options, char const* p_szPort)
{
    SerialGarminCommunicatorDialog dialog;
    dialog.SetPortSettings(p_options.strSettings);
    dialog.SetComPort(p_szPort);
    dialog.Create(p_options.pWindow);
    // Set after Create and before the query; Close(false) then ends the exchange without the
    // cancelled message.
    dialog.SetScanning(true);
    const bool bFound = dialog.GetGPSType(p_pGPS);
    dialog.Close(false);
    if (bFound)
        p_pGPS->SetConnection(p_szPort);
    return bFound;
}

}  // namespace

bool FindGPS(CGarminGPS* p_pGPS, SFindGPSOptions const& p_options)
{
    CAsciiString const& strPort = p_options.strPort;
    const bool bAuto = strPort.CompareNoCase("AUTO") == 0;
    const bool bMass = strPort.CompareNoCase("MASS") == 0;
    const bool bUSB = strPort.CompareNoCase("USB") == 0;

    if (p_options.strMake.CompareNoCase("NMEA") == 0) {
        if (bAuto || bMass || bUSB)
            return false;
        p_pGPS->SetDescription("NMEA");
        // ID 0 and the protocol list from XML stand in for an identification reply, which an NMEA
        // unit never sends.
        p_pGPS->SetID(0);
        p_pGPS->GetProtocolsFromXML();
        p_pGPS->SetConnection(strPort);
        return true;
    }

    if (bMass || bAuto) {
        if (FindBulkModeGPS(p_pGPS, p_options.volumes)) {
            p_pGPS->SetConnection("MASS");
            return true;
        }
        if (bMass)
            return false;
    }

    if (bUSB || bAuto) {
        USBGarminCommunicatorDialog dialog;
        dialog.SetPortSettings(p_options.strSettings);
        dialog.SetComPort(strPort);
        // Without a factory in the options, the dialog keeps its own default pipes.
        if (p_options.fnUsbPipes)
            dialog.SetPipesFactory(p_options.fnUsbPipes);
        dialog.Create(p_options.pWindow);
        if (dialog.GetGPSType(p_pGPS)) {
            p_pGPS->SetConnection("USB");
            dialog.Close(false);
            return true;
        }
        if (bUSB)
            return false;
    }

    if (!bAuto) {
        // Even when the unit does not answer, the description keeps the named port as its
        // connection.
        p_pGPS->SetConnection(strPort);
        return TrySerialPort(p_pGPS, p_options, strPort);
    }
    CAsciiStringVector ports;
    if (p_options.fnFindPorts)
        p_options.fnFindPorts(&ports);
    else
        CComm::FindPorts(&ports);
    for (int i = 0; i < ports.Count(); ++i) {
        // Reset before each port, so a scan that finds nothing leaves "AUTO" as the connection.
        p_pGPS->SetConnection("AUTO");
        if (TrySerialPort(p_pGPS, p_options, ports.GetAtConst(i)))
            return true;
    }
    return false;
}
