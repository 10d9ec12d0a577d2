/*
 * Keeps each named state as a byte stream in one table keyed by name, which owns the streams.
 * GetState reads a stream from its file in the settings folder on first fetch and checks that its
 * block reads whole, setting aside a damaged file and noting it. SaveState writes a fetched stream
 * back. TakeDamagedStates hands over and empties the damage notes.
 */
#include "foundation/StateManager.h"

#include "foundation/ByteStream.h"
#include "foundation/FilePrimitives.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/SystemUtilities.h"

#include <cstdio>
#include <memory>

CStateManager* CStateManager::m_psm = nullptr;

CStateManager* CStateManager::StateManager()
{
    if (m_psm == nullptr)
        m_psm = new CStateManager;
    return m_psm;
}

CStateManager::~CStateManager()
{
    // The table stores untyped pointers, so each is cast back to the stream it holds before
    // deletion.
    for (int i = 0; i < m_states.Count(); ++i)
        delete static_cast<CByteStream*>(m_states.Pointer(i));
    m_states.Clear();
}

CAsciiString CStateManager::StatePath() const
{
    std::unique_ptr<CAsciiString> pstrPath(SettingsPath());
    return pstrPath ? *pstrPath : CAsciiString();
}

CAsciiString CStateManager::StateFilePath(char const* p_szName) const
{
    int i = m_states.IndexOf(p_szName);
    // A name never fetched keeps the caller's spelling; null gives "<settings folder>/.bs".
    char const* szName = i >= 0 ? m_states.Item(i) : (p_szName != nullptr ? p_szName : "");
    return StatePath() + "/" + szName + ".bs";
}

CByteStream* CStateManager::GetState(char const* p_szName)
{
    char const* szName = p_szName != nullptr ? p_szName : "";
    CByteStream* pStream = nullptr;
    int i = m_states.IndexOf(szName);
    if (i >= 0) {
        pStream = static_cast<CByteStream*>(m_states.Pointer(i));
    } else {
        pStream = new CByteStream;
        CAsciiString strPath = StateFilePath(szName);
        if (FileExists(strPath))
            pStream->LoadFromFile(strPath);
        // Registered before the check, so a damaged state stays fetched and later calls get the
        // emptied stream without reading the file again.
        m_states.Add(szName, pStream);
        if (pStream->GetSize() > 0 && !CParameterStreamer(pStream, eParameterRead).IsWhole()) {
            // Kept aside, not written over by the next save of the defaults.
            const CAsciiString strKept = strPath + ".damaged";
            // When the rename fails the kept path stays empty and the damaged file remains where
            // the next save writes.
            const bool bKept = std::rename(strPath, strKept) == 0;
            pStream->Clear();
            m_aDamaged.push_back({szName, bKept ? strKept : CAsciiString()});
            if (m_fnDamageListener)
                m_fnDamageListener();
        }
    }
    // Each call rewinds, so every caller reads from the start even after an earlier reader moved
    // on.
    pStream->SetPosition(0);
    return pStream;
}

bool CStateManager::SaveState(char const* p_szName)
{
    int i = m_states.IndexOf(p_szName != nullptr ? p_szName : "");
    if (i < 0)
        return true;
    // Replaced through a temporary file, so a failed write leaves the old state.
    return static_cast<CByteStream*>(m_states.Pointer(i))->SaveToFile(StateFilePath(p_szName));
}

std::vector<CStateManager::SDamagedState> CStateManager::TakeDamagedStates()
{
    std::vector<SDamagedState> aDamaged;
    // Swapping leaves the member empty, so each damaged state is reported once.
    aDamaged.swap(m_aDamaged);
    return aDamaged;
}

bool CStateManager::StateExists(char const* p_szName) const
{
    // Looks only at the file: a state fetched but never saved reads as missing.
    return FileExists(StateFilePath(p_szName));
}
