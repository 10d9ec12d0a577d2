#pragma once
// ProgressDialog: the progress of a long job that runs on the main thread in
// a modal session, with a caption, a bar (0-100, or an animated bar without a
// value) and Cancel. The job pumps the session at each step and stops when
// Canceled() says so. Its owner keeps it: closing the window does not delete
// it.

#include "app/DialogController.h"

class ProgressDialog : public DialogController {
public:
    ProgressDialog();

    std::string AutoSaveName() override { return "ProgressDialog"; }
    void DoShow(bool p_bWithCancel, const char* p_szCaption);
    void Progress(const char* p_szCaption, double p_dPercent);
    void ProcessMessages();
    bool Canceled() const { return m_bCanceled; }
    void Close();
    void UserCancelled();
    void OnCancel() override;
    // The close box (or Escape) while the job runs counts as Cancel: the
    // job would otherwise go on behind a window that is gone.
    void WindowWillClose() override;

private:
    void SetCaption(const char* p_szCaption);

    bool m_bSession = false;
    bool m_bCanceled = false;
    std::string m_strCaption;
};
