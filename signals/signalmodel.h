#pragma once
// The signal browser's items: a model over the tree of the vectors' names (data/signalnames.h),
// with no object per name. An item is a node of the tree, its id the node's number. Only the
// nodes that match the filter are rows (a scope while a leaf under it matches); in the flat list
// the matching leaves are the root's rows. Column 0 is the name with a check box (shown on the
// panels), column 1 the kind.

#include "data/signalnames.h"

#include <QAbstractItemModel>

#include <memory>
#include <vector>

class TSignalModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // The type of the vectors a drag carries: their indices, as 32-bit numbers.
    static QString MimeType() { return QStringLiteral("application/x-zintra-vectors"); }
    static QByteArray Encode(const std::vector<int>& vectors);
    static std::vector<int> Decode(const QByteArray& bytes);

    explicit TSignalModel(QObject* parent = nullptr) : QAbstractItemModel(parent) {}

    // A new tree over names; every vector matches and is shown.
    void SetTree(std::shared_ptr<const TSignalTree> tree, QStringList names);
    const TSignalTree* Tree() const { return m_tree.get(); }
    const QStringList& Names() const { return m_names; }
    // matches[k]: vector k matches the filter (as MatchNames gives).
    void SetMatches(std::vector<char> matches);
    const std::vector<char>& Matches() const { return m_matches; }
    int MatchCount() const { return m_matchCount; }
    void SetFlat(bool flat);
    bool Flat() const { return m_flat; }
    // Whether vector k is shown on the panels (its check box).
    void SetShown(const std::vector<char>& shown);
    bool Shown(int vector) const;
    // The vectors under an item that match the filter, in their order (the item's own, for a leaf).
    std::vector<int> VectorsOf(const QModelIndex& index) const;
    // The item of vector k; invalid while it does not match.
    QModelIndex IndexOfVector(int vector) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QStringList mimeTypes() const override { return {MimeType()}; }
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction | Qt::MoveAction; }

signals:
    // A check box was clicked: these vectors are to be shown (or hidden) on the panels.
    void ShowWanted(const std::vector<int>& vectors, bool show);

private:
    int NodeOf(const QModelIndex& index) const { return index.isValid() ? static_cast<int>(index.internalId()) : 0; }
    void Recount();  // the rows after a change of the matches or the flat list

    std::shared_ptr<const TSignalTree> m_tree;
    QStringList m_names;
    std::vector<char> m_matches;
    std::vector<char> m_shown;
    std::vector<int> m_hiddenUnder;       // per node: the vectors under it not shown
    std::vector<std::vector<int>> m_rows;  // per node: its rows' nodes
    std::vector<int> m_rowOf;             // per node: its row under its parent; -1 when no row
    std::vector<int> m_matchesUnder;      // per node: the matching vectors under it
    int m_matchCount{0};
    bool m_flat{false};
};
