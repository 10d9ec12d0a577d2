/*
 * Registers the test-only FieldDialog layout beside the application's layouts, and drives a colour
 * well's chooser as a user would. PickInWell arms a WhenModal handler before it clicks the well,
 * so the handler runs inside the chooser's modal loop. The handler records the chooser's starting
 * colour, types the HTML text and presses OK or Cancel. Once the click returns, the well's icon is
 * sampled.
 */
#include "QtDialogSupport.h"

#include "app/AppLayouts.h"
#include "app/OrografTableView.h"
#include "platform/ui/LayoutRegistry.h"

#include "ui_FieldDialog.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace apptest {

void RegisterLayouts()
{
    RegisterAppLayouts();
    static const platform::SLayout kLayouts[] = {
        {"FieldDialog", [](QDialog* p_pDialog) { Ui::FieldDialog().setupUi(p_pDialog); }},
    };
    // The count passed must match the number of entries in kLayouts.
    platform::CLayoutRegistry::Register(kLayouts, 1);
}

SColourPick PickInWell(QAbstractButton* p_pWell, const QString& p_strHtml, bool p_bCancel)
{
    SColourPick pick;
    WhenModal<QColorDialog>([&pick, p_strHtml, p_bCancel](QColorDialog* pChooser) {
        pick.bChooserSeen = true;
        pick.start = pChooser->currentColor();
        QLineEdit* pHtml = nullptr;
        // Labels are compared with their '&' mnemonic markers stripped, and the matching label's
        // buddy is taken as the HTML line edit.
        for (QLabel* pLabel : pChooser->findChildren<QLabel*>())
            if (pLabel->text().remove('&') == "HTML:")
                pHtml = qobject_cast<QLineEdit*>(pLabel->buddy());
        EXPECT_TRUE(pHtml) << "the chooser's HTML: field";
        auto* pButtons = pChooser->findChild<QDialogButtonBox*>();
        EXPECT_TRUE(pButtons);
        // Rejecting ends the chooser's modal run, so the click on the well returns instead of
        // waiting.
        if (!pHtml || !pButtons) {
            pChooser->reject();
            return;
        }
        pHtml->setFocus();
        pHtml->selectAll();
        QTest::keyClicks(pHtml, p_strHtml);
        QTest::mouseClick(pButtons->button(p_bCancel ? QDialogButtonBox::Cancel : QDialogButtonBox::Ok),
                          Qt::LeftButton);
    });
    QTest::mouseClick(p_pWell, Qt::LeftButton);
    const QSize size = p_pWell->iconSize();
    pick.shown = p_pWell->icon().pixmap(size).toImage().pixelColor(size.width() / 2, size.height() / 2);
    return pick;
}

}  // namespace apptest
