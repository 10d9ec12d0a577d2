/*
 * Backs the platform's window-system interfaces with Qt widgets: dialog windows built from named
 * layouts, wrappers that give a layout's widgets the platform's control interfaces, message boxes,
 * file panels, timers, desktop launchers and screen geometry. CQtWindowSystem makes and owns the
 * alert, panel, desktop, printer and menu services, and hands each dialog it creates a pointer to
 * its one frame store. A dialog connects its buttons, fields and combo boxes to its delegate when
 * it is built. It makes a control wrapper only when that control is first asked for, and keeps it
 * for the window's life. Alerts, file panels, the colour chooser and RunModal block inside a
 * CRunLoopModes scope, the same mode state that CQtTimer consults through
 * CRunLoopModes::FireTimer.
 */
#include "platform/ui/QtWindowSystem.h"

#include "platform/system/Folders.h"
#include "platform/text/QtText.h"
#include "platform/ui/LayoutRegistry.h"
#include "platform/ui/QtMenus.h"
#include "platform/ui/QtTable.h"
#include "platform/ui/QtPrinters.h"
#include "platform/ui/QtViewHost.h"
#include "platform/ui/RunLoopModes.h"

#include "platform/ui/QtTabView.h"

#include <QTabWidget>
#include <QToolBar>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QColorDialog>
#include <QApplication>
#include <QCloseEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSize>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <QUrl>
#include <QWindow>
#include <cmath>
#include <map>
#include <memory>
#include <sys/stat.h>

namespace platform {

namespace {

// The layout property of a field whose Return sends an action.
constexpr const char* kReturnAction = "returnAction";

}  // namespace

// A common base with a virtual destructor, so the dialog's control cache can own wrappers of every
// kind through one unique_ptr type and recover the asked interface with dynamic_cast.
class CQtControlBase {
public:
    virtual ~CQtControlBase() = default;
};

namespace {

// Short forms for the conversions used throughout: Q goes through the project's ToQString, and S
// through QString::toStdString, which gives UTF-8.
QString Q(const std::string& p_str)
{
    return ToQString(p_str);
}

std::string S(const QString& p_str)
{
    return p_str.toStdString();
}

// Copies a Qt rectangle into a platform frame field by field, keeping Qt's top-left origin with y
// down; nothing is flipped here.
SFrame FrameOf(const QRect& p_rect)
{
    return {p_rect.x(), p_rect.y(), p_rect.width(), p_rect.height()};
}

// ---- Controls --------------------------------------------------------------

class CQtTextField : public CQtControlBase, public ITextField {
public:
    // The wrapper holds the layout's widget without deleting it; the widget stays in the dialog's
    // Qt tree, which outlives the wrapper cache.
    explicit CQtTextField(QLineEdit* p_p) : m_p(p_p) {}
    std::string Text() const override { return S(m_p->text()); }
    void SetText(const std::string& p_str) override { m_p->setText(Q(p_str)); }
    // Qt counts UTF-16 code units: a letter beyond the Basic Multilingual
    // Plane counts twice, so the field never holds more letters than asked.
    void SetMaxLength(int p_nCharacters) override { m_p->setMaxLength(p_nCharacters); }
    // Selecting all after focusing means the user's first keystroke replaces the current text.
    void Focus() override
    {
        m_p->setFocus(Qt::OtherFocusReason);
        m_p->selectAll();
    }
    // Checks both the widget's own focus flag and the application's focus widget, so the field
    // counts as focused in either case.
    bool HasFocus() const override { return m_p->hasFocus() || QApplication::focusWidget() == m_p; }
    // Maps the widget's local point (0, height) to global screen pixels, y down as Qt gives it.
    // For example, a field 24 pixels high whose top-left is at screen (100, 200) returns (100,
    // 224), the corner just below the field.
    SScreenPoint BottomLeftOnScreen() const override
    {
        const QPoint point = m_p->mapToGlobal(QPoint(0, m_p->height()));
        return {point.x(), point.y()};
    }

private:
    QLineEdit* m_p;
};

class CQtLabel : public CQtControlBase, public ILabel {
public:
    // Plain text format makes any markup-like characters in the strings show literally instead of
    // being rendered.
    explicit CQtLabel(QLabel* p_p) : m_p(p_p) { m_p->setTextFormat(Qt::PlainText); }
    std::string Text() const override { return S(m_p->text()); }
    void SetText(const std::string& p_str) override { m_p->setText(Q(p_str)); }

private:
    QLabel* m_p;
};

class CQtComboBox : public CQtControlBase, public IComboBox {
public:
    // NoInsert stops Return in an editable box from adding the typed text to the list as a new
    // item.
    explicit CQtComboBox(QComboBox* p_p) : m_p(p_p) { m_p->setInsertPolicy(QComboBox::NoInsert); }
    int Count() const override { return m_p->count(); }
    std::string ItemText(int p_i) const override { return S(m_p->itemText(p_i)); }
    // List edits go through Keeping so that an editable box does not lose what the user typed when
    // Qt changes the current item.
    void AddItem(const std::string& p_str) override { Keeping([&] { m_p->addItem(Q(p_str)); }); }
    void InsertItem(int p_i, const std::string& p_str) override { Keeping([&] { m_p->insertItem(p_i, Q(p_str)); }); }
    // Qt moves the current item, and with it the edit text, when the current
    // item goes: the text typed stays.
    void RemoveItem(int p_i) override { Keeping([&] { m_p->removeItem(p_i); }); }
    void SelectItem(int p_i) override { m_p->setCurrentIndex(p_i); }
    std::string Text() const override { return S(m_p->currentText()); }
    // An editable box takes any text as its edit text. A list-only box selects the matching item;
    // findText gives -1 for a title not in the list, which leaves no current item.
    void SetText(const std::string& p_str) override
    {
        if (m_p->isEditable())
            m_p->setEditText(Q(p_str));
        else
            m_p->setCurrentIndex(m_p->findText(Q(p_str)));
    }
    // Editable boxes have an inner line edit whose text is selected for replacement; list-only
    // boxes have none and only take focus.
    void Focus() override
    {
        m_p->setFocus(Qt::OtherFocusReason);
        if (QLineEdit* pEdit = m_p->lineEdit())
            pEdit->selectAll();
    }

private:
    // Saves the current text, runs the list change, and restores the text only for editable boxes
    // and only when the change altered it. For example, with "abc" typed while item "x" is
    // current, removing "x" makes Qt show another item's text, and "abc" is put back.
    template <typename F> void Keeping(F p_f)
    {
        const QString str = m_p->currentText();
        p_f();
        if (m_p->isEditable() && m_p->currentText() != str)
            m_p->setEditText(str);
    }

    QComboBox* m_p;
};

class CQtTableColumns : public CQtControlBase, public CQtHeaderColumns {
public:
    using CQtHeaderColumns::CQtHeaderColumns;
};

class CQtTableControl : public CQtControlBase, public CQtTable {
public:
    using CQtTable::CQtTable;
};

class CQtProgress : public CQtControlBase, public IProgressIndicator {
public:
    explicit CQtProgress(QProgressBar* p_p) : m_p(p_p) {}
    // Leaving the indeterminate state restores the 0..100 scale that SetValue assumes.
    void SetIndeterminate(bool p_b) override
    {
        // A range of 0..0 makes Qt's busy bar, animated by the style.
        if (p_b)
            m_p->setRange(0, 0);
        else
            m_p->setRange(0, 100);
    }
    bool IsIndeterminate() const override { return m_p->minimum() == 0 && m_p->maximum() == 0; }
    // Keeps the exact value for Value() but shows it clamped and rounded. For example, 42.6 shows
    // as 43 and 130 shows as 100, while Value() still returns 130.
    void SetValue(double p_d) override
    {
        m_dValue = p_d;
        m_p->setValue(static_cast<int>(std::lround(std::clamp(p_d, 0.0, 100.0))));
    }
    double Value() const override { return m_dValue; }

private:
    QProgressBar* m_p;
    double m_dValue = 0;
};

class CQtButton : public CQtControlBase, public IButton {
public:
    explicit CQtButton(QAbstractButton* p_p) : m_p(p_p) {}
    void SetHidden(bool p_b) override { m_p->setHidden(p_b); }
    bool IsHidden() const override { return m_p->isHidden(); }
    void SetEnabled(bool p_b) override { m_p->setEnabled(p_b); }
    bool IsEnabled() const override { return m_p->isEnabled(); }
    // A box in the mixed state reports unchecked, even though Qt's isChecked may be true for it.
    bool IsChecked() const override { return !IsMixed() && m_p->isChecked(); }
    void SetChecked(bool p_b) override
    {
        // Set ticked or not, a box flips at each click: the third, mixed
        // state is for a box set mixed (SetMixed), which keeps all three.
        if (auto* pBox = qobject_cast<QCheckBox*>(m_p)) {
            pBox->setTristate(false);
            pBox->setCheckState(p_b ? Qt::Checked : Qt::Unchecked);
        } else {
            m_p->setChecked(p_b);
        }
    }
    // Only a QCheckBox can be mixed; any other button kind always answers false.
    bool IsMixed() const override
    {
        auto* pBox = qobject_cast<QCheckBox*>(m_p);
        return pBox && pBox->checkState() == Qt::PartiallyChecked;
    }
    // Has an effect only on a QCheckBox; radio and push buttons ignore it. Making the box tristate
    // lets the user cycle through all three states afterwards.
    void SetMixed() override
    {
        if (auto* pBox = qobject_cast<QCheckBox*>(m_p)) {
            pBox->setTristate(true);
            pBox->setCheckState(Qt::PartiallyChecked);
        }
    }

private:
    QAbstractButton* m_p;
};

// Over a QComboBox (the tag in each item's data), or over any other widget
// as a container of radio buttons made one per item.
class CQtChoice : public CQtControlBase, public IChoice {
public:
    // m_pCombo is null for a non-combo widget, and every method then works on radio buttons inside
    // m_pBox. A vertical layout is added when the box has none, because AddItem puts each button
    // into the box's layout.
    explicit CQtChoice(QWidget* p_p) : m_pCombo(qobject_cast<QComboBox*>(p_p)), m_pBox(p_p)
    {
        if (!m_pCombo && !m_pBox->layout())
            new QVBoxLayout(m_pBox);
    }
    // Radio buttons leave the group before they are deleted, so the group never holds a dangling
    // pointer.
    void RemoveAllItems() override
    {
        if (m_pCombo) {
            m_pCombo->clear();
            return;
        }
        for (QRadioButton* pButton : m_apRadios) {
            m_group.removeButton(pButton);
            delete pButton;
        }
        m_apRadios.clear();
    }
    // The tag is kept as the combo item's data or as the button's "tag" property, and ItemTag
    // reads it back from the same place.
    void AddItem(const std::string& p_strTitle, int p_nTag) override
    {
        if (m_pCombo) {
            m_pCombo->addItem(Q(p_strTitle), p_nTag);
            return;
        }
        auto* pButton = new QRadioButton(Q(p_strTitle), m_pBox);
        pButton->setProperty("tag", p_nTag);
        m_pBox->layout()->addWidget(pButton);
        m_group.addButton(pButton);
        m_apRadios.push_back(pButton);
    }
    int Count() const override { return m_pCombo ? m_pCombo->count() : static_cast<int>(m_apRadios.size()); }
    // For radio buttons an index out of range throws std::out_of_range from at(); for a combo box
    // Qt returns empty text.
    std::string ItemTitle(int p_i) const override
    {
        return m_pCombo ? S(m_pCombo->itemText(p_i)) : S(m_apRadios.at(static_cast<size_t>(p_i))->text());
    }
    int ItemTag(int p_i) const override
    {
        return m_pCombo ? m_pCombo->itemData(p_i).toInt()
                        : m_apRadios.at(static_cast<size_t>(p_i))->property("tag").toInt();
    }
    // Returns -1 when no radio button is checked, for example just after the items were added.
    int SelectedIndex() const override
    {
        if (m_pCombo)
            return m_pCombo->currentIndex();
        for (size_t i = 0; i < m_apRadios.size(); ++i)
            if (m_apRadios[i]->isChecked())
                return static_cast<int>(i);
        return -1;
    }
    // Any index that matches no button, such as -1, unchecks them all.
    void SelectIndex(int p_i) override
    {
        if (m_pCombo) {
            m_pCombo->setCurrentIndex(p_i);
            return;
        }
        // An exclusive group cannot be emptied by unchecking.
        m_group.setExclusive(false);
        // Exclusivity is off during this loop, so every button can be set directly; turning it
        // back on does not change the buttons' states.
        for (size_t i = 0; i < m_apRadios.size(); ++i)
            m_apRadios[i]->setChecked(static_cast<int>(i) == p_i);
        m_group.setExclusive(true);
    }

private:
    QComboBox* m_pCombo;
    QWidget* m_pBox;
    QButtonGroup m_group;
    std::vector<QRadioButton*> m_apRadios;
};

// A button showing its colour over a checkerboard (so that transparency
// shows); a click opens the colour chooser with the alpha channel.
class CQtColorWell : public CQtControlBase, public CColorWellBase {
public:
    // The connection uses the button as its context, so it ends when the button is destroyed. The
    // colour is drawn at once so the button shows it before any pick.
    explicit CQtColorWell(QAbstractButton* p_p) : m_p(p_p)
    {
        QObject::connect(m_p, &QAbstractButton::clicked, m_p, [this] { Pick(); });
        CQtColorWell::ShowColor();
    }

private:
    // Components are passed as 0..1 floats, as QColor::fromRgbF expects.
    static QColor ToQColor(const CColor& p_color)
    {
        return QColor::fromRgbF(static_cast<float>(p_color.r), static_cast<float>(p_color.g),
                                static_cast<float>(p_color.b), static_cast<float>(p_color.a));
    }
    // The chooser's 8-bit components as the stored colours make them (each
    // n / 255 in single precision, alpha from the transparency 255 - n), so
    // that a picked colour is stored with exactly the bytes the user chose.
    static CColor FromQColor(const QColor& p_color)
    {
        // Packs red into the low byte, then green, then blue. For example, (255, 128, 0) gives
        // 0x0080FF, and an alpha of 128 becomes 1 - 127/255 = 128/255, about 0.502.
        const uint32_t nBGR = static_cast<uint32_t>(p_color.red()) | static_cast<uint32_t>(p_color.green()) << 8 |
                              static_cast<uint32_t>(p_color.blue()) << 16;
        return CColor::FromBGR(nBGR, 1.0f - static_cast<float>(255 - p_color.alpha()) / 255.0f);
    }
    // The scope closes before ChooserEnded runs, so only the dialog itself runs in the restricted
    // mode. A cancelled chooser returns an invalid QColor, which is reported as nullopt.
    void Pick()
    {
        QColor color;
        {
            CRunLoopModes::CScope scope;
            color = QColorDialog::getColor(ToQColor(ChooserStart()), m_p->window(), QString(),
                                           QColorDialog::ShowAlphaChannel | QColorDialog::DontUseNativeDialog);
        }
        ChooserEnded(color.isValid() ? std::optional<CColor>(FromQColor(color)) : std::nullopt);
    }
    // Fills a 36x16 pixmap with a white checkerboard of 4-pixel squares, then paints the colour
    // over it, so a translucent colour lets the squares show through. Each row of squares is
    // shifted by 4: the row at y=4 starts at x=(4/4)%2*4=4, giving grey squares at x 4, 12, 20 and
    // 28.
    void ShowColor() override
    {
        QPixmap pixmap(36, 16);
        pixmap.fill(Qt::white);
        QPainter painter(&pixmap);
        for (int y = 0; y < 16; y += 4)
            for (int x = (y / 4) % 2 * 4; x < 36; x += 8)
                painter.fillRect(x, y, 4, 4, Qt::lightGray);
        painter.fillRect(pixmap.rect(), ToQColor(Color()));
        painter.end();
        m_p->setIcon(QIcon(pixmap));
        m_p->setIconSize(pixmap.size());
    }

    QAbstractButton* m_p;
};

class CQtTextView : public CQtControlBase, public ITextView {
public:
    explicit CQtTextView(QPlainTextEdit* p_p) : m_p(p_p) {}
    std::string Text() const override { return S(m_p->toPlainText()); }
    void SetText(const std::string& p_str) override { m_p->setPlainText(Q(p_str)); }
    // Appends through a separate cursor at the document's end, so the text goes after the last
    // character wherever the user's cursor is. No newline is added.
    void AppendText(const std::string& p_str) override
    {
        QTextCursor cursor(m_p->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(Q(p_str));
    }
    // Keeps the application font's family and style and only sets the pixel size, rounded and at
    // least 1. For example, 11.5 gives 12 and 0.3 gives 1.
    void SetControlFont(double p_dSize) override
    {
        QFont font = QApplication::font();
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(p_dSize))));
        m_p->setFont(font);
    }

private:
    QPlainTextEdit* m_p;
};

// A missing widget gives a null wrapper; Control stores that null and warns about it.
template <typename TWrapper, typename TWidget> TWrapper* Wrap(TWidget* p_p)
{
    return p_p ? new TWrapper(p_p) : nullptr;
}

// ---- Alerts, panels, timers, desktop, printers -----------------------------

class CQtAlerts : public IAlerts {
public:
    // Uses at most the first three button titles. The first is the accepting, default button and
    // the last is the escape button. Returns the index of the button clicked, or the last index
    // when the box closed without a click, which is the same result as Escape. With no titles, one
    // "OK" button is shown, so the result is 0.
    int Run(const SAlert& p_alert, IWindow* p_pParent) override
    {
        QMessageBox box(WidgetOf(p_pParent));
        box.setWindowTitle(Q(p_alert.strTitle));
        box.setTextFormat(Qt::PlainText);
        box.setText(Q(p_alert.strMessage));
        box.setIcon(QMessageBox::NoIcon);
        std::vector<QAbstractButton*> apButtons;
        const std::vector<std::string> astr =
            p_alert.astrButtons.empty() ? std::vector<std::string>{"OK"} : p_alert.astrButtons;
        for (size_t i = 0; i < astr.size() && i < 3; ++i)
            apButtons.push_back(box.addButton(Q(astr[i]), i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
        // addButton with a text creates a QPushButton, so this downcast matches the object.
        box.setDefaultButton(static_cast<QPushButton*>(apButtons.front()));
        box.setEscapeButton(apButtons.back());
        {
            CRunLoopModes::CScope scope;
            box.exec();
        }
        for (size_t i = 0; i < apButtons.size(); ++i)
            if (box.clickedButton() == apButtons[i])
                return static_cast<int>(i);
        return static_cast<int>(apButtons.size()) - 1;
    }
};

// The second filter of a panel with its own rule of what to show.
const QString kszAllFilesFilter = QStringLiteral("All files (*)");

// Shows folders always and files by the panel's rule.
class CPanelFilter : public QSortFilterProxyModel {
public:
    // Keeps its own copy of the panel description, so the rule and types stay valid for as long as
    // the dialog uses the filter.
    explicit CPanelFilter(const SFilePanel& p_panel) : m_panel(p_panel) {}
    // The user chose to see every file rather than those the panel shows.
    void SetShowAll(bool p_b)
    {
        if (p_b == m_bShowAll)
            return;
        m_bShowAll = p_b;
        invalidateFilter();
    }

protected:
    // Rules in order: a source that is not a file-system model accepts every row; folders always
    // show so the user can navigate; a folder panel hides every file; "All files" shows every
    // file; the panel's own rule decides when set; otherwise an empty type list shows every file
    // and a non-empty one shows only files of those types.
    bool filterAcceptsRow(int p_nRow, const QModelIndex& p_parent) const override
    {
        const auto* pModel = qobject_cast<QFileSystemModel*>(sourceModel());
        if (!pModel)
            return true;
        const QModelIndex index = pModel->index(p_nRow, 0, p_parent);
        if (pModel->isDir(index))
            return true;
        if (m_panel.bFolders)
            return false;
        if (m_bShowAll)
            return true;
        const std::string strPath = S(pModel->filePath(index));
        if (m_panel.shouldShow)
            return m_panel.shouldShow(strPath);
        return m_panel.astrTypes.empty() || HasOneOfTypes(strPath, m_panel.astrTypes);
    }

private:
    SFilePanel m_panel;
    bool m_bShowAll = false;
};

// A save panel that asks about the file that will be written: the name as
// typed, with the first type appended where the panel's types call for it.
// Qt's own question is about the typed name only, and it adds its default
// suffix only to a name without any ("Mt. Cook" has " Cook"), so a typed
// "Mt. Cook" would replace "Mt. Cook.pdf" unasked.
class CSavePanel : public QFileDialog {
public:
    // The title is given to QFileDialog, and the panel is copied so that ChosenPath can apply its
    // types after the caller's struct is gone.
    CSavePanel(QWidget* p_pParent, const SFilePanel& p_panel)
        : QFileDialog(p_pParent, Q(p_panel.strTitle)), m_panel(p_panel)
    {
    }

    // The path the panel's answer stands for; empty when it has none.
    std::string ChosenPath() const
    {
        // Only the first selected name counts; SavePanelPath makes the final path from it and the
        // panel's types.
        const QStringList astr = selectedFiles();
        return astr.isEmpty() ? std::string() : SavePanelPath(S(astr.front()), m_panel);
    }

    void accept() override
    {
        // The typed name and the final path are both needed: a typed folder name is judged by
        // itself, while the overwrite question concerns the final path.
        const QStringList astrTyped = selectedFiles();
        const std::string strPath = ChosenPath();
        const QFileInfo info(Q(strPath));
        // A folder typed is opened (Qt's own handling); an existing file is
        // asked about.
        const bool bFolder = !astrTyped.isEmpty() && QFileInfo(astrTyped.front()).isDir();
        // Answering No returns without accepting, so the panel stays open for another name.
        if (!bFolder && !strPath.empty() && info.exists() && !info.isDir()) {
            const auto eAnswer =
                QMessageBox::warning(this, windowTitle(), info.fileName() + " already exists.\nDo you want to replace it?",
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
            if (eAnswer != QMessageBox::Yes)
                return;
        }
        QFileDialog::accept();
    }

private:
    SFilePanel m_panel;
};

class CQtFilePanels : public IFilePanels {
public:
    // The folder mode wins over the multiple-selection mode. The folder is remembered under the
    // panel's title only when something was chosen, so a cancel keeps the folder remembered
    // before.
    std::vector<std::string> RunOpen(const SFilePanel& p_panel, IWindow* p_pParent) override
    {
        QFileDialog dialog(WidgetOf(p_pParent), Q(p_panel.strTitle));
        Prepare(dialog, p_panel);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(p_panel.bFolders    ? QFileDialog::Directory
                           : p_panel.bMultiple ? QFileDialog::ExistingFiles
                                               : QFileDialog::ExistingFile);
        std::vector<std::string> astr;
        if (Exec(dialog))
            for (const QString& str : dialog.selectedFiles())
                astr.push_back(S(str));
        if (!astr.empty())
            m_mapLastFolder[p_panel.strTitle] = S(dialog.directory().absolutePath());
        return astr;
    }

    // Preselects the suggested name when there is one. An empty final path counts as a cancel. The
    // remembered folder is the one holding the final file, not the folder the dialog last showed.
    std::optional<std::string> RunSave(const SFilePanel& p_panel, IWindow* p_pParent) override
    {
        CSavePanel dialog(WidgetOf(p_pParent), p_panel);
        Prepare(dialog, p_panel);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The panel asks itself, about the path it answers.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (!p_panel.strName.empty())
            dialog.selectFile(Q(p_panel.strName));
        if (!Exec(dialog))
            return std::nullopt;
        const std::string strPath = dialog.ChosenPath();
        if (strPath.empty())
            return std::nullopt;
        m_mapLastFolder[p_panel.strTitle] = S(QFileInfo(Q(strPath)).absolutePath());
        return strPath;
    }

private:
    // The proxy filter is installed in every case and does the actual showing and hiding. When
    // there are types and no rule of the panel's own, Qt's name filter also limits the list.
    void Prepare(QFileDialog& p_dialog, const SFilePanel& p_panel) const
    {
        // Qt's own panel: the filter below needs its model, and tests drive it.
        p_dialog.setOption(QFileDialog::DontUseNativeDialog);
        p_dialog.setOption(QFileDialog::ReadOnly, !p_panel.bCanCreateFolders);
        // The types as the panel's filter. A panel with its own rule shows
        // what the rule shows, which may be more (files without an
        // extension): its filter names the types and lets every file through
        // to the rule, and a second one shows all files.
        const std::string strFilter = PanelNameFilter(p_panel);
        auto* pFilter = new CPanelFilter(p_panel);
        if (!strFilter.empty() && !p_panel.shouldShow) {
            p_dialog.setNameFilter(Q(strFilter));
        } else if (!strFilter.empty()) {
            // Keeps the filter's name and replaces its pattern list with "*". For example, "Images
            // (*.png *.jpg)" becomes "Images (*)", so the proxy's rule alone decides which files
            // show.
            const QString strShown = Q(strFilter.substr(0, strFilter.find(" (")) + " (*)");
            p_dialog.setOption(QFileDialog::HideNameFilterDetails);
            p_dialog.setNameFilters({strShown, kszAllFilesFilter});
            // The proxy is the context of the connection; choosing the second filter switches it
            // to showing every file, and choosing the first switches back.
            QObject::connect(&p_dialog, &QFileDialog::filterSelected, pFilter,
                             [pFilter](const QString& p_str) { pFilter->SetShowAll(p_str == kszAllFilesFilter); });
        }
        p_dialog.setDirectory(Q(StartFolder(p_panel)));
        p_dialog.setProxyModel(pFilter);
    }

    // The panel's own folder; else where a panel of the same title was last
    // confirmed in this run; else the documents folder (the home when it is
    // not there).
    std::string StartFolder(const SFilePanel& p_panel) const
    {
        if (!p_panel.strFolder.empty())
            return p_panel.strFolder;
        // A remembered folder is used only while it still exists as a folder; one deleted since
        // falls through to the documents folder.
        if (auto it = m_mapLastFolder.find(p_panel.strTitle); it != m_mapLastFolder.end() && QFileInfo(Q(it->second)).isDir())
            return it->second;
        const std::string strDocuments = FolderPath(EFolder::Documents, false);
        return QFileInfo(Q(strDocuments)).isDir() ? strDocuments : FolderPath(EFolder::Home, false);
    }

    // Runs the dialog's own event loop inside the mode scope; only an accepted dialog counts as a
    // choice.
    static bool Exec(QFileDialog& p_dialog)
    {
        CRunLoopModes::CScope scope;
        return p_dialog.exec() == QDialog::Accepted;
    }

    // Kept for the life of the services, keyed by panel title and shared by open and save panels
    // with the same title.
    std::map<std::string, std::string> m_mapLastFolder;
};

class CQtTimer : public ITimer {
public:
    // A timeout does not call the callback directly; it goes through CRunLoopModes::FireTimer with
    // this timer, its default-mode-only flag and the callback.
    CQtTimer()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { CRunLoopModes::FireTimer(this, m_bDefaultModeOnly, m_fire); });
    }
    // The timer is removed from CRunLoopModes before it is destroyed, since CRunLoopModes knows it
    // by its address.
    ~CQtTimer() override { CRunLoopModes::Forget(this); }

    // Restarting first makes CRunLoopModes forget anything still held for this timer. The interval
    // is rounded to whole milliseconds and never below 0: 1.5 s gives 1500 ms, 0.0004 s gives 0,
    // and a negative time fires at the next pass. QTimer::start restarts a timer that is already
    // running.
    void Start(double p_dSeconds, bool p_bRepeating, bool p_bDefaultModeOnly, std::function<void()> p_fire) override
    {
        CRunLoopModes::Forget(this);
        m_fire = std::move(p_fire);
        m_bDefaultModeOnly = p_bDefaultModeOnly;
        m_timer.setSingleShot(!p_bRepeating);
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.start(std::max(0, static_cast<int>(std::lround(p_dSeconds * 1000))));
    }
    void Stop() override
    {
        m_timer.stop();
        CRunLoopModes::Forget(this);
    }
    bool IsActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_fire;
    bool m_bDefaultModeOnly = false;
};

// Only letters, digits, "-" and "_" make an anchor: anything else could
// reach outside the help folder.
bool IsSafeAnchor(const std::string& p_str)
{
    if (p_str.empty())
        return false;
    // Each char is cast to unsigned char because isalnum's argument must be representable as one.
    // For example, "tables-2" passes, and "../x" fails at the first '.'.
    for (const char ch : p_str)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '-' && ch != '_')
            return false;
    return true;
}

// Only regular files count; a folder or a missing path gives false. stat follows symbolic links,
// so a link to a file counts as a file.
bool IsFile(const std::string& p_str)
{
    struct stat st;
    return stat(p_str.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

class CQtDesktop : public IDesktop {
public:
    // Falls back to index.html when the anchor has other characters or its page is missing. The
    // result says only whether the opener started; a later failure comes through p_failed.
    bool OpenHelp(const std::string& p_strAnchor, FFailed p_failed) override
    {
        const std::string strFolder = ResourceFolder() + "/help/";
        std::string strPage = strFolder + "index.html";
        if (IsSafeAnchor(p_strAnchor) && IsFile(strFolder + p_strAnchor + ".html"))
            strPage = strFolder + p_strAnchor + ".html";
        // A file URL: launchers take it whatever the path holds (blanks,
        // "#", "%"), where a bare path could be read as a URL of its own.
        const QString strUrl = QUrl::fromLocalFile(Q(strPage)).toString(QUrl::FullyEncoded);
        return Start("xdg-open", {strUrl}, strPage, std::move(p_failed));
    }
    // The attachment path goes as a separate argument after --attach, so blanks in it need no
    // quoting.
    bool SendMail(const std::string& p_strAttachment, FFailed p_failed) override
    {
        return Start("xdg-email", {"--attach", Q(p_strAttachment)}, p_strAttachment, std::move(p_failed));
    }
    // A URL that ExternalUrl turns down gives false at once, without starting a process and
    // without calling p_failed.
    bool OpenUrl(const std::string& p_strUrl, FFailed p_failed) override
    {
        const std::string strUrl = ExternalUrl(p_strUrl);
        if (strUrl.empty())
            return false;
        return Start("xdg-open", {Q(strUrl)}, strUrl, std::move(p_failed));
    }

private:
    // An argument list straight to the program: no shell sees the texts.
    // The process is not waited for; its end is heard on the main thread.
    // A process still running when the program ends is left running (the
    // opener may stay as long as the browser it started).
    static bool Start(const QString& p_strProgram, const QStringList& p_astrArguments, const std::string& p_strFile,
                      FFailed p_failed)
    {
        // The process lives on the heap because it outlives this call. It deletes itself later,
        // after failing to start or after finishing. Its input is the null device and its output
        // is forwarded to this program's own stdout and stderr.
        auto* pProcess = new QProcess();
        pProcess->setProgram(p_strProgram);
        pProcess->setArguments(p_astrArguments);
        pProcess->setStandardInputFile(QProcess::nullDevice());
        pProcess->setProcessChannelMode(QProcess::ForwardedChannels);
        const std::string strProgram = S(p_strProgram);
        const std::string strFile = "\nFile: " + p_strFile;
        // The flag is shared with the started handler, so it stays valid after this function
        // returns.
        auto pbStarted = std::make_shared<bool>(false);
        QObject::connect(pProcess, &QProcess::started, [pbStarted] { *pbStarted = true; });
        QObject::connect(pProcess, &QProcess::errorOccurred, [=](QProcess::ProcessError p_error) {
            // Only a failed start is handled here; crashes and exit codes are reported through
            // finished.
            if (p_error != QProcess::FailedToStart)
                return;
            pProcess->deleteLater();
            if (p_failed)
                p_failed(strProgram + " could not be started." + strFile);
        });
        // The process is always scheduled for deletion, even with no callback. Only a normal exit
        // with status 0 is silent: an exit with status 3, for example, reports "xdg-open ended
        // with status 3." followed by the file line.
        QObject::connect(pProcess, &QProcess::finished, [=](int p_nCode, QProcess::ExitStatus p_status) {
            pProcess->deleteLater();
            if (!p_failed)
                return;
            if (p_status != QProcess::NormalExit)
                p_failed(strProgram + " ended abnormally." + strFile);
            else if (p_nCode != 0)
                p_failed(strProgram + " ended with status " + std::to_string(p_nCode) + "." + strFile);
        });
        pProcess->start();
        // start() returns before the program is running, so a process that is still starting
        // counts as success, as does one whose started signal has already arrived.
        return *pbStarted || pProcess->state() != QProcess::NotRunning;
    }
};


}  // namespace

// ---- Windows ---------------------------------------------------------------

QWidget* WidgetOf(IWindow* p_pWindow)
{
    // The order of tests matters: a dialog is itself a QWidget and is returned as it is, a
    // CQtWindow gives the widget it holds, and any other window that is a QWidget gives its
    // top-level window. A null window or any other kind gives null.
    if (!p_pWindow)
        return nullptr;
    if (auto* pDialog = dynamic_cast<CQtDialogWindow*>(p_pWindow))
        return pDialog;
    if (auto* pWindow = dynamic_cast<CQtWindow*>(p_pWindow))
        return pWindow->Widget();
    if (auto* pWidget = dynamic_cast<QWidget*>(p_pWindow))
        return pWidget->window();
    return nullptr;
}

// A CQtWindow may have no widget: its frame and title are then empty, and setting a title does
// nothing.
SFrame CQtWindow::Frame() const
{
    return m_pWidget ? FrameOf(m_pWidget->geometry()) : SFrame{};
}

std::string CQtWindow::Title() const
{
    return m_pWidget ? S(m_pWidget->windowTitle()) : std::string();
}

void CQtWindow::SetTitle(const std::string& p_str)
{
    if (m_pWidget)
        m_pWidget->setWindowTitle(Q(p_str));
}

CQtDialogWindow::CQtDialogWindow(const std::string& p_strLayout, CFrameStore* p_pFrames)
    : m_strLayout(p_strLayout), m_pFrames(p_pFrames)
{
    // The layout's children must exist before the scans below, because findChildren sees only
    // widgets present at this point. Widgets added later are not connected.
    CLayoutRegistry::Setup(p_strLayout, this);
    // Buttons send the action named in their "action" property.
    for (QAbstractButton* pButton : findChildren<QAbstractButton*>()) {
        const QString strAction = pButton->property("action").toString();
        if (strAction.isEmpty())
            continue;
        QObject::connect(pButton, &QAbstractButton::clicked, this, [this, strAction] {
            if (m_pDelegate)
                m_pDelegate->OnAction(S(strAction));
        });
    }
    // Named text fields tell of the user's edits (textEdited: not of setText).
    for (QLineEdit* pField : findChildren<QLineEdit*>()) {
        const QString strName = pField->objectName();
        // Unnamed fields and Qt's internal widgets, whose names start with "qt_", are skipped
        // because the delegate could not tell them apart.
        if (strName.isEmpty() || strName.startsWith(QLatin1String("qt_")))
            continue;
        QObject::connect(pField, &QLineEdit::textEdited, this, [this, strName] {
            if (m_pDelegate)
                m_pDelegate->ControlTextDidChange(S(strName));
        });
    }
    // Editable combo boxes marked "tellsTextChanges" tell of the user's edits
    // under their own name, and take what is typed as it stands (no inline
    // completion from their list).
    for (QComboBox* pCombo : findChildren<QComboBox*>()) {
        // Boxes that are not editable, not marked, or have no line edit are skipped. The user's
        // edits are reported under the combo's name, not the name of its inner line edit.
        if (!pCombo->isEditable() || !pCombo->property("tellsTextChanges").toBool() || !pCombo->lineEdit())
            continue;
        // With no completer, typing a prefix of a list item does not fill in the rest.
        pCombo->setCompleter(nullptr);
        const QString strName = pCombo->objectName();
        QObject::connect(pCombo->lineEdit(), &QLineEdit::textEdited, this, [this, strName] {
            if (m_pDelegate)
                m_pDelegate->ControlTextDidChange(S(strName));
        });
    }
    // A text field or editable combo box marked "returnAction" sends that
    // action on Return or Enter, and the key goes no further: the default
    // button does not see it (a search box filters on Return, it does not
    // close its dialog).
    for (QWidget* pWidget : findChildren<QWidget*>()) {
        const QString strAction = pWidget->property(kReturnAction).toString();
        if (strAction.isEmpty())
            continue;
        auto* pCombo = qobject_cast<QComboBox*>(pWidget);
        QWidget* pField = pCombo ? pCombo->lineEdit() : qobject_cast<QLineEdit*>(pWidget);
        if (!pField)
            continue;
        // The action is copied onto the inner line edit, so eventFilter can read it from whichever
        // object it is watching.
        pField->setProperty(kReturnAction, strAction);
        pField->installEventFilter(this);
        // A combo box with the focus hands its keys to its text by a direct
        // call, past the text's filters: it is watched itself.
        if (pCombo)
            pCombo->installEventFilter(this);
    }
    // Pop-ups send theirs when the user chooses an item.
    for (QComboBox* pCombo : findChildren<QComboBox*>()) {
        const QString strAction = pCombo->property("action").toString();
        if (strAction.isEmpty())
            continue;
        // activated is sent only for the user's choice, so setting the current item in code sends
        // no action.
        QObject::connect(pCombo, &QComboBox::activated, this, [this, strAction] {
            if (m_pDelegate)
                m_pDelegate->OnAction(S(strAction));
        });
    }
}

// Consumes Return and Enter only on watched objects that carry the property, after sending their
// action; every other event goes to QDialog's handling unchanged. The key is consumed even when
// there is no delegate.
bool CQtDialogWindow::eventFilter(QObject* p_pWatched, QEvent* p_pEvent)
{
    if (p_pEvent->type() != QEvent::KeyPress)
        return QDialog::eventFilter(p_pWatched, p_pEvent);
    const int nKey = static_cast<QKeyEvent*>(p_pEvent)->key();
    if (nKey != Qt::Key_Return && nKey != Qt::Key_Enter)
        return QDialog::eventFilter(p_pWatched, p_pEvent);
    const QString strAction = p_pWatched->property(kReturnAction).toString();
    if (strAction.isEmpty())
        return QDialog::eventFilter(p_pWatched, p_pEvent);
    if (m_pDelegate)
        m_pDelegate->OnAction(S(strAction));
    return true;
}

// Clearing the delegate first means nothing that runs during teardown reaches it. A RunModal loop
// still running is ended so that its call can return.
CQtDialogWindow::~CQtDialogWindow()
{
    m_pDelegate = nullptr;
    if (m_pLoop)
        m_pLoop->exit(0);
}

SFrame CQtDialogWindow::Frame() const
{
    return FrameOf(geometry());
}

std::string CQtDialogWindow::Title() const
{
    return S(windowTitle());
}

void CQtDialogWindow::SetTitle(const std::string& p_str)
{
    setWindowTitle(Q(p_str));
}

// A fixed-size layout, or equal minimum and maximum sizes, means the user cannot resize the
// window.
bool CQtDialogWindow::Resizable() const
{
    if (layout() && layout()->sizeConstraint() == QLayout::SetFixedSize)
        return false;
    return minimumSize() != maximumSize();
}

// Recording that a frame was given stops the first show from widening the window over it.
void CQtDialogWindow::SetFrame(const SFrame& p_frame)
{
    m_bFrameGiven = true;
    setGeometry(p_frame.x, p_frame.y, p_frame.width, p_frame.height);
}

// Forgetting the last asked size lets the next resize ask again under the new ratio.
void CQtDialogWindow::SetContentAspectRatio(int p_nWidth, int p_nHeight)
{
    m_sizeAspect = QSize(p_nWidth, p_nHeight);
    m_sizeAsked = QSize();
}

// Fits the new size to the ratio, within the screen's available area, and asks for the fitted
// size. The window's own resize then arrives with that size and clears the record. If the window
// manager answers with another size that fits to the same request, it is not asked again, so the
// two cannot keep resizing each other. Maximized and full-screen windows are left alone.
void CQtDialogWindow::resizeEvent(QResizeEvent* p_pEvent)
{
    QDialog::resizeEvent(p_pEvent);
    if (m_sizeAspect.isEmpty() || isMaximized() || isFullScreen())
        return;
    const QSize sizeOld = p_pEvent->oldSize(), sizeNew = p_pEvent->size();
    const SFrame limit = screen() ? FrameOf(screen()->availableGeometry()) : SFrame{};
    const SFrame fitted =
        KeepAspectRatio({0, 0, sizeOld.width(), sizeOld.height()}, {0, 0, sizeNew.width(), sizeNew.height()},
                        m_sizeAspect.width(), m_sizeAspect.height(), limit);
    const QSize sizeFitted(fitted.width, fitted.height);
    if (sizeFitted == sizeNew) {
        m_sizeAsked = QSize();
        return;
    }
    if (sizeFitted == m_sizeAsked)
        return;
    m_sizeAsked = sizeFitted;
    resize(sizeFitted);
}

// Looks the container up by object name. A view host that is already its direct child is reused,
// so repeated calls give the same host. A new host fills the container's layout with zero margins,
// and a vertical layout is made when the container has none.
IViewHost* CQtDialogWindow::ViewHost(const std::string& p_strName)
{
    auto* pContainer = findChild<QWidget*>(Q(p_strName));
    if (!pContainer)
        return nullptr;
    if (auto* pHost = pContainer->findChild<CQtViewHost*>(QString(), Qt::FindDirectChildrenOnly))
        return pHost;
    auto* pHost = new CQtViewHost(pContainer);
    auto* pLayout = pContainer->layout() ? pContainer->layout() : new QVBoxLayout(pContainer);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addWidget(pHost);
    return pHost;
}

void CQtDialogWindow::SetTopLeft(SScreenPoint p_point)
{
    move(p_point.x, p_point.y);
}

// The name is stored even when there is no frame store, so SaveFrame can use it. A hidden window
// is first sized to its layout, so the current frame is real when the saved frame is placed on the
// screens. A resizable window takes the whole frame; a fixed one keeps its size and only moves.
void CQtDialogWindow::SetAutosaveName(const std::string& p_strName)
{
    m_strAutosave = p_strName;
    if (m_strAutosave.empty() || !m_pFrames)
        return;
    const std::optional<SFrame> saved = m_pFrames->Get(m_strAutosave);
    if (!saved)
        return;
    if (!isVisible())
        adjustSize();
    const SFrame frame = PlaceSavedFrame(*saved, Frame(), Resizable(), QtScreens());
    if (Resizable())
        SetFrame(frame);
    else
        move(frame.x, frame.y);
}

// Called on each hide; it does nothing without an autosave name or a frame store.
void CQtDialogWindow::SaveFrame()
{
    if (!m_strAutosave.empty() && m_pFrames)
        m_pFrames->Set(m_strAutosave, Frame());
}

void CQtDialogWindow::SetParentWindow(IWindow* p_pParent)
{
    // A transient parent keeps the window above its parent without Qt
    // owning (and deleting) it: the controller owns the window.
    QWidget* pParent = WidgetOf(p_pParent);
    // winId() forces the native window to exist, so windowHandle() is non-null below. A null or
    // windowless parent clears the transient parent.
    winId();
    if (windowHandle())
        windowHandle()->setTransientParent(pParent && pParent->window()->windowHandle()
                                               ? pParent->window()->windowHandle()
                                               : nullptr);
}

// A non-modal window shown above its parent and brought to the front.
void CQtDialogWindow::ShowAsChild(IWindow* p_pParent)
{
    SetParentWindow(p_pParent);
    setWindowModality(Qt::NonModal);
    show();
    raise();
}

// Only the transient link is cut; the window stays as it is.
void CQtDialogWindow::RemoveFromParent()
{
    if (windowHandle())
        windowHandle()->setTransientParent(nullptr);
}

void CQtDialogWindow::Close()
{
    // A window already closed is not closed again, so the delegate is told only once.
    if (m_bClosed)
        return;
    close();
}

// Escape and any other reject go through Close, so the delegate hears WindowWillClose instead of
// QDialog just hiding the window.
void CQtDialogWindow::reject()
{
    Close();
}

void CQtDialogWindow::closeEvent(QCloseEvent* p_pEvent)
{
    // The close is always accepted and QDialog's own handler is not called. m_bInClose stops a
    // nested close, made by the delegate during WindowWillClose, from telling it a second time.
    // m_bClosed stays set until the next show.
    p_pEvent->accept();
    if (m_bInClose || m_bClosed)
        return;
    m_bInClose = true;
    if (m_pDelegate)
        m_pDelegate->WindowWillClose();
    m_bInClose = false;
    m_bClosed = true;
}

void CQtDialogWindow::showEvent(QShowEvent* p_pEvent)
{
    // Reshowing resets the closed state, so a later close tells the delegate again.
    m_bClosed = false;
    // The layout's first size, unless a frame was given.
    if (!m_bShownBefore && !m_bFrameGiven && Resizable())
        WidenForToolbars();
    m_bShownBefore = true;
    QDialog::showEvent(p_pEvent);
}

// Widens the window enough for each visible toolbar to reach its preferred width, within the
// screen's width, and never narrows it. For example, a 600-pixel window with a toolbar 580 wide
// that prefers 700 needs 600 - 580 + 700 = 720.
void CQtDialogWindow::WidenForToolbars()
{
    int nWidth = width();
    for (QToolBar* pBar : findChildren<QToolBar*>())
        if (pBar->isVisibleTo(this))
            nWidth = std::max(nWidth, width() - pBar->width() + pBar->sizeHint().width());
    if (screen())
        nWidth = std::min(nWidth, screen()->availableGeometry().width());
    if (nWidth > width())
        resize(nWidth, height());
}

void CQtDialogWindow::hideEvent(QHideEvent* p_pEvent)
{
    // The frame is saved on every hide, not only on close.
    SaveFrame();
    QDialog::hideEvent(p_pEvent);
    // Hidden without a stop: the run ends as cancelled.
    if (m_pLoop && !m_bStopped)
        StopModal(0);
}

// The stop flag is checked after showing because handlers run during show() may already have
// called StopModal, and entering the loop then would wait for a stop that has already happened. A
// StopModal(2) from an action ends the loop and returns 2; a hide without a stop returns 0. The
// window is hidden and made non-modal again before returning.
int CQtDialogWindow::RunModal(IWindow* p_pParent)
{
    SetParentWindow(p_pParent);
    setWindowModality(Qt::ApplicationModal);
    m_bStopped = false;
    m_nStopCode = 0;
    CRunLoopModes::CScope scope;
    show();
    raise();
    activateWindow();
    if (!m_bStopped) {
        QEventLoop loop;
        m_pLoop = &loop;
        loop.exec(QEventLoop::DialogExec);
        m_pLoop = nullptr;
    }
    if (isVisible())
        hide();
    setWindowModality(Qt::NonModal);
    return m_nStopCode;
}

// Window-modal only for a sheet that has a parent; otherwise modal to the whole application. The
// EnterTracking here is matched by the LeaveTracking in EndModalSession, and m_bInSession makes a
// second Begin or End do nothing.
void CQtDialogWindow::BeginModalSession(IWindow* p_pParent, bool p_bSheet)
{
    if (m_bInSession)
        return;
    SetParentWindow(p_pParent);
    setWindowModality(p_bSheet && p_pParent ? Qt::WindowModal : Qt::ApplicationModal);
    m_bStopped = false;
    m_nStopCode = 0;
    m_bInSession = true;
    CRunLoopModes::EnterTracking();
    show();
    raise();
}

// Runs the pending events once and returns kRunContinues until StopModal has been called; the
// caller must keep calling and then call EndModalSession.
int CQtDialogWindow::RunModalSessionOnce()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return m_bStopped ? m_nStopCode : kRunContinues;
}

void CQtDialogWindow::EndModalSession()
{
    if (!m_bInSession)
        return;
    m_bInSession = false;
    CRunLoopModes::LeaveTracking();
}

// Serves both runs: a polled session sees the flag on its next call, and a RunModal loop is ended
// at once.
void CQtDialogWindow::StopModal(int p_nCode)
{
    m_nStopCode = p_nCode;
    m_bStopped = true;
    if (m_pLoop)
        m_pLoop->exit(p_nCode);
}

// The key joins the wrapper type with the widget name, so the same name asked for as different
// kinds gets separate wrappers; for example, "OK" as a Button and as a ColorWell. A failed lookup
// stores null too, so the warning is given once per kind and name. The header kind takes a table's
// horizontal header, or else a tree's header.
template <typename TControl, typename TWidget> TControl* CQtDialogWindow::Control(const std::string& p_strName)
{
    const std::string strKey = std::string(typeid(TControl).name()) + ":" + p_strName;
    auto it = m_mapControls.find(strKey);
    if (it == m_mapControls.end()) {
        CQtControlBase* pControl = nullptr;
        if constexpr (std::is_same_v<TWidget, QHeaderView>) {
            QAbstractItemView* pView = findChild<QTableView*>(Q(p_strName));
            QHeaderView* pHeader = nullptr;
            if (auto* pTable = qobject_cast<QTableView*>(pView))
                pHeader = pTable->horizontalHeader();
            else if (auto* pTree = findChild<QTreeView*>(Q(p_strName)))
                pHeader = pTree->header();
            pControl = Wrap<TControl>(pHeader);
        } else {
            pControl = Wrap<TControl>(findChild<TWidget*>(Q(p_strName)));
        }
        if (!pControl)
            qWarning("Layout \"%s\" has no control \"%s\" of the kind asked for", m_strLayout.c_str(),
                     p_strName.c_str());
        it = m_mapControls.emplace(strKey, std::unique_ptr<CQtControlBase>(pControl)).first;
    }
    return dynamic_cast<TControl*>(it->second.get());
}

ITextField* CQtDialogWindow::TextField(const std::string& p_strName)
{
    return Control<CQtTextField, QLineEdit>(p_strName);
}

ILabel* CQtDialogWindow::Label(const std::string& p_strName)
{
    return Control<CQtLabel, QLabel>(p_strName);
}

IComboBox* CQtDialogWindow::ComboBox(const std::string& p_strName)
{
    return Control<CQtComboBox, QComboBox>(p_strName);
}

ITableColumns* CQtDialogWindow::TableColumns(const std::string& p_strName)
{
    return Control<CQtTableColumns, QHeaderView>(p_strName);
}

ITable* CQtDialogWindow::Table(const std::string& p_strName)
{
    return Control<CQtTableControl, QTableView>(p_strName);
}

IProgressIndicator* CQtDialogWindow::ProgressIndicator(const std::string& p_strName)
{
    return Control<CQtProgress, QProgressBar>(p_strName);
}

// Works on any widget by name; an unknown name is ignored here and reads as disabled below.
void CQtDialogWindow::SetControlEnabled(const std::string& p_strName, bool p_b)
{
    if (QWidget* p = findChild<QWidget*>(Q(p_strName)))
        p->setEnabled(p_b);
}

bool CQtDialogWindow::IsControlEnabled(const std::string& p_strName) const
{
    const QWidget* p = findChild<QWidget*>(Q(p_strName));
    return p && p->isEnabled();
}

IButton* CQtDialogWindow::Button(const std::string& p_strName)
{
    return Control<CQtButton, QAbstractButton>(p_strName);
}

ITextView* CQtDialogWindow::TextView(const std::string& p_strName)
{
    return Control<CQtTextView, QPlainTextEdit>(p_strName);
}

// Any named widget can be a choice: a combo box is used directly, and any other widget holds radio
// buttons.
IChoice* CQtDialogWindow::Choice(const std::string& p_strName)
{
    return Control<CQtChoice, QWidget>(p_strName);
}

IColorWell* CQtDialogWindow::ColorWell(const std::string& p_strName)
{
    return Control<CQtColorWell, QAbstractButton>(p_strName);
}

ITabView* CQtDialogWindow::TabView(const std::string& p_strName)
{
    // An empty entry, from a missing tab widget, is looked up again on every call, with the
    // warning given each time.
    std::unique_ptr<ITabView>& p = m_mapTabViews[p_strName];
    if (!p)
        p = NewQtTabView(findChild<QTabWidget*>(Q(p_strName)));
    if (!p)
        qWarning("Layout \"%s\" has no tab view \"%s\"", m_strLayout.c_str(), p_strName.c_str());
    return p.get();
}

IToolbar* CQtDialogWindow::Toolbar(const std::string& p_strName)
{
    std::unique_ptr<IToolbar>& p = m_mapToolbars[p_strName];
    // A missing toolbar is not stored: each call warns again and returns null. The text-only style
    // is set once, when the wrapper is made.
    if (!p) {
        auto* pBar = findChild<QToolBar*>(Q(p_strName));
        if (!pBar) {
            qWarning("Layout \"%s\" has no toolbar \"%s\"", m_strLayout.c_str(), p_strName.c_str());
            return nullptr;
        }
        // Labels only, small: the items have no images.
        pBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        p = std::make_unique<CQtToolbar>(pBar);
    }
    return p.get();
}

// ---- The system ------------------------------------------------------------

std::vector<SFrame> QtScreens()
{
    // Each screen's available area, without the desktop's panels, in the order Qt lists the
    // screens, with y down.
    std::vector<SFrame> a;
    for (QScreen* pScreen : QGuiApplication::screens())
        a.push_back(FrameOf(pScreen->availableGeometry()));
    return a;
}

// The services are made once, so the references returned by the accessors stay valid for the life
// of the window system.
CQtWindowSystem::CQtWindowSystem()
    : m_pAlerts(std::make_unique<CQtAlerts>()),
      m_pPanels(std::make_unique<CQtFilePanels>()),
      m_pDesktop(std::make_unique<CQtDesktop>()),
      m_pPrinters(std::make_unique<CQtPrinters>()),
      m_pMenus(std::make_unique<CQtMenus>())
{
}

CQtWindowSystem::~CQtWindowSystem() = default;

std::unique_ptr<IDialogWindow> CQtWindowSystem::CreateDialogWindow(const std::string& p_strLayout)
{
    // An unknown layout gives null with a warning. Each dialog keeps a pointer to this system's
    // frame store, so every dialog's autosaved frames live in one place.
    if (!CLayoutRegistry::Has(p_strLayout)) {
        qWarning("No dialog layout is named \"%s\"", p_strLayout.c_str());
        return nullptr;
    }
    return std::make_unique<CQtDialogWindow>(p_strLayout, &m_frames);
}

std::unique_ptr<ITimer> CQtWindowSystem::CreateTimer()
{
    return std::make_unique<CQtTimer>();
}

IAlerts& CQtWindowSystem::Alerts()
{
    return *m_pAlerts;
}

IFilePanels& CQtWindowSystem::FilePanels()
{
    return *m_pPanels;
}

IDesktop& CQtWindowSystem::Desktop()
{
    return *m_pDesktop;
}

IPrinters& CQtWindowSystem::Printers()
{
    return *m_pPrinters;
}

IMenus& CQtWindowSystem::Menus()
{
    return *m_pMenus;
}

void CQtWindowSystem::Defer(std::function<void()> p_do)
{
    // A zero-delay single shot with the application as context runs the function on a later pass
    // of the event loop, after the current handler returns.
    QTimer::singleShot(0, qApp, std::move(p_do));
}

void CQtWindowSystem::ShowBusy(bool p_bBusy)
{
    // The X server gets the pointer at once: the wait that follows takes no
    // events.
    if (p_bBusy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

std::vector<SFrame> CQtWindowSystem::Screens()
{
    return QtScreens();
}

void CQtWindowSystem::SetMenuBar(QMenuBar* p_pBar)
{
    // The bar is handed to the menu service, which owns the work of filling it.
    m_pMenus->SetMenuBar(p_pBar);
}

}  // namespace platform
