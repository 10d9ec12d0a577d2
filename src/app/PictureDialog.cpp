/*
 * Decodes one picture file, scaled down while it is read to fit a square limit, and sizes the
 * window and its label to the result. Create reads m_strPath, so SetPicturePath must come before
 * it. SaveDialogData tells the listener that the window is closing.
 */
#include "app/PictureDialog.h"

#include "app/OrografView.h"
#include "platform/ui/QtWindowSystem.h"

#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

namespace {

constexpr const char* kszPictureLabel = "m_imgPicture";

// The file's last component, for the title.
std::string FileName(const std::string& p_strPath)
{
    // A path without '/' is its own name, and "dir/a.jpg" gives "a.jpg".
    const size_t n = p_strPath.find_last_of('/');
    return n == std::string::npos ? p_strPath : p_strPath.substr(n + 1);
}

}  // namespace

void PictureDialog::SetView(OrografView* p_pView)
{
    m_pView = p_pView;
}

QImage PictureDialog::LoadPicture(const std::string& p_strPath, QSize p_maxSize)
{
    QImageReader reader(QString::fromStdString(p_strPath));
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // An invalid or empty reported size, or an empty limit, gives a null image without reading any
    // pixels.
    if (!size.isValid() || size.isEmpty() || p_maxSize.isEmpty())
        return {};
    // Scaled while decoding where the format can (JPEG decodes at a fraction
    // of its size); the reader refuses anything over its allocation limit.
    if (size.width() > p_maxSize.width() || size.height() > p_maxSize.height()) {
        // Example: 4000x3000 fitted into 1024x1024 gives 1024x768. expandedTo stops a very thin
        // picture from scaling to a zero side.
        QSize scaled = size.scaled(p_maxSize, Qt::KeepAspectRatio);
        reader.setScaledSize(scaled.expandedTo(QSize(1, 1)));
    }
    QImage image = reader.read();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return {};
    // A rotated picture may stand the other way round.
    if (image.width() > p_maxSize.width() || image.height() > p_maxSize.height())
        image = image.scaled(p_maxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

bool PictureDialog::Create(const std::string& p_strNib, platform::IWindow* p_pParent)
{
    if (!DialogController::Create(p_strNib, p_pParent))
        return false;
    m_image = LoadPicture(m_strPath, QSize(kMaxSide, kMaxSide));
    SetTitle(FileName(m_strPath));
    platform::SFrame frame = m_pWindow->Frame();
    // A failed decode still sizes the window, to kEmptyWidth by kEmptyHeight, and clears the
    // label.
    frame.width = m_image.isNull() ? kEmptyWidth : m_image.width();
    frame.height = m_image.isNull() ? kEmptyHeight : m_image.height();
    if (QWidget* pWidget = platform::WidgetOf(m_pWindow.get())) {
        if (auto* pLabel = pWidget->findChild<QLabel*>(kszPictureLabel)) {
            if (m_image.isNull())
                pLabel->clear();
            else
                pLabel->setPixmap(QPixmap::fromImage(m_image));
        }
    }
    m_pWindow->SetFrame(frame);
    return true;
}

void PictureDialog::SaveDialogData(bool)
{
    if (m_pView)
        m_pView->NotifyClosing(this);
}
