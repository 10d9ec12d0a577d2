// Locale-independent number text against the C library in the C locale.
// Reference first, ours second; compare the pairs' times in one run.
#include "platform/system/NumberText.h"

#include <benchmark/benchmark.h>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Produces 1024 values from d * 7.3 + 174.5, starting at 0.123456789 and taking 9.99e6 off
// whenever d goes above 1e7; the second value is about 175.401.
std::vector<double> Values()
{
    std::vector<double> v;
    double d = 0.123456789;
    for (int i = 0; i < 1024; ++i) {
        v.push_back(d);
        d = d * 7.3 + 174.5;
        if (d > 1e7)
            d -= 9.99e6;
    }
    return v;
}

std::vector<std::string> Texts(const char* p_szFormat)
{
    std::vector<std::string> v;
    for (double d : Values())
        v.push_back(platform::FormatNumber(p_szFormat, d));
    return v;
}

void BM_Format_snprintf_Reference(benchmark::State& state)
{
    // The C locale makes snprintf use '.' as the decimal point, which gives the same output as the
    // locale-independent routine.
    setlocale(LC_ALL, "C");
    const auto values = Values();
    char sz[64];
    for (auto _ : state)
        for (double d : values) {
            snprintf(sz, sizeof sz, "%.6f", d);
            benchmark::DoNotOptimize(sz);
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}

void BM_Format_FormatNumberInto(benchmark::State& state)
{
    const auto values = Values();
    char sz[64];
    for (auto _ : state)
        for (double d : values) {
            platform::FormatNumberInto(sz, sizeof sz, "%.6f", d);
            benchmark::DoNotOptimize(sz);
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}

void BM_Parse_strtod_Reference(benchmark::State& state)
{
    setlocale(LC_ALL, "C");
    // 17 significant digits are enough to write any double so that parsing it back gives the same
    // value.
    const auto texts = Texts("%.17g");
    for (auto _ : state)
        for (const auto& s : texts)
            benchmark::DoNotOptimize(strtod(s.c_str(), nullptr));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}

void BM_Parse_ParseDouble(benchmark::State& state)
{
    const auto texts = Texts("%.17g");
    for (auto _ : state)
        for (const auto& s : texts)
            benchmark::DoNotOptimize(platform::ParseDouble(s.c_str()));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}

}  // namespace

BENCHMARK(BM_Format_snprintf_Reference);
BENCHMARK(BM_Format_FormatNumberInto);
BENCHMARK(BM_Parse_strtod_Reference);
BENCHMARK(BM_Parse_ParseDouble);
BENCHMARK_MAIN();
