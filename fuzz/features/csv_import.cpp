// Any bytes as a spreadsheet file: the record reader and the points import
// hold up, every valid row becomes one feature, and the features exported
// read back as one record each with the same texts.
#include "features/DatabaseObjectCollection.h"
#include "features/ImportCsvFile.h"
#include "features/UserFeature.h"
#include "foundation/ByteStream.h"
#include "foundation/MemoryTable.h"
#include "foundation/Options.h"
#include "mapdata/SourceMap.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// A series with two grids and two datums, so every coordinate road is open.
CSourceMap* Series()
{
    // Built on the first call and kept for the rest of the process, so every input shares one
    // series and it is never deleted.
    static CSourceMap* s_pSeries = [] {
        const char* const aszColumns[][2] = {{"sSeriesName", "Fuzz"},     {"sProjection", "NZTM"},
                                             {"sProjection2", "NZMG"},    {"sDatum1", "NZGD2000"},
                                             {"sDatum2", "NZGD49"}};
        // The table stream holds the column count, then each column name preceded by a short 1,
        // then a single row of values in the same column order.
        CByteStream stream;
        stream.WriteInteger(5);
        for (auto const& column : aszColumns) {
            stream.WriteShort(1);
            stream.WriteRawMBSString(column[0]);
        }
        for (auto const& column : aszColumns)
            stream.WriteRawMBSString(column[1]);
        stream.SetPosition(0);
        CMemoryTable table("Series");
        table.LoadFromStreamReader(&stream, nullptr);
        auto* pSeries = new CSourceMap();
        // Row 0 is the only row the stream holds.
        pSeries->LoadFromMemoryTable(&table, 0);
        return pSeries;
    }();
    return s_pSeries;
}

std::string TempFile(char const* p_szTag)
{
    // The process id keeps parallel fuzzing processes apart, and the tag keeps the two files of
    // one input apart, e.g. fuzz_csv_import_1234.csv and fuzz_csv_import_1234-again.csv.
    const std::string strName = "fuzz_csv_import_" + std::to_string(getpid()) + p_szTag;
    return (std::filesystem::temp_directory_path() / strName).string();
}

bool Write(std::string const& p_strPath, void const* p_p, size_t p_n)
{
    FILE* pFile = std::fopen(p_strPath.c_str(), "wb");
    if (!pFile)
        return false;
    // The file is closed even after a short write; success needs every byte written and a clean
    // close.
    const bool b = std::fwrite(p_p, 1, p_n, pFile) == p_n;
    return std::fclose(pFile) == 0 && b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_data, size_t p_nSize)
{
    if (p_nSize > (1u << 20))
        return 0;
    const std::string strPath = TempFile(".csv");
    if (!Write(strPath, p_data, p_nSize))
        return 0;

    CImportCsvFile file;
    if (file.Open(strPath.c_str())) {
        do {
            // i runs from -1 to Count(), one past each end, so FieldValueAsInt also gets
            // out-of-range indices; the do-while visits the first row before Next is called.
            for (int i = -1; i <= file.Row().Count(); ++i)
                (void)file.FieldValueAsInt(i);
        } while (file.Next());
    }

    COrografOptions options;
    CDatabaseObjectCollection first(CUserFeature::Class(), nullptr);
    const SCsvImportResult result = ImportCsvFeatures(strPath.c_str(), &first, Series(), &options);
    // Each valid row must have added exactly one feature, and neither count may be negative.
    if (result.nValid != first.Count() || result.nValid < 0 || result.nInvalid < 0)
        abort();
    // A file reported as unusable must report no rows at all, valid or invalid.
    if (!result.bUsable && (result.nValid || result.nInvalid))
        abort();
    if (first.Count() > 0) {
        CByteStream points;
        // Any non-empty collection the import produced must export.
        if (!WriteCsvExport(&first, Series(), &options, &points, nullptr, nullptr))
            abort();
        const std::string strAgain = TempFile("-again.csv");
        // Every exported row reads back as one record with the same texts
        // (positions may fall outside the windows of every format).
        if (Write(strAgain, points.GetData(), static_cast<size_t>(points.GetSize()))) {
            CImportCsvFile again;
            // The exported text was written by the program itself, so failing to open it aborts.
            if (!again.Open(strAgain.c_str()))
                abort();
            int nRows = 0;
            do {
                // nRows walks first in step with the exported rows; fields 1, 2 and 3 must equal
                // Name, ShortName and Description.
                auto* pFeature = dynamic_cast<CUserFeature*>(first.Item(nRows));
                if (!pFeature || again.Row().Count() != again.Header().Count() ||
                    std::strcmp(again.FieldValue(1), pFeature->Name()) != 0 ||
                    std::strcmp(again.FieldValue(2), pFeature->ShortName()) != 0 ||
                    std::strcmp(again.FieldValue(3), pFeature->Description()) != 0)
                    abort();
                ++nRows;
            } while (nRows < first.Count() && again.Next());
            // Aborts both when fewer rows came back and when a row is left over after the last
            // feature.
            if (nRows != first.Count() || again.Next())
                abort();
        }
        // Removed whether or not the write succeeded.
        unlink(strAgain.c_str());
    }
    unlink(strPath.c_str());
    return 0;
}
