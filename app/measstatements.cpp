/*
 * Runs measurement statements on the table the window shows and lists the results in a dock. A
 * file goes through RunFile and a plain text through RunText; both end in Show, which parses the
 * text, runs it and fills the rows. m_fileName and m_text keep what ran last, an empty m_fileName
 * standing for a plain text, and FileLoaded uses them to repeat the run. The table is asked for
 * through a callback at each use, so a run works on the one current at that moment.
 */
#include "app/measstatements.h"

#include "data/numbertext.h"
#include "data/table.h"
#include "meas/statements.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kTitle = QStringLiteral("Run measurements");
// Enough digits to compare with a simulator's own printout.
constexpr int kPrecision = 15;
constexpr int kExponentDigits = 3;

// An absent value becomes an empty cell, not a zero.
QString Number(const std::optional<double>& v)
{
    return v ? NumberText(*v, kPrecision, kExponentDigits) : QString();
}

}  // namespace

// The window is the QObject parent and deletes this object with itself. The dock is not made here
// but on the first run that has a table.
TMeasStatementsCommand::TMeasStatementsCommand(QMainWindow& window, QMenu& tools,
                                               std::function<std::shared_ptr<const TDataTable>()> table)
    : QObject(&window), m_window(window), m_tableOf(std::move(table))
{
    m_action = tools.addAction(QStringLiteral("Run measurements…"));
    m_action->setObjectName(QStringLiteral("MenuItemToolsRunMeasurements"));
    connect(m_action, &QAction::triggered, this, &TMeasStatementsCommand::Choose);
}

void TMeasStatementsCommand::Choose()
{
    QFileDialog dialog(&m_window, kTitle);
    dialog.setObjectName(QStringLiteral("OpenDialogMeasurements"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("Measurement statements (*.meas *.cir *.sp *.net *.txt)"),
                           QStringLiteral("All files (*)")});
    // Opens in the folder of the last statements file. m_fileName is empty before the first run
    // and after RunText; then the folder of the data file is used, if one is loaded.
    if (!m_fileName.isEmpty())
        dialog.setDirectory(QFileInfo(m_fileName).absolutePath());
    else if (const auto table = m_tableOf())
        dialog.setDirectory(QFileInfo(table->FileName).absolutePath());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    RunFile(dialog.selectedFiles().constFirst());
}

bool TMeasStatementsCommand::RunFile(const QString& fileName)
{
    if (!m_tableOf()) {
        QMessageBox::warning(&m_window, kTitle, QStringLiteral("No file is loaded."));
        return false;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        QMessageBox::warning(&m_window, kTitle, QStringLiteral("Cannot open file ") + fileName);
        return false;
    }
    // Set only once the file is open: a failed choice leaves the earlier statements in place for
    // the next load.
    m_fileName = fileName;
    Show(QString::fromUtf8(file.readAll()));
    return true;
}

void TMeasStatementsCommand::RunText(const QString& text)
{
    // Without this, FileLoaded would go back to an earlier file instead of repeating this text.
    m_fileName.clear();
    Show(text);
}

// Repeats the last run on the table just loaded. No dock means that nothing has run yet, so there
// is nothing to repeat.
void TMeasStatementsCommand::FileLoaded()
{
    if (!m_dock)
        return;
    if (m_fileName.isEmpty()) {
        if (!m_text.isEmpty())
            Show(m_text);
        return;
    }
    // Read from disk again, so edits made to the statements since the last run count. If the file
    // cannot be opened, the old rows stay and no message appears.
    QFile file(m_fileName);
    if (file.open(QIODevice::ReadOnly))
        Show(QString::fromUtf8(file.readAll()));
}

// Called once, by Show. It sets m_dock, m_source and m_table together, so a dock that exists
// implies the other two.
void TMeasStatementsCommand::MakeDock()
{
    m_dock = new QDockWidget(QStringLiteral("Measurement statements"), &m_window);
    m_dock->setObjectName(QStringLiteral("MeasStatements"));
    m_dock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
    auto* body = new QWidget(m_dock);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);
    m_source = new QLabel(body);
    m_source->setObjectName(QStringLiteral("MeasStatementsSource"));
    layout->addWidget(m_source);
    m_table = new QTableWidget(body);
    m_table->setObjectName(QStringLiteral("MeasStatementsTable"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->setVisible(false);
    m_table->setWordWrap(false);  // a number broken at its point would read as two
    m_table->setColumnCount(4);
    m_table->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value"), QStringLiteral("Limits"),
                                        QStringLiteral("Result")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table);
    auto* copy = new QPushButton(QStringLiteral("Copy"), body);
    copy->setObjectName(QStringLiteral("MeasStatementsCopy"));
    connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(TabSeparated()); });
    layout->addWidget(copy);
    m_dock->setWidget(body);
    m_window.addDockWidget(Qt::BottomDockWidgetArea, m_dock);
}

void TMeasStatementsCommand::Show(const QString& text)
{
    // Holding the shared pointer keeps the table alive until the end of the run, even if the
    // window takes another one.
    const std::shared_ptr<const TDataTable> table = m_tableOf();
    if (!table)
        return;
    m_text = text;
    const std::vector<TMeasResult> results = RunMeasurements(ParseMeasurements(text), MeasDataOf(*table));
    if (!m_dock)
        MakeDock();
    int failed = 0;
    // The dock is reused between runs: rows beyond the new count are dropped, the others get new
    // items below.
    m_table->setRowCount(static_cast<int>(results.size()));
    for (int r = 0; r < static_cast<int>(results.size()); ++r) {
        const TMeasResult& m = results[static_cast<std::size_t>(r)];
        QString limits;
        // A missing side shows as an ellipsis: with only a high limit the cell reads "… to " and
        // the number.
        if (m.HasLimits())
            limits = (m.Low ? Number(m.Low) : QStringLiteral("…")) + QStringLiteral(" to ") +
                     (m.High ? Number(m.High) : QStringLiteral("…"));
        // Without limits the cell holds just the error, or nothing. With limits the verdict leads
        // and an error follows it, as in "FAIL: " and the message.
        QString verdict = m.Error;
        if (m.HasLimits())
            verdict = (m.Pass() ? QStringLiteral("pass") : QStringLiteral("FAIL")) +
                      (m.Error.isEmpty() ? QString() : QStringLiteral(": ") + m.Error);
        failed += m.Pass() ? 0 : 1;
        const QStringList cells = {m.Name, Number(m.Value), limits, verdict};
        for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setToolTip(cells[c]);
            // The table takes ownership of the item and deletes the one it replaces.
            m_table->setItem(r, c, item);
        }
    }
    m_table->resizeColumnsToContents();
    m_source->setText(QStringLiteral("%1 on %2: %3 statement(s), %4 outside the limits")
                          .arg(QFileInfo(m_fileName).fileName(), QFileInfo(table->FileName).fileName())
                          .arg(results.size())
                          .arg(failed));
    // Also brings back a dock the user has closed, as closing it only hides it.
    m_dock->show();
}

QString TMeasStatementsCommand::TabSeparated() const
{
    if (!m_table)
        return {};
    QString text;
    // Row -1 stands for the column titles, so two results give three lines. Each line, the last
    // included, ends with a newline.
    for (int r = -1; r < m_table->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m_table->columnCount(); ++c) {
            const QTableWidgetItem* item = r < 0 ? m_table->horizontalHeaderItem(c) : m_table->item(r, c);
            cells << (item ? item->text() : QString());
        }
        text += cells.join(u'\t') + u'\n';
    }
    return text;
}
