// Presenting a line stop by stop, and showing a feature's photos one by one.

#include "app/OrografView.h"

#include "display/BaseOrografViewPort.h"
#include "features/UserFeature.h"

void OrografView::OnPresentFeature() {}
void OrografView::PresentFeature(CUserFeature*, int, bool) {}
void OrografView::NextPresentationPoint(bool) {}
void OrografView::OnStopPresentingFeature() {}
void OrografView::PresentPhotos(CUserFeature*, int) {}
void OrografView::NextPhoto(bool) {}
bool OrografView::DisplayCurrentPhoto()
{
    return false;
}
void OrografView::OnPhotos() {}
void OrografView::OnStopPresentingPhotos() {}
void OrografView::RegisterPresentationCommands(CommandMap&) {}
