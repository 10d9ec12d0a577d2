/*
 * A modal Qt dialog that searches a memory table's Address field as the user types and returns the
 * chosen record's position. Each text change runs Search, which rebuilds the list and the parallel
 * m_aRecords vector of record indices. Choose reads the current row's North and East, puts them in
 * the view's projection and accepts. Without SetMemoryTable nothing is listed. DoModal restores
 * and saves the window frame under the autosave name.
 */
#include "app/PlainAddressSearchDialog.h"

#include "app/HelpAnchors.h"
#include "app/OrografView.h"
#include "foundation/MemoryTable.h"
#include "foundation/Query.h"
#include "geodesy/WorldPoint.h"
#include "platform/ui/FrameStore.h"
#include "platform/ui/QtWindowSystem.h"
#include "platform/ui/WindowSystem.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// The field type of text columns: only visible fields of this type are joined into a row's label.
constexpr int kTextField = 1;

}  // namespace

PlainAddressSearchDialog::PlainAddressSearchDialog()
    : m_pField(new QLineEdit(this)),
      m_pList(new QListWidget(this)),
      m_pButtons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setObjectName("AddressSearchDialog");
    m_pField->setObjectName("m_txtSearch");
    m_pList->setObjectName("m_lstResults");
    m_pField->setPlaceholderText("Number, street, place");
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pField);
    pLayout->addWidget(m_pList);
    pLayout->addWidget(m_pButtons);
    resize(360, 420);
    // OK stays disabled until a row is current, which the currentRowChanged handler tracks.
    m_pButtons->button(QDialogButtonBox::Ok)->setEnabled(false);
    connect(m_pField, &QLineEdit::textChanged, this, [this] { Search(); });
    connect(m_pList, &QListWidget::currentRowChanged, this,
            [this](int p_i) { m_pButtons->button(QDialogButtonBox::Ok)->setEnabled(p_i >= 0); });
    connect(m_pList, &QListWidget::itemActivated, this, [this] { Choose(); });
    connect(m_pButtons, &QDialogButtonBox::accepted, this, [this] { Choose(); });
    connect(m_pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The Help button exists only after SetHelp adds it.
    connect(m_pButtons, &QDialogButtonBox::helpRequested, this, [this] { OpenHelpPage(m_strHelp); });
}

PlainAddressSearchDialog::~PlainAddressSearchDialog() = default;

void PlainAddressSearchDialog::SetTitle(const std::string& p_strTitle)
{
    setWindowTitle(QString::fromUtf8(p_strTitle.c_str()));
}

void PlainAddressSearchDialog::SetHelp(const std::string& p_strAnchor)
{
    m_strHelp = p_strAnchor;
    if (!m_pButtons->button(QDialogButtonBox::Help))
        m_pButtons->addButton(QDialogButtonBox::Help);
}

void PlainAddressSearchDialog::Search()
{
    // Clearing the list and m_aRecords together keeps row i matched to record i.
    m_pList->clear();
    m_aRecords.clear();
    const std::string strText = m_pField->text().toStdString();
    // Empty text, or text of spaces only, lists nothing.
    if (!m_pTable || strText.find_first_not_of(' ') == std::string::npos)
        return;
    const char* szField = "Address";
    // The table keeps the query in its pool; it is read at once, before
    // another query can replace it there.
    CQuery* pQuery = m_pTable->GetQuery(new CSelectCriteria(szField, strText.c_str(), ecWordStartsWith));
    if (!pQuery)
        return;
    // This is -1 when the table has no HideOnScreen field, and then no row is hidden.
    const int iHidden = m_pTable->FieldIndexOf("HideOnScreen");
    std::vector<int> aiShown;
    for (int f = 0; f < m_pTable->FieldCount(); ++f)
        if (m_pTable->FieldVisible(f) && m_pTable->FieldType(f) == kTextField)
            aiShown.push_back(f);
    // Listing stops at kMaxRows rows, and skipped hidden records do not count toward that limit.
    for (int i = 0; i < pQuery->Count() && m_pList->count() < kMaxRows; ++i) {
        const int nRecord = pQuery->RecordIndex(i);
        if (m_bHideInvisibles && iHidden >= 0 && m_pTable->AsBool(nRecord, iHidden))
            continue;
        QStringList astr;
        for (int f : aiShown)
            if (const char* sz = m_pTable->AsConstString(nRecord, f); sz && *sz)
                astr << QString::fromUtf8(sz);
        m_pList->addItem(astr.join(", "));
        m_aRecords.push_back(nRecord);
    }
    // Selecting row 0 enables OK, so OK or Enter picks the first match.
    if (m_pList->count() > 0)
        m_pList->setCurrentRow(0);
}

void PlainAddressSearchDialog::Choose()
{
    const int i = m_pList->currentRow();
    // A stale or empty selection, or a missing table, returns without accepting.
    if (i < 0 || i >= static_cast<int>(m_aRecords.size()) || !m_pTable)
        return;
    CWorldPoint wpt;
    wpt.Set(m_pTable->AsInt(m_aRecords[static_cast<size_t>(i)], "North"),
            m_pTable->AsInt(m_aRecords[static_cast<size_t>(i)], "East"), 0, 0);
    wpt.SetProjection(static_cast<EProjection>(m_pView ? m_pView->Projection() : 0));
    m_ptChosen = wpt.ProjectedPoint();
    accept();
}

bool PlainAddressSearchDialog::DoModal(const std::string& p_strAutosaveName, platform::IWindow* p_pParent)
{
    // Only a Qt window parent with a widget makes the dialog window-modal on that parent.
    if (auto* pParent = dynamic_cast<platform::CQtWindow*>(p_pParent); pParent && pParent->Widget()) {
        setParent(pParent->Widget(), windowFlags() | Qt::Dialog);
        setWindowModality(Qt::WindowModal);
    }
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    // A missing or empty stored frame leaves the size set in the constructor.
    if (pSystem && !p_strAutosaveName.empty())
        if (std::optional<platform::SFrame> frame = pSystem->Frames().Get(p_strAutosaveName); frame && !frame->IsEmpty())
            setGeometry(frame->x, frame->y, frame->width, frame->height);
    m_pField->setFocus();
    const bool bOk = exec() == QDialog::Accepted;
    // The frame is saved whether the dialog was accepted or cancelled.
    if (pSystem && !p_strAutosaveName.empty())
        pSystem->Frames().Set(p_strAutosaveName, {x(), y(), width(), height()});
    return bOk;
}
