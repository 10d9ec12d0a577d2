// A keystroke of the street-address search over 1999 matching roads of 100
// addresses each, whose house number no address reaches at any tolerance
// level (the most work a keystroke does: every block read, no row made),
// against one plain decode of the same blocks.
#include "BenchSupport.h"
#include "dialogs/AddressSearch.h"
#include "dialogs/SearchListData.h"
#include "foundation/ByteStream.h"
#include "foundation/MemoryTable.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// Each road becomes one row of the table, so a keystroke reads 1999 blocks of 100 entries each.
constexpr int kRoads = 1999;
constexpr int kAddressesPerRoad = 100;

CMemoryTable& Table()
{
    // Built once, on the first call, and never freed; both benchmarks call it before their timed
    // loop, so building it is never timed. The stream holds a header naming the two columns, Name
    // and Addresses, and then, for each road, its name and its address block, prefixed by the
    // block's size in bytes.
    static CMemoryTable* s_pTable = [] {
        CByteStream stream;
        stream.WriteInteger(2);
        stream.WriteShort(1);
        stream.WriteRawMBSString("Name");
        stream.WriteShort(8);
        stream.WriteRawMBSString("Addresses");
        // The fixed seed gives every run the same coordinates.
        bench::CRandom random;
        for (int r = 0; r < kRoads; ++r) {
            stream.WriteRawMBSString(("Main Road, Town " + std::to_string(r)).c_str());
            CByteStream block;
            for (int a = 1; a <= kAddressesPerRoad; ++a) {
                // Every form of house text, all below 300.
                const int n = 3 * a;
                // For example, a = 1 gives "2/3", a = 2 gives "6-8", a = 3 gives "9" and a = 4
                // gives "12A". The largest number, 300 at a = 100, is far below the 5000 that the
                // keystroke asks for.
                const std::string strHouse = a % 4 == 0   ? std::to_string(n) + "A"
                                             : a % 4 == 1 ? std::to_string(a % 5 + 1) + "/" + std::to_string(n)
                                             : a % 4 == 2 ? std::to_string(n) + "-" + std::to_string(n + 2)
                                                          : std::to_string(n);
                // The size plus one also writes the terminating zero that ReadAsciiString stops
                // at.
                block.Write(strHouse.c_str(), static_cast<int>(strHouse.size()) + 1);
                // Each address lies within 100000 units east and north of the point that the
                // search takes as its reference.
                block.WriteInteger(-469000000 + random.Between(0, 100000));
                block.WriteInteger(2079000000 + random.Between(0, 100000));
            }
            stream.WriteInteger(block.GetSize());
            stream.Write(block.GetData(), block.GetSize());
        }
        // Rewound so that the table loads from the header.
        stream.SetPosition(0);
        auto* pTable = new CMemoryTable("Addresses");
        pTable->LoadFromStreamReader(&stream, nullptr);
        return pTable;
    }();
    return *s_pTable;
}

void BM_AddressKeystroke_NoLevel(benchmark::State& p_state)
{
    CMemoryTable& table = Table();
    CSearchListData list;
    list.SetMemoryTable(&table);
    SAddressSearch search;
    search.ptReference.Set(-469000000, 2079000000, 0, 0);
    search.eProjection = eProjNZTM;
    for (auto _ : p_state) {
        CAsciiString strStatus = search.Run(table, "5000 Main Road", list).strStatus;
        benchmark::DoNotOptimize(strStatus);
    }
    // One untimed run checks the case. If an address is found, the keystroke stopped short of the
    // worst case, so the result is marked as an error.
    CAsciiString strStatus = search.Run(table, "5000 Main Road", list).strStatus;
    if (list.Count() != 0)
        p_state.SkipWithError("the keystroke found an address");
    p_state.SetLabel(static_cast<const char*>(strStatus));
}
BENCHMARK(BM_AddressKeystroke_NoLevel)->Unit(benchmark::kMillisecond);

// Every block read once, entry by entry, through the table's byte streams.
void BM_AddressBlocksDecode_Reference(benchmark::State& p_state)
{
    CMemoryTable& table = Table();
    const int iAddresses = table.FieldIndexOf("Addresses");
    for (auto _ : p_state) {
        int64_t nSum = 0;
        for (int r = 0; r < table.Count(); ++r) {
            std::unique_ptr<CByteStream> pBlock(table.AsByteStream(r, iAddresses));
            while (pBlock->Position() < pBlock->GetSize()) {
                char const* szHouse = pBlock->ReadAsciiString();
                if (!szHouse)
                    break;
                // Summing the first character and both integers makes every read count. A null
                // string ends the block early.
                nSum += szHouse[0] + pBlock->ReadInteger() + pBlock->ReadInteger();
            }
        }
        benchmark::DoNotOptimize(nSum);
    }
}
BENCHMARK(BM_AddressBlocksDecode_Reference)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench::CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double dReference = reporter.Time("BM_AddressBlocksDecode_Reference");
    const double dKeystroke = reporter.Time("BM_AddressKeystroke_NoLevel");
    // Time gives 0 for a benchmark that the filter left out, so the ratio is printed only when
    // both benchmarks ran.
    if (dReference > 0 && dKeystroke > 0)
        printf("BM_AddressKeystroke_NoLevel / BM_AddressBlocksDecode_Reference = %.2f (goal <= 12)\n",
               dKeystroke / dReference);
    return 0;
}
