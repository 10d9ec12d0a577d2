// Runs a libFuzzer entry point once over every file named on the command line
// (folders are walked), so the seed corpora are replayed as ordinary tests.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

int RunFile(const std::filesystem::path& p_path)
{
    std::ifstream in(p_path, std::ios::binary);
    if (!in) {
        fprintf(stderr, "cannot read %s\n", p_path.c_str());
        return 1;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A copy of exactly the input's size, so reads past the end are caught.
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
    LLVMFuzzerTestOneInput(data.empty() ? nullptr : data.data(), data.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    int nFiles = 0, nErrors = 0;
    for (int i = 1; i < argc; ++i) {
        // libFuzzer's options (a target may set its own) mean nothing here.
        if (argv[i][0] == '-')
            continue;
        const std::filesystem::path path(argv[i]);
        if (std::filesystem::is_directory(path)) {
            std::vector<std::filesystem::path> files;
            for (const auto& e : std::filesystem::recursive_directory_iterator(path))
                if (e.is_regular_file())
                    files.push_back(e.path());
            std::sort(files.begin(), files.end());
            for (const auto& f : files) {
                nErrors += RunFile(f);
                ++nFiles;
            }
        } else {
            nErrors += RunFile(path);
            ++nFiles;
        }
    }
    printf("ran %d inputs\n", nFiles);
    if (nFiles == 0) {
        fprintf(stderr, "no inputs given\n");
        return 1;
    }
    return nErrors == 0 ? 0 : 1;
}
