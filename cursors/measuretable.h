#pragma once
// The measurement table: a dock beside the panels with a header (A, B, dx = B - A, 1/dx and the
// window measured) and one row per shown vector: its colour, name, y at A, y at B, dy and the
// measurements over the window. While level cursors are set, a second header line shows their
// values (yA, yB, dy) and the rows where the curve crosses them. A and B in the header are
// typed into (a double click, or F2): the table tells what was typed and shows what it is
// given next. It shows the texts it is given; TCursorsFeature fills it.
// It copies itself as tab-separated text (Ctrl+C) or as a Markdown table (its button).

#include "measure/measurecache.h"

#include <QColor>
#include <QDockWidget>
#include <QString>
#include <QStringList>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

struct TMeasureRowText {
    QColor Colour;
    QString Name;
    QStringList Cells;  // one per ValueTitles() entry
    QStringList LevelCells;  // one per LevelTitles() entry while level cursors are set, else none
};

class TMeasureTable : public QDockWidget {
    Q_OBJECT
public:
    explicit TMeasureTable(QWidget* parent = nullptr);

    // The titles of the header values and of the row columns after the name.
    static QStringList HeaderTitles();  // A, B, dx, 1/dx, Window
    static QStringList ValueTitles();
    // The columns after them while level cursors are set: where the curve crosses each level.
    static QStringList LevelTitles();

    // levels: the level cursors' line under the header (the header's titles); empty for none.
    void SetContent(const QStringList& header, const std::vector<TMeasureRowText>& rows,
                    const QStringList& levels = {});
    const QStringList& Header() const { return m_header; }
    const QStringList& Levels() const { return m_levels; }
    const std::vector<TMeasureRowText>& Rows() const { return m_rows; }

    QString TabSeparated() const;
    QString Markdown() const;
    void CopyTabSeparated() const;
    void CopyMarkdown() const;

    // The rows' first columns, read first (the name, y(A), y(B), dy): the columns narrow until
    // they fit the dock; the rest is scrolled to.
    static constexpr int CommonColumns = 4;

    QTableWidget* Table() const { return m_table; }
    QTableWidget* HeaderTable() const { return m_headerTable; }
    QPushButton* MarkdownButton() const { return m_markdownButton; }

    // The level (empty: the window's midpoint), the settling band in % (empty: 2) and the rise and
    // fall thresholds as typed, and what they give; text that does not fit gives the default.
    QLineEdit* LevelEdit() const { return m_levelEdit; }
    QLineEdit* BandEdit() const { return m_bandEdit; }
    QLineEdit* ThresholdsEdit() const { return m_thresholdsEdit; }  // LOW:HIGH in % (empty: 10:90)
    TMeasureOptions Options() const;
    // The vector the delays are measured from, chosen among names (the first at first).
    QComboBox* DelayFrom() const { return m_delayFrom; }
    void SetDelayChoices(const QStringList& names);
    void SetDelayWanted(const QString& name) { m_delayWanted = name; }
    QString DelayReference() const;

signals:
    void Closed();  // the user closed the dock
    // Text typed into the header's A (which 0) or B (1) cell; level: in the level cursors' line.
    void Typed(int which, bool level, const QString& text);
    void OptionsChanged();  // the level, the band or the delay's reference was changed

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;  // Ctrl+C in a table copies it all

private:
    void FitColumns();
    // Sets the widths of table's columns so that its first `common` fit its viewport;
    // nameFirst: the first column gives way before the others.
    static void Fit(QTableWidget& table, int common, bool nameFirst);

    QTableWidget* m_headerTable{};
    QTableWidget* m_table{};
    QPushButton* m_markdownButton{};
    QLineEdit* m_levelEdit{};
    QLineEdit* m_bandEdit{};
    QLineEdit* m_thresholdsEdit{};
    QComboBox* m_delayFrom{};
    QString m_delayWanted;  // the reference asked for, kept while its vector is not there
    QStringList m_header;
    QStringList m_levels;
    std::vector<TMeasureRowText> m_rows;
    bool m_filling{false};  // the table's own item changes, not the user's
};
