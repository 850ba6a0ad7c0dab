#pragma once
// Tools|Compare tolerances…: the default absolute and relative tolerance, an override per vector
// name, and the verdict of every pair under them (the rule of compare/curvediff.h, as
// zintra-export --compare applies it). Check shows the verdicts of the values typed; OK keeps them.

#include "comparison/comparefeature.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QTableWidget;

class TToleranceDialog : public QDialog {
    Q_OBJECT
public:
    using TChecker = std::function<std::vector<TCompareFeature::TPairResult>(const TCompareTolerances&)>;
    TToleranceDialog(QWidget* parent, const TCompareTolerances& tolerances, TChecker check);

    // The tolerances as typed; valid after Check or OK succeeded.
    const TCompareTolerances& Tolerances() const { return m_tolerances; }
    // Reads the fields and fills the verdicts; false (and the reason shown) when a field is no
    // number or negative.
    bool Check();

    QLineEdit* AbsEdit() const { return m_abs; }
    QLineEdit* RelEdit() const { return m_rel; }
    QTableWidget* NamesTable() const { return m_names; }     // name, abs, rel (empty: the default)
    QTableWidget* ResultsTable() const { return m_results; } // one row per pair
    QLabel* Summary() const { return m_summary; }

    void accept() override;

private:
    bool ReadFields(TCompareTolerances& out, QString& error) const;
    void FillNames(const std::vector<TCompareFeature::TPairResult>& results);

    TCompareTolerances m_tolerances;
    TChecker m_check;
    QLineEdit* m_abs{};
    QLineEdit* m_rel{};
    QTableWidget* m_names{};
    QTableWidget* m_results{};
    QLabel* m_summary{};
};
