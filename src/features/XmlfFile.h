#pragma once
// XMLF, the program's own exchange file: an object document "Orograf" with
// one collection "UserFeatures" of "UserFeature" objects in the feature's
// XML object form.

#include "features/ExchangeFile.h"

class CDatabaseObjectCollection;

class CXmlfFile {
public:
    // Every feature present, in order; progress "Serialising features" per
    // feature, then "Saving file" (a busy bar). The file is replaced in one
    // piece.
    static EExportResult Write(CDatabaseObjectCollection* p_pFeatures, char const* p_szPath,
                               IExchangeProgress* p_pProgress);
    // Appends one new feature per object of every collection, in order.
    // Returns the error text (empty on success); on error nothing is added.
    // Progress "Loading features": the file read, then the features made
    // (nothing asks whether to stop: a read is not cancelled).
    static CAsciiString Read(char const* p_szPath, CDatabaseObjectCollection* p_pCollection,
                             IExchangeProgress* p_pProgress = nullptr);
    static CAsciiString ReadMemory(char const* p_szData, int p_nLength, CDatabaseObjectCollection* p_pCollection,
                                   IExchangeProgress* p_pProgress = nullptr);
};
