/*
 * Presents a tree of signals to Qt's views as nested scopes or as one flat list, filtered by a
 * match flag per vector, with check boxes for the vectors shown and drag data that carries vector
 * numbers. Each index holds its node's number as its internal id, and node 0 is the root that is
 * not displayed. SetTree, SetMatches and SetFlat have Recount rebuild the rows inside a model
 * reset, while SetShown only updates the counts behind the check boxes. A click on a check box is
 * not stored here: setData emits ShowWanted, and the box changes once SetShown is called.
 */
#include "signals/signalmodel.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

#include <algorithm>

// Writes the count and then each number as four bytes, so {3, 7} takes 12 bytes. Decode reads the
// same layout.
QByteArray TSignalModel::Encode(const std::vector<int>& vectors)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << static_cast<qint32>(vectors.size());
    for (const int k : vectors)
        out << static_cast<qint32>(k);
    return bytes;
}

std::vector<int> TSignalModel::Decode(const QByteArray& bytes)
{
    QDataStream in(bytes);
    qint32 count = 0;
    in >> count;
    std::vector<int> vectors;
    // Checked before the reserve, so that a corrupt count cannot ask for a huge block: each number
    // takes four bytes, so 12 bytes allow a count of 3 at most. The count's own four bytes are not
    // deducted; the stream's status catches that case below.
    if (count <= 0 || count > bytes.size() / 4)
        return vectors;
    vectors.reserve(static_cast<std::size_t>(count));
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        qint32 k = -1;
        in >> k;
        // A number cut short is dropped, and those read before it are kept.
        if (in.status() == QDataStream::Ok)
            vectors.push_back(k);
    }
    return vectors;
}

// Starts the new tree with every vector matching and shown; flat or nested stays as it was. A null
// tree leaves the model empty.
void TSignalModel::SetTree(std::shared_ptr<const TSignalTree> tree, QStringList names)
{
    beginResetModel();
    m_tree = std::move(tree);
    m_names = std::move(names);
    const std::size_t vectors = m_tree ? m_tree->LeafOf.size() : 0;
    m_matches.assign(vectors, 1);
    m_shown.assign(vectors, 1);
    m_hiddenUnder.assign(m_tree ? m_tree->Nodes.size() : 0, 0);
    Recount();
    endResetModel();
}

void TSignalModel::SetMatches(std::vector<char> matches)
{
    // The flags are one per vector, so a list of another length does not belong to this tree and
    // is ignored.
    if (!m_tree || matches.size() != m_tree->LeafOf.size())
        return;
    beginResetModel();
    m_matches = std::move(matches);
    Recount();
    endResetModel();
}

void TSignalModel::SetFlat(bool flat)
{
    // A needless reset would cost the views their selection and expanded scopes.
    if (flat == m_flat)
        return;
    beginResetModel();
    m_flat = flat;
    Recount();
    endResetModel();
}

// Rebuilds three tables indexed by node: m_rows lists the visible children, m_rowOf gives the
// node's row in its parent's list (-1 when filtered out), and m_matchesUnder counts the matching
// leaves at or under it. Rows move, so callers must wrap this in a model reset.
void TSignalModel::Recount()
{
    const std::size_t nodes = m_tree ? m_tree->Nodes.size() : 0;
    m_rows.assign(nodes, {});
    m_rowOf.assign(nodes, -1);
    m_matchesUnder.assign(nodes, 0);
    m_matchCount = 0;
    if (!m_tree)
        return;
    for (std::size_t k = 0; k < m_matches.size(); ++k)
        if (m_matches[k]) {
            m_matchesUnder[static_cast<std::size_t>(m_tree->LeafOf[k])] = 1;
            ++m_matchCount;
        }
    // A node is made after its parent, so one pass from the end sums every scope.
    for (std::size_t n = nodes; n-- > 1;)
        m_matchesUnder[static_cast<std::size_t>(m_tree->Nodes[n].Parent)] += m_matchesUnder[n];
    // In the flat list each matching leaf becomes a row of the root, in order of vector number;
    // the scopes keep no rows.
    if (m_flat) {
        for (const int leaf : m_tree->LeafOf)
            if (m_matchesUnder[static_cast<std::size_t>(leaf)] > 0) {
                m_rowOf[static_cast<std::size_t>(leaf)] = static_cast<int>(m_rows[0].size());
                m_rows[0].push_back(leaf);
            }
        return;
    }
    // In the order the nodes were made, which is each scope's order of children.
    for (std::size_t n = 1; n < nodes; ++n) {
        // A scope without a match has a count of 0 and disappears along with everything under it.
        if (m_matchesUnder[n] == 0)
            continue;
        std::vector<int>& rows = m_rows[static_cast<std::size_t>(m_tree->Nodes[n].Parent)];
        m_rowOf[n] = static_cast<int>(rows.size());
        rows.push_back(static_cast<int>(n));
    }
}

// Changes no rows, so no reset is needed and the views keep their selection and expansion.
void TSignalModel::SetShown(const std::vector<char>& shown)
{
    if (!m_tree || shown.size() != m_shown.size())
        return;
    m_shown = shown;
    std::fill(m_hiddenUnder.begin(), m_hiddenUnder.end(), 0);
    for (std::size_t k = 0; k < m_shown.size(); ++k)
        if (!m_shown[k])
            m_hiddenUnder[static_cast<std::size_t>(m_tree->LeafOf[k])] = 1;
    // Runs from the last node down to 1, children before parents, so each count is complete when
    // it is added on. If scope 1 holds leaves 2 and 3, both hidden, nodes 3 and 2 bring node 1 to
    // 2, which then goes to the root. With no nodes the loop does not run.
    for (std::size_t n = m_hiddenUnder.size(); n-- > 1;)
        m_hiddenUnder[static_cast<std::size_t>(m_tree->Nodes[n].Parent)] += m_hiddenUnder[n];
    // The check boxes of the rows in view are painted again; nothing else moves.
    if (!m_rows.empty() && !m_rows[0].empty())
        emit dataChanged(index(0, 0), index(static_cast<int>(m_rows[0].size()) - 1, 1), {Qt::CheckStateRole});
}

bool TSignalModel::Shown(int vector) const
{
    return vector >= 0 && vector < static_cast<int>(m_shown.size()) && m_shown[static_cast<std::size_t>(vector)];
}

// Collects the matching vectors at or under the index, in ascending order. It uses its own stack
// instead of recursion, so deeply nested scopes do not use up the call stack.
std::vector<int> TSignalModel::VectorsOf(const QModelIndex& index) const
{
    std::vector<int> vectors;
    if (!m_tree || !index.isValid())
        return vectors;
    std::vector<int> stack{NodeOf(index)};
    while (!stack.empty()) {
        const int n = stack.back();
        stack.pop_back();
        const TSignalTree::TNode& node = m_tree->Nodes[static_cast<std::size_t>(n)];
        if (node.IsLeaf()) {
            // Vectors filtered out are skipped, so checking or dragging a scope affects only its
            // matches.
            if (m_matches[static_cast<std::size_t>(node.Vector)])
                vectors.push_back(node.Vector);
            continue;
        }
        for (auto child = node.Children.rbegin(); child != node.Children.rend(); ++child)
            stack.push_back(*child);
    }
    std::sort(vectors.begin(), vectors.end());
    return vectors;
}

QModelIndex TSignalModel::IndexOfVector(int vector) const
{
    if (!m_tree || vector < 0 || vector >= static_cast<int>(m_tree->LeafOf.size()))
        return {};
    const int node = m_tree->LeafOf[static_cast<std::size_t>(vector)];
    const int row = m_rowOf[static_cast<std::size_t>(node)];
    // A vector that the filter leaves out has no row, and so no valid index.
    return row < 0 ? QModelIndex() : createIndex(row, 0, static_cast<quintptr>(node));
}

QModelIndex TSignalModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!m_tree || column < 0 || column > 1 || row < 0)
        return {};
    const std::vector<int>& rows = m_rows[static_cast<std::size_t>(NodeOf(parent))];
    if (row >= static_cast<int>(rows.size()))
        return {};
    // The node's number is the id from which parent() and data() find the node again.
    return createIndex(row, column, static_cast<quintptr>(rows[static_cast<std::size_t>(row)]));
}

QModelIndex TSignalModel::parent(const QModelIndex& child) const
{
    if (!m_tree || !child.isValid() || m_flat)
        return {};
    const int parent = m_tree->Nodes[static_cast<std::size_t>(NodeOf(child))].Parent;
    // Children of the root are top-level rows, whose parent Qt expects to be an invalid index.
    if (parent <= 0)
        return {};
    return createIndex(m_rowOf[static_cast<std::size_t>(parent)], 0, static_cast<quintptr>(parent));
}

int TSignalModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 has children, as Qt's models conventionally do. The invalid root index has
    // column -1 and passes.
    if (!m_tree || parent.column() > 0)
        return 0;
    return static_cast<int>(m_rows[static_cast<std::size_t>(NodeOf(parent))].size());
}

int TSignalModel::columnCount(const QModelIndex&) const
{
    return 2;
}

QVariant TSignalModel::data(const QModelIndex& index, int role) const
{
    if (!m_tree || !index.isValid())
        return {};
    const int n = NodeOf(index);
    const TSignalTree::TNode& node = m_tree->Nodes[static_cast<std::size_t>(n)];
    if (index.column() == 1) {
        if (role != Qt::DisplayRole)
            return {};
        if (node.IsLeaf())
            return SignalKindText(node.Kind);
        // For a scope, the second column is the number of matching vectors under it.
        return QString::number(m_matchesUnder[static_cast<std::size_t>(n)]);
    }
    switch (role) {
    case Qt::DisplayRole: {
        // The flat list has no scopes to give context, so it shows the full name instead of the
        // label.
        const QString& text = m_flat && node.IsLeaf() ? m_names[node.Vector] : node.Label;
        // A name of a megabyte is not laid out whole in a row.
        return text.size() > 256 ? text.left(256) + QChar(0x2026) : text;
    }
    case Qt::ToolTipRole:
        if (node.IsLeaf())
            return m_names.value(node.Vector).left(1024);
        return {};
    case Qt::CheckStateRole: {
        // The hidden count includes vectors that the filter leaves out. For a scope of 4 leaves, 0
        // hidden is checked, 1 to 3 partially checked and 4 unchecked.
        const int hidden = m_hiddenUnder[static_cast<std::size_t>(n)];
        if (hidden == 0)
            return Qt::Checked;
        return hidden >= node.Leaves ? Qt::Unchecked : Qt::PartiallyChecked;
    }
    default:
        return {};
    }
}

QVariant TSignalModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? QStringLiteral("Signal") : QStringLiteral("Kind / matches");
}

Qt::ItemFlags TSignalModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (index.column() == 0)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool TSignalModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != 0)
        return false;
    // Any state other than unchecked, a partial one included, asks for the vectors to be shown.
    const bool show = value.toInt() != Qt::Unchecked;
    const std::vector<int> vectors = VectorsOf(index);
    if (vectors.empty())
        return false;
    emit ShowWanted(vectors, show);
    return true;
}

QMimeData* TSignalModel::mimeData(const QModelIndexList& indexes) const
{
    std::vector<int> vectors;
    for (const QModelIndex& index : indexes)
        if (index.column() == 0) {
            // A selected row can supply an index for each of its columns; taking column 0 alone
            // counts it once.
            const std::vector<int> more = VectorsOf(index);
            vectors.insert(vectors.end(), more.begin(), more.end());
        }
    // A scope selected along with one of its own leaves gives that leaf twice: {1, 2} and {2}
    // become {1, 2}. unique removes only neighbours, hence the sort first.
    std::sort(vectors.begin(), vectors.end());
    vectors.erase(std::unique(vectors.begin(), vectors.end()), vectors.end());
    // With null returned, Qt's views start no drag.
    if (vectors.empty())
        return nullptr;
    auto* data = new QMimeData;
    data->setData(MimeType(), Encode(vectors));
    return data;
}
