// The main view's 3D commands: switching between the 2D and the 3D view,
// flying along the feature under the pointer, and the marks drawn over the
// 3D picture. The 3D view itself sits behind the view's 3D seam.

#include "app/OrografView.h"

#include "app/ProgressDialog.h"
#include "features/UserFeature.h"
#include "platform/graphics/GraphicsContext.h"

#include <optional>

namespace {

constexpr const char* kszStarting3D = "Starting 3D";
constexpr const char* kszCannotStart3D = "The 3D view could not be started.";
constexpr double kPositionRadius = 5;
constexpr double kFullCircle = 2 * 3.1415926535;

}  // namespace

void OrografView::Register3DCommands(CommandMap& p_map)
{
    p_map["OnView3D:"] = [this](const platform::SMenuItem&) { OnView3D(); };
    p_map["OnFly3D:"] = [this](const platform::SMenuItem&) { OnFly3D(); };
}

void OrografView::RefreshCanDo3D()
{
    if (m_companions.p3D)
        m_companions.p3D->RefreshCanDo3D();
    m_bCanDo3D = m_companions.p3D && m_companions.p3D->CanDo3D();
}

void OrografView::OnView3D()
{
    if (!m_companions.p3D)
        return;
    std::optional<CScopedProgress> progress;
    bool bStartFailed = false;
    if (Is3DRunning()) {
        m_companions.p3D->Stop3D();
    } else {
        progress.emplace(m_env.pWindow ? m_env.pWindow->Window() : nullptr, kszStarting3D, false, &m_dlgProgress);
        bStartFailed = !m_companions.p3D->Start3D();
        // A failed start may have found that 3D cannot run here: the menus
        // below say so from now on.
        if (bStartFailed)
            RefreshCanDo3D();
    }
    ValidateToolbar();
    ValidateMenus();
    if (m_env.pHost)
        m_env.pHost->InvalidateAll();
    // The progress window goes before the alert.
    progress.reset();
    if (bStartFailed) {
        const std::string strWhy = m_companions.p3D->Start3DFailure();
        ShowAlert("Error", strWhy.empty() ? kszCannotStart3D : std::string(kszCannotStart3D) + "\n" + strWhy);
    }
}

void OrografView::OnFly3D()
{
    PushPosition();
    ClearSpotCircle();
    if (!Is3DRunning()) {
        OnView3D();
        if (!Is3DRunning())
            return;
    }
    // Nothing under the pointer, nothing to fly.
    if (m_pufClosest && m_pufClosest->Path())
        m_companions.p3D->FlyFeature(m_pufClosest, 0, m_pufClosest->Path()->Count() - 1);
}

void OrografView::Draw2DStuff3D(platform::CGraphicsContext& p_context)
{
    if (!Is3DRunning())
        return;
    if (m_gpointSpot.East() != 0)
        PaintSpot(p_context, m_gpointSpot);
    m_companions.p3D->PaintDirection3D(&p_context);
    const CProjectedPoint ptPosition = m_companions.p3D->PositionPoint();
    if (ptPosition.East() != 0) {
        platform::CPoint2D pt;
        m_companions.p3D->ProjectedToClient(ptPosition, pt);
        p_context.SaveGState();
        p_context.BeginPath();
        p_context.AddArc(pt.x, pt.y, kPositionRadius, 0, kFullCircle, false);
        p_context.SetFillColor({0, 0, 0, 1});
        p_context.FillPath();
        p_context.RestoreGState();
    }
}
