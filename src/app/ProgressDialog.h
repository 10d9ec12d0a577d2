#pragma once
// ProgressDialog: the progress of a long job that runs on the main thread in
// a modal session, with a caption, a bar and Cancel. The job pumps the
// session at each step and stops when Canceled() says so. Its owner keeps
// it: closing the window does not delete it. Jobs open it through
// CScopedProgress.

#include "app/DialogController.h"
#include "foundation/Progress.h"

#include <chrono>

class ProgressDialog : public DialogController {
public:
    ProgressDialog();

    std::string AutoSaveName() override { return "ProgressDialog"; }
    void DoShow(bool p_bWithCancel, const char* p_szCaption);
    // p_dPercent: 0 to 100, or kProgressUnknown for a busy bar
    // (foundation/Progress.h); any other value is checked and clamped there.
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

    static constexpr std::chrono::milliseconds kPumpInterval{50};

    bool m_bSession = false;
    bool m_bCanceled = false;
    std::string m_strCaption;
    // The whole percent the window last showed (-1 busy), and when.
    int m_nShown = -2;
    std::chrono::steady_clock::time_point m_lastPump;
};

// The progress window of one long job: made over the parent and shown at
// once with a busy bar, the current progress window of the slot given (the
// view's or a dialog's, which the job's callees report to) while it lives,
// and closed on every way out, the slot then given back what it held.
// Without a window system it shows nothing and its reports go nowhere.
class CScopedProgress {
public:
    CScopedProgress(platform::IWindow* p_pParent, const char* p_szCaption, bool p_bWithCancel = false,
                    ProgressDialog** p_pSlot = nullptr);
    ~CScopedProgress();
    CScopedProgress(const CScopedProgress&) = delete;
    CScopedProgress& operator=(const CScopedProgress&) = delete;

    // As ProgressDialog::Progress.
    void Progress(const char* p_szCaption, double p_dPercent) { m_dialog.Progress(p_szCaption, p_dPercent); }
    bool Canceled() const { return m_dialog.Canceled(); }
    ProgressDialog* Dialog() { return &m_dialog; }
    // Closes the window before the job's end (before a message of its own).
    void Close();

private:
    ProgressDialog m_dialog;
    ProgressDialog** m_pSlot;
    ProgressDialog* m_pBefore = nullptr;
    bool m_bOpen = true;
};
