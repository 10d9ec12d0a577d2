#pragma once
// PictureView: the view of the photo window. It decodes a JPEG or PNG file
// (chosen by the file's extension, any letter case) within bounds: never more
// than the window's largest size, never past the picture budget, only from a
// regular file. It draws the picture scaled to fill the view, which the
// window keeps at the picture's shape; without a picture it shows its message.

#include "platform/graphics/PictureFile.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>
#include <string>

// A decoded photo: the picture (scaled down to fit) and the picture's own
// size, turned by its orientation. Both empty when the file cannot be shown,
// and then the reason why.
using SDecodedPicture = platform::SDecodedPicture;

class PictureView : public QWidget {
public:
    // The largest picture kept, either way round.
    static constexpr int kMaxSide = 1024;

    explicit PictureView(QWidget* p_pParent = nullptr);

    // Only "jpg", "jpeg" and "png" files that are regular files decode.
    static SDecodedPicture DecodePicture(const std::string& p_strPath, QSize p_maxSize = QSize(kMaxSide, kMaxSide));

    void SetPicture(const SDecodedPicture& p_picture);
    // Shown in place of a picture.
    void SetMessage(const QString& p_str);
    // The picture's own size; 0 without a picture.
    int PictureWidth() const { return m_picture.size.width(); }
    int PictureHeight() const { return m_picture.size.height(); }
    const QImage& Image() const { return m_picture.image; }
    // Where the picture goes in a view of that size: the whole view when it
    // has the picture's shape within a pixel, else at the picture's ratio,
    // centred (a maximised window).
    static QRect PictureRect(QSize p_view, QSize p_picture);

protected:
    void paintEvent(QPaintEvent* p_pEvent) override;

private:
    SDecodedPicture m_picture;
    QString m_strMessage;
};
