#pragma once
// The GPX 1.1 writer: point features as wpt, navigation routes as rte with
// their route points, tracks and routes as trk with one trkseg, Garmin's
// extensions for colour, proximity and display mode, and the program's own
// extension elements (namespace "Tarnwick") for everything else.

#include "features/ExchangeFile.h"

#include <string>

class CByteStream;
class CDatabaseObjectCollection;

class CGPXFileWriter {
public:
    static constexpr char kszGpxNamespace[] = "http://www.topografix.com/GPX/1/1";
    static constexpr char kszWaypointExtensionNamespace[] = "http://www.garmin.com/xmlschemas/WaypointExtension/v1";
    static constexpr char kszGpxExtensionsNamespace[] = "http://www.garmin.com/xmlschemas/GpxExtensions/v3";
    static constexpr char kszTrackPointExtensionNamespace[] =
        "http://www.garmin.com/xmlschemas/TrackPointExtension/v1";
    static constexpr char kszOwnNamespace[] = "Tarnwick";

    // Points, then navigation routes, then tracks and routes, each in
    // collection order; the file is replaced in one piece.
    static EExportResult Write(CDatabaseObjectCollection* p_pFeatures, char const* p_szPath, bool p_bCmtBug,
                               IExchangeProgress* p_pProgress);
    // The whole file in a stream; false when cancelled.
    static bool WriteToStream(CDatabaseObjectCollection* p_pFeatures, CByteStream* p_pStream, bool p_bCmtBug,
                              IExchangeProgress* p_pProgress);

    // Appends the text XML-escaped, as well-formed UTF-8 without control
    // characters: those are dropped (tab, line feed and carriage return
    // stay). A text that is not UTF-8 is read as Windows-1252; the
    // noncharacters XML refuses become U+FFFD.
    static void WriteText(CByteStream* p_pStream, char const* p_szText);
};
