// Reading a 100 MB file whole: CFileMapper against the least any whole-file
// read must do (open, size, allocate, one read(), close), in one run.
#include "foundation/FileMapper.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// 100,000,000 bytes (decimal), small enough to compare as an int with CFileMapper::Length.
constexpr size_t kFileBytes = 100u * 1000u * 1000u;

std::string const& BigFile()
{
    // The static lambda writes the file on the first call only; later calls return the same path.
    static const std::string s_strPath = [] {
        char const* szTemp = getenv("TMPDIR");
        // TMPDIR is used unless it is unset or empty; the process id keeps concurrent runs from
        // sharing one file.
        const std::string strPath =
            std::string(szTemp && *szTemp ? szTemp : "/tmp") + "/bench_file_mapper_" + std::to_string(getpid());
        std::vector<char> vb(kFileBytes);
        for (size_t i = 0; i < kFileBytes; ++i)
            vb[i] = static_cast<char>(i * 2654435761u >> 24);
        FILE* pFile = fopen(strPath.c_str(), "wb");
        if (pFile) {
            fwrite(vb.data(), 1, vb.size(), pFile);
            fclose(pFile);
        }
        // The path is returned whether or not the file could be written.
        return strPath;
    }();
    return s_strPath;
}

void BM_WholeFile_read_Reference(benchmark::State& state)
{
    char const* szPath = BigFile().c_str();
    for (auto _ : state) {
        // Open, size, allocate, one read and close are all inside the loop, which is the least a
        // whole-file read has to do.
        const int fd = open(szPath, O_RDONLY);
        struct stat st;
        fstat(fd, &st);
        std::unique_ptr<unsigned char[]> buffer(new unsigned char[static_cast<size_t>(st.st_size) + 1]);
        const ssize_t n = read(fd, buffer.get(), static_cast<size_t>(st.st_size));
        close(fd);
        // A single read() may return fewer bytes than requested; that run is then reported as an
        // error instead of being timed as whole.
        if (n != st.st_size)
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(buffer.get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFileBytes));
}
BENCHMARK(BM_WholeFile_read_Reference)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_WholeFile_CFileMapper(benchmark::State& state)
{
    char const* szPath = BigFile().c_str();
    for (auto _ : state) {
        // Constructed and destroyed in each iteration, so the mapper's whole lifetime is inside
        // the timed loop.
        CFileMapper file(szPath);
        if (file.Length() != static_cast<int>(kFileBytes))
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(file.Memory());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFileBytes));
}
BENCHMARK(BM_WholeFile_CFileMapper)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // BigFile() returns the cached path here, so this removes the file written on first use.
    unlink(BigFile().c_str());
    return 0;
}
