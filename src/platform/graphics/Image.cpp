#include "platform/graphics/Image.h"

#include <QImageWriter>
#include <QString>

namespace platform {

CImage CImage::Copy() const
{
    CImage image(m_image.copy());
    image.m_bInterpolate = m_bInterpolate;
    return image;
}

bool CImage::WritePng(const std::string& p_strPath) const
{
    if (m_image.isNull())
        return false;
    QImageWriter writer(QString::fromStdString(p_strPath), "png");
    return writer.write(m_image);
}

}  // namespace platform
