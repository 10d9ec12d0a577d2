#pragma once
// RememberedFieldDialog: a prompt of one text field whose text is kept, as
// typed, under one key of a state the caller names, and shown again on the
// next opening. The state name is cut to 31 characters.

#include "app/DialogController.h"

#include <string>

class RememberedFieldDialog : public DialogController {
public:
    static constexpr size_t kMaxSaveDataName = 31;

    RememberedFieldDialog(const char* p_szField, const char* p_szKey) : m_szField(p_szField), m_szKey(p_szKey) {}

    void LoadDialogData() override;

protected:
    void SetSaveName(const std::string& p_strName) { m_strSaveDataName = p_strName.substr(0, kMaxSaveDataName); }
    platform::ITextField* Field() const;
    // On OK: the field's text into the state, saved at once.
    void SaveRemembered();

private:
    const char* m_szField;
    const char* m_szKey;
    std::string m_strSaveDataName;
};
