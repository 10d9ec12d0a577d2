// Named-state files as a damaged or foreign ".bs" file leaves them: any bytes
// as the photo window's two states and as a state of no known reader, read
// back through a fresh state manager (as a new run reads them) and through
// the photo window, which opens a photo and a missing file with them. Every
// read gives the file's bytes or the defaults: the window opens on a screen,
// at a size of its own, and nothing ends the process.
#include "dialogs/PictureDialog.h"
#include "foundation/ByteStream.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/StateManager.h"
#include "platform/ui/fakes/FakeWindowSystem.h"

#include "../FuzzTiles.h"

#include <QBuffer>
#include <QImage>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

std::string g_strFolder;

// The photo window over a parent, as the chooser opens it; its frame.
platform::SFrame OpenPhoto(platform::fake::CFakeWindowSystem& p_system, CStateManager& p_states,
                           const std::string& p_strPath)
{
    platform::fake::CDialogWindow parent(p_system, "Parent");
    parent.SetFrame({100, 100, 1200, 700});
    platform::SFrame frame;
    p_system.ExpectModal(PictureDialog::kLayout, [&](platform::fake::CDialogWindow& p_window) {
        frame = p_window.Frame();
        p_window.Close();
        return 0;
    });
    PictureDialog dialog;
    dialog.SetStateManager(&p_states);
    dialog.SetPicturePath(p_strPath);
    dialog.DoModal(PictureDialog::kLayout, &parent);
    return frame;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_strFolder = fuzzsupport::TemporaryRoot("fuzz_state_files");
    std::filesystem::create_directories(g_strFolder);
    // The settings folder, where the states live, is this run's own.
    setenv("HOME", g_strFolder.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_strFolder + "/config").c_str(), 1);
    fuzzsupport::EnsureGuiApplication("fuzz_state_files");
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    if (!image.save(QString::fromStdString(g_strFolder + "/photo.jpg"), "JPEG"))
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_pData, size_t p_nSize)
{
    if (p_nSize > (1u << 20))
        return 0;
    CStateManager probe;
    const std::string strStates(static_cast<const char*>(probe.StatePath()));
    std::filesystem::create_directories(strStates);
    for (const char* szName : {PictureDialog::kszPortrait, PictureDialog::kszLandscape, "Unknown"})
        if (!fuzzsupport::WriteFile(strStates + "/" + szName + ".bs", p_pData, p_nSize))
            return 0;

    // A new run reads each state whole, at position 0.
    {
        CStateManager states;
        CByteStream* pStream = states.GetState("Unknown");
        fuzzsupport::Check(pStream != nullptr && pStream->Position() == 0);
        fuzzsupport::Check(static_cast<size_t>(pStream->GetSize()) == p_nSize);
        CParameterStreamer block(pStream, eParameterRead);
        (void)block.AsInt("Width");
        (void)block.AsString("Left");
        (void)block.AsFiniteDouble("Bottom");
    }

    platform::fake::CFakeWindowSystem system(g_strFolder + "/Frames");
    system.Install();
    const platform::SFrame screen = system.aScreens.front();
    for (const char* szPhoto : {"/photo.jpg", "/missing.jpg"}) {
        CStateManager states;
        const platform::SFrame frame = OpenPhoto(system, states, g_strFolder + szPhoto);
        fuzzsupport::Check(frame.width >= 1 && frame.height >= 1);
        // On the screen, whatever place the state remembers.
        fuzzsupport::Check(frame.x + frame.width > screen.x && frame.x < screen.x + screen.width);
        fuzzsupport::Check(frame.y + frame.height > screen.y && frame.y < screen.y + screen.height);
    }
    return 0;
}
