#pragma once
// A PDF file of pages of one size, each drawn through a drawing context
// whose units are points, origin at the page's bottom-left, y up.

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/PdfTextLayer.h"

#include <memory>
#include <string>

class QPdfWriter;

namespace platform {

class CPainterContext;
class CPdfFileDevice;

class CPdfDocument {
public:
    CPdfDocument();
    ~CPdfDocument();
    CPdfDocument(const CPdfDocument&) = delete;
    CPdfDocument& operator=(const CPdfDocument&) = delete;

    // Starts the file with its first page; false when the file cannot be created.
    bool Open(const std::string& p_strPath, CSize2D p_sizePoints, const std::string& p_strTitle = {});
    // The current page's context; null when no document is open.
    CGraphicsContext* Page();
    // Ends the current page and starts the next one with a fresh graphics
    // state; a page that could not be started fails the document's Close.
    void NewPage();
    // Finishes the file, every character drawn as text in its text layer;
    // false when it was not written whole (a write refused on the way, a
    // full disk, a file size limit: the file may then be cut short).
    bool Close();
    // The system's error number (errno) of the write that failed the last
    // Close; 0 after one that succeeded, or when the system gave none.
    int Error() const { return m_nError; }

private:
    // The file Qt's writer writes to, remembering any write it refused.
    std::unique_ptr<CPdfFileDevice> m_pFile;
    std::unique_ptr<QPdfWriter> m_pWriter;
    std::unique_ptr<CPainterContext> m_pContext;
    // What Qt's writer leaves out of the text layer, added once it is done.
    CPdfTextLayer m_textLayer;
    std::string m_strPath;
    CSize2D m_size;
    bool m_bPageRefused = false;
    int m_nError = 0;
};

}  // namespace platform
