#pragma once
// What the store benchmarks share: a folder on a RAM file system (/dev/shm
// when there is one) with a store of ours and one of the reference side by
// side, and the reference's raw SQLite table with its statements prepared once.

#include <filesystem>
#include <sqlite3.h>
#include <string>
#include <unistd.h>

namespace storebench {

// "ours" and "reference" below one folder named after the program and the
// process; the caller removes it at the end.
inline std::string const& Folder(char const* p_szProgram)
{
    static const std::string s_str = [p_szProgram] {
        const std::string strRoot =
            access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::filesystem::temp_directory_path().string();
        const std::string str = strRoot + "/" + p_szProgram + "_" + std::to_string(getpid());
        std::filesystem::create_directories(str + "/ours");
        std::filesystem::create_directories(str + "/reference");
        return str;
    }();
    return s_str;
}

// The reference's store: a new table with the insert prepared, or the
// existing one with the select by id prepared.
class CReferenceStore {
public:
    enum EUse { eCreate, eRead };

    CReferenceStore(std::string const& p_strPath, EUse p_eUse)
    {
        if (p_eUse == eCreate)
            std::filesystem::remove(p_strPath);
        sqlite3_open(p_strPath.c_str(), &m_pDatabase);
        if (p_eUse == eCreate) {
            sqlite3_exec(m_pDatabase,
                         "CREATE TABLE UserFeatures (Id INTEGER PRIMARY KEY,Name CHAR,Description CHAR,Attributes BLOB,Path BLOB)",
                         nullptr, nullptr, nullptr);
            sqlite3_prepare_v2(m_pDatabase,
                               "INSERT OR REPLACE INTO UserFeatures(Id, Name, Description, Attributes, Path) VALUES (?,?,?,?,?)",
                               -1, &m_pStatement, nullptr);
        } else {
            sqlite3_prepare_v2(m_pDatabase, "SELECT Id, Name, Description, Attributes, Path FROM UserFeatures WHERE Id = ?",
                               -1, &m_pStatement, nullptr);
        }
    }
    ~CReferenceStore()
    {
        sqlite3_finalize(m_pStatement);
        sqlite3_close(m_pDatabase);
    }
    CReferenceStore(CReferenceStore const&) = delete;
    CReferenceStore& operator=(CReferenceStore const&) = delete;
    sqlite3_stmt* Statement() const { return m_pStatement; }

private:
    sqlite3* m_pDatabase = nullptr;
    sqlite3_stmt* m_pStatement = nullptr;
};

}  // namespace storebench
