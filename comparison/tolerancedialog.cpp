/*
 * Shows a modal-style form where the default and per-vector tolerances are typed, and applies them
 * to the compared pairs through a callback, so the dialog computes no differences itself. The
 * constructor asks the callback for the pairs once to list the vector names, then runs the same
 * check the button runs. Each check parses all fields into a fresh set, stores it only when every
 * field is valid, and rebuilds the verdict table from the callback's answer. OK goes through that
 * check too, so it closes only on readable fields.
 */
#include "comparison/tolerancedialog.h"

#include "data/numberparse.h"
#include "data/numbertext.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

QString Number(double value)
{
    return NumberText(value, 6, 2);
}

// A tolerance field: a number >= 0, read as the loader reads numbers (not the user's locale).
bool ReadTolerance(const QString& text, double& value)
{
    // The parse comes first because the range tests need its value. The finite test turns away
    // infinity, which would pass the >= 0 test.
    return TryStrToFloat(text.trimmed().toStdString(), value) && std::isfinite(value) && value >= 0.0;
}

QTableWidgetItem* Cell(const QString& text, bool editable = false)
{
    auto* item = new QTableWidgetItem(text);
    // Table items are editable by default, so the flag is cleared for cells such as the vector
    // name, which ReadFields uses as the key of the override.
    if (!editable)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    // The item has no parent here; setItem hands it to the table, which deletes the item it
    // replaces. That is why Check can refill the same cells repeatedly.
    return item;
}

}  // namespace

// check must be callable: it runs twice before the constructor returns. It has been moved from by
// then, so the body uses m_check.
TToleranceDialog::TToleranceDialog(QWidget* parent, const TCompareTolerances& tolerances, TChecker check)
    : QDialog(parent), m_tolerances(tolerances), m_check(std::move(check))
{
    setObjectName(QStringLiteral("ToleranceDialog"));
    setWindowTitle(QStringLiteral("Compare tolerances"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_abs = new QLineEdit(Number(tolerances.Defaults.Abs), this);
    m_abs->setObjectName(QStringLiteral("EditToleranceAbs"));
    m_rel = new QLineEdit(Number(tolerances.Defaults.Rel), this);
    m_rel->setObjectName(QStringLiteral("EditToleranceRel"));
    form->addRow(QStringLiteral("Absolute (abs)"), m_abs);
    form->addRow(QStringLiteral("Relative (rel)"), m_rel);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("A pair passes when |other \u2212 first| \u2264 abs + rel \u00b7 |first| at every x "
                                                "of both grids where both files have data. Per vector (empty: the values above):"),
                                 this));
    // The label was added without a variable, so it is fetched as the layout's last item, and the
    // property saves a cast to QLabel. A widget added in between would get the property instead.
    layout->itemAt(layout->count() - 1)->widget()->setProperty("wordWrap", true);

    m_names = new QTableWidget(0, 3, this);
    m_names->setObjectName(QStringLiteral("TableToleranceNames"));
    m_names->setHorizontalHeaderLabels({QStringLiteral("Vector"), QStringLiteral("abs"), QStringLiteral("rel")});
    m_names->horizontalHeader()->setStretchLastSection(true);
    m_names->verticalHeader()->hide();
    layout->addWidget(m_names);

    m_results = new QTableWidget(0, 6, this);
    m_results->setObjectName(QStringLiteral("TableToleranceResults"));
    m_results->setHorizontalHeaderLabels({QStringLiteral("Vector"), QStringLiteral("File"), QStringLiteral("max |\u0394|"),
                                          QStringLiteral("at"), QStringLiteral("max rel"), QStringLiteral("Result")});
    m_results->horizontalHeader()->setStretchLastSection(true);
    m_results->verticalHeader()->hide();
    m_results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_results);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("LabelToleranceSummary"));
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // ActionRole emits neither accepted nor rejected, so the button leaves the dialog open.
    QPushButton* checkButton = buttons->addButton(QStringLiteral("Check"), QDialogButtonBox::ActionRole);
    checkButton->setObjectName(QStringLiteral("ButtonToleranceCheck"));
    connect(checkButton, &QPushButton::clicked, this, &TToleranceDialog::Check);
    connect(buttons, &QDialogButtonBox::accepted, this, &TToleranceDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // The rows must exist before Check, since ReadFields rebuilds the overrides from them; with an
    // empty table the overrides passed in would be lost.
    FillNames(m_check(m_tolerances));
    Check();
    resize(640, 480);
}

// Results hold one entry per vector and file, the table one row per name in order of first
// appearance: 3 vectors paired in 2 files give 6 results but 3 rows.
void TToleranceDialog::FillNames(const std::vector<TCompareFeature::TPairResult>& results)
{
    QStringList names;
    for (const auto& r : results)
        if (!names.contains(r.Name))
            names << r.Name;
    m_names->setRowCount(static_cast<int>(names.size()));
    for (int row = 0; row < names.size(); ++row) {
        const auto it = m_tolerances.ByName.find(names[row].toStdString());
        const bool own = it != m_tolerances.ByName.end();
        m_names->setItem(row, 0, Cell(names[row]));
        m_names->setItem(row, 1, Cell(own ? Number(it->second.Abs) : QString(), true));
        m_names->setItem(row, 2, Cell(own ? Number(it->second.Rel) : QString(), true));
    }
}

bool TToleranceDialog::ReadFields(TCompareTolerances& out, QString& error) const
{
    // Starting from nothing makes an override disappear once its cells are emptied. out may be
    // left half filled on failure.
    out = {};
    if (!ReadTolerance(m_abs->text(), out.Defaults.Abs) || !ReadTolerance(m_rel->text(), out.Defaults.Rel)) {
        error = QStringLiteral("The default tolerances must be numbers \u2265 0 (such as 0, 1e-3 or 0.5).");
        return false;
    }
    for (int row = 0; row < m_names->rowCount(); ++row) {
        const QString name = m_names->item(row, 0)->text();
        // A table cell without an item returns null, which counts as empty.
        const QString absText = m_names->item(row, 1) ? m_names->item(row, 1)->text().trimmed() : QString();
        const QString relText = m_names->item(row, 2) ? m_names->item(row, 2)->text().trimmed() : QString();
        if (absText.isEmpty() && relText.isEmpty())
            continue;
        // A half-filled row takes the other value from the defaults, hence their being read first:
        // with defaults 0.001 and 0.01, a row with abs 0.5 and no rel gives 0.5 and 0.01.
        TCompareTolerance t = out.Defaults;
        if ((!absText.isEmpty() && !ReadTolerance(absText, t.Abs)) || (!relText.isEmpty() && !ReadTolerance(relText, t.Rel))) {
            error = QStringLiteral("The tolerances of %1 must be numbers \u2265 0, or empty for the default.").arg(name);
            return false;
        }
        out.ByName[name.toStdString()] = t;
    }
    return true;
}

bool TToleranceDialog::Check()
{
    TCompareTolerances typed;
    QString error;
    // On an unreadable field, the stored tolerances and the verdicts of the last successful check
    // stay as they were; only the summary changes.
    if (!ReadFields(typed, error)) {
        m_summary->setText(error);
        return false;
    }
    m_tolerances = typed;
    const std::vector<TCompareFeature::TPairResult> results = m_check(m_tolerances);
    m_results->setRowCount(static_cast<int>(results.size()));
    int failed = 0;
    for (int row = 0; row < static_cast<int>(results.size()); ++row) {
        const auto& r = results[static_cast<std::size_t>(row)];
        const TCurveComparison& c = r.Result;
        QString verdict = c.Pass() ? QStringLiteral("pass") : QStringLiteral("FAIL");
        // Only the first reason that applies is given, so unordered X values hide a missing
        // overlap, and either hides the count of points outside.
        if (!c.Ordered)
            verdict += QStringLiteral(": X values not ascending");
        else if (!c.Overlaps)
            verdict += QStringLiteral(": X ranges do not overlap");
        else if (c.Failures > 0)
            verdict += QStringLiteral(": %1 %2 outside, the first at %3")
                           .arg(c.Failures)
                           .arg(c.Failures == 1 ? QStringLiteral("point") : QStringLiteral("points"))
                           .arg(Number(c.FirstFailureAt));
        failed += !c.Pass();
        m_results->setItem(row, 0, Cell(r.Name));
        m_results->setItem(row, 1, Cell(r.Run));
        m_results->setItem(row, 2, Cell(Number(c.MaxAbsDiff)));
        m_results->setItem(row, 3, Cell(Number(c.At)));
        m_results->setItem(row, 4, Cell(Number(c.MaxRelDiff)));
        m_results->setItem(row, 5, Cell(verdict));
    }
    m_results->resizeColumnsToContents();
    if (results.empty())
        m_summary->setText(QStringLiteral("No vector of an added file pairs with one of the first file."));
    else
        m_summary->setText(failed == 0 ? QStringLiteral("Every pair passes.")
                                       : QStringLiteral("%1 of %2 pairs fail.").arg(failed).arg(results.size()));
    return true;
}

// Failing pairs do not keep the dialog open, since Check returns true whenever the fields could be
// read.
void TToleranceDialog::accept()
{
    if (Check())
        QDialog::accept();
}
