#pragma once
// AddressSearchDialog: finds a street address such as "12 Queen Street" or
// "3/12 Queen Street, Auckland" and goes there. The search window with its
// own search (the roads by name, then the addresses stored with them, the
// nearest house number preferred), its own columns, and a new point named by
// the address with every part of it on a line of the description.

#include "dialogs/SearchDialog.h"

#include <string>

class AddressSearchDialog : public SearchDialog {
public:
    static constexpr const char* kLayout = "AddressSearchDialog";
    static constexpr const char* kHelpPage = "SearchStreetAddress";

    std::string HelpPage() override { return kHelpPage; }
    int SetupTableView() override;
    void ProcessSearchChange() override;
    void OnNewPointFeature() override;

    // The point's name and description made from an address text: its
    // comma-separated parts trimmed, the first the name, all of them one a
    // line (CR LF) the description.
    static void SplitAddress(const std::string& p_strAddress, std::string& p_strName, std::string& p_strDescription);
    // What the user is told when a road's stored addresses end cut short.
    static std::string DamagedTableMessage(const std::string& p_strRoad, const std::string& p_strFile);

private:
    bool m_bDamageReported = false;
};
