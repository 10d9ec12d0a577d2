#pragma once
// libFuzzer options a fuzz target sets for itself from its own limits, so
// that the run catches what the target promises (an allocation past the
// picture budget is reported at once, with its stack, rather than after
// the memory is gone). Called from LLVMFuzzerInitialize, which libFuzzer
// runs before it reads its flags; an option given on the command line wins.
// The replay driver (FuzzDriver.cpp) ignores every option.

#include <cstring>
#include <string.h>
#include <string>
#include <vector>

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

}  // namespace fuzzsupport
