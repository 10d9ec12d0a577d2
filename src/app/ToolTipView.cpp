/*
 * Shows tooltips over a parent view: either a plain UTF-8 text or a styled popup file read from
 * disk. ToolTipView keeps one or the other and sizes the tip through an IToolTipSurface, or by
 * counting characters without one. It places the tip beside a point or centred at an edge. The Qt
 * surface lays the content out in a QTextDocument drawn by a child widget. Popup files are parsed
 * by CRtfReader and cached by size and modification stamp.
 */
#include "app/ToolTipView.h"

#include "platform/ui/ViewHost.h"

#include "platform/text/FontSubstitutes.h"
#include "platform/text/TextEncoding.h"

#include <QPainter>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <map>

namespace {

// The fill of the box: red 1.0, green 1.0, blue 0.7.
const QColor kFill = QColor::fromRgbF(1.0f, 1.0f, 0.7f);
// Popup files remembered at once.
constexpr size_t kMaxCachedFiles = 32;

// A plain tip is UTF-8 (a feature's name and statistics, readouts); read as
// the map draws a feature's name, so a name that is not UTF-8 reads the same
// in both.
QString PlainTipText(const std::string& p_str)
{
    const std::u16string str = platform::DecodeText(p_str, platform::ETextEncoding::kUtf8);
    return QString::fromUtf16(str.data(), static_cast<qsizetype>(str.size()));
}

// Starts from a copy of the surface font, so the family comes from it and weight, slant, underline
// and size from the run. The size is rounded to whole pixels, at least 1 (0.4 gives 1). Colours
// carry no alpha, so 0xFF000000 is ORed in to make them opaque.
QTextCharFormat CharFormat(const SRtfStyle& p_style, const QFont& p_font)
{
    QTextCharFormat format;
    QFont font = p_font;
    font.setBold(p_style.bBold);
    font.setItalic(p_style.bItalic);
    font.setUnderline(p_style.bUnderline);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(p_style.dSize))));
    format.setFont(font);
    if (p_style.bHasColour)
        format.setForeground(QColor(QRgb(0xFF000000u | p_style.nColour)));
    if (p_style.bHasBackground)
        format.setBackground(QColor(QRgb(0xFF000000u | p_style.nBackground)));
    return format;
}

// The box over the parent widget: fills itself and draws its document.
class CTipWidget : public QWidget {
public:
    explicit CTipWidget(QWidget* p_pParent) : QWidget(p_pParent)
    {
        // Mouse events pass to the widget beneath, so the tip never takes hover or clicks;
        // painting is opaque because paintEvent fills every pixel.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_OpaquePaintEvent);
        hide();
    }
    QTextDocument document;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), kFill);
        // The frame can be shorter than the document when its height was capped; the text is then
        // cut at the box.
        painter.setClipRect(rect());
        painter.translate(ToolTipView::kPadding, ToolTipView::kPadding);
        document.drawContents(&painter);
    }
};

class CQtToolTipSurface : public IToolTipSurface {
public:
    // Both pointers are QPointer, so whichever widget is destroyed first reads as null here rather
    // than dangling.
    explicit CQtToolTipSurface(QWidget* p_pParent) : m_pParent(p_pParent), m_pTip(new CTipWidget(p_pParent))
    {
        m_font.setPixelSize(12);
    }
    ~CQtToolTipSurface() override
    {
        // Gone already when the parent went first.
        delete m_pTip.data();
    }

    platform::CSize2D Measure(const std::string& p_strText, const CStyledText* p_pFile,
                              platform::CSize2D p_bounds) override
    {
        QTextDocument document;
        Fill(document, p_strText, p_pFile);
        // Lays the text out unwrapped first and wraps only what is wider than the bounds less both
        // paddings. In 300-pixel bounds a 400-pixel line wraps at 300 less the paddings, while a
        // 100-pixel one keeps 100.
        const double dInner = std::max(1.0, p_bounds.width - 2 * ToolTipView::kPadding);
        document.setTextWidth(-1);
        if (document.idealWidth() > dInner)
            document.setTextWidth(dInner);
        return {std::ceil(document.idealWidth()) + 2 * ToolTipView::kPadding,
                std::ceil(document.size().height()) + 2 * ToolTipView::kPadding};
    }
    void SetFont(const std::string& p_strName, int p_nSize) override
    {
        m_font = QFont(QString::fromStdString(platform::ResolveFontFamily(p_strName)));
        // A size of 0 or less falls back to 12 pixels, as in the constructor.
        m_font.setPixelSize(p_nSize > 0 ? p_nSize : 12);
    }
    void Show(const std::string& p_strText, const CStyledText* p_pFile, const platform::CRect2D& p_frame) override
    {
        if (!m_pTip || !m_pParent)
            return;
        Fill(m_pTip->document, p_strText, p_pFile);
        m_pTip->document.setTextWidth(std::max(1.0, p_frame.size.width - 2 * ToolTipView::kPadding));
        // Frames count y up from the parent's bottom, Qt counts down from its top. A frame at y
        // 10, 50 high, in a 400-high parent has its top at 400 − 60 = 340.
        const int nTop = static_cast<int>(std::lround(m_pParent->height() - p_frame.MaxY()));
        m_pTip->setGeometry(static_cast<int>(std::lround(p_frame.origin.x)), nTop,
                            static_cast<int>(std::lround(p_frame.size.width)),
                            static_cast<int>(std::lround(p_frame.size.height)));
        m_pTip->raise();
        m_pTip->show();
        m_pTip->update();
    }
    void Hide() override
    {
        if (m_pTip)
            m_pTip->hide();
    }

private:
    void Fill(QTextDocument& p_document, const std::string& p_strText, const CStyledText* p_pFile)
    {
        // Margin 0, since kPadding is added outside the document, in Measure and paintEvent.
        p_document.setDocumentMargin(0);
        p_document.setDefaultFont(m_font);
        if (!p_pFile) {
            p_document.setPlainText(PlainTipText(p_strText));
            return;
        }
        // Newlines in a run start new blocks, so a run "a\nb" ends the current paragraph with "a"
        // and begins the next with "b".
        p_document.clear();
        QTextCursor cursor(&p_document);
        for (const SRtfRun& run : p_pFile->aRuns) {
            const QTextCharFormat format = CharFormat(run.style, m_font);
            const QStringList astr = QString::fromStdString(run.strText).split(QLatin1Char('\n'));
            for (qsizetype i = 0; i < astr.size(); ++i) {
                if (i > 0)
                    cursor.insertBlock();
                cursor.insertText(astr[i], format);
            }
        }
    }

    QPointer<QWidget> m_pParent;
    QPointer<CTipWidget> m_pTip;
    QFont m_font;
};

}  // namespace

std::unique_ptr<IToolTipSurface> NewQtToolTipSurface(QWidget* p_pParent)
{
    return std::make_unique<CQtToolTipSurface>(p_pParent);
}

// Returns the parsed file while its size and stamp are unchanged. A file whose stamp cannot be
// read is dropped and gives null. At kMaxCachedFiles entries the whole cache is emptied before the
// new one goes in. A null parse is cached too, so it is not reread until the stamp changes.
std::shared_ptr<const CStyledText> ToolTipView::PopupText(const std::string& p_strPath)
{
    struct SEntry {
        int64_t nSize;
        int64_t nModified;
        std::shared_ptr<const CStyledText> pText;
    };
    static std::map<std::string, SEntry> s_mapCache;
    int64_t nSize = 0, nModified = 0;
    if (!CRtfReader::PopupFileStamp(p_strPath, nSize, nModified)) {
        s_mapCache.erase(p_strPath);
        return nullptr;
    }
    const auto it = s_mapCache.find(p_strPath);
    if (it != s_mapCache.end() && it->second.nSize == nSize && it->second.nModified == nModified)
        return it->second.pText;
    std::shared_ptr<const CStyledText> pText = CRtfReader::ReadFile(p_strPath);
    if (s_mapCache.size() >= kMaxCachedFiles)
        s_mapCache.clear();
    s_mapCache[p_strPath] = {nSize, nModified, pText};
    return pText;
}

void ToolTipView::SetSurface(std::unique_ptr<IToolTipSurface> p_pSurface)
{
    m_pSurface = std::move(p_pSurface);
    // A surface set after SetFont receives the remembered font; an empty name means none was set
    // and the surface keeps its own default.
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
    // Text and file exclude each other: each setter clears the other.
    m_strFile.clear();
    m_pFileText.reset();
}

void ToolTipView::SetToolTipFile(const char* p_szPath)
{
    m_strFile = p_szPath ? p_szPath : "";
    m_strText.clear();
    // The file is read, or taken from the cache, now rather than when shown; an empty path clears
    // it.
    m_pFileText = m_strFile.empty() ? nullptr : PopupText(m_strFile);
}

platform::CSize2D ToolTipView::ParentSize() const
{
    return m_pParent ? m_pParent->Size() : platform::CSize2D{0, 0};
}

platform::CSize2D ToolTipView::NeededSize(bool p_bFile, double p_dFactor)
{
    const platform::CSize2D parent = ParentSize();
    const platform::CSize2D bounds{parent.width * p_dFactor, parent.height * p_dFactor};
    const CStyledText* pFile = p_bFile ? m_pFileText.get() : nullptr;
    if (m_pSurface)
        return m_pSurface->Measure(m_strText, pFile, bounds);
    // Without a surface: 7 points a character, 16 a line.
    size_t nWidest = 0;
    size_t nLines = 1;
    size_t nRun = 0;
    // Counts bytes of the longest line and the number of lines: "ab\ncde" gives 3 and 2, so 21 +
    // 2·kPadding wide by 32 + 2·kPadding high.
    for (char c : pFile ? pFile->PlainText() : m_strText) {
        if (c == '\n') {
            ++nLines;
            nRun = 0;
        } else
            nWidest = std::max(nWidest, ++nRun);
    }
    return {7.0 * static_cast<double>(nWidest) + 2 * kPadding, 16.0 * static_cast<double>(nLines) + 2 * kPadding};
}

void ToolTipView::Show(platform::CRect2D p_frame, bool p_bFile)
{
    m_rectFrame = p_frame;
    m_bHidden = false;
    if (m_pSurface)
        m_pSurface->Show(m_strText, p_bFile ? m_pFileText.get() : nullptr, m_rectFrame);
}

void ToolTipView::ShowToolTip(platform::CPoint2D p_pt)
{
    // A loaded file wins over text; with neither, the tip is hidden.
    const bool bFile = m_pFileText != nullptr;
    if (!bFile && m_strText.empty()) {
        HideToolTip();
        return;
    }
    // A file may use the whole parent; plain text gets m_fProportion of it, where 0 or less means
    // the whole.
    const double f = bFile ? 1.0 : (m_fProportion > 0 ? m_fProportion : 1.0);
    const platform::CSize2D parent = ParentSize();
    const platform::CSize2D needed = NeededSize(bFile, f);
    const double w = std::min(needed.width, parent.width * f);
    const double h = std::min(needed.height, parent.height * f);
    // With y counted from the bottom, the tip's bottom sits kOffset above the point unless its top
    // would pass the parent's height; it then ends kOffset below. Point y 380, height 50, parent
    // 400: y becomes 380 − kOffset − 50.
    const double y = p_pt.y + h + kOffset > parent.height ? p_pt.y - (kOffset + h) : p_pt.y + kOffset;
    double x = p_pt.x;
    // A tip that would overrun the right edge is moved left to end there, then held at 0 when
    // wider than the parent.
    if (p_pt.x + w > parent.width)
        x = parent.width - w;
    if (x < 0)
        x = 0;
    Show(platform::CRect2D(x, y, w, h), bFile);
}

void ToolTipView::ShowCentred(bool p_bTop)
{
    // The plain text only, placed by its needed size (centred exactly when
    // it fits), sized by the clipped one.
    const double f = m_fProportion > 0 ? m_fProportion : 1.0;
    const platform::CSize2D parent = ParentSize();
    const platform::CSize2D needed = NeededSize(false, f);
    const double w = std::min(needed.width, parent.width * f);
    const double h = std::min(needed.height, parent.height * f);
    const double x = (parent.width - needed.width) / 2;
    // With p_bTop the tip's bottom is the parent height less the needed height, so it touches the
    // top; otherwise y is 0, the bottom edge.
    Show(platform::CRect2D(x, p_bTop ? parent.height - needed.height : 0, w, h), false);
}

void ToolTipView::ShowToolTipAtBottomCentre()
{
    ShowCentred(false);
}

void ToolTipView::ShowToolTipAtTopCentre()
{
    ShowCentred(true);
}

void ToolTipView::HideToolTip()
{
    m_bHidden = true;
    if (m_pSurface)
        m_pSurface->Hide();
}
