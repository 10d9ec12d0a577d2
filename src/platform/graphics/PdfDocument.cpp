#include "platform/graphics/PdfDocument.h"

#include "platform/graphics/PainterContext.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <cerrno>

namespace platform {

// Qt's PDF writer goes on after a write fails and reports nothing: the file
// keeps the first failure with the system's error number, and its last
// flush is checked when it closes.
class CPdfFileDevice : public QFile {
public:
    using QFile::QFile;
    bool Failed() const { return m_bFailed; }
    int Error() const { return m_nError; }

    // Flushes and closes the file; false when any write failed.
    bool Finish()
    {
        errno = 0;
        if (!flush())
            Fail();
        errno = 0;
        close();
        if (error() != QFileDevice::NoError)
            Fail();
        return !m_bFailed;
    }

protected:
    qint64 writeData(const char* p_pData, qint64 p_nLength) override
    {
        errno = 0;
        const qint64 n = QFile::writeData(p_pData, p_nLength);
        if (n != p_nLength)
            Fail();
        return n;
    }

private:
    // Qt keeps only its own text of the reason; the number is still in errno.
    void Fail()
    {
        if (!m_bFailed)
            m_nError = errno;
        m_bFailed = true;
    }

    bool m_bFailed = false;
    int m_nError = 0;
};

CPdfDocument::CPdfDocument() = default;

CPdfDocument::~CPdfDocument()
{
    Close();
}

bool CPdfDocument::Open(const std::string& p_strPath, CSize2D p_sizePoints, const std::string& p_strTitle)
{
    Close();
    if (!(p_sizePoints.width > 0) || !(p_sizePoints.height > 0))
        return false;
    m_pFile = std::make_unique<CPdfFileDevice>(QString::fromStdString(p_strPath));
    if (!m_pFile->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_pFile.reset();
        return false;
    }
    m_pWriter = std::make_unique<QPdfWriter>(m_pFile.get());
    m_pWriter->setResolution(72);
    m_pWriter->setPageSize(QPageSize(QSizeF(p_sizePoints.width, p_sizePoints.height), QPageSize::Point));
    m_pWriter->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    m_pWriter->setTitle(QString::fromStdString(p_strTitle));
    m_pWriter->setCreator(QStringLiteral("Orograf"));
    m_strPath = p_strPath;
    m_size = p_sizePoints;
    m_textLayer = CPdfTextLayer();
    m_bPageRefused = false;
    m_pContext = std::make_unique<CPainterContext>(m_pWriter.get(), p_sizePoints);
    m_pContext->SetTextLayer(&m_textLayer);
    if (!m_pContext->Activate()) {
        m_pContext.reset();
        m_pWriter.reset();
        m_pFile.reset();
        return false;
    }
    return true;
}

CGraphicsContext* CPdfDocument::Page()
{
    return m_pContext.get();
}

void CPdfDocument::NewPage()
{
    if (!m_pWriter)
        return;
    if (!m_pContext->NewPage())
        m_bPageRefused = true;
}

bool CPdfDocument::Close()
{
    if (!m_pWriter)
        return false;
    m_pContext.reset();
    m_pWriter.reset();
    const bool bWritten = m_pFile->Finish() && !m_bPageRefused;
    m_nError = m_pFile->Error();
    m_pFile.reset();
    // The text layer's update also checks that the file ends whole.
    errno = 0;
    const bool bWhole = bWritten && m_textLayer.AppendTo(m_strPath);
    if (bWritten && !bWhole)
        m_nError = errno;
    m_textLayer = CPdfTextLayer();
    return bWhole;
}

}  // namespace platform
