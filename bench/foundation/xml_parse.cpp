// Parsing a 50 MB GPX track of 500 000 points with a receiver that does
// nothing: our parser against expat with do-nothing handlers, in one run.
// expat is loaded at run time (libexpat1, which python3 already needs), so the
// benchmark builds without its development files; without it only ours runs.
#include "foundation/XmlParser.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <string>

namespace {

// The point count is fixed, and each trkpt line below comes to about 105 bytes. That puts the
// whole document near 52 MB, which is why the reserve further down asks for that much.
constexpr int kTrackPoints = 500000;

// Builds the document once, on the first call, into a function-local static, which C++ initialises
// only once even under threads. Both benchmarks call this before their timed loops, so building
// the string is never timed and both parse the very same bytes.
std::string const& Gpx()
{
    static const std::string s_str = [] {
        std::string str = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<gpx version=\"1.1\" creator=\"bench\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                          "  <trk>\n    <name>Generated</name>\n    <trkseg>\n";
        str.reserve(52u * 1000u * 1000u);
        for (int i = 0; i < kTrackPoints; ++i) {
            // The result of 100000 + (i × k) % 900000 always lies in 100000..999999, so every
            // coordinate fraction has six digits. The LL widens the product to 64 bits, because i
            // × 104729 at i near 500 000 is about 5.2e10, beyond int.
            std::string strLat = std::to_string(100000 + (i * 7919LL) % 900000);
            std::string strLon = std::to_string(100000 + (i * 104729LL) % 900000);
            // For example, i = 3725 gives second 5, minute 62 % 60 = 2 and hour 1, printed below
            // as 01:02:05.
            int nSecond = i % 60, nMinute = i / 60 % 60, nHour = i / 3600 % 24;
            // Pads to two digits: 7 becomes "07", while 12 stays "12".
            auto Two = [](int p_n) { return std::string(p_n < 10 ? "0" : "") + std::to_string(p_n); };
            // The elevation is 100 + i % 1500 with the tenths digit from i % 10. For example, i =
            // 1503 gives "103.3".
            str += "      <trkpt lat=\"-41." + strLat + "\" lon=\"174." + strLon + "\"><ele>" +
                   std::to_string(100 + i % 1500) + "." + std::to_string(i % 10) + "</ele><time>2024-01-02T" +
                   Two(nHour) + ":" + Two(nMinute) + ":" + Two(nSecond) + "Z</time></trkpt>\n";
        }
        str += "    </trkseg>\n  </trk>\n</gpx>\n";
        return str;
    }();
    return s_str;
}

// Overrides nothing but the destructor, so every notification the parser sends goes to
// CIgnoringParserNotify's own handlers.
class CNullReceiver : public CIgnoringParserNotify {
public:
    ~CNullReceiver() override = default;
};

// Each iteration creates and configures a new parser, so setup is timed. The expat side likewise
// times its create and free calls.
void BM_ParseGpx_Ours(benchmark::State& state)
{
    std::string const& strGpx = Gpx();
    CNullReceiver receiver;
    for (auto _ : state) {
        CXmlParser parser;
        parser.SetNotify(&receiver);
        bool bOk = false;
        try {
            bOk = parser.ParseMemory(strGpx.data(), static_cast<int>(strGpx.size()));
        } catch (const CXmlParseError& error) {
            // A parse error ends this benchmark with the error text in place of a time. The return
            // leaves the loop at once, because no more iterations may run after SkipWithError.
            state.SkipWithError(error.what());
            return;
        }
        // Keeps the parse from being treated as dead code whose result nobody reads.
        benchmark::DoNotOptimize(bOk);
    }
    // Counts the whole document on every iteration, so the report gives a bytes-per-second rate
    // that compares directly with the expat run, which sets the same figure.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(strGpx.size()));
}
BENCHMARK(BM_ParseGpx_Ours)->Unit(benchmark::kMillisecond);

// The few entry points of expat's C interface that the reference needs.
struct SExpat {
    using StartHandler = void (*)(void*, char const*, char const**);
    using EndHandler = void (*)(void*, char const*);
    using TextHandler = void (*)(void*, char const*, int);
    // The handle is kept as void* and the callbacks are plain function-pointer types, so nothing
    // from expat's headers is needed. Each pointer stays null unless dlsym finds its symbol.
    void* (*m_pfnCreate)(char const*) = nullptr;
    void (*m_pfnSetElementHandler)(void*, StartHandler, EndHandler) = nullptr;
    void (*m_pfnSetCharacterDataHandler)(void*, TextHandler) = nullptr;
    int (*m_pfnParse)(void*, char const*, int, int) = nullptr;
    void (*m_pfnFree)(void*) = nullptr;

    SExpat()
    {
        // RTLD_NOW resolves the library's symbols when it is opened. If the library is absent, all
        // five pointers stay null and Loaded() reports false.
        void* pLibrary = dlopen("libexpat.so.1", RTLD_NOW);
        if (pLibrary == nullptr)
            return;
        m_pfnCreate = reinterpret_cast<decltype(m_pfnCreate)>(dlsym(pLibrary, "XML_ParserCreate"));
        m_pfnSetElementHandler =
            reinterpret_cast<decltype(m_pfnSetElementHandler)>(dlsym(pLibrary, "XML_SetElementHandler"));
        m_pfnSetCharacterDataHandler =
            reinterpret_cast<decltype(m_pfnSetCharacterDataHandler)>(dlsym(pLibrary, "XML_SetCharacterDataHandler"));
        m_pfnParse = reinterpret_cast<decltype(m_pfnParse)>(dlsym(pLibrary, "XML_Parse"));
        m_pfnFree = reinterpret_cast<decltype(m_pfnFree)>(dlsym(pLibrary, "XML_ParserFree"));
    }
    // True only when all five lookups succeeded. A library that lacks any one of these entry
    // points counts as not loaded.
    bool Loaded() const
    {
        return m_pfnCreate && m_pfnSetElementHandler && m_pfnSetCharacterDataHandler && m_pfnParse && m_pfnFree;
    }
};

// These handlers do nothing, but installing them makes expat still call out for every start tag,
// end tag and text run, which matches the receiver calls our parser makes.
void StartNothing(void*, char const*, char const**) {}
void EndNothing(void*, char const*) {}
void TextNothing(void*, char const*, int) {}

void BM_ParseGpx_Reference_expat(benchmark::State& state)
{
    // The static means the library is opened and searched once per process, the first time this
    // benchmark runs.
    static const SExpat s_expat;
    if (!s_expat.Loaded()) {
        state.SkipWithError("libexpat.so.1 is not installed");
        return;
    }
    std::string const& strGpx = Gpx();
    for (auto _ : state) {
        // A null encoding argument leaves expat to take the encoding from the document's own
        // declaration.
        void* pParser = s_expat.m_pfnCreate(nullptr);
        s_expat.m_pfnSetElementHandler(pParser, StartNothing, EndNothing);
        s_expat.m_pfnSetCharacterDataHandler(pParser, TextNothing);
        // The final argument of 1 marks this as the last chunk, so the whole document is parsed in
        // one call. A status of 1 means success.
        int nStatus = s_expat.m_pfnParse(pParser, strGpx.data(), static_cast<int>(strGpx.size()), 1);
        // The parser is freed before the status is tested, so the error path does not keep it.
        s_expat.m_pfnFree(pParser);
        if (nStatus != 1) {
            state.SkipWithError("expat refused the document");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(strGpx.size()));
}
BENCHMARK(BM_ParseGpx_Reference_expat)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main, which runs every registered benchmark in one process.
BENCHMARK_MAIN();
