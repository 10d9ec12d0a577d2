#pragma once
// MessageDialog: a modal message (the validation messages of the dialogs).

#include "app/DialogController.h"

class MessageDialog : public DialogController {
public:
    void SetMessage(const std::string& p_strMessage) { m_strMessage = p_strMessage; }
    std::string AutoSaveName() override { return "MessageDialog"; }
    void LoadDialogData() override;

private:
    std::string m_strMessage;
};
