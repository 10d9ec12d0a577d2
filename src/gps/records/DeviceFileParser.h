#pragma once
// The two device files of a receiver mounted as a disk: the maker's
// "Garmin/GarminDevice.xml" and the program's own "Orograf/Orograf.xml".
// Each reader fills a receiver description with its identity and the
// folders where files are exchanged. Element names are compared exactly,
// values ignoring case. A folder or file name that would leave the volume
// (absolute, or with a ".." part) is not taken.

#include "foundation/AsciiString.h"
#include "foundation/XmlParser.h"

#include <vector>

class CGarminGPS;

class CDeviceFileParserBase : public CIgnoringParserNotify {
public:
    // True when the document read without error. A malformed document is
    // caught here: false, and what was read before the fault stays set.
    bool Parse(char const* p_pData, int p_nLength);

    void StartElement(char const* p_szName) override;
    void EndElement(char const* p_szName) override;
    void CharData(char const* p_szText) override { m_strText += p_szText; }
    void CDATASection(char const* p_szText) override { CharData(p_szText); }

protected:
    explicit CDeviceFileParserBase(CGarminGPS* p_pGPS) : m_pGPS(p_pGPS) {}
    ~CDeviceFileParserBase() override = default;

    enum { eOther = -1, eRoot = 0 };
    int CurrentType() const { return m_vnStack.empty() ? eOther : m_vnStack.back(); }
    // The kind the tag opens inside the innermost element.
    virtual int KindOf(int p_nParent, char const* p_szName) = 0;
    // The element of that kind ended with its (trimmed) text.
    virtual void TakeText(int p_nKind, CAsciiString const& p_strText) = 0;
    virtual void Reset() = 0;

    CGarminGPS* m_pGPS;

private:
    CXmlParser m_parser;
    std::vector<int> m_vnStack;
    bool m_bDocumentStarted = false;
    CAsciiString m_strText;
};

class CGarminDeviceFileParser : public CDeviceFileParserBase {
public:
    explicit CGarminDeviceFileParser(CGarminGPS* p_pGPS) : CDeviceFileParserBase(p_pGPS) {}

private:
    enum { eMassStorageMode = 1, eID, eModel, eSoftwareVersion, eDescription, eDataType, eDataTypeName, eFile,
           eLocation, eTransferDirection, ePath, eBaseName };
    int KindOf(int p_nParent, char const* p_szName) override;
    void TakeText(int p_nKind, CAsciiString const& p_strText) override;
    void Reset() override;

    bool m_bWantedDataType = false;
    CAsciiString m_strDataTypeName;
    CAsciiString m_strPath;
    CAsciiString m_strBaseName;
    bool m_bPathRefused = false;
};

class COrografDeviceFileParser : public CDeviceFileParserBase {
public:
    explicit COrografDeviceFileParser(CGarminGPS* p_pGPS) : CDeviceFileParserBase(p_pGPS) {}

private:
    enum { eDescription = 1, eVersion, eUserData, eInputToDevice, eOutputFromDevice, eInputPath, eInputType,
           eOutputPath, eFileName };
    int KindOf(int p_nParent, char const* p_szName) override;
    void TakeText(int p_nKind, CAsciiString const& p_strText) override;
    void Reset() override;

    CAsciiString m_strFileName;
    CAsciiString m_strOutputPath;
    CAsciiString m_strInputPath;
    bool m_bRefused = false;
};
