#pragma once
// Tools|Runs: a dock listing the loaded file's runs with their parameters, one row a run. The
// rows sort by a click on a column's header and are filtered by the text in the field above
// them (any column containing it, case ignored). A run's check box shows or hides it on every
// panel; the rows selected are the runs highlighted on every panel. The first run, which the
// panels' own series draw, is always shown.

#include <QAbstractTableModel>
#include <QDockWidget>
#include <QStringList>

#include <memory>
#include <vector>

class QComboBox;
class QLineEdit;
class QSortFilterProxyModel;
class QTableView;
struct TRunSet;

class TRunsTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    // Columns: "Run" (its number, with the check box), "Label", then each parameter's name.
    void SetRuns(std::shared_ptr<const TRunSet> set);
    const std::vector<bool>& Shown() const { return m_shown; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    void ShownChanged();

private:
    std::shared_ptr<const TRunSet> m_set;
    QStringList m_parameters;
    std::vector<bool> m_shown;
};

class TRunsDock : public QDockWidget {
    Q_OBJECT
public:
    explicit TRunsDock(QWidget* parent);
    TRunsTableModel& Model() { return *m_model; }
    QLineEdit* Filter() const { return m_filter; }
    QTableView* Table() const { return m_table; }
    QSortFilterProxyModel* Proxy() const { return m_proxy; }
    // The runs of the rows selected, ascending.
    std::vector<int> SelectedRuns() const;
    // "Colour by": the parameter whose value orders the runs' colour ramp; empty for the run's
    // number (the first choice, "Run").
    QComboBox* ColourByBox() const { return m_colourBy; }
    QString ColourBy() const;

signals:
    void SelectionChanged();
    void ColourByChanged();

private:
    TRunsTableModel* m_model;
    QSortFilterProxyModel* m_proxy;
    QLineEdit* m_filter;
    QTableView* m_table;
    QComboBox* m_colourBy;
    void ListColourBy();  // the parameters of the runs listed, the choice kept where it still is
};
