#pragma once
// What the Qt dialog tests share: a dialog with a field, a combo and a table
// from tests/app/FieldDialog.ui, registered beside the application's layouts,
// and a way to act inside a modal run.

#include "app/DialogController.h"
#include "platform/ui/QtWindowSystem.h"

#include "ModalRun.h"

#include <QApplication>
#include <QColor>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

class QAbstractButton;
class QWidget;

namespace apptest {

// Registers the application's layouts and "FieldDialog".
void RegisterLayouts();

// A test whose windows run on Qt's window system, the layouts registered.
class CQtDialogTest : public testing::Test {
protected:
    CQtDialogTest()
    {
        RegisterLayouts();
        m_pPrevious = platform::SetWindowSystem(&m_system);
    }
    ~CQtDialogTest() override { platform::SetWindowSystem(m_pPrevious); }

    platform::CQtWindowSystem m_system;
    platform::IWindowSystem* m_pPrevious = nullptr;
};

// The window's child of that name (a failure when there is none).
template <typename T> T* Child(QWidget* p_pWindow, const char* p_szName)
{
    T* p = p_pWindow->findChild<T*>(p_szName);
    EXPECT_TRUE(p) << p_szName;
    return p;
}

using testsupport::WhenModal;

// Runs p_act once the modal window of that layout (its object name) is up,
// whatever else was modal before it; a failure when none comes.
inline void WhenModalLayout(const char* p_szLayout, std::function<void(QWidget*)> p_act, int p_nTries = 500)
{
    QTimer::singleShot(10, [p_szLayout, p_act, p_nTries] {
        QWidget* p = QApplication::activeModalWidget();
        if (p && p->objectName() == p_szLayout)
            p_act(p);
        else if (p_nTries > 0)
            WhenModalLayout(p_szLayout, p_act, p_nTries - 1);
        else
            ADD_FAILURE() << "no window " << p_szLayout;
    });
}

// What a colour well's chooser opened with, and what the well then shows.
struct SColourPick {
    QColor start;
    QColor shown;  // the middle of the well's picture once the chooser closed
    bool bChooserSeen = false;
};

// Clicks the colour well; in the chooser that opens, the user types the
// colour into its "HTML:" field (as a palette click, this keeps the
// chooser's alpha) and presses OK, or Cancel.
SColourPick PickInWell(QAbstractButton* p_pWell, const QString& p_strHtml, bool p_bCancel = false);

// Checks the field with the range rule 6..255 and counts its saves.
class CFieldDialog : public DialogController {
public:
    bool ValidateDialogData() override
    {
        return ValidateIntegerRangeTextField(m_pWindow->TextField("m_tfValue"), 6, 255);
    }
    void SaveDialogData(bool p_bOk) override
    {
        ++nSaves;
        bLastSave = p_bOk;
    }
    std::string HelpPage() override { return "FieldDialog"; }
    int nSaves = 0;
    bool bLastSave = true;
};

}  // namespace apptest
