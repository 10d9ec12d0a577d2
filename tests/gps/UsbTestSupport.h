#pragma once
// A fake USB unit playing a simulator fixture, and our host plugged into it
// with its scripted window.

#include "FakeUsbUnit.h"
#include "SerialTestSupport.h"
#include "gps/USBGarminCommunicatorDialog.h"

#include <memory>
#include <string>

namespace gpstest {

struct CUsbUnit {
    // The fixture's file, or with p_bText the fixture's text itself.
    explicit CUsbUnit(std::string const& p_strFixture, bool p_bText = false)
    {
        std::string strError;
        EXPECT_TRUE(p_bText ? sim.LoadFixtureText(p_strFixture, &strError)
                            : sim.LoadFixture(UnitFixture(p_strFixture.c_str()).c_str(), &strError))
            << strError;
    }
    UsbPipesFactory Factory()
    {
        return [this] { return unit.Pipes(); };
    }
    gpssim::CReceiverSimulator sim;
    CFakeUsbUnit unit{sim};
};

struct CUsbHost {
    explicit CUsbHost(CUsbUnit& p_unit, bool p_bWindow = true)
    {
        dialog.Create(p_bWindow ? &window : nullptr);
        dialog.SetPipesFactory(p_unit.Factory());
    }
    ~CUsbHost() { dialog.Close(false); }
    CScriptedWindow window;
    USBGarminCommunicatorDialog dialog;
};

}  // namespace gpstest
