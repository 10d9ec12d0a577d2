/*
 * Copies option values into a user feature. The Set functions stack on one another: label defaults
 * first, then drawing defaults, then the remaining options, each calling the one before.
 * FillUnsetOptionDefaults instead fills only fields still holding their unset marker. The line
 * colour is chosen by the feature's kind.
 */
#include "features/UserFeatureDefaults.h"

#include "features/FeatureVocabulary.h"
#include "features/UserFeature.h"
#include "foundation/Options.h"

uint32_t DefaultLineColor(const CUserFeature& p_feature, const COrografOptions& p_options)
{
    // Tested before CanDraw, so a navigation route always gets the route colour. Otherwise a
    // feature that CanDraw gets the track colour and any other the point colour.
    if (p_feature.IsNavigationRoute())
        return p_options.RouteColor();
    return p_feature.CanDraw() ? p_options.TrackColor() : p_options.PointColor();
}

void SetLabelDefaults(CUserFeature& p_feature, const COrografOptions& p_options)
{
    p_feature.SetFontSize(p_options.FeatureFontHeight());
    p_feature.SetFontColor(p_options.FeatureFontColor());
    // The line colour is read from the feature's type, so the type must be set before the defaults
    // are applied.
    p_feature.SetTrackColor(DefaultLineColor(p_feature, p_options));
}

void SetDrawingDefaults(CUserFeature& p_feature, const COrografOptions& p_options)
{
    SetLabelDefaults(p_feature, p_options);
    p_feature.SetGPSColor(p_options.GPSColor());
    if (p_feature.IsTrackOrNavRoute())
        p_feature.SetLineStyle(p_options.LineStyle());
}

void SetOptionDefaults(CUserFeature& p_feature, const COrografOptions& p_options)
{
    SetDrawingDefaults(p_feature, p_options);
    if (p_feature.IsTrackOrNavRoute()) {
        p_feature.SetFlySpeed(p_options.FlySpeed());
        p_feature.SetFlyClearance(p_options.FlyClearance());
        p_feature.SetFlyPitchAngle(p_options.FlyPitchAngle());
    }
}

void FillUnsetOptionDefaults(CUserFeature& p_feature, const COrografOptions& p_options)
{
    if (p_feature.FontSize() == 0)
        p_feature.SetFontSize(p_options.FeatureFontHeight());
    if (p_feature.FontColor() == kColorNotSet)
        p_feature.SetFontColor(p_options.FeatureFontColor());
    if (p_feature.TrackColor() == kColorNotSet)
        p_feature.SetTrackColor(DefaultLineColor(p_feature, p_options));
    if (p_feature.GPSColor() == 0)
        p_feature.SetGPSColor(p_options.GPSColor());
}
