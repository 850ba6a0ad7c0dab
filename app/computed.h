#pragma once
// Computed vectors: new vectors of the current file, each the value of an expression on its
// columns (compute/expression.h), added by Tools|Add computed vector… and by zintra-export
// --expr. Each is a new column of the file's table (TForm1::Table()) and a series that views
// it, so they are vectors like the file's own (panel, Close, Reverse, Combine, Separate,
// read-out, cursors and measurements, SVG) for everything that reads the table or the series.
// A reload of the same file computes them again from the new data; one whose names no longer
// fit is dropped with a note in the window.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <vector>

class QAction;
class QWidget;
class TFastLineSeries;
class TForm1;
struct TColumnSpan;
struct TDataTable;
class TColumnValues;
class TGrowingEvaluation;

struct TComputedDefinition {
    QString name;
    QString expression;
    bool operator==(const TComputedDefinition&) const = default;
};

// A name that cannot be given to a new vector (empty, or taken).
class EComputedName : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TComputedVectors : public QObject {
    Q_OBJECT
public:
    explicit TComputedVectors(TForm1& form);  // adds its item to the Tools menu

    // Computes expression over the current file and adds the result as the vector name; an
    // empty name takes the expression's text. Throws EExpressionError (a fault in the
    // expression, with its position) or EComputedName, and then adds nothing. Returns the new
    // vector's index in VectorSeries.
    int Add(const QString& name, const QString& expression);

    // The computed vectors of the current file, in the order they were added.
    QList<TComputedDefinition> Definitions() const;
    int Count() const;
    // The NaN points of VectorSeries entry index; -1 when it is no computed vector.
    qsizetype NanCount(int vectorIndex) const;
    // The expression of VectorSeries entry index; empty when it is no computed vector.
    QString Expression(int vectorIndex) const;

    // After a reload of the same file: adds definitions again, computed from the new data;
    // those that no longer fit its names are dropped with a note.
    void Reapply(const QList<TComputedDefinition>& definitions);

    // The file grew from before to grown (the file's own columns, longer): each computed vector
    // of before gets its column for grown, appended to grown in their order. A point-wise
    // expression is evaluated over the new rows only; one with a column function over the whole
    // column again, except integ, avg, rms and unwrap (nested or not), which carry their running
    // state from the last row. Throws as Add does; grown is then left with some of them.
    void Extend(const TDataTable& before, TDataTable& grown);
    // The computed columns Extend evaluated over all their rows again (d, gd, shift).
    qsizetype WholeRecomputes() const { return m_wholeRecomputes; }

    // The note last shown in the window, empty when none.
    QString NoteText() const;
    QAction* MenuItem() const { return m_menuItem; }

public slots:
    void MenuItemToolsComputedClick();  // the dialog

private:
    struct TEntry {
        TComputedDefinition definition;
        QPointer<TFastLineSeries> series;  // gone once the file is unloaded
        qsizetype nanCount = 0;
        // While the file grows: the column it fills, with room reserved ahead for the next rows.
        std::shared_ptr<TColumnValues> growing;
        // While the file grows: the running state of an expression whose running functions
        // carry on from the last row.
        std::shared_ptr<TGrowingEvaluation> carried;
    };
    // The current file's column names and columns ([0] the first column).
    QStringList ColumnNames() const;
    static std::vector<TColumnSpan> Columns(const TDataTable& table);
    void ShowNote(const QString& text);  // in the window's note bar

    TForm1& m_form;
    QAction* m_menuItem{};
    std::vector<TEntry> m_entries;
    qsizetype m_wholeRecomputes = 0;
};
