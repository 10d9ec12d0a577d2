// Backing up every stored feature into one exchange file the user chooses.
// The file is replaced whole or not at all: a failed or cancelled backup
// leaves the previous one as it was.

#include "app/OrografView.h"

#include "features/DatabaseObjectCollection.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"

#include <memory>

bool OrografView::OnBackupAllFeatures()
{
    if (!m_pom)
        return false;
    std::unique_ptr<CDatabaseObjectCollection> pCollection(m_pom->NewUserFeatureCollection());
    if (!m_pom->GetAllDatabaseObjectIDs(pCollection.get()))
        return false;
    for (int i = 0; i < pCollection->Count(); ++i)
        if (auto* pFeature = dynamic_cast<CUserFeature*>(pCollection->Item(i)))
            pFeature->SetProjection(static_cast<EProjection>(Projection()));
    return ExportUserFeaturesToFile(m_env.pWindow ? m_env.pWindow->Window() : nullptr, pCollection.get());
}
