#include "dialogs/PictureView.h"

#include <QImageReader>
#include <QPainter>
#include <cmath>
#include <strings.h>
#include <sys/stat.h>

namespace {

// The reader's format for the file's extension; null for any other.
const char* FormatOf(const std::string& p_strPath)
{
    const size_t nSlash = p_strPath.find_last_of('/');
    const size_t nDot = p_strPath.find_last_of('.');
    if (nDot == std::string::npos || (nSlash != std::string::npos && nDot < nSlash))
        return nullptr;
    const char* szExtension = p_strPath.c_str() + nDot + 1;
    if (strcasecmp(szExtension, "jpg") == 0 || strcasecmp(szExtension, "jpeg") == 0)
        return "jpeg";
    if (strcasecmp(szExtension, "png") == 0)
        return "png";
    return nullptr;
}

// A FIFO or a device would block or never end; a folder holds no picture.
bool IsRegularFile(const std::string& p_strPath)
{
    struct stat st;
    return stat(p_strPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

PictureView::PictureView(QWidget* p_pParent) : QWidget(p_pParent)
{
    setMinimumSize(1, 1);
}

SDecodedPicture PictureView::DecodePicture(const std::string& p_strPath, QSize p_maxSize)
{
    const char* szFormat = FormatOf(p_strPath);
    if (!szFormat || p_maxSize.isEmpty() || !IsRegularFile(p_strPath))
        return {};
    QImageReader reader(QString::fromStdString(p_strPath), szFormat);
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return {};
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    // Scaled while decoding where the format can (JPEG decodes at a fraction
    // of its size); the reader refuses anything over its allocation limit.
    const QSize raw = reader.size();
    if (raw.width() > p_maxSize.width() || raw.height() > p_maxSize.height())
        reader.setScaledSize(raw.scaled(p_maxSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return {};
    // A turned picture may stand the other way round.
    if (image.width() > p_maxSize.width() || image.height() > p_maxSize.height())
        image = image.scaled(p_maxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return {image, size};
}

bool PictureView::LoadPicture(const std::string& p_strPath)
{
    SetPicture(DecodePicture(p_strPath));
    return !m_picture.image.isNull();
}

void PictureView::SetPicture(const SDecodedPicture& p_picture)
{
    m_picture = p_picture;
    update();
}

void PictureView::SetMessage(const QString& p_str)
{
    m_strMessage = p_str;
    update();
}

QRect PictureView::PictureRect(QSize p_view, QSize p_picture)
{
    if (p_view.isEmpty() || p_picture.isEmpty())
        return {};
    const QSize scaled = p_picture.scaled(p_view, Qt::KeepAspectRatio);
    // The window keeps the picture's shape within a pixel: then the picture
    // fills it, without a band of a pixel.
    if (p_view.width() - scaled.width() <= 1 && p_view.height() - scaled.height() <= 1)
        return QRect(QPoint(0, 0), p_view);
    return QRect(QPoint((p_view.width() - scaled.width()) / 2, (p_view.height() - scaled.height()) / 2), scaled);
}

void PictureView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_picture.image.isNull()) {
        painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, m_strMessage);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(PictureRect(size(), m_picture.image.size()), m_picture.image);
}
