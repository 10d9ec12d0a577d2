// The main view's receiver information: the models the supported-receiver
// file lists, and what the connected receiver is and where it is connected.

#include "app/OrografView.h"

#include "app/OptionsDialog.h"
#include "foundation/AsciiString.h"
#include "foundation/StringLists.h"
#include "foundation/SystemUtilities.h"
#include "foundation/XmlObjectDocument.h"
#include "gps/records/GarminGPS.h"
#include "platform/ui/WindowSystem.h"

#include <memory>
#include <string>

namespace {

constexpr const char* kszSupportedGPSFile = "/GPSProtocols.xml";
constexpr const char* kszNotFound = "Could not find GPS.\nCheck GPS connected and turned on.";

}  // namespace

// Returns the model names from the GarminProtocols collection, sorted. It returns null when the
// path is null, the file fails to load or parsing throws, so the caller shows no dialog. A file
// that loads but lacks that collection gives an empty vector.
std::unique_ptr<CAsciiStringVector> OrografView::SupportedGPSNames(const char* p_szPath)
{
    CXmlObjectDocument document;
    document.SetDocumentName("GPSProtocols");
    try {
        if (!p_szPath || !document.LoadFromFile(p_szPath))
            return nullptr;
    } catch (const CXmlParseError&) {
        return nullptr;
    }
    auto psv = std::make_unique<CAsciiStringVector>();
    // Each model contributes its Name attribute, in file order until the sort.
    if (CXmlObjectCollection* pModels = document.Collection("GarminProtocols"))
        for (int i = 0; i < pModels->Count(); ++i)
            psv->AddString(pModels->Item(i)->AsString("Name"));
    psv->Sort();
    return psv;
}

void OrografView::OnShowSupportedGPS()
{
    // The resource path is owned here and freed on return. Without it, or without a dialog
    // factory, the command does nothing.
    std::unique_ptr<CAsciiString> pstrResources(GetResourcePath());
    if (!pstrResources || !m_featureDialogs.newSupportedGPS)
        return;
    // The file name, which starts with a slash, is joined to the resource directory.
    std::unique_ptr<CAsciiStringVector> psvNames = SupportedGPSNames(*pstrResources + kszSupportedGPSFile);
    if (!psvNames)
        return;
    std::unique_ptr<ISupportedGPSDialog> pDialog = m_featureDialogs.newSupportedGPS();
    if (!pDialog)
        return;
    // The dialog takes ownership of the name list.
    pDialog->SetSupportedGPS(std::move(psvNames));
    pDialog->DoModal("SupportedGPSDialog", m_env.pWindow ? m_env.pWindow->Window() : nullptr);
}

void OrografView::OnHelpAboutGPS()
{
    platform::IWindow* pParent = m_env.pWindow ? m_env.pWindow->Window() : nullptr;
    auto pGPS = std::make_unique<CGarminGPS>();
    // FindGPS fills pGPS from the receiver it finds. On failure only the not-found alert is shown.
    if (!GPSServices()->FindGPS(pGPS.get(), m_popt, pParent)) {
        ShowAlert("Error", kszNotFound);
        return;
    }
    // The texts grow with a long description or port name.
    std::string strText = std::string("GPS: ") + pGPS->Description();
    // A zero ID is left out, so ID 7 gives "GPS: name (7)" and ID 0 gives "GPS: name".
    if (pGPS->ID() != 0)
        strText += " (" + std::to_string(pGPS->ID()) + ")";
    strText += "\n";
    strText += pGPS->Supported() ? "Supported" : "Unsupported";
    const std::string strTitle = std::string("GPS connected on ") + pGPS->Connection();
    // Without a window system the information is dropped silently.
    if (platform::IWindowSystem* pSystem = platform::WindowSystem())
        pSystem->Alerts().Run({strTitle, strText, {"OK"}}, pParent);
}

void OrografView::RegisterGPSInfoCommands(CommandMap& p_map)
{
    // Each handler ignores the menu item and captures this, so the map must not be used after the
    // view is gone.
    p_map["OnShowSupportedGPS:"] = [this](const platform::SMenuItem&) { OnShowSupportedGPS(); };
    p_map["OnHelpAboutGPS:"] = [this](const platform::SMenuItem&) { OnHelpAboutGPS(); };
}
