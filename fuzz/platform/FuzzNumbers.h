#pragma once
// Numbers for the drawing fuzz targets out of the fuzzer's bytes: mostly
// small ones, sometimes any double (NaN, infinities and huge ones included).

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fuzzsupport {

class CReader {
public:
    CReader(const uint8_t* p_p, size_t p_n) : m_p(p_p), m_n(p_n) {}
    bool More() const { return m_n > 0; }
    uint8_t Byte()
    {
        if (m_n == 0)
            return 0;
        --m_n;
        return *m_p++;
    }
    double Number()
    {
        const uint8_t b = Byte();
        if (b < 0xF0)
            return (static_cast<int>(b) - 120) * 0.75;
        double d = 0;
        uint8_t ab[8] = {};
        for (uint8_t& x : ab)
            x = Byte();
        std::memcpy(&d, ab, sizeof d);
        return d;
    }

private:
    const uint8_t* m_p;
    size_t m_n;
};

}  // namespace fuzzsupport
