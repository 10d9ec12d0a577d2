#pragma once
// Names of user features as the store holds them, and the characters each
// must be drawn and measured in wherever a feature's name appears.

#include <string>
#include <vector>

namespace testsupport {

struct SFeatureName {
    const char* szStored;  // the bytes kept in the store
    std::u16string str;    // the characters drawn
};

inline const std::vector<SFeatureName>& FeatureNames()
{
    static const std::vector<SFeatureName> s_aNames = {
        {"P\xC4\x81tea", u"P\u0101tea"},
        {"M\xC4\x81ori Hill", u"M\u0101ori Hill"},
        {"Caf\xC3\xA9", u"Caf\u00E9"},
        // Outside the basic plane: four bytes, two UTF-16 code units (one
        // the installed fonts hold, so that pages show it).
        {"\xF0\x9F\x98\x80 Peak", u"\U0001F600 Peak"},
        // Not UTF-8 (Windows-1252 bytes from an older file): read byte by byte.
        {"Caf\xE9 \x96 Hut", u"Caf\u00E9 \u2013 Hut"},
    };
    return s_aNames;
}

}  // namespace testsupport
