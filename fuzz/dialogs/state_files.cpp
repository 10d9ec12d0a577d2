// Named-state files as a damaged or foreign ".bs" file leaves them: any bytes
// as the photo window's two states and as a state of no known reader, read
// back through a fresh state manager (as a new run reads them, setting a
// damaged one aside) and through the photo window, which opens a landscape
// photo, a portrait one and a missing file with them. The window writes its state when it closes, so
// the bytes are written again before each window opens. Every read gives
// the file's bytes or the defaults: the window opens on a screen, at a size
// of its own, and nothing ends the process.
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

// The bytes as the photo window's two states and the unknown one.
void WriteStates(const std::string& p_strStates, const uint8_t* p_pData, size_t p_nSize)
{
    for (const char* szName : {PictureDialog::kszPortrait, PictureDialog::kszLandscape, "Unknown"})
        fuzzsupport::Check(fuzzsupport::WriteFile(p_strStates + "/" + szName + ".bs", p_pData, p_nSize));
}

// A small JPEG photo of the given size in the run's folder.
void WritePhoto(const std::string& p_strPath, int p_nWidth, int p_nHeight)
{
    QImage image(p_nWidth, p_nHeight, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    if (!image.save(QString::fromStdString(p_strPath), "JPEG"))
        abort();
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
    WritePhoto(g_strFolder + "/landscape.jpg", 64, 48);
    WritePhoto(g_strFolder + "/portrait.jpg", 48, 64);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_pData, size_t p_nSize)
{
    if (p_nSize > (1u << 20))
        return 0;
    CStateManager probe;
    const std::string strStates(static_cast<const char*>(probe.StatePath()));
    std::filesystem::create_directories(strStates);
    WriteStates(strStates, p_pData, p_nSize);

    // A new run reads each state whole, at position 0; a state whose block
    // cannot be read whole is an empty one, its file kept aside whole.
    {
        CStateManager states;
        CByteStream* pStream = states.GetState("Unknown");
        fuzzsupport::Check(pStream != nullptr && pStream->Position() == 0);
        const size_t nSize = static_cast<size_t>(pStream->GetSize());
        if (nSize != p_nSize) {
            fuzzsupport::Check(nSize == 0);
            fuzzsupport::Check(states.TakeDamagedStates().size() == 1);
            std::error_code ec;
            fuzzsupport::Check(std::filesystem::file_size(strStates + "/Unknown.bs.damaged", ec) == p_nSize);
        }
        CParameterStreamer block(pStream, eParameterRead);
        (void)block.AsInt("Width");
        (void)block.AsString("Left");
        (void)block.AsFiniteDouble("Bottom");
    }

    platform::fake::CFakeWindowSystem system(g_strFolder + "/Frames");
    system.Install();
    const platform::SFrame screen = system.aScreens.front();
    for (const char* szPhoto : {"/landscape.jpg", "/portrait.jpg", "/missing.jpg"}) {
        WriteStates(strStates, p_pData, p_nSize);
        CStateManager states;
        const platform::SFrame frame = OpenPhoto(system, states, g_strFolder + szPhoto);
        fuzzsupport::Check(frame.width >= 1 && frame.height >= 1);
        // On the screen, whatever place the state remembers.
        fuzzsupport::Check(frame.x + frame.width > screen.x && frame.x < screen.x + screen.width);
        fuzzsupport::Check(frame.y + frame.height > screen.y && frame.y < screen.y + screen.height);
    }
    return 0;
}
