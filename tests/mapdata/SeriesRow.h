#pragma once
// A Series row written in the table file's form and loaded into a series,
// for tests that need a series with particular columns.

#include "foundation/ByteStream.h"
#include "foundation/MemoryTable.h"
#include "mapdata/SourceMap.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace testsupport {

// One Series row in the table file's form: typed columns, then the values.
class CSeriesRow {
public:
    CSeriesRow& Text(const char* p_szName, const char* p_szValue) { return Add(p_szName, 1, std::string(p_szValue)); }
    CSeriesRow& Int(const char* p_szName, int p_n) { return Add(p_szName, 3, p_n); }
    CSeriesRow& Bool(const char* p_szName, bool p_b) { return Add(p_szName, 5, p_b); }
    CSeriesRow& Double(const char* p_szName, double p_d) { return Add(p_szName, 6, p_d); }

    // Loads the row into a table and a series from it.
    void Load(CSourceMap& p_map)
    {
        CByteStream stream;
        stream.WriteInteger(static_cast<int>(m_vColumns.size()));
        for (const SColumn& c : m_vColumns) {
            stream.WriteShort(static_cast<short>(c.nType));
            stream.Write(c.strName.c_str(), static_cast<int>(c.strName.size()) + 1);
        }
        for (const SColumn& c : m_vColumns) {
            if (auto* pstr = std::get_if<std::string>(&c.value))
                stream.Write(pstr->c_str(), static_cast<int>(pstr->size()) + 1);
            else if (auto* pn = std::get_if<int>(&c.value))
                stream.WriteInteger(*pn);
            else if (auto* pb = std::get_if<bool>(&c.value))
                stream.WriteBool(*pb);
            else
                stream.WriteDouble(std::get<double>(c.value));
        }
        stream.SetPosition(0);
        CMemoryTable table("Series");
        table.LoadFromStreamReader(&stream, nullptr);
        ASSERT_EQ(table.Count(), 1);
        p_map.LoadFromMemoryTable(&table, 0);
    }

private:
    struct SColumn {
        std::string strName;
        int nType;
        std::variant<std::string, int, bool, double> value;
    };
    CSeriesRow& Add(const char* p_szName, int p_nType, std::variant<std::string, int, bool, double> p_value)
    {
        m_vColumns.push_back({p_szName, p_nType, std::move(p_value)});
        return *this;
    }
    std::vector<SColumn> m_vColumns;
};

}  // namespace testsupport
