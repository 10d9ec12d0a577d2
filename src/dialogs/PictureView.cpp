/*
 * Decodes a JPEG or PNG file with platform::DecodePictureFile and paints it. FormatOf picks the
 * decoder from the file's extension; DecodePicture turns any other extension into a picture that
 * holds only an error text. SetPicture and SetMessage store their value and repaint. paintEvent
 * draws the message alone when there is no picture, or else the picture in PictureRect with any
 * message over a light band at the bottom.
 */
#include "dialogs/PictureView.h"

#include <QPainter>
#include <optional>
#include <strings.h>

namespace {

// The decoder for the file's extension; none for any other.
std::optional<platform::EPictureFormat> FormatOf(const std::string& p_strPath)
{
    const size_t nSlash = p_strPath.find_last_of('/');
    const size_t nDot = p_strPath.find_last_of('.');
    // A dot found only in a directory name, as in "/a.b/photo", means no extension; "photo." gives
    // an empty extension, which matches nothing below.
    if (nDot == std::string::npos || (nSlash != std::string::npos && nDot < nSlash))
        return std::nullopt;
    const char* szExtension = p_strPath.c_str() + nDot + 1;
    // strcasecmp ignores letter case, so "JPG" and "Jpeg" decode too.
    if (strcasecmp(szExtension, "jpg") == 0 || strcasecmp(szExtension, "jpeg") == 0)
        return platform::EPictureFormat::kJpeg;
    if (strcasecmp(szExtension, "png") == 0)
        return platform::EPictureFormat::kPng;
    return std::nullopt;
}

}  // namespace

PictureView::PictureView(QWidget* p_pParent) : QWidget(p_pParent)
{
    setMinimumSize(1, 1);
}

SDecodedPicture PictureView::DecodePicture(const std::string& p_strPath, QSize p_maxSize)
{
    const std::optional<platform::EPictureFormat> format = FormatOf(p_strPath);
    if (!format) {
        SDecodedPicture picture;
        picture.strError = "it is no JPEG or PNG file (\".jpg\", \".jpeg\" or \".png\")";
        return picture;
    }
    return platform::DecodePictureFile(p_strPath, *format, p_maxSize);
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
    // An empty view or picture gives a null rectangle, so drawImage draws nothing.
    if (p_view.isEmpty() || p_picture.isEmpty())
        return {};
    // View 400×300, picture 1000×500: scaled is 400×200, short by 100 in height, so the picture
    // goes at (0, 50). In a view of 400×201 it is short by 1, so it fills the whole view.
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
    if (m_strMessage.isEmpty())
        return;
    // A picture shown only in part says so over its foot.
    const QRect rectText = rect().adjusted(8, 0, -8, -8);
    // The wrapped text is measured within the same margins so that the band behind it fits it, 6
    // pixels wider on each side and 4 taller.
    const QRect rectNeeded = painter.boundingRect(rectText, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap,
                                                  m_strMessage);
    painter.fillRect(rectNeeded.adjusted(-6, -4, 6, 4), QColor(255, 255, 255, 220));
    painter.drawText(rectText, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap, m_strMessage);
}
