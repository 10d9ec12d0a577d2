/*
 * Holds the table of family substitutes and resolves a requested family through it, caching each
 * answer per exact name.
 */
#include "platform/text/FontSubstitutes.h"

#include <QFontDatabase>
#include <QString>

#include <mutex>
#include <unordered_map>

namespace platform {

const std::vector<SFontSubstitute>& FontSubstitutes()
{
    static const std::vector<SFontSubstitute> s_aSubstitutes = {
        {"Verdana", "DejaVu Sans"},
        {"Tahoma", "DejaVu Sans Condensed"},
    };
    return s_aSubstitutes;
}

std::string ResolveFontFamily(const std::string& p_strFamily)
{
    // Asking the font database takes a while and the answer does not change
    // while the program runs: each family is asked about once.
    static std::mutex s_mutex;
    static std::unordered_map<std::string, std::string> s_resolved;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        // The cache is keyed by the exact text, so "verdana" and "Verdana" are resolved
        // separately, though both match the table.
        const auto it = s_resolved.find(p_strFamily);
        if (it != s_resolved.end())
            return it->second;
    }
    std::string strResolved = p_strFamily;
    const QString strFamily = QString::fromStdString(p_strFamily);
    for (const SFontSubstitute& sub : FontSubstitutes()) {
        if (strFamily.compare(QLatin1String(sub.szRequested), Qt::CaseInsensitive) == 0) {
            // Only a requested family that is missing is swapped; names not in the table come back
            // as given.
            if (!QFontDatabase::hasFamily(strFamily))
                strResolved = sub.szSubstitute;
            break;
        }
    }
    // The database was asked without the lock held, so another thread may have stored this family
    // meanwhile; emplace keeps the first answer, which is the same.
    std::lock_guard<std::mutex> lock(s_mutex);
    s_resolved.emplace(p_strFamily, strResolved);
    return strResolved;
}

}  // namespace platform
