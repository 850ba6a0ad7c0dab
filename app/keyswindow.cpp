/*
 * Shows the entries of KeysAndMouse in a read-only table, opened from an item of the Help menu.
 * TKeysCommand adds that item when it is constructed and creates the dialog at the first Show,
 * then reuses it. The rows are filled once, in the dialog's constructor.
 */
#include "app/keyswindow.h"

#include "app/keyslist.h"
#include "app/plot.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

TKeysWindow::TKeysWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("KeysWindow"));
    setWindowTitle(QStringLiteral("Keys and mouse"));
    const std::vector<TKeyEntry>& keys = KeysAndMouse();
    m_table = new QTableWidget(static_cast<int>(keys.size()), 2, this);
    m_table->setObjectName(QStringLiteral("KeysTable"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Keys"), QStringLiteral("What it does")});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setWordWrap(false);
    for (int row = 0; row < static_cast<int>(keys.size()); ++row) {
        m_table->setItem(row, 0, new QTableWidgetItem(QString::fromUtf8(keys[static_cast<size_t>(row)].keys)));
        m_table->setItem(row, 1, new QTableWidgetItem(QString::fromUtf8(keys[static_cast<size_t>(row)].what)));
    }
    // Measures the texts, so it has to follow the loop that fills the rows.
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setStretchLastSection(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // A Close button has the reject role, so its click arrives as rejected. Closing only hides the
    // dialog, which keeps m_window usable for the next Show.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addWidget(buttons);
    resize(560, 420);
}

// The form's Help menu must already exist: BuildForm makes the menus before it calls
// BuildFeatures.
TKeysCommand::TKeysCommand(TForm1& form) : QObject(&form), m_form(form)
{
    setObjectName(QStringLiteral("KeysCommand"));
    QAction* item = AddExtraItem(form.MenuItemHelp, "MenuItemHelpKeys", QStringLiteral("Keys and mouse"));
    connect(item, &QAction::triggered, this, &TKeysCommand::Show);
}

void TKeysCommand::Show()
{
    if (!m_window)
        m_window = new TKeysWindow(&m_form);
    m_window->show();
    // For a window that is already open behind others, show changes nothing; raising and
    // activating bring it forward.
    m_window->raise();
    m_window->activateWindow();
}
