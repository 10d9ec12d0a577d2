/*
 * Gives the preferences their starting values, writes them as one block of named keys through a
 * CParameterStreamer and reads them back from one. Save and load name the same keys but in
 * different orders; a read finds each value by its name, so the order does not matter. A load
 * first checks that the block is whole, then overwrites the members, and only then runs
 * CorrectValues. That order matters because a missing number reads as 0, and the correction step
 * is what turns it back into a usable value. The two default-path setters copy a string that a
 * helper allocates, then delete it.
 */
#include "foundation/Options.h"

#include "foundation/ParameterStreamer.h"
#include "foundation/SystemUtilities.h"

#include <algorithm>
#include <memory>

// These starting values are what a fresh instance holds. A load that succeeds replaces all of
// them, so a key missing from the block gives 0, false or empty here, not these values. The
// exception is the ranged numbers that CorrectValues restores.
COrografOptions::COrografOptions()
    : m_strGPS("Garmin"),
      m_strFeatureFontName("Arial"),
      m_strGPSComPortSettings("9600,N,8,1"),
      m_strGPSPort("AUTO"),
      m_nFeatureFontHeight(kDefaultFontHeight),
      m_nDubiousSpacing(kDefaultDubiousSpacing),
      m_nMaxPointName(kDefaultMaxPointName),
      m_nMaxTrackName(kDefaultMaxTrackName),
      m_nMaxRouteName(kDefaultMaxRouteName),
      m_nTrackConvertMaxPoints(kDefaultConvertPoints),
      m_nTrackConvertTargetDeviation(kDefaultConvertDeviation),
      m_dAgeMargin(0.0),
      m_nGPSColor(0),
      m_nGamma(0),
      m_nScaleMethod(0),
      m_nUserScale(3),
      m_nDistanceUnits(0),
      m_nAltitudeUnits(0),
      m_nTrackColor(0),
      m_nRouteColor(0),
      m_nPointColor(0),
      m_nFeatureFontColor(0),
      m_nCapturePointerColor(0),
      m_bShowUserFeaturesOnScreen(true),
      m_bShowUserFeaturesOnPrintout(true),
      m_bTicksOnPrintout(false),
      m_bShowDubiousSpacing(false),
      m_bDontAlignPrintoutOnGrid(false),
      m_bDontShowGettingStartedDialog(false),
      m_bAddGrid(false),
      m_bShowDescriptionOnPopups(false),
      m_bAddOverlay(false),
      m_bGPSExtendedCharSet(false),
      m_bAutoRemoveExcessPoints(true),
      m_nFlyPitchAngle(38),
      m_nFlyClearance(2000),
      m_nFlySpeed(1000),
      m_bRestoreStateAfterFly(false),
      m_nLineStyle(0),
      m_nMapPrinterOrientation(0),
      m_nLatLonFormat(0),
      m_nPresentMargin(50)
{
}

COrografOptions::~COrografOptions() = default;

void COrografOptions::SaveToByteStream(CByteStream* p_pStream)
{
    CParameterStreamer ps(p_pStream, eParameterWrite);
    ps.WriteAsInt("FeatureFontColor", m_nFeatureFontColor);
    ps.WriteAsInt("TrackColor", m_nTrackColor);
    ps.WriteAsInt("RouteColor", m_nRouteColor);
    ps.WriteAsInt("PointColor", m_nPointColor);
    ps.WriteAsInt("CapturePointerColor", m_nCapturePointerColor);
    ps.WriteAsInt("FeatureFontHeight", m_nFeatureFontHeight);
    ps.WriteAsInt("DubiousSpacing", m_nDubiousSpacing);
    ps.WriteAsInt("MaxPointName", m_nMaxPointName);
    ps.WriteAsInt("MaxTrackName", m_nMaxTrackName);
    ps.WriteAsInt("MaxRouteName", m_nMaxRouteName);
    ps.WriteAsInt("TrackConvertMaxPoints", m_nTrackConvertMaxPoints);
    ps.WriteAsInt("TrackConvertTargetDeviation", m_nTrackConvertTargetDeviation);
    ps.WriteAsString("FeatureFontName", m_strFeatureFontName);
    ps.WriteAsBool("ShowUserFeaturesOnScreen", m_bShowUserFeaturesOnScreen);
    ps.WriteAsBool("ShowUserFeaturesOnPrintout", m_bShowUserFeaturesOnPrintout);
    ps.WriteAsBool("ShowDescriptionOnPopups", m_bShowDescriptionOnPopups);
    ps.WriteAsString("MapPath", m_strMapPath);
    ps.WriteAsString("SecondaryMapPath", m_strSecondaryMapPath);
    ps.WriteAsString("DatabasePath", m_strDatabasePath);
    ps.WriteAsString("GPSComPortSettings", m_strGPSComPortSettings);
    ps.WriteAsString("GPS", m_strGPS);
    ps.WriteAsBool("GPSExtendedCharSet", m_bGPSExtendedCharSet);
    ps.WriteAsString("GPSPort", m_strGPSPort);
    ps.WriteAsBool("TicksOnPrintout", m_bTicksOnPrintout);
    ps.WriteAsBool("ShowDubiousSpacing", m_bShowDubiousSpacing);
    ps.WriteAsBool("DontAlignPrintoutOnGrid", m_bDontAlignPrintoutOnGrid);
    ps.WriteAsBool("DontShowGettingStartedDialog", m_bDontShowGettingStartedDialog);
    ps.WriteAsBool("AutoRemoveExcessPoints", m_bAutoRemoveExcessPoints);
    ps.WriteAsInt("GPSColor", m_nGPSColor);
    ps.WriteAsBool("AddGrid", m_bAddGrid);
    ps.WriteAsBool("AddOverlay", m_bAddOverlay);
    ps.WriteAsInt("ScaleMethod", m_nScaleMethod);
    ps.WriteAsInt("UserScale", m_nUserScale);
    ps.WriteAsInt("Gamma", m_nGamma);
    ps.WriteAsInt("FlyPitchAngle", m_nFlyPitchAngle);
    ps.WriteAsInt("FlyClearance", m_nFlyClearance);
    ps.WriteAsInt("FlySpeed", m_nFlySpeed);
    ps.WriteAsInt("AltitudeUnits", m_nAltitudeUnits);
    ps.WriteAsInt("DistanceUnits", m_nDistanceUnits);
    ps.WriteAsBool("RestoreStateAfterFly", m_bRestoreStateAfterFly);
    ps.WriteAsInt("LineStyle", m_nLineStyle);
    ps.WriteAsInt("PresentMargin", m_nPresentMargin);
    ps.WriteAsInt("MapPrinterOrientation", m_nMapPrinterOrientation);
    ps.WriteAsString("MapPrinterName", m_strMapPrinterName);
    ps.WriteAsString("MapPrinterPaperSize", m_strMapPrinterPaperSize);
    ps.WriteAsDouble("AgeMargin", m_dAgeMargin);
    ps.WriteAsInt("LatLonFormat", m_nLatLonFormat);
    ps.WriteAsString("TileCipherKey", m_strTileCipherKey);
    ps.WriteAsString("TileCipherIV", m_strTileCipherIV);
}

// Reads every member from the block at the stream's position; on success the block's values
// replace what the object held before.
bool COrografOptions::LoadFromByteStream(CByteStream* p_pStream)
{
    CParameterStreamer ps(p_pStream, eParameterRead);
    // If the block cannot be read whole, the function returns before any member is assigned, so
    // the object keeps its earlier values.
    if (!ps.IsWhole())
        return false;
    // AsString may give null for an absent key; this helper turns that into an empty string so
    // each text member is always assigned a string.
    const auto Text = [&ps](const char* p_szName) {
        const char* sz = ps.AsString(p_szName);
        return CAsciiString(sz ? sz : "");
    };
    // AsInt gives a signed int; the conversion to unsigned keeps the same 32 bits, so a colour
    // stored with its top bit set comes back unchanged.
    m_nFeatureFontColor = static_cast<unsigned int>(ps.AsInt("FeatureFontColor"));
    m_nTrackColor = static_cast<unsigned int>(ps.AsInt("TrackColor"));
    m_nRouteColor = static_cast<unsigned int>(ps.AsInt("RouteColor"));
    m_nPointColor = static_cast<unsigned int>(ps.AsInt("PointColor"));
    m_nCapturePointerColor = static_cast<unsigned int>(ps.AsInt("CapturePointerColor"));
    m_nFeatureFontHeight = ps.AsInt("FeatureFontHeight");
    m_nTrackConvertMaxPoints = ps.AsInt("TrackConvertMaxPoints");
    m_nTrackConvertTargetDeviation = ps.AsInt("TrackConvertTargetDeviation");
    m_strFeatureFontName = Text("FeatureFontName");
    // A missing bool key reads as false, even for options whose starting value in the constructor
    // is true.
    m_bShowUserFeaturesOnScreen = ps.AsBool("ShowUserFeaturesOnScreen");
    m_bShowUserFeaturesOnPrintout = ps.AsBool("ShowUserFeaturesOnPrintout");
    m_strMapPath = Text("MapPath");
    m_strDatabasePath = Text("DatabasePath");
    m_strSecondaryMapPath = Text("SecondaryMapPath");
    m_strGPSComPortSettings = Text("GPSComPortSettings");
    m_strGPS = Text("GPS");
    m_bGPSExtendedCharSet = ps.AsBool("GPSExtendedCharSet");
    m_strGPSPort = Text("GPSPort");
    m_nDubiousSpacing = ps.AsInt("DubiousSpacing");
    m_nMaxPointName = ps.AsInt("MaxPointName");
    m_nMaxTrackName = ps.AsInt("MaxTrackName");
    m_nMaxRouteName = ps.AsInt("MaxRouteName");
    m_bShowDubiousSpacing = ps.AsBool("ShowDubiousSpacing");
    m_bTicksOnPrintout = ps.AsBool("TicksOnPrintout");
    m_bDontAlignPrintoutOnGrid = ps.AsBool("DontAlignPrintoutOnGrid");
    m_bDontShowGettingStartedDialog = ps.AsBool("DontShowGettingStartedDialog");
    m_nGPSColor = ps.AsInt("GPSColor");
    m_bAddGrid = ps.AsBool("AddGrid");
    m_bAddOverlay = ps.AsBool("AddOverlay");
    m_bShowDescriptionOnPopups = ps.AsBool("ShowDescriptionOnPopups");
    m_bAutoRemoveExcessPoints = ps.AsBool("AutoRemoveExcessPoints");
    m_nScaleMethod = ps.AsInt("ScaleMethod");
    m_nUserScale = ps.AsInt("UserScale");
    m_nGamma = ps.AsInt("Gamma");
    m_nFlyPitchAngle = ps.AsInt("FlyPitchAngle");
    m_nFlyClearance = ps.AsInt("FlyClearance");
    m_nFlySpeed = ps.AsInt("FlySpeed");
    m_nAltitudeUnits = ps.AsInt("AltitudeUnits");
    m_nDistanceUnits = ps.AsInt("DistanceUnits");
    m_bRestoreStateAfterFly = ps.AsBool("RestoreStateAfterFly");
    m_nLineStyle = ps.AsInt("LineStyle");
    m_nPresentMargin = ps.AsInt("PresentMargin");
    m_nMapPrinterOrientation = ps.AsInt("MapPrinterOrientation");
    m_strMapPrinterName = Text("MapPrinterName");
    m_strMapPrinterPaperSize = Text("MapPrinterPaperSize");
    m_dAgeMargin = ps.AsDouble("AgeMargin");
    m_nLatLonFormat = ps.AsInt("LatLonFormat");
    m_strTileCipherKey = Text("TileCipherKey");
    m_strTileCipherIV = Text("TileCipherIV");
    // This must come after every read. Without it, a missing font height would stay 0 instead of
    // becoming 90, and an out-of-range fly speed would pass through unchanged.
    CorrectValues();
    return true;
}

// Repairs the loaded or edited values in place. Each ranged number goes through Hold, the three
// fly settings are clamped, and the GPS kind and the presentation margin get fallbacks.
void COrografOptions::CorrectValues()
{
    // Not above 0 where the range starts above 0 (a key that was absent):
    // the default; otherwise the nearest end of the range.
    const auto Hold = [](int& p_n, int p_nLeast, int p_nMost, int p_nDefault) {
        // For example, with font height (range 20 to 1000, default 90): 0 or -3 gives 90, 5000
        // gives 1000, and 55 stays 55. Dubious spacing starts its range at 0, so a value of 0
        // stays 0 and does not take its default of 80.
        p_n = p_nLeast > 0 && p_n <= 0 ? p_nDefault : std::clamp(p_n, p_nLeast, p_nMost);
    };
    // An empty GPS kind takes the same value the constructor gives.
    if (m_strGPS.IsEmpty())
        m_strGPS = "Garmin";
    Hold(m_nFeatureFontHeight, kLeastFontHeight, kMostFontHeight, kDefaultFontHeight);
    Hold(m_nDubiousSpacing, kLeastDubiousSpacing, kMostDubiousSpacing, kDefaultDubiousSpacing);
    Hold(m_nMaxPointName, kLeastNameLength, kMostNameLength, kDefaultMaxPointName);
    Hold(m_nMaxTrackName, kLeastNameLength, kMostNameLength, kDefaultMaxTrackName);
    Hold(m_nMaxRouteName, kLeastNameLength, kMostNameLength, kDefaultMaxRouteName);
    Hold(m_nTrackConvertMaxPoints, kLeastConvertPoints, kMostConvertPoints, kDefaultConvertPoints);
    Hold(m_nTrackConvertTargetDeviation, kLeastConvertDeviation, kMostConvertDeviation,
         kDefaultConvertDeviation);
    // Gamma's range starts below 0, so Hold only clamps it: -300 becomes -255, and 0 stays 0. The
    // default given here is never used.
    Hold(m_nGamma, kLeastGamma, kMostGamma, 0);
    // The fly values are clamped without a default, so a missing value becomes the lower end of
    // its range: a pitch of 0 becomes 25 and a clearance of 0 becomes 700.
    m_nFlyPitchAngle = std::clamp(m_nFlyPitchAngle, kLeastFlyPitch, kMostFlyPitch);
    m_nFlyClearance = std::clamp(m_nFlyClearance, kLeastFlyClearance, kMostFlyClearance);
    m_nFlySpeed = std::clamp(m_nFlySpeed, kLeastFlySpeed, kMostFlySpeed);
    // Only exactly 0 is replaced, and it becomes 40. Other values, negative ones included, are
    // kept as they are.
    if (m_nPresentMargin == 0)
        m_nPresentMargin = 40;
}

void COrografOptions::SetMapPathToDefault()
{
    // The helper returns an allocated string. The unique_ptr deletes it once its text has been
    // copied into the member.
    std::unique_ptr<CAsciiString> pstr(InstalledMapPath());
    m_strMapPath = *pstr;
}

void COrografOptions::SetDatabasePathToDefault()
{
    // Works the same way as the map path: the allocated default path is copied into the member and
    // then freed.
    std::unique_ptr<CAsciiString> pstr(DefaultDatabasePath());
    m_strDatabasePath = *pstr;
}
