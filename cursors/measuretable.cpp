/*
 * Shows measurement texts in two tables of a dock, takes the settings typed below them and copies
 * the content to the clipboard. SetContent stores the header, levels and rows it is given; the
 * stored texts decide whether anything has to be redrawn and are what both copy formats are built
 * from, so elided cells are still copied in full. User input only goes out as signals: Typed for a
 * cursor or level cell, OptionsChanged for a setting, after which Options and DelayReference give
 * the new values. A resized viewport leads back to FitColumns.
 */
#include "cursors/measuretable.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QKeyEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// A Markdown cell: a bar would end the cell and a line break the row.
QString MarkdownCell(QString text)
{
    // Backslashes go first. In the other order the backslash put before a bar would itself be
    // doubled, and the bar would end the cell after all.
    text.replace(u'\\', QStringLiteral("\\\\"));
    text.replace(u'|', QStringLiteral("\\|"));
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    return text;
}

// A tab-separated cell: tabs and line breaks would shift the columns.
QString TabCell(QString text)
{
    text.replace(u'\t', u' ');
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    return text;
}

QString MarkdownRow(const QStringList& cells)
{
    QStringList escaped;
    for (const QString& c : cells)
        escaped << MarkdownCell(c);
    return QStringLiteral("| ") + escaped.join(QStringLiteral(" | ")) + QStringLiteral(" |\n");
}

// Markdown recognises a table by this line of dashes under the titles, with one entry for each
// column.
QString MarkdownRule(qsizetype columns)
{
    QStringList rule;
    for (qsizetype i = 0; i < columns; ++i)
        rule << QStringLiteral("---");
    return QStringLiteral("| ") + rule.join(QStringLiteral(" | ")) + QStringLiteral(" |\n");
}

QString TabRow(const QStringList& cells)
{
    QStringList escaped;
    for (const QString& c : cells)
        escaped << TabCell(c);
    return escaped.join(u'\t') + u'\n';
}

QTableWidget* NewTable(QWidget* parent)
{
    auto* table = new QTableWidget(parent);
    // Both tables start read only; the constructor opens the header table for editing afterwards.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    // Focus only from a click, so Ctrl+C there copies the table; the cursor keys (A, B, arrows,
    // Esc) are the window's shortcuts and keep working while it has the focus.
    table->setFocusPolicy(Qt::ClickFocus);
    table->verticalHeader()->setVisible(false);
    // Widths come from FitColumns: what the texts need, narrowed to the dock.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->setTextElideMode(Qt::ElideRight);
    table->setWordWrap(false);  // a number broken at its point would read as two
    return table;
}

// What column c's texts need, its title included.
int NaturalWidth(const QTableWidget& table, int c)
{
    // QTableView makes sizeHintForColumn protected, while its base class has it public. The call
    // is virtual, so the table's own version still runs.
    return std::max(table.horizontalHeader()->sectionSizeHint(c),
                    static_cast<const QAbstractItemView&>(table).sizeHintForColumn(c));
}

// Titles with their full text as tooltip, for when a narrow column elides them.
void SetTitles(QTableWidget& table, const QStringList& titles)
{
    // The count comes first, since a title for a column that does not exist yet is not taken.
    table.setColumnCount(static_cast<int>(titles.size()));
    for (int c = 0; c < static_cast<int>(titles.size()); ++c) {
        auto* item = new QTableWidgetItem(titles[c]);
        item->setToolTip(titles[c]);
        table.setHorizontalHeaderItem(c, item);
    }
}

}  // namespace

TMeasureTable::TMeasureTable(QWidget* parent) : QDockWidget(QStringLiteral("Measurements"), parent)
{
    // QMainWindow tells docks apart by object name when it saves and restores its layout, so a
    // changed name loses the remembered place.
    setObjectName(QStringLiteral("MeasureTable"));
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);

    m_headerTable = NewTable(body);
    m_headerTable->setObjectName(QStringLiteral("MeasureHeader"));
    SetTitles(*m_headerTable, HeaderTitles());
    m_headerTable->setRowCount(1);
    m_headerTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_headerTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_headerTable->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_headerTable->setFixedHeight(m_headerTable->horizontalHeader()->sizeHint().height() +
                                  m_headerTable->verticalHeader()->defaultSectionSize() + 2 * m_headerTable->frameWidth());
    // The cursors' X (and the levels) are typed into their cells; the rest is read only.
    m_headerTable->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // The signal also comes when SetContent puts items in, which m_filling filters out. Columns 0
    // and 1 are A and B; row 1 holds the levels.
    connect(m_headerTable, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_filling || item->column() > 1)
            return;
        // Copied before the signal goes out, because a receiver that calls SetContent replaces
        // this item.
        const QString text = item->text();
        // What the cell shows is no longer what was given: the next content is written whole.
        m_header.clear();
        m_levels.clear();
        emit Typed(item->column(), item->row() == 1, text);
    });
    layout->addWidget(m_headerTable);

    m_table = NewTable(body);
    m_table->setObjectName(QStringLiteral("MeasureRows"));
    QStringList titles{QStringLiteral("Vector")};
    titles << ValueTitles();
    SetTitles(*m_table, titles);
    layout->addWidget(m_table, 1);
    m_headerTable->installEventFilter(this);
    m_table->installEventFilter(this);
    // The viewports, not the tables: a scroll bar coming or going changes the room too.
    m_headerTable->viewport()->installEventFilter(this);
    m_table->viewport()->installEventFilter(this);

    auto* buttons = new QHBoxLayout;
    // Two short rows, so the dock needs no more width than before.
    auto* settings = new QGridLayout;
    // Puts the label in the given grid column and the field in the next one, so a row holds two
    // pairs in columns 0 to 3.
    const auto addEdit = [&](const char* name, const QString& label, const QString& placeholder, int row, int column) {
        settings->addWidget(new QLabel(label, body), row, column);
        auto* edit = new QLineEdit(body);
        edit->setObjectName(QLatin1String(name));
        edit->setPlaceholderText(placeholder);
        edit->setMaximumWidth(90);
        settings->addWidget(edit, row, column + 1);
        // Comes on Return or when the field loses the focus, not for each key, so a half-typed
        // number is not measured with.
        connect(edit, &QLineEdit::editingFinished, this, &TMeasureTable::OptionsChanged);
        return edit;
    };
    m_levelEdit = addEdit("MeasureLevel", QStringLiteral("Level"), QStringLiteral("midpoint"), 0, 0);
    m_bandEdit = addEdit("MeasureBand", QStringLiteral("Settling band %"), QStringLiteral("2"), 0, 2);
    m_thresholdsEdit = addEdit("MeasureThresholds", QStringLiteral("Rise/fall %"), QStringLiteral("10:90"), 1, 0);
    settings->addWidget(new QLabel(QStringLiteral("Delay from"), body), 1, 2);
    m_delayFrom = new QComboBox(body);
    m_delayFrom->setObjectName(QStringLiteral("MeasureDelayFrom"));
    m_delayFrom->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_delayFrom->setMinimumContentsLength(8);
    m_delayFrom->setFocusPolicy(Qt::ClickFocus);
    settings->addWidget(m_delayFrom, 1, 3);
    // Column 4 is empty and takes the spare width, which keeps the fields together on the left.
    settings->setColumnStretch(4, 1);
    layout->addLayout(settings);
    // Only a choice by the user gives activated. Refilling the list in code does not, so
    // m_delayWanted keeps what was picked.
    connect(m_delayFrom, &QComboBox::activated, this, [this] {
        m_delayWanted = m_delayFrom->currentText();
        emit OptionsChanged();
    });
    buttons->addStretch(1);
    m_markdownButton = new QPushButton(QStringLiteral("Copy as Markdown"), body);
    m_markdownButton->setObjectName(QStringLiteral("MeasureCopyMarkdown"));
    // A click leaves the focus where it was.
    m_markdownButton->setFocusPolicy(Qt::NoFocus);
    buttons->addWidget(m_markdownButton);
    layout->addLayout(buttons);
    setWidget(body);
    connect(m_markdownButton, &QPushButton::clicked, this, &TMeasureTable::CopyMarkdown);
}

namespace {

// Reads with a decimal point whatever the system's language. Empty or unreadable text, infinity
// and NaN all give no value.
std::optional<double> Number(const QString& text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

}  // namespace

// Input that cannot be used is passed over without a message, and the default of TMeasureOptions
// stays in force.
TMeasureOptions TMeasureTable::Options() const
{
    TMeasureOptions options;
    // Taken as typed, negative values included; an empty field leaves the level unset.
    options.Level = Number(m_levelEdit->text());
    if (const std::optional<double> band = Number(m_bandEdit->text()); band && *band >= 0.0)
        options.Band = *band / 100.0;
    // Percentages become fractions, 10:90 giving 0.1 and 0.9. The pair is taken whole or not at
    // all: 90:10, a single 10 or 10:120 changes neither threshold.
    if (const QStringList parts = m_thresholdsEdit->text().split(u':'); parts.size() == 2) {
        const std::optional<double> low = Number(parts[0]), high = Number(parts[1]);
        if (low && high && *low >= 0.0 && *low < *high && *high <= 100.0) {
            options.Low = *low / 100.0;
            options.High = *high / 100.0;
        }
    }
    return options;
}

void TMeasureTable::SetDelayChoices(const QStringList& names)
{
    QStringList now;
    for (int i = 0; i < m_delayFrom->count(); ++i)
        now << m_delayFrom->itemText(i);
    // An unchanged list is left alone, so a refresh does not rebuild the box while it is being
    // used.
    if (now == names)
        return;
    const QSignalBlocker block(m_delayFrom);
    m_delayFrom->clear();
    m_delayFrom->addItems(names);
    // The wanted name is kept even when the list lacks it. With b wanted, the list a, c selects a,
    // and a later list a, b selects b again.
    const qsizetype wanted = names.indexOf(m_delayWanted);
    m_delayFrom->setCurrentIndex(wanted >= 0 ? static_cast<int>(wanted) : names.isEmpty() ? -1 : 0);
}

QString TMeasureTable::DelayReference() const
{
    return m_delayFrom->currentText();
}

// A and B must stay the first two: the column number of an edited cell is sent on as the cursor it
// stands for.
QStringList TMeasureTable::HeaderTitles()
{
    return {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("Δx = B − A"), QStringLiteral("1/Δx"),
            QStringLiteral("Window")};
}

// The order is that of the cells in each row: cell c goes under column c + 1, after the vector's
// name.
QStringList TMeasureTable::ValueTitles()
{
    return {QStringLiteral("y(A)"),   QStringLiteral("y(B)"),   QStringLiteral("Δy"),       QStringLiteral("Min"),
            QStringLiteral("Min at"), QStringLiteral("Max"),    QStringLiteral("Max at"),   QStringLiteral("Peak to peak"),
            QStringLiteral("Mean"),   QStringLiteral("RMS"),    QStringLiteral("Integral"), QStringLiteral("Rise"),
            QStringLiteral("Fall"),   QStringLiteral("Period"), QStringLiteral("Frequency"), QStringLiteral("Overshoot %"),
            QStringLiteral("Undershoot %"), QStringLiteral("Settling"), QStringLiteral("Duty cycle"),
            QStringLiteral("Slew rise"), QStringLiteral("Slew fall"), QStringLiteral("Crossings"), QStringLiteral("Delay")};
}

QStringList TMeasureTable::LevelTitles()
{
    return {QStringLiteral("At level yA"), QStringLiteral("At level yB")};
}

void TMeasureTable::SetContent(const QStringList& header, const std::vector<TMeasureRowText>& rows,
                               const QStringList& levels)
{
    // Equal content ends here, so a refresh that changes nothing neither rebuilds the items nor
    // disturbs a cell being typed in.
    if (header == m_header && levels == m_levels && rows.size() == m_rows.size() &&
        std::equal(rows.begin(), rows.end(), m_rows.begin(), [](const TMeasureRowText& a, const TMeasureRowText& b) {
            return a.Colour == b.Colour && a.Name == b.Name && a.Cells == b.Cells && a.LevelCells == b.LevelCells;
        }))
        return;
    m_header = header;
    m_levels = levels;
    m_rows = rows;
    // Putting an item into the table emits itemChanged; without this flag each cell written would
    // count as typed by the user.
    m_filling = true;
    const int lines = levels.isEmpty() ? 1 : 2;
    if (m_headerTable->rowCount() != lines) {
        m_headerTable->setRowCount(lines);
        // Grows with the lines: titles 24 high, rows 30 and a frame of 1 make 56 for one line and
        // 86 for two.
        m_headerTable->setFixedHeight(m_headerTable->horizontalHeader()->sizeHint().height() +
                                      lines * m_headerTable->verticalHeader()->defaultSectionSize() +
                                      2 * m_headerTable->frameWidth());
    }
    for (int line = 0; line < lines; ++line) {
        const QStringList& texts = line == 0 ? header : levels;
        for (int c = 0; c < m_headerTable->columnCount(); ++c) {
            // A text missing at the end of the list gives an empty cell.
            auto* item = new QTableWidgetItem(texts.value(c));
            item->setToolTip(texts.value(c));
            // The columns after A and B hold results, so typing into them is shut off cell by
            // cell.
            if (c > 1)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            m_headerTable->setItem(line, c, item);
        }
    }
    m_filling = false;
    // Painting waits until the columns are fitted, so no half-filled state is shown.
    m_table->setUpdatesEnabled(false);
    // The column count alone tells whether the level columns are there: 24 without them, 26 with
    // them.
    if (const int columns = static_cast<int>(1 + ValueTitles().size() + (levels.isEmpty() ? 0 : LevelTitles().size()));
        m_table->columnCount() != columns) {
        QStringList titles{QStringLiteral("Vector")};
        titles << ValueTitles();
        if (!levels.isEmpty())
            titles << LevelTitles();
        SetTitles(*m_table, titles);
    }
    m_table->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const TMeasureRowText& row = rows[static_cast<std::size_t>(r)];
        QPixmap swatch(12, 12);
        swatch.fill(row.Colour);
        auto* name = new QTableWidgetItem(QIcon(swatch), row.Name);
        name->setToolTip(row.Name);
        m_table->setItem(r, 0, name);
        // The level cells follow the value cells directly, so Cells needs one entry for each value
        // title; a shorter list would move the level texts under the wrong titles.
        const QStringList cells = row.Cells + row.LevelCells;
        // Cells beyond the last column are dropped, such as level cells given while no levels are
        // shown.
        for (int c = 0; c < static_cast<int>(cells.size()) && c + 1 < m_table->columnCount(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setToolTip(cells[c]);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_table->setItem(r, c + 1, item);
        }
    }
    FitColumns();
    m_table->setUpdatesEnabled(true);
}

void TMeasureTable::FitColumns()
{
    // The header table has no scroll bar: its columns together take its width, each its
    // texts' width while they fit, all narrowed alike (their texts elided) when not.
    Fit(*m_headerTable, m_headerTable->columnCount(), false);
    // The rows' table scrolls sideways, but the name and the values at the cursors are read
    // first: the name gives way down to its title's width, then every column narrows alike
    // until those fit.
    Fit(*m_table, CommonColumns, true);
}

// Only the first common columns have to fit into the room. Those after them are narrowed by the
// same scale but may run past the edge, where scrolling reaches them.
void TMeasureTable::Fit(QTableWidget& table, int common, bool nameFirst)
{
    const int room = table.viewport()->width();
    const int columns = table.columnCount();
    std::vector<int> natural(static_cast<std::size_t>(columns));
    int needed = 0;
    for (int c = 0; c < columns; ++c) {
        natural[static_cast<std::size_t>(c)] = NaturalWidth(table, c);
        if (c < common)
            needed += natural[static_cast<std::size_t>(c)];
    }
    if (nameFirst && needed > room && columns > 0) {
        // The name gives up what is lacking, down to its title's width. With 300 of room, 360
        // needed, a name of 120 and a title of 50, it becomes 60 and all fits; with 260 of room it
        // stops at 50, and the scale covers the remaining 30.
        const int name = std::max(table.horizontalHeader()->sectionSizeHint(0), natural[0] - (needed - room));
        needed -= natural[0] - name;
        natural[0] = name;
    }
    const double scale = needed > room && needed > 0 ? static_cast<double>(room) / needed : 1.0;
    // This minimum wins over the scale, so in a very narrow dock the columns together can still be
    // wider than the room.
    const int least = table.horizontalHeader()->minimumSectionSize();
    int used = 0;
    for (int c = 0; c < columns; ++c) {
        int width = std::max(least, static_cast<int>(natural[static_cast<std::size_t>(c)] * scale));
        // Widths are cut to whole pixels: three columns of 50 in a room of 100 give 33 and 33, and
        // the last takes the remaining 34.
        if (c == common - 1 && scale < 1.0)
            width = std::max(least, room - used);  // what rounding left over
        table.horizontalHeader()->resizeSection(c, width);
        used += width;
    }
}

QString TMeasureTable::TabSeparated() const
{
    // Two blocks parted by an empty line: the cursors with their titles, then the vectors with
    // theirs.
    QString text = TabRow(HeaderTitles()) + TabRow(m_header);
    if (!m_levels.isEmpty())
        text += TabRow(m_levels);
    text += u'\n';
    QStringList titles{QStringLiteral("Vector")};
    titles << ValueTitles();
    if (!m_levels.isEmpty())
        titles << LevelTitles();
    text += TabRow(titles);
    for (const TMeasureRowText& row : m_rows)
        text += TabRow(QStringList{row.Name} + row.Cells + row.LevelCells);
    return text;
}

QString TMeasureTable::Markdown() const
{
    QString text = MarkdownRow(HeaderTitles()) + MarkdownRule(HeaderTitles().size()) + MarkdownRow(m_header);
    if (!m_levels.isEmpty())
        text += MarkdownRow(m_levels);
    // The empty line ends the first table; without it the second one's titles would be read as
    // another row.
    text += u'\n';
    QStringList titles{QStringLiteral("Vector")};
    titles << ValueTitles();
    if (!m_levels.isEmpty())
        titles << LevelTitles();
    text += MarkdownRow(titles) + MarkdownRule(titles.size());
    for (const TMeasureRowText& row : m_rows)
        text += MarkdownRow(QStringList{row.Name} + row.Cells + row.LevelCells);
    return text;
}

bool TMeasureTable::eventFilter(QObject* watched, QEvent* event)
{
    // The resize is only noticed, not consumed: it goes on to the base filter below.
    if (event->type() == QEvent::Resize && (watched == m_table->viewport() || watched == m_headerTable->viewport()))
        FitColumns();
    // Taken before the view sees it, whose own copying covers just the current cell. While a cell
    // is being edited its editor has the focus, so copying there still concerns the typed text.
    if ((watched == m_table || watched == m_headerTable) && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        CopyTabSeparated();
        return true;
    }
    return QDockWidget::eventFilter(watched, event);
}

void TMeasureTable::CopyTabSeparated() const
{
    QApplication::clipboard()->setText(TabSeparated());
}

void TMeasureTable::CopyMarkdown() const
{
    QApplication::clipboard()->setText(Markdown());
}

// The signal follows the base class's handling. Merely hiding the dock sends no close event and so
// no Closed.
void TMeasureTable::closeEvent(QCloseEvent* event)
{
    QDockWidget::closeEvent(event);
    emit Closed();
}
