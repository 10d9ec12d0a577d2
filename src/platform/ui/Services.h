#pragma once
// The window system's services other than windows: alerts, open and save
// panels, timers, the desktop (help and e-mail), printers and screens.

#include "platform/geometry/Rect2D.h"
#include "platform/ui/UiTypes.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class IWindow;
class CGraphicsContext;

struct SAlert {
    std::string strTitle;
    std::string strMessage;
    // One to three; the first is the default, the last answers Escape and
    // the close box.
    std::vector<std::string> astrButtons;
};

class IAlerts {
public:
    virtual ~IAlerts() = default;
    // Runs the alert modally over p_pParent; answers the index of the button.
    virtual int Run(const SAlert& p_alert, IWindow* p_pParent) = 0;
};

struct SFilePanel {
    std::string strTitle;
    // Where it opens; empty: where a panel of the same title was last
    // confirmed in this run, else the documents folder.
    std::string strFolder;
    std::string strName;      // save: the suggested file name
    // Extensions without the dot; empty: any file.
    std::vector<std::string> astrTypes;
    bool bAllowOtherTypes = true;  // save: another extension may stand
    bool bFolders = false;         // open: folders are chosen, not files
    bool bMultiple = false;        // open: more than one may be chosen
    bool bCanCreateFolders = true;
    // Which files to show (folders always show); null: all of the types.
    std::function<bool(const std::string& p_strPath)> shouldShow;
};

class IFilePanels {
public:
    virtual ~IFilePanels() = default;
    // The chosen paths; empty when cancelled.
    virtual std::vector<std::string> RunOpen(const SFilePanel& p_panel, IWindow* p_pParent) = 0;
    virtual std::optional<std::string> RunSave(const SFilePanel& p_panel, IWindow* p_pParent) = 0;
};

// A save panel's answer as the user meant it: when other types are not
// allowed and the typed name's extension is none of the allowed types (any
// letter case), the first allowed type is appended ("x" and "x.txt" with
// "gpx" become "x.gpx" and "x.txt.gpx").
std::string SavePanelPath(const std::string& p_strTyped, const SFilePanel& p_panel);
// The panel's file-type filter as the panel lists it: "PDF files (*.pdf)",
// "GPX, XMLF or CSV files (*.gpx *.xmlf *.csv)"; empty without types.
std::string PanelNameFilter(const SFilePanel& p_panel);
// Whether the file's extension is one of the types (any letter case).
bool HasOneOfTypes(const std::string& p_strPath, const std::vector<std::string>& p_astrTypes);

class ITimer {
public:
    virtual ~ITimer() = default;
    // Calls p_fire after p_dSeconds, and again every p_dSeconds when
    // repeating. A default-mode timer is held while a modal run or session,
    // a popup menu or a mouse drag is in progress and then fires once.
    virtual void Start(double p_dSeconds, bool p_bRepeating, bool p_bDefaultModeOnly, std::function<void()> p_fire) = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
};

class IDesktop {
public:
    // Told, on the main thread, when the desktop's opener could not start
    // or ended with a non-zero status: what failed, ending with the file.
    using FFailed = std::function<void(const std::string& p_strWhat)>;

    virtual ~IDesktop() = default;
    // Opens the help page of the anchor ("index" when it has none, or no
    // page of that name exists) in the desktop's browser, without waiting.
    // False when the opener was known at once not to start; either way a
    // failure to start, or a non-zero end, is told through p_failed.
    virtual bool OpenHelp(const std::string& p_strAnchor, FFailed p_failed = {}) = 0;
    // A new mail message in the desktop's mail program with the file
    // attached, without waiting; failures as for OpenHelp.
    virtual bool SendMail(const std::string& p_strAttachment, FFailed p_failed = {}) = 0;
    // Opens a web or mail address with the desktop's handler, without
    // waiting; only what ExternalUrl accepts, as one argument. False when
    // refused or known at once not to start; failures as for OpenHelp.
    virtual bool OpenUrl(const std::string& p_strUrl, FFailed p_failed = {}) = 0;
};

// The address to hand to the desktop for a text from a feature (UTF-8, the
// user's or anyone's file): an absolute http, https or ftp URL with a host,
// or a mailto URL, valid in strict parsing, blanks around it ignored; the
// result fully percent-encoded. Empty for anything else (relative, file:,
// javascript:, blanks or controls inside, empty).
std::string ExternalUrl(const std::string& p_strText);

// What a print job is set up for: a printer by name, a paper by name, an
// orientation. An empty paper name is the printer's default paper.
struct SPrintSetup {
    std::string strPrinter;
    std::string strPaper;
    bool bLandscape = false;
};

// A paper as the printer prints on it, in points, turned as the setup says:
// its size, and the part of it the printer can mark (origin at the paper's
// bottom-left corner, y up).
struct SPageArea {
    CSize2D sizePaper;
    CRect2D rectImageable;
};

// A page of the paper with no printer to print it: the paper named (Qt's
// name or key of a standard size, "A4", "Letter / ANSI A", "Letter"), else
// the default of the user's locale (Letter where the locale measures in
// inches, A4 elsewhere); turned as asked, all of it imageable.
SPageArea PaperPageArea(const std::string& p_strPaper, bool p_bLandscape);
// The papers offered when there is no printer to list its own, by names
// PaperPageArea takes: A3, A4, A5, Letter and Legal (the locale's default,
// A4 or Letter, among them).
std::vector<std::string> StandardPaperNames();
// The name of the paper PaperPageArea takes for an empty one.
std::string DefaultPaperName();

enum class EPrintResult { kPrinted, kCancelled, kFailed };

class IPrinters {
public:
    // Draws one page into a context whose user space is points, origin at
    // the imageable area's bottom-left, y up, the area's size given; false
    // abandons the job.
    using FDrawPage = std::function<bool(CGraphicsContext& p_context, CSize2D p_sizePoints)>;

    virtual ~IPrinters() = default;
    virtual std::vector<std::string> PrinterNames() = 0;
    virtual std::vector<std::string> PaperNames(const std::string& p_strPrinter) = 0;
    // The paper and imageable area of the setup; false when the printer is
    // unknown (gone since the options named it) or the paper is not its own.
    virtual bool PageArea(const SPrintSetup& p_setup, SPageArea& p_area) = 0;
    // The print panel, modally over the parent: the user may choose another
    // printer (written back). False when cancelled.
    virtual bool RunPrintPanel(SPrintSetup& p_setup, IWindow* p_pParent) = 0;
    // One page printed on the setup's printer, paper and orientation, the
    // page's user space covering exactly the imageable area of PageArea.
    virtual EPrintResult PrintPage(const SPrintSetup& p_setup, const std::string& p_strJobTitle,
                                   const FDrawPage& p_draw) = 0;
};

}  // namespace platform
