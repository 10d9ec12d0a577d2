#include "platform/text/FontSubstitutes.h"

#include <QFontDatabase>
#include <QString>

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
    const QString strFamily = QString::fromStdString(p_strFamily);
    for (const SFontSubstitute& sub : FontSubstitutes()) {
        if (strFamily.compare(QLatin1String(sub.szRequested), Qt::CaseInsensitive) == 0) {
            if (QFontDatabase::hasFamily(strFamily))
                return p_strFamily;
            return sub.szSubstitute;
        }
    }
    return p_strFamily;
}

}  // namespace platform
