#pragma once
// The printers of the print system (CUPS) through Qt: names, papers, the
// imageable area of a paper, the print panel and one-page jobs.

#include "platform/ui/Services.h"

namespace platform {

class CQtPrinters : public IPrinters {
public:
    std::vector<std::string> PrinterNames() override;
    std::vector<std::string> PaperNames(const std::string& p_strPrinter) override;
    bool PageArea(const SPrintSetup& p_setup, SPageArea& p_area) override;
    bool RunPrintPanel(SPrintSetup& p_setup, IWindow* p_pParent) override;
    EPrintResult PrintPage(const SPrintSetup& p_setup, const std::string& p_strJobTitle,
                           const FDrawPage& p_draw) override;
};

}  // namespace platform
