#pragma once
// CStateManager: the one store of named states (options, window positions,
// dialog choices) that the program carries from run to run. Each state is a
// byte stream kept in memory and saved to "<settings folder>/<name>.bs".

#include "foundation/AsciiString.h"
#include "foundation/AsciiStringPointerVector.h"

#include <functional>
#include <vector>

class CByteStream;

class CStateManager {
public:
    // The program's store, created on the first call and kept to the end.
    static CStateManager* StateManager();

    // The program goes through StateManager(); a separate instance acts as a
    // fresh run (tests).
    CStateManager() = default;
    virtual ~CStateManager();
    CStateManager(CStateManager const&) = delete;
    CStateManager& operator=(CStateManager const&) = delete;

    // The state's stream at position 0, never null; read from its file on the
    // first call of the run. Names ignore letter case. A file whose block at
    // position 0 cannot be read whole is a missing state: the stream is
    // empty (so its owner takes its defaults), the file is renamed to
    // "<name>.bs.damaged" beside it, and the state is noted as damaged.
    CByteStream* GetState(char const* p_szName);
    // Writes the stream's whole length to the state file, replacing the old
    // file in one step. A state never fetched is not written. False when
    // the file could not be written (the old file stays; errno says why).
    bool SaveState(char const* p_szName);
    void SaveState() {}
    void Clear() {}
    bool StateExists(char const* p_szName) const;
    CAsciiString StatePath() const;

    // A state found damaged: its name and where its file was kept (empty
    // when it could not be renamed).
    struct SDamagedState {
        CAsciiString strName;
        CAsciiString strKeptPath;
    };
    // The damaged states found since the last call, in the order found.
    std::vector<SDamagedState> TakeDamagedStates();
    // Called each time a damaged state has been set aside (may be empty).
    void SetDamageListener(std::function<void()> p_fnListener) { m_fnDamageListener = std::move(p_fnListener); }

private:
    // A fetched state keeps the spelling of its first GetState, so that its
    // file name does not depend on how a later caller spells it.
    CAsciiString StateFilePath(char const* p_szName) const;

    static CStateManager* m_psm;
    CAsciiStringPointerVector m_states;
    std::vector<SDamagedState> m_aDamaged;
    std::function<void()> m_fnDamageListener;
};
