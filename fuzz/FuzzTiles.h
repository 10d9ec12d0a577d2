#pragma once
// What the tile fuzz targets share: the GUI application that glyphs and
// feature text need (alive until the process ends: destroying it from an
// exit handler is not supported), a temporary map root removed at exit,
// and the check that aborts on a broken promise.

#include <QGuiApplication>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fuzzsupport {

inline void EnsureGuiApplication(const char* p_szName)
{
    static QGuiApplication* s_pApp = nullptr;
    if (s_pApp || QGuiApplication::instance())
        return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int s_argc = 1;
    static std::string s_strName = p_szName;
    static char* s_argv[] = {s_strName.data(), nullptr};
    s_pApp = new QGuiApplication(s_argc, s_argv);
}

// A folder under the temporary folder named after the target and process,
// removed when the process ends. Call with the same name every time.
inline const std::string& TemporaryRoot(const char* p_szName)
{
    // Never destroyed: the exit handler still needs it.
    static const std::string* s_pRoot = [p_szName] {
        auto* pRoot = new std::string(
            (std::filesystem::temp_directory_path() / (std::string(p_szName) + "." + std::to_string(getpid())))
                .string());
        std::atexit([] {
            std::error_code error;
            std::filesystem::remove_all(TemporaryRoot(nullptr), error);
        });
        return pRoot;
    }();
    return *s_pRoot;
}

inline void Check(bool p_b)
{
    if (!p_b)
        abort();
}

}  // namespace fuzzsupport
