#include "app/ToolTipView.h"

#include "platform/ui/ViewHost.h"

#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

// The most of a popup file that is read.
constexpr qint64 kMaxPopupBytes = 64 * 1024;

unsigned HexDigit(char p_c)
{
    if (p_c >= '0' && p_c <= '9')
        return static_cast<unsigned>(p_c - '0');
    if (p_c >= 'a' && p_c <= 'f')
        return static_cast<unsigned>(p_c - 'a' + 10);
    if (p_c >= 'A' && p_c <= 'F')
        return static_cast<unsigned>(p_c - 'A' + 10);
    return 0;
}

unsigned HexByte(char p_cHigh, char p_cLow)
{
    return HexDigit(p_cHigh) * 16 + HexDigit(p_cLow);
}

// The plain text (UTF-8) of a rich-text file: control words and groups dropped,
// paragraph marks as line breaks, hex escapes as their byte; other files as
// they stand.
std::string PlainTextOf(const std::string& p_str)
{
    if (p_str.rfind("{\\rtf", 0) != 0)
        return p_str;
    std::string strOut;
    int nDepth = 0;
    int nSkipDepth = 0;  // inside a destination group that is not text
    for (size_t i = 0; i < p_str.size(); ++i) {
        const char c = p_str[i];
        if (c == '{') {
            ++nDepth;
            if (i + 2 < p_str.size() && p_str[i + 1] == '\\' && p_str[i + 2] == '*' && nSkipDepth == 0)
                nSkipDepth = nDepth;
            continue;
        }
        if (c == '}') {
            if (nSkipDepth == nDepth)
                nSkipDepth = 0;
            --nDepth;
            continue;
        }
        if (c == '\\') {
            size_t j = i + 1;
            if (j < p_str.size() && !std::isalpha(static_cast<unsigned char>(p_str[j]))) {
                if (p_str[j] == '\'' && j + 2 < p_str.size()) {
                    // A byte of the file's code page, taken as Latin-1.
                    const unsigned nByte = HexByte(p_str[j + 1], p_str[j + 2]);
                    if (nSkipDepth == 0 && nByte < 0x80)
                        strOut += static_cast<char>(nByte);
                    else if (nSkipDepth == 0) {
                        strOut += static_cast<char>(0xC0 | (nByte >> 6));
                        strOut += static_cast<char>(0x80 | (nByte & 0x3F));
                    }
                    i = j + 2;
                } else {
                    if (nSkipDepth == 0 && p_str[j] != '*')
                        strOut += p_str[j];
                    i = j;
                }
                continue;
            }
            std::string strWord;
            while (j < p_str.size() && std::isalpha(static_cast<unsigned char>(p_str[j])))
                strWord += p_str[j++];
            while (j < p_str.size() && (p_str[j] == '-' || std::isdigit(static_cast<unsigned char>(p_str[j]))))
                ++j;
            if (j < p_str.size() && p_str[j] == ' ')
                ++j;
            i = j - 1;
            // Header groups (fonts, colours, styles) carry no text.
            if (nSkipDepth == 0 && (strWord == "fonttbl" || strWord == "colortbl" || strWord == "stylesheet" ||
                                    strWord == "info"))
                nSkipDepth = nDepth;
            if (nSkipDepth == 0 && (strWord == "par" || strWord == "line"))
                strOut += '\n';
            if (nSkipDepth == 0 && strWord == "tab")
                strOut += '\t';
            continue;
        }
        if (nSkipDepth == 0 && c != '\r' && c != '\n')
            strOut += c;
    }
    while (!strOut.empty() && (strOut.back() == '\n' || strOut.back() == ' '))
        strOut.pop_back();
    return strOut;
}

class CQtToolTipSurface : public IToolTipSurface {
public:
    explicit CQtToolTipSurface(QWidget* p_pMap) : m_pMap(p_pMap), m_pLabel(new QLabel(p_pMap))
    {
        m_pLabel->setTextFormat(Qt::PlainText);
        m_pLabel->setWordWrap(true);
        m_pLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_pLabel->setMargin(static_cast<int>(ToolTipView::kPadding));
        m_pLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_pLabel->setAutoFillBackground(true);
        m_pLabel->setStyleSheet("QLabel { background: #ffffe1; color: black; border: 1px solid #808080; }");
        m_pLabel->hide();
    }
    ~CQtToolTipSurface() override
    {
        // Gone already when the map widget went first.
        delete m_pLabel.data();
    }

    platform::CSize2D Measure(const std::string& p_strText, bool p_bFile, platform::CSize2D p_max) override
    {
        if (!m_pLabel)
            return {0, 0};
        const QString str = Content(p_strText, p_bFile);
        const QFontMetrics metrics(m_pLabel->font());
        const int nInner = std::max(1, static_cast<int>(p_max.width - 2 * ToolTipView::kPadding - 2));
        const QRect rect = metrics.boundingRect(QRect(0, 0, nInner, 100000), Qt::TextWordWrap, str);
        return {std::min(p_max.width, rect.width() + 2 * ToolTipView::kPadding + 4),
                std::min(p_max.height, rect.height() + 2 * ToolTipView::kPadding + 4)};
    }
    void SetFont(const std::string& p_strName, int p_nSize) override
    {
        if (!m_pLabel)
            return;
        QFont font(QString::fromStdString(p_strName));
        if (p_nSize > 0)
            font.setPixelSize(p_nSize);
        m_pLabel->setFont(font);
    }
    void Show(const std::string& p_strText, bool p_bFile, const platform::CRect2D& p_frame) override
    {
        if (!m_pLabel || !m_pMap)
            return;
        m_pLabel->setText(Content(p_strText, p_bFile));
        const int nTop = static_cast<int>(std::lround(m_pMap->height() - p_frame.MaxY()));
        m_pLabel->setGeometry(static_cast<int>(std::lround(p_frame.origin.x)), nTop,
                              static_cast<int>(std::lround(p_frame.size.width)),
                              static_cast<int>(std::lround(p_frame.size.height)));
        m_pLabel->raise();
        m_pLabel->show();
    }
    void Hide() override
    {
        if (m_pLabel)
            m_pLabel->hide();
    }

private:
    QString Content(const std::string& p_strText, bool p_bFile)
    {
        if (!p_bFile)
            return QString::fromStdString(p_strText);
        if (p_strText != m_strLastFile) {
            m_strLastFile = p_strText;
            QFile file(QString::fromStdString(p_strText));
            m_strLastContent.clear();
            if (file.open(QIODevice::ReadOnly))
                m_strLastContent = QString::fromStdString(PlainTextOf(file.read(kMaxPopupBytes).toStdString()));
        }
        return m_strLastContent;
    }

    QPointer<QWidget> m_pMap;
    QPointer<QLabel> m_pLabel;
    std::string m_strLastFile;
    QString m_strLastContent;
};

}  // namespace

std::unique_ptr<IToolTipSurface> NewQtToolTipSurface(QWidget* p_pMap)
{
    return std::make_unique<CQtToolTipSurface>(p_pMap);
}

void ToolTipView::SetSurface(std::unique_ptr<IToolTipSurface> p_pSurface)
{
    m_pSurface = std::move(p_pSurface);
    if (m_pSurface && !m_strFontName.empty())
        m_pSurface->SetFont(m_strFontName, m_nFontSize);
}

void ToolTipView::SetFont(const std::string& p_strName, int p_nSize)
{
    m_strFontName = p_strName;
    m_nFontSize = p_nSize;
    if (m_pSurface)
        m_pSurface->SetFont(p_strName, p_nSize);
}

void ToolTipView::SetToolTipText(const char* p_szText)
{
    m_strText = p_szText ? p_szText : "";
    m_strFile.clear();
}

void ToolTipView::SetToolTipFile(const char* p_szPath)
{
    m_strFile = p_szPath ? p_szPath : "";
    m_strText.clear();
}

platform::CSize2D ToolTipView::ParentSize() const
{
    return m_pParent ? m_pParent->Size() : platform::CSize2D{0, 0};
}

platform::CSize2D ToolTipView::ContentSize()
{
    const platform::CSize2D parent = ParentSize();
    const double dFactor = m_fMaxSizeFactor > 0 ? m_fMaxSizeFactor : 1;
    const platform::CSize2D max{std::max(40.0, parent.width * dFactor), std::max(20.0, parent.height * dFactor)};
    const bool bFile = !m_strFile.empty();
    if (m_pSurface)
        return m_pSurface->Measure(bFile ? m_strFile : m_strText, bFile, max);
    // Without a surface: 7 points a character, 16 a line.
    size_t nWidest = 0;
    size_t nLines = 1;
    size_t nRun = 0;
    for (char c : bFile ? m_strFile : m_strText) {
        if (c == '\n') {
            ++nLines;
            nRun = 0;
        } else
            nWidest = std::max(nWidest, ++nRun);
    }
    return {std::min(max.width, 7.0 * static_cast<double>(nWidest) + 2 * kPadding),
            std::min(max.height, 16.0 * static_cast<double>(nLines) + 2 * kPadding)};
}

void ToolTipView::Show(platform::CRect2D p_frame)
{
    const platform::CSize2D parent = ParentSize();
    if (parent.width > 0 && parent.height > 0) {
        p_frame.origin.x = std::clamp(p_frame.origin.x, 0.0, std::max(0.0, parent.width - p_frame.size.width));
        p_frame.origin.y = std::clamp(p_frame.origin.y, 0.0, std::max(0.0, parent.height - p_frame.size.height));
    }
    m_rectFrame = p_frame;
    m_bHidden = false;
    if (m_pSurface) {
        const bool bFile = !m_strFile.empty();
        m_pSurface->Show(bFile ? m_strFile : m_strText, bFile, m_rectFrame);
    }
}

void ToolTipView::ShowToolTip(platform::CPoint2D p_pt)
{
    const platform::CSize2D size = ContentSize();
    Show(platform::CRect2D(p_pt.x, p_pt.y - size.height, size.width, size.height));
}

void ToolTipView::ShowToolTipAtTopCentre()
{
    const platform::CSize2D size = ContentSize();
    const platform::CSize2D parent = ParentSize();
    Show(platform::CRect2D((parent.width - size.width) / 2, parent.height - kTopMargin - size.height, size.width,
                           size.height));
}

void ToolTipView::HideToolTip()
{
    m_bHidden = true;
    if (m_pSurface)
        m_pSurface->Hide();
}
