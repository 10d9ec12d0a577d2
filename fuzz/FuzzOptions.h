#pragma once
// libFuzzer options a fuzz target sets for itself from its own limits, so
// that the run catches what the target promises (an allocation past the
// picture budget is reported at once, with its stack, rather than after
// the memory is gone). Called from LLVMFuzzerInitialize, which libFuzzer
// runs before it reads its flags; an option given on the command line wins.
// The replay driver (FuzzDriver.cpp) ignores every option.

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string.h>
#include <string>
#include <unistd.h>
#include <vector>

// The sanitizers' allocator hooks; absent (null) in a build without them.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*)) __attribute__((weak));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void*) __attribute__((weak));
extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));

namespace fuzzsupport {

// Puts "-NAME=VALUE" first after the program's name unless the command line
// names the option already. The new argument list lives until the end.
inline void DefaultOption(int* p_pArgc, char*** p_pArgv, const std::string& p_strName, const std::string& p_strValue)
{
    const std::string strPrefix = "-" + p_strName + "=";
    for (int i = 1; i < *p_pArgc; ++i)
        if (std::strncmp((*p_pArgv)[i], strPrefix.c_str(), strPrefix.size()) == 0)
            return;
    // Never freed: libFuzzer reads the arguments to the end.
    static std::vector<char*>* s_paszArgv = new std::vector<char*>();
    std::vector<char*> aszArgv((*p_pArgv), (*p_pArgv) + *p_pArgc);
    aszArgv.insert(aszArgv.begin() + 1, strdup((strPrefix + p_strValue).c_str()));
    aszArgv.push_back(nullptr);
    *s_paszArgv = std::move(aszArgv);
    *p_pArgc = static_cast<int>(s_paszArgv->size()) - 1;
    *p_pArgv = s_paszArgv->data();
}

// The value of "-NAME=" on the command line; empty without one.
inline std::string OptionValue(int p_argc, char** p_argv, const std::string& p_strName)
{
    const std::string strPrefix = "-" + p_strName + "=";
    for (int i = 1; i < p_argc; ++i)
        if (std::strncmp(p_argv[i], strPrefix.c_str(), strPrefix.size()) == 0)
            return p_argv[i] + strPrefix.size();
    return {};
}

// A memory limit that holds whatever options the run is given. libFuzzer
// checks -malloc_limit_mb only while it detects leaks; this checks it itself
// through the sanitizer's allocator hooks: one allocation larger than the
// limit aborts at once with its stack, and so does the heap growing by more
// than the limit while one input runs (StartInput .. EndInput), however it is
// split into allocations. Without the sanitizers (the release replay) it
// checks nothing.
class CMemoryLimit {
public:
    // The limit is -malloc_limit_mb when given, else p_nDefaultMb (which
    // becomes libFuzzer's own -malloc_limit_mb too).
    static void Install(int* p_pArgc, char*** p_pArgv, size_t p_nDefaultMb)
    {
        DefaultOption(p_pArgc, p_pArgv, "malloc_limit_mb", std::to_string(p_nDefaultMb));
        const std::string strMb = OptionValue(*p_pArgc, *p_pArgv, "malloc_limit_mb");
        Limit() = static_cast<size_t>(std::strtoull(strMb.c_str(), nullptr, 10)) << 20;
        if (Limit() != 0 && __sanitizer_install_malloc_and_free_hooks && __sanitizer_get_allocated_size)
            __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
    }
    static void StartInput()
    {
        Peak() = Live().load();
        Base() = Live().load();
        Watching() = true;
    }
    static void EndInput()
    {
        Watching() = false;
        const long long nGrowth = Peak().load() - Base().load();
        if (Limit() != 0 && nGrowth > static_cast<long long>(Limit()))
            Fail("the heap grew by", static_cast<size_t>(nGrowth));
    }

private:
    static size_t& Limit()
    {
        static size_t s_n = 0;
        return s_n;
    }
    static std::atomic<long long>& Live()
    {
        static std::atomic<long long> s_n{0};
        return s_n;
    }
    static std::atomic<long long>& Peak()
    {
        static std::atomic<long long> s_n{0};
        return s_n;
    }
    static std::atomic<long long>& Base()
    {
        static std::atomic<long long> s_n{0};
        return s_n;
    }
    static std::atomic<bool>& Watching()
    {
        static std::atomic<bool> s_b{false};
        return s_b;
    }
    [[noreturn]] static void Fail(const char* p_szWhat, size_t p_nBytes)
    {
        char szLine[160];
        const int n = std::snprintf(szLine, sizeof szLine, "==%d== ERROR: memory limit: %s %zu bytes, more than %zu MB\n",
                                    static_cast<int>(getpid()), p_szWhat, p_nBytes, Limit() >> 20);
        if (n > 0 && write(2, szLine, static_cast<size_t>(n)) < 0) {
        }
        if (__sanitizer_print_stack_trace)
            __sanitizer_print_stack_trace();
        std::abort();
    }
    static void OnMalloc(const volatile void*, size_t p_nSize)
    {
        if (p_nSize > Limit())
            Fail("malloc of", p_nSize);
        const long long nLive = Live().fetch_add(static_cast<long long>(p_nSize)) + static_cast<long long>(p_nSize);
        if (!Watching())
            return;
        long long nPeak = Peak().load();
        while (nLive > nPeak && !Peak().compare_exchange_weak(nPeak, nLive)) {
        }
        if (nLive - Base().load() > static_cast<long long>(Limit()))
            Fail("the heap grew to", static_cast<size_t>(nLive - Base().load()));
    }
    static void OnFree(const volatile void* p_p)
    {
        if (p_p)
            Live().fetch_sub(static_cast<long long>(__sanitizer_get_allocated_size(p_p)));
    }
};

}  // namespace fuzzsupport
