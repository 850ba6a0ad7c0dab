/*
 * Evaluates an expression tree over columns of doubles. Column functions are computed first,
 * innermost outward, each into a full-length vector of its own. The rest of the tree is then
 * evaluated block by block in parallel pieces, each with its own scratch memory. The full-length
 * vectors are filled in between the parallel passes and only read inside them, so they need no
 * lock. The last pass also turns results that are not finite into NaN and gathers counts and
 * statistics per piece, which are joined in row order.
 */
#include "compute/evaluate.h"

#include "compute/columnfunctions.h"
#include "compute/columnstorage.h"
#include "compute/parallel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Rows an operation handles at a time: a few such blocks per node stay in the first cache levels.
constexpr qsizetype kBlock = 2048;
// Rows per piece of parallel work.
constexpr qsizetype kGrain = qsizetype{1} << 16;

// A block's worth of one node: either values (in a column or in scratch) or one number.
struct TBlock {
    // Null marks a number. Otherwise it points at the block's own first row, so index 0 is the
    // start of the block, not of the column.
    const double* data = nullptr;
    double scalar = 0;
    bool isScalar() const { return data == nullptr; }
    double operator[](qsizetype i) const { return data ? data[i] : scalar; }
};

// Reads a.data without a check, so a must hold values. The parser folds operations on constants
// alone, which keeps a lone number from arriving here.
template <class F>
void Map1(TBlock a, qsizetype n, double* out, F f)
{
    for (qsizetype i = 0; i < n; ++i)
        out[i] = f(a.data[i]);
}

// Three loops, so that the common cases (column with column, column with a number) have no
// branch inside.
template <class F>
void Map2(TBlock a, TBlock b, qsizetype n, double* out, F f)
{
    if (!a.isScalar() && !b.isScalar()) {
        for (qsizetype i = 0; i < n; ++i)
            out[i] = f(a.data[i], b.data[i]);
    } else if (!a.isScalar()) {
        const double s = b.scalar;
        for (qsizetype i = 0; i < n; ++i)
            out[i] = f(a.data[i], s);
    } else {
        // Here b must hold values: two numbers would read through a null pointer. In all three
        // loops out may be the memory of an argument, because a row is read before it is written;
        // Min and Max rely on that.
        const double s = a.scalar;
        for (qsizetype i = 0; i < n; ++i)
            out[i] = f(s, b.data[i]);
    }
}

// std::min alone would depend on the order: min(NaN, 1) gives NaN but min(1, NaN) gives 1, as a
// comparison with NaN is false. The explicit test makes NaN win on either side.
double NanMin(double a, double b)
{
    return std::isnan(a) || std::isnan(b) ? kNaN : std::min(a, b);
}

double NanMax(double a, double b)
{
    return std::isnan(a) || std::isnan(b) ? kNaN : std::max(a, b);
}

// Serves one Run, which may move a materialized column out. It keeps references to the
// expression's nodes and to the columns, so both must outlive it.
class TEvaluator {
public:
    TEvaluator(const TExpression& expression, const std::vector<TColumnSpan>& columns)
        : m_nodes(expression.Nodes()), m_columns(columns), m_materialized(m_nodes.size())
    {
        if (static_cast<int>(columns.size()) < expression.NameCount())
            throw std::invalid_argument("fewer columns than the expression was read against");
        m_count = columns.empty() ? 0 : columns[0].count;
        // Keeps the first column's length from limiting an expression that does not read it. With
        // lengths 10, 50 and 40 and only the last two read, m_count goes from 10 to 50 to 40.
        bool first = true;
        for (int c : expression.Columns()) {
            const qsizetype count = columns[static_cast<std::size_t>(c)].count;
            m_count = first ? count : std::min(m_count, count);
            first = false;
        }
        // A column of 100 rows gets blocks of 100, so the scratch memory is 100 rows per node
        // instead of 2048.
        m_block = std::clamp<qsizetype>(m_count, 1, kBlock);
    }

    TComputedColumn Run(int root)
    {
        TComputedColumn result;
        if (m_count == 0)
            return result;
        if (!IsColumnFunction(Node(root).op))
            result.values = NewColumn(m_count);
        // Has to finish before the parallel pass below, since Eval only looks materialized columns
        // up and cannot compute them.
        Materialize(root);
        // A column function at the top already wrote the whole result.
        const bool done = IsColumnFunction(Node(root).op);
        // The move empties the root's slot, so Eval must not be called for the root afterwards;
        // the tests of done below see to that.
        if (done)
            result.values = std::move(m_materialized[static_cast<std::size_t>(root)]);
        // Rounded up: 100000 rows make (100000 + 65535) / 65536 = 2 pieces, the second one
        // shorter.
        const auto pieces = static_cast<std::size_t>((m_count + kGrain - 1) / kGrain);
        std::vector<qsizetype> nanCounts(pieces, 0);
        std::vector<TValueStats> pieceStats(pieces);
        double* out = result.values.data();
        ParallelPieces(m_count, kGrain, [&](qsizetype begin, qsizetype end) {
            std::vector<double> scratch(done ? 0 : m_nodes.size() * static_cast<std::size_t>(m_block));
            qsizetype nans = 0;
            TValueStats stats;
            for (qsizetype b = begin; b < end; b += m_block) {
                const qsizetype n = std::min(m_block, end - b);
                double* dest = out + b;
                if (!done) {
                    const TBlock value = Eval(root, b, n, dest, scratch.data());
                    // A root that is a bare column or a number comes back without touching dest
                    // and is copied here.
                    if (value.data != dest)
                        for (qsizetype i = 0; i < n; ++i)
                            dest[i] = value[i];
                }
                // Done on the final values only. An infinity inside the expression may still lead
                // to a finite result: 1/(1/x) at x = 0 gives infinity, then 0.
                for (qsizetype i = 0; i < n; ++i)
                    if (!std::isfinite(dest[i])) {
                        dest[i] = kNaN;
                        ++nans;
                    }
                // While the block is still in cache.
                stats.Extend(dest, static_cast<std::size_t>(n), b > begin ? dest - 1 : nullptr);
            }
            // Each piece writes only its own slot, so no lock is needed. The index relies on
            // pieces starting at multiples of kGrain.
            nanCounts[static_cast<std::size_t>(begin / kGrain)] = nans;
            pieceStats[static_cast<std::size_t>(begin / kGrain)] = stats;
        });
        for (qsizetype c : nanCounts)
            result.nanCount += c;
        // The pieces in order: the same stats as one pass over the whole column.
        result.stats = pieceStats[0];
        for (std::size_t k = 1; k < pieces; ++k) {
            const TValueStats& piece = pieceStats[k];
            const auto begin = static_cast<std::size_t>(k) * static_cast<std::size_t>(kGrain);
            result.stats.Min = std::min(result.stats.Min, piece.Min);
            result.stats.Max = std::max(result.stats.Max, piece.Max);
            // The step from one piece to the next is compared here because a piece passes no
            // previous row for its first block: that row belongs to another piece, which may still
            // be at work. A NaN on either side makes the comparison false.
            result.stats.Ascending = result.stats.Ascending && piece.Ascending && out[begin] >= out[begin - 1];
            result.stats.AllFinite = result.stats.AllFinite && piece.AllFinite;
        }
        return result;
    }

private:
    const TExprNode& Node(int i) const { return m_nodes[static_cast<std::size_t>(i)]; }

    // Computes every column function below (and at) node i into a whole column, innermost first.
    void Materialize(int i)
    {
        const TExprNode& node = Node(i);
        // Arguments first: in integ(d(V)) the derivative must be stored before the integral looks
        // for it.
        for (int a : node.args)
            Materialize(a);
        if (!IsColumnFunction(node.op))
            return;
        // The argument in place when it is a column already, else computed over all rows.
        std::vector<double> computed;
        // May point into computed, which is therefore declared outside the branches and lives
        // until the column function has run.
        const double* y = nullptr;
        const TExprNode& argNode = Node(node.args[0]);
        if (argNode.op == TExprOp::Column)
            y = m_columns[static_cast<std::size_t>(argNode.column)].data;
        else if (const auto& whole = m_materialized[static_cast<std::size_t>(node.args[0])]; !whole.empty())
            y = whole.data();
        else
            y = (computed = Whole(node.args[0])).data();
        std::vector<double> values = NewColumn(m_count);
        // The parser counts column 0 among the columns read whenever a column function occurs, so
        // m_count does not exceed its length.
        const double* x = m_columns[0].data;
        switch (node.op) {
        case TExprOp::Derivative: ColumnDerivative(x, y, m_count, values.data()); break;
        case TExprOp::Integral: ColumnIntegral(x, y, m_count, values.data()); break;
        case TExprOp::Average: ColumnAverage(x, y, m_count, values.data()); break;
        case TExprOp::Rms: ColumnRms(x, y, m_count, values.data()); break;
        case TExprOp::Shift:
            // The parser has made sure that the second argument is a constant node, so its value
            // can be read directly.
            if (!ColumnShift(x, y, m_count, Node(node.args[1]).value, values.data()))
                throw EExpressionError(node.position, QStringLiteral("shift needs a first column that never goes back"));
            break;
        default: break;
        }
        // A slot that is not empty is the sign, for Eval and for enclosing column functions, that
        // this node is ready.
        m_materialized[static_cast<std::size_t>(i)] = std::move(values);
    }

    // Node i over all rows.
    std::vector<double> Whole(int i)
    {
        // Infinities stay in this intermediate column; only Run replaces them.
        std::vector<double> values = NewColumn(m_count);
        double* out = values.data();
        ParallelPieces(m_count, kGrain, [&](qsizetype begin, qsizetype end) {
            std::vector<double> scratch(m_nodes.size() * static_cast<std::size_t>(m_block));
            for (qsizetype b = begin; b < end; b += m_block) {
                const qsizetype n = std::min(m_block, end - b);
                const TBlock value = Eval(i, b, n, out + b, scratch.data());
                if (value.data != out + b)
                    for (qsizetype k = 0; k < n; ++k)
                        out[b + k] = value[k];
            }
        });
        return values;
    }

    // Node i over rows [row, row + n): into dest, or straight from a column, or a number.
    TBlock Eval(int i, qsizetype row, qsizetype n, double* dest, double* scratch) const
    {
        const TExprNode& node = Node(i);
        if (node.op == TExprOp::Constant)
            return {nullptr, node.value};
        if (node.op == TExprOp::Column)
            return {m_columns[static_cast<std::size_t>(node.column)].data + row, 0};
        // Must come before the switch, whose default would hand back dest unwritten for a column
        // function.
        if (const auto& whole = m_materialized[static_cast<std::size_t>(i)]; !whole.empty())
            return {whole.data() + row, 0};

        // Each child writes to the scratch slot of its own index: child 3 with blocks of 2048
        // starts at 6144. Sibling results therefore do not overlap, and the order in which arg(0)
        // and arg(1) are evaluated does not matter.
        auto arg = [&](std::size_t k) {
            const int child = node.args[k];
            return Eval(child, row, n, scratch + static_cast<std::size_t>(child) * static_cast<std::size_t>(m_block), scratch);
        };
        switch (node.op) {
        case TExprOp::Negate: Map1(arg(0), n, dest, [](double a) { return -a; }); break;
        case TExprOp::Add: Map2(arg(0), arg(1), n, dest, [](double a, double b) { return a + b; }); break;
        case TExprOp::Subtract: Map2(arg(0), arg(1), n, dest, [](double a, double b) { return a - b; }); break;
        case TExprOp::Multiply: Map2(arg(0), arg(1), n, dest, [](double a, double b) { return a * b; }); break;
        case TExprOp::Divide: Map2(arg(0), arg(1), n, dest, [](double a, double b) { return a / b; }); break;
        case TExprOp::Power: {
            const TBlock base = arg(0);
            const TBlock exponent = arg(1);
            // A square is a plain multiplication instead of a call to pow. The base holds values
            // here, as a constant base would have been folded with the exponent.
            if (exponent.isScalar() && exponent.scalar == 2)
                Map1(base, n, dest, [](double a) { return a * a; });
            else
                Map2(base, exponent, n, dest, [](double a, double b) { return std::pow(a, b); });
            break;
        }
        case TExprOp::Abs: Map1(arg(0), n, dest, [](double a) { return std::fabs(a); }); break;
        case TExprOp::Sqrt: Map1(arg(0), n, dest, [](double a) { return std::sqrt(a); }); break;
        case TExprOp::Exp: Map1(arg(0), n, dest, [](double a) { return std::exp(a); }); break;
        case TExprOp::Ln: Map1(arg(0), n, dest, [](double a) { return std::log(a); }); break;
        case TExprOp::Log10: Map1(arg(0), n, dest, [](double a) { return std::log10(a); }); break;
        case TExprOp::Sin: Map1(arg(0), n, dest, [](double a) { return std::sin(a); }); break;
        case TExprOp::Cos: Map1(arg(0), n, dest, [](double a) { return std::cos(a); }); break;
        case TExprOp::Tan: Map1(arg(0), n, dest, [](double a) { return std::tan(a); }); break;
        // The sign is dropped: 10 and -10 both give 20. Zero gives minus infinity, which Run turns
        // into NaN.
        case TExprOp::Db: Map1(arg(0), n, dest, [](double a) { return 20 * std::log10(std::fabs(a)); }); break;
        case TExprOp::Deg: Map1(arg(0), n, dest, [](double a) { return a * (180 / std::numbers::pi); }); break;
        case TExprOp::Atan2: Map2(arg(0), arg(1), n, dest, [](double a, double b) { return std::atan2(a, b); }); break;
        case TExprOp::Min:
        case TExprOp::Max: {
            const bool isMin = node.op == TExprOp::Min;
            // The running result stays a number while only numbers were met: min(3, 5, V) reduces
            // 3 and 5 to 3, then compares 3 with V into dest. From then on acc is dest itself,
            // updated in place, while further arguments land in their own scratch slots.
            TBlock acc = arg(0);
            for (std::size_t k = 1; k < node.args.size(); ++k) {
                const TBlock next = arg(k);
                if (acc.isScalar() && next.isScalar()) {
                    acc.scalar = isMin ? NanMin(acc.scalar, next.scalar) : NanMax(acc.scalar, next.scalar);
                    continue;
                }
                if (isMin)
                    Map2(acc, next, n, dest, NanMin);
                else
                    Map2(acc, next, n, dest, NanMax);
                acc = {dest, 0};
            }
            return acc;
        }
        default: break;
        }
        return {dest, 0};
    }

    const std::vector<TExprNode>& m_nodes;
    const std::vector<TColumnSpan>& m_columns;
    std::vector<std::vector<double>> m_materialized;  // per node: its whole column, if it is a column function
    qsizetype m_count = 0;
    qsizetype m_block = kBlock;  // rows per block: kBlock, or fewer for a short column
};

}  // namespace

TComputedColumn EvaluateExpression(const TExpression& expression, const std::vector<TColumnSpan>& columns,
                                   const std::atomic<bool>* stop)
{
    // Declared first so that it is still alive while the evaluator is built and run.
    const TStopScope scope(stop);
    // A negative root means there is no tree to run: the result has no values.
    if (expression.Root() < 0)
        return {};
    return TEvaluator(expression, columns).Run(expression.Root());
}
