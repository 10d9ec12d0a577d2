#include "platform/graphics/PdfDocument.h"

#include "platform/graphics/PainterContext.h"

#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

namespace platform {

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
    const QString strPath = QString::fromStdString(p_strPath);
    {
        QFile probe(strPath);
        if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
    }
    m_pWriter = std::make_unique<QPdfWriter>(strPath);
    m_pWriter->setResolution(72);
    m_pWriter->setPageSize(QPageSize(QSizeF(p_sizePoints.width, p_sizePoints.height), QPageSize::Point));
    m_pWriter->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    m_pWriter->setTitle(QString::fromStdString(p_strTitle));
    m_pWriter->setCreator(QStringLiteral("Orograf"));
    m_strPath = p_strPath;
    m_size = p_sizePoints;
    m_textLayer = CPdfTextLayer();
    m_pContext = std::make_unique<CPainterContext>(m_pWriter.get(), p_sizePoints);
    m_pContext->SetTextLayer(&m_textLayer);
    if (!m_pContext->Activate()) {
        m_pContext.reset();
        m_pWriter.reset();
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
    m_pContext->NewPage();
}

bool CPdfDocument::Close()
{
    if (!m_pWriter)
        return false;
    m_pContext.reset();
    m_pWriter.reset();
    const QFileInfo info(QString::fromStdString(m_strPath));
    if (!info.exists() || info.size() == 0)
        return false;
    const bool bTextWhole = m_textLayer.AppendTo(m_strPath);
    m_textLayer = CPdfTextLayer();
    return bTextWhole;
}

}  // namespace platform
