#pragma once
// COrografOptions: the user's preferences (feature colours and font, GPS
// connection, map and database folders, printing, scale behaviour, 3D flight,
// units), kept as one parameter block of 47 keys in the state "Options",
// followed by the two keys of the tile cipher pair when they are set.
// The small value types of the options are plain ints, in memory and stored.

#include "foundation/AsciiString.h"
#include "foundation/FeatureStyle.h"

class CByteStream;

// The zoom step, -5 (2 %) to 10 (1200 %); 3 is 100 %.
enum EScaling : int {
    eScaling2 = -5, eScaling5, eScaling10, eScaling15, eScaling20, eScaling33, eScaling50, eScaling75,
    eScaling100, eScaling150, eScaling200, eScaling300, eScaling400, eScaling600, eScaling800, eScaling1200,
};
// How the zoom step is chosen when the series changes; other values keep it.
enum EScaleMethod : int { eScaleKeepRealScale = 1, eScaleUserScaling = 2, eScaleSavedPerSeries = 3 };
enum EDistanceUnits : int { eDistanceKilometres = 0, eDistanceNauticalMiles = 1, eDistanceStatuteMiles = 2 };
// Any value but feet means metres.
enum EAltitudeUnits : int { eAltitudeMetres = 0, eAltitudeFeet = 1 };
enum EOrientation : int { eOrientationPortrait = 0, eOrientationLandscape = 1 };
// Degrees and decimal minutes, or decimal degrees.
enum ELatLonFormat : int { eLatLonDegreesMinutes = 0, eLatLonDecimalDegrees = 1 };

// The ranges of the fly-through settings: the options, the track and bulk
// dialogs and the 3D view all hold a value to them.
inline constexpr int kLeastFlyPitch = 25, kMostFlyPitch = 90;
inline constexpr int kLeastFlyClearance = 700, kMostFlyClearance = 10000;
inline constexpr int kLeastFlySpeed = 100, kMostFlySpeed = 10000;
// The ranges of the other number options: the options dialog accepts only
// these, and a load holds a stored value to them.
inline constexpr int kLeastFontHeight = 20, kMostFontHeight = 1000;
inline constexpr int kLeastNameLength = 6, kMostNameLength = 255;
inline constexpr int kLeastDubiousSpacing = 0, kMostDubiousSpacing = 1000;
inline constexpr int kLeastGamma = -255, kMostGamma = 255;
inline constexpr int kLeastConvertPoints = 3, kMostConvertPoints = 512;
inline constexpr int kLeastConvertDeviation = 5, kMostConvertDeviation = 10000;
// The defaults of those a fresh instance has, which a load gives a value
// that is missing.
inline constexpr int kDefaultFontHeight = 90, kDefaultDubiousSpacing = 80;
inline constexpr int kDefaultMaxPointName = 30, kDefaultMaxTrackName = 36, kDefaultMaxRouteName = 36;
inline constexpr int kDefaultConvertPoints = 50, kDefaultConvertDeviation = 20;

class COrografOptions {
public:
    COrografOptions();
    virtual ~COrografOptions();

    // Writes every key as one parameter block at the stream's position; zero,
    // false and empty values are left out.
    void SaveToByteStream(CByteStream* p_pStream);
    // Sets every member from one block at the stream's position, an absent key
    // giving 0, false or empty, then corrects values out of their range. A
    // block that cannot be read whole changes nothing: false.
    bool LoadFromByteStream(CByteStream* p_pStream);
    // The corrections of a load: an empty GPS kind and a zero presentation
    // margin take their defaults; a number whose range starts above 0 takes
    // its default when it is 0 or below; every ranged number is then held to
    // its range (the flight values too, 0 included). Also run on values the
    // user has just edited.
    void CorrectValues();

    void SetMapPathToDefault();
    void SetDatabasePathToDefault();

    unsigned int FeatureFontColor() const { return m_nFeatureFontColor; }
    void SetFeatureFontColor(unsigned int p_n) { m_nFeatureFontColor = p_n; }
    unsigned int TrackColor() const { return m_nTrackColor; }
    void SetTrackColor(unsigned int p_n) { m_nTrackColor = p_n; }
    unsigned int RouteColor() const { return m_nRouteColor; }
    void SetRouteColor(unsigned int p_n) { m_nRouteColor = p_n; }
    unsigned int PointColor() const { return m_nPointColor; }
    void SetPointColor(unsigned int p_n) { m_nPointColor = p_n; }
    unsigned int CapturePointerColor() const { return m_nCapturePointerColor; }
    void SetCapturePointerColor(unsigned int p_n) { m_nCapturePointerColor = p_n; }
    int FeatureFontHeight() const { return m_nFeatureFontHeight; }
    void SetFeatureFontHeight(int p_n) { m_nFeatureFontHeight = p_n; }
    int DubiousTrackSpacing() const { return m_nDubiousSpacing; }
    void SetDubiousTrackSpacing(int p_n) { m_nDubiousSpacing = p_n; }
    int MaxPointName() const { return m_nMaxPointName; }
    void SetMaxPointName(int p_n) { m_nMaxPointName = p_n; }
    int MaxTrackName() const { return m_nMaxTrackName; }
    void SetMaxTrackName(int p_n) { m_nMaxTrackName = p_n; }
    int MaxRouteName() const { return m_nMaxRouteName; }
    void SetMaxRouteName(int p_n) { m_nMaxRouteName = p_n; }
    int TrackConvertMaxPoints() const { return m_nTrackConvertMaxPoints; }
    void SetTrackConvertMaxPoints(int p_n) { m_nTrackConvertMaxPoints = p_n; }
    int TrackConvertTargetDeviation() const { return m_nTrackConvertTargetDeviation; }
    void SetTrackConvertTargetDeviation(int p_n) { m_nTrackConvertTargetDeviation = p_n; }
    const char* FeatureFontName() const { return m_strFeatureFontName; }
    void SetFeatureFontName(const char* p_sz) { m_strFeatureFontName = p_sz; }
    bool ShowUserFeaturesOnScreen() const { return m_bShowUserFeaturesOnScreen; }
    void SetShowUserFeaturesOnScreen(bool p_b) { m_bShowUserFeaturesOnScreen = p_b; }
    bool ShowUserFeaturesOnPrintout() const { return m_bShowUserFeaturesOnPrintout; }
    void SetShowUserFeaturesOnPrintout(bool p_b) { m_bShowUserFeaturesOnPrintout = p_b; }
    bool ShowDescriptionOnPopups() const { return m_bShowDescriptionOnPopups; }
    void SetShowDescriptionOnPopups(bool p_b) { m_bShowDescriptionOnPopups = p_b; }
    const char* MapPath() const { return m_strMapPath; }
    void SetMapPath(const char* p_sz) { m_strMapPath = p_sz; }
    const char* SecondaryMapPath() const { return m_strSecondaryMapPath; }
    void SetSecondaryMapPath(const char* p_sz) { m_strSecondaryMapPath = p_sz; }
    const char* DatabasePath() const { return m_strDatabasePath; }
    void SetDatabasePath(const char* p_sz) { m_strDatabasePath = p_sz; }
    const char* GPSComPortSettings() const { return m_strGPSComPortSettings; }
    void SetGPSComPortSettings(const char* p_sz) { m_strGPSComPortSettings = p_sz; }
    const char* GPS() const { return m_strGPS; }
    void SetGPS(const char* p_sz) { m_strGPS = p_sz; }
    bool GPSExtendedCharSet() const { return m_bGPSExtendedCharSet; }
    void SetGPSExtendedCharSet(bool p_b) { m_bGPSExtendedCharSet = p_b; }
    const char* GPSPort() const { return m_strGPSPort; }
    void SetGPSPort(const char* p_sz) { m_strGPSPort = p_sz; }
    bool TicksOnPrintout() const { return m_bTicksOnPrintout; }
    void SetTicksOnPrintout(bool p_b) { m_bTicksOnPrintout = p_b; }
    bool ShowDubiousSpacing() const { return m_bShowDubiousSpacing; }
    void SetShowDubiousSpacing(bool p_b) { m_bShowDubiousSpacing = p_b; }
    bool DontAlignPrintoutOnGrid() const { return m_bDontAlignPrintoutOnGrid; }
    void SetDontAlignPrintoutOnGrid(bool p_b) { m_bDontAlignPrintoutOnGrid = p_b; }
    bool AutoRemoveExcessPoints() const { return m_bAutoRemoveExcessPoints; }
    void SetAutoRemoveExcessPoints(bool p_b) { m_bAutoRemoveExcessPoints = p_b; }
    TGPSColor GPSColor() const { return static_cast<TGPSColor>(m_nGPSColor); }
    void SetGPSColor(TGPSColor p_n) { m_nGPSColor = p_n; }
    bool AddGrid() const { return m_bAddGrid; }
    void SetAddGrid(bool p_b) { m_bAddGrid = p_b; }
    bool AddOverlay() const { return m_bAddOverlay; }
    void SetAddOverlay(bool p_b) { m_bAddOverlay = p_b; }
    EScaleMethod ScaleMethod() const { return static_cast<EScaleMethod>(m_nScaleMethod); }
    void SetScaleMethod(EScaleMethod p_e) { m_nScaleMethod = p_e; }
    EScaling UserScaling() const { return static_cast<EScaling>(m_nUserScale); }
    void SetUserScaling(EScaling p_e) { m_nUserScale = p_e; }
    int Gamma() const { return m_nGamma; }
    void SetGamma(int p_n) { m_nGamma = p_n; }
    int FlyPitchAngle() const { return m_nFlyPitchAngle; }
    void SetFlyPitchAngle(int p_n) { m_nFlyPitchAngle = p_n; }
    int FlyClearance() const { return m_nFlyClearance; }
    void SetFlyClearance(int p_n) { m_nFlyClearance = p_n; }
    int FlySpeed() const { return m_nFlySpeed; }
    void SetFlySpeed(int p_n) { m_nFlySpeed = p_n; }
    EAltitudeUnits AltitudeUnits() const { return static_cast<EAltitudeUnits>(m_nAltitudeUnits); }
    void SetAltitudeUnits(EAltitudeUnits p_e) { m_nAltitudeUnits = p_e; }
    EDistanceUnits DistanceUnits() const { return static_cast<EDistanceUnits>(m_nDistanceUnits); }
    void SetDistanceUnits(EDistanceUnits p_e) { m_nDistanceUnits = p_e; }
    bool RestoreStateAfterFly() const { return m_bRestoreStateAfterFly; }
    void SetRestoreStateAfterFly(bool p_b) { m_bRestoreStateAfterFly = p_b; }
    ELineStyle LineStyle() const { return static_cast<ELineStyle>(m_nLineStyle); }
    void SetLineStyle(ELineStyle p_e) { m_nLineStyle = p_e; }
    int PresentMargin() const { return m_nPresentMargin; }
    EOrientation MapPrinterOrientation() const { return static_cast<EOrientation>(m_nMapPrinterOrientation); }
    void SetMapPrinterOrientation(EOrientation p_e) { m_nMapPrinterOrientation = p_e; }
    const char* MapPrinterName() const { return m_strMapPrinterName; }
    void SetMapPrinterName(const char* p_sz) { m_strMapPrinterName = p_sz; }
    const char* MapPrinterPaperSize() const { return m_strMapPrinterPaperSize; }
    void SetMapPrinterPaperSize(const char* p_sz) { m_strMapPrinterPaperSize = p_sz; }
    double AgeMargin() const { return m_dAgeMargin; }
    void SetAgeMargin(double p_d) { m_dAgeMargin = p_d; }
    ELatLonFormat LatLonFormat() const { return static_cast<ELatLonFormat>(m_nLatLonFormat); }
    void SetLatLonFormat(ELatLonFormat p_e) { m_nLatLonFormat = p_e; }
    // The tile cipher pair as text (16 hexadecimal digits each), empty for the
    // built-in pair; a secret: never shown or logged.
    const char* TileCipherKey() const { return m_strTileCipherKey; }
    void SetTileCipherKey(const char* p_sz) { m_strTileCipherKey = p_sz; }
    const char* TileCipherIV() const { return m_strTileCipherIV; }
    void SetTileCipherIV(const char* p_sz) { m_strTileCipherIV = p_sz; }

private:
    CAsciiString m_strGPS;
    CAsciiString m_strFeatureFontName;
    CAsciiString m_strMapPath;
    CAsciiString m_strSecondaryMapPath;
    CAsciiString m_strDatabasePath;
    CAsciiString m_strGPSComPortSettings;
    CAsciiString m_strGPSPort;
    CAsciiString m_strMapPrinterName;
    CAsciiString m_strMapPrinterPaperSize;
    CAsciiString m_strTileCipherKey;
    CAsciiString m_strTileCipherIV;

    int m_nFeatureFontHeight;
    int m_nDubiousSpacing;
    int m_nMaxPointName;
    int m_nMaxTrackName;
    int m_nMaxRouteName;
    int m_nTrackConvertMaxPoints;
    int m_nTrackConvertTargetDeviation;

    double m_dAgeMargin;

    int m_nGPSColor;
    int m_nGamma;
    int m_nScaleMethod;
    int m_nUserScale;
    int m_nDistanceUnits;
    int m_nAltitudeUnits;

    unsigned int m_nTrackColor;
    unsigned int m_nRouteColor;
    unsigned int m_nPointColor;
    unsigned int m_nFeatureFontColor;
    unsigned int m_nCapturePointerColor;

    bool m_bShowUserFeaturesOnScreen;
    bool m_bShowUserFeaturesOnPrintout;
    bool m_bTicksOnPrintout;
    bool m_bShowDubiousSpacing;
    bool m_bDontAlignPrintoutOnGrid;
    bool m_bDontShowGettingStartedDialog;
    bool m_bAddGrid;
    bool m_bShowDescriptionOnPopups;
    bool m_bAddOverlay;
    bool m_bGPSExtendedCharSet;
    bool m_bAutoRemoveExcessPoints;

    int m_nFlyPitchAngle;
    int m_nFlyClearance;
    int m_nFlySpeed;

    bool m_bRestoreStateAfterFly;

    int m_nLineStyle;
    int m_nMapPrinterOrientation;
    int m_nLatLonFormat;
    int m_nPresentMargin;
};
