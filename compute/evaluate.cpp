#include "compute/evaluate.h"

#include "compute/columnfunctions.h"
#include "compute/columnstorage.h"
#include "compute/parallel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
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

// Where a step finds one of its arguments: a number, a column read in place (a loaded one or a
// column function's whole result), or a block of scratch.
struct TOperand {
    enum class TKind { Scalar, Column, Slot };
    TKind kind = TKind::Scalar;
    double scalar = 0;
    const double* data = nullptr;
    int slot = -1;
};

// One element-wise operation of a plan: node's operation on args[first, first + count), into
// scratch slot out (-1: into the destination).
struct TStep {
    int node = -1;
    std::size_t first = 0;
    std::size_t count = 0;
    int out = -1;
};

// A node's subtree as a list of steps in an order where every argument is ready before its use,
// each result in a scratch slot that is taken back once the step that reads it has run. A number
// or a column needs no slot; a chain such as a+a+…+a needs one, whatever its length, and any
// tree no more than its depth (deep only through parentheses, which the reader limits). Built
// without recursion, so a long chain never meets the stack.
struct TPlan {
    std::vector<TStep> steps;
    std::vector<TOperand> operands;
    TOperand result;  // when there are no steps: the value itself
    int slotCount = 0;
};

// Scratch blocks handed from one piece of work to the next: a piece takes one set, gives it back
// when done, and the next piece on any thread reuses it. Only as many sets exist as pieces ran
// at the same time.
class TScratchPool {
public:
    explicit TScratchPool(std::size_t size) : m_size(size) {}

    std::vector<double> Take()
    {
        {
            const std::lock_guard lock(m_mutex);
            if (!m_free.empty()) {
                std::vector<double> scratch = std::move(m_free.back());
                m_free.pop_back();
                return scratch;
            }
            ++m_made;
        }
        return std::vector<double>(m_size);
    }

    void Give(std::vector<double> scratch)
    {
        const std::lock_guard lock(m_mutex);
        m_free.push_back(std::move(scratch));
    }

    std::size_t BytesMade() const { return m_made * m_size * sizeof(double); }

private:
    std::size_t m_size;
    std::mutex m_mutex;
    std::vector<std::vector<double>> m_free;
    std::size_t m_made = 0;
};

class TEvaluator {
public:
    TEvaluator(const TExpression& expression, const std::vector<TColumnSpan>& columns, TEvaluationCost* cost)
        : m_nodes(expression.Nodes()), m_columns(columns), m_cost(cost), m_materialized(m_nodes.size())
    {
        if (static_cast<int>(columns.size()) < expression.NameCount())
            throw std::invalid_argument("fewer columns than the expression was read against");
        m_count = columns.empty() ? 0 : columns[0].count;
        bool first = true;
        for (int c : expression.Columns()) {
            const qsizetype count = columns[static_cast<std::size_t>(c)].count;
            m_count = first ? count : std::min(m_count, count);
            first = false;
        }
        m_block = std::clamp<qsizetype>(m_count, 1, kBlock);
    }

    TComputedColumn Run(int root)
    {
        TComputedColumn result;
        if (m_count == 0)
            return result;
        Materialize(root);
        // A column function at the top already wrote the whole result.
        const bool done = IsColumnFunction(Node(root).op);
        const TPlan plan = done ? TPlan{} : Plan(root);
        if (done)
            result.values = std::move(m_materialized[static_cast<std::size_t>(root)]);
        else
            result.values = NewColumn(m_count);
        const auto pieces = static_cast<std::size_t>((m_count + kGrain - 1) / kGrain);
        std::vector<qsizetype> nanCounts(pieces, 0);
        std::vector<TValueStats> pieceStats(pieces);
        double* out = result.values.data();
        TScratchPool pool(static_cast<std::size_t>(plan.slotCount) * static_cast<std::size_t>(m_block));
        ParallelPieces(m_count, kGrain, [&](qsizetype begin, qsizetype end) {
            std::vector<double> scratch = plan.slotCount > 0 ? pool.Take() : std::vector<double>();
            qsizetype nans = 0;
            TValueStats stats;
            for (qsizetype b = begin; b < end; b += m_block) {
                const qsizetype n = std::min(m_block, end - b);
                double* dest = out + b;
                if (!done)
                    Execute(plan, b, n, dest, scratch.data());
                for (qsizetype i = 0; i < n; ++i)
                    if (!std::isfinite(dest[i])) {
                        dest[i] = kNaN;
                        ++nans;
                    }
                // While the block is still in cache.
                stats.Extend(dest, static_cast<std::size_t>(n), b > begin ? dest - 1 : nullptr);
            }
            nanCounts[static_cast<std::size_t>(begin / kGrain)] = nans;
            pieceStats[static_cast<std::size_t>(begin / kGrain)] = stats;
            if (plan.slotCount > 0)
                pool.Give(std::move(scratch));
        });
        NoteScratch(pool);
        for (qsizetype c : nanCounts)
            result.nanCount += c;
        // The pieces in order: the same stats as one pass over the whole column.
        result.stats = pieceStats[0];
        for (std::size_t k = 1; k < pieces; ++k) {
            const TValueStats& piece = pieceStats[k];
            const auto begin = static_cast<std::size_t>(k) * static_cast<std::size_t>(kGrain);
            result.stats.Min = std::min(result.stats.Min, piece.Min);
            result.stats.Max = std::max(result.stats.Max, piece.Max);
            result.stats.Ascending = result.stats.Ascending && piece.Ascending && out[begin] >= out[begin - 1];
            result.stats.AllFinite = result.stats.AllFinite && piece.AllFinite;
        }
        if (m_cost)
            m_cost->wholeColumnsHeld = m_heldMost;
        return result;
    }

private:
    const TExprNode& Node(int i) const { return m_nodes[static_cast<std::size_t>(i)]; }

    void NoteScratch(const TScratchPool& pool) const
    {
        if (m_cost)
            m_cost->scratchBytes = std::max(m_cost->scratchBytes, pool.BytesMade());
    }

    // The nodes of i's subtree in ascending order. A node is added after its arguments, so this
    // order has every argument before its use.
    std::vector<int> Subtree(int i) const
    {
        std::vector<int> nodes;
        std::vector<int> stack{i};
        while (!stack.empty()) {
            const int k = stack.back();
            stack.pop_back();
            nodes.push_back(k);
            for (int a : Node(k).args)
                stack.push_back(a);
        }
        std::sort(nodes.begin(), nodes.end());
        return nodes;
    }

    // Computes every column function in root's subtree into a whole column, innermost first, in
    // stages: an operation below the root that combines two or more whole columns is itself
    // computed into one, and the columns it read go. The arguments are visited the one needing
    // the most whole columns first, so a sum of k column functions holds a few whole columns at
    // a time instead of k.
    void Materialize(int root)
    {
        const std::vector<int> nodes = Subtree(root);  // arguments before their uses
        std::vector<int> need(m_nodes.size(), 0);
        std::vector<int>& holds = m_holds;
        holds.assign(m_nodes.size(), 0);
        std::vector<char> fold(m_nodes.size(), 0);
        const auto ordered = [&](int k) {
            std::vector<int> args = Node(k).args;
            if (IsColumnFunction(Node(k).op))
                args.resize(1);  // shift's second argument is a number
            std::stable_sort(args.begin(), args.end(), [&](int x, int y) { return need[x] > need[y]; });
            return args;
        };
        for (int k : nodes) {
            const TExprNode& node = Node(k);
            if (node.op == TExprOp::Constant || node.op == TExprOp::Column)
                continue;
            if (IsColumnFunction(node.op)) {
                const int arg = node.args[0];
                // Its own column, and its argument computed whole when it is not one already.
                const TExprOp argOp = Node(arg).op;
                const bool whole = argOp == TExprOp::Column || IsColumnFunction(argOp) || fold[arg];
                need[k] = std::max(need[arg], whole ? 2 : holds[arg] + 2);
                holds[k] = 1;
                continue;
            }
            int peak = 0, held = 0;
            for (int arg : ordered(k)) {
                peak = std::max(peak, held + need[arg]);
                held += holds[arg];
            }
            fold[k] = held >= 2 && k != root;
            need[k] = std::max(peak, held + (fold[k] ? 1 : 0));
            holds[k] = fold[k] ? 1 : held;
        }
        // Post-order without recursion, only through subtrees that hold whole columns.
        struct TFrame {
            int node;
            std::vector<int> args;
            std::size_t next = 0;
        };
        std::vector<TFrame> stack;
        if (holds[root] > 0)
            stack.push_back({root, ordered(root)});
        while (!stack.empty()) {
            TFrame& frame = stack.back();
            if (frame.next < frame.args.size()) {
                const int arg = frame.args[frame.next++];
                if (holds[arg] > 0)
                    stack.push_back({arg, ordered(arg)});
                continue;
            }
            const int k = frame.node;
            stack.pop_back();
            if (IsColumnFunction(Node(k).op))
                MaterializeOne(k);
            else if (fold[k])
                Fold(k);
        }
    }

    // Lets go of the whole columns held in i's subtree: down the nodes that hold one, never
    // below a column (what it read went when it was made).
    void Release(int i)
    {
        std::vector<int> stack{i};
        while (!stack.empty()) {
            const int k = stack.back();
            stack.pop_back();
            if (auto& whole = m_materialized[static_cast<std::size_t>(k)]; !whole.empty()) {
                std::vector<double>().swap(whole);
                --m_held;
                m_holds[static_cast<std::size_t>(k)] = 0;
            } else if (m_holds[static_cast<std::size_t>(k)] > 0) {
                m_holds[static_cast<std::size_t>(k)] = 0;
                for (int arg : Node(k).args)
                    stack.push_back(arg);
            }
        }
    }

    void Hold(std::vector<double> values, int i)
    {
        m_materialized[static_cast<std::size_t>(i)] = std::move(values);
        ++m_held;
        m_heldMost = std::max(m_heldMost, m_held);
    }

    // An operation over whole columns computed into one, its arguments' columns let go.
    void Fold(int i)
    {
        std::vector<double> values = Whole(i);
        for (int arg : Node(i).args)
            Release(arg);
        Hold(std::move(values), i);
    }

    void MaterializeOne(int i)
    {
        const TExprNode& node = Node(i);
        // The argument in place when it is a column already, else computed over all rows.
        std::vector<double> computed;
        const double* y = nullptr;
        const TExprNode& argNode = Node(node.args[0]);
        if (argNode.op == TExprOp::Column) {
            y = m_columns[static_cast<std::size_t>(argNode.column)].data;
        } else if (const auto& whole = m_materialized[static_cast<std::size_t>(node.args[0])]; !whole.empty()) {
            y = whole.data();
        } else {
            y = (computed = Whole(node.args[0])).data();
            ++m_held;
        }
        std::vector<double> values = NewColumn(m_count);
        m_heldMost = std::max(m_heldMost, m_held + 1);
        const double* x = m_columns[0].data;
        switch (node.op) {
        case TExprOp::Derivative: ColumnDerivative(x, y, m_count, values.data()); break;
        case TExprOp::Integral: ColumnIntegral(x, y, m_count, values.data()); break;
        case TExprOp::Average: ColumnAverage(x, y, m_count, values.data()); break;
        case TExprOp::Rms: ColumnRms(x, y, m_count, values.data()); break;
        case TExprOp::Unwrap: ColumnUnwrap(y, m_count, values.data()); break;
        case TExprOp::GroupDelay: ColumnGroupDelay(x, y, m_count, values.data()); break;
        case TExprOp::Shift:
            if (!ColumnShift(x, y, m_count, Node(node.args[1]).value, values.data()))
                throw EExpressionError(node.position, QStringLiteral("shift needs a first column that never goes back"));
            break;
        default: break;
        }
        if (!computed.empty()) {
            std::vector<double>().swap(computed);
            --m_held;
        }
        // The argument's whole columns have no other reader: a node has one parent.
        Release(node.args[0]);
        Hold(std::move(values), i);
        m_heldMost = std::max(m_heldMost, m_held);
    }

    // Node i over all rows.
    std::vector<double> Whole(int i)
    {
        const TPlan plan = Plan(i);
        std::vector<double> values = NewColumn(m_count);
        double* out = values.data();
        TScratchPool pool(static_cast<std::size_t>(plan.slotCount) * static_cast<std::size_t>(m_block));
        ParallelPieces(m_count, kGrain, [&](qsizetype begin, qsizetype end) {
            std::vector<double> scratch = plan.slotCount > 0 ? pool.Take() : std::vector<double>();
            for (qsizetype b = begin; b < end; b += m_block)
                Execute(plan, b, std::min(m_block, end - b), out + b, scratch.data());
            if (plan.slotCount > 0)
                pool.Give(std::move(scratch));
        });
        NoteScratch(pool);
        return values;
    }

    // A node whose value needs no step: a number, a column, a column function already computed.
    bool IsLeaf(int i, TOperand& operand) const
    {
        const TExprNode& node = Node(i);
        if (node.op == TExprOp::Constant) {
            operand = {TOperand::TKind::Scalar, node.value, nullptr, -1};
            return true;
        }
        if (node.op == TExprOp::Column) {
            operand = {TOperand::TKind::Column, 0, m_columns[static_cast<std::size_t>(node.column)].data, -1};
            return true;
        }
        if (const auto& whole = m_materialized[static_cast<std::size_t>(i)]; !whole.empty()) {
            operand = {TOperand::TKind::Column, 0, whole.data(), -1};
            return true;
        }
        return false;
    }

    TPlan Plan(int root) const
    {
        TPlan plan;
        if (IsLeaf(root, plan.result))
            return plan;
        std::vector<int> freeSlots;
        auto give = [&](const TOperand& o) {
            if (o.kind == TOperand::TKind::Slot)
                freeSlots.push_back(o.slot);
        };
        // A step on up to two operands, its result in a slot (or the destination, for the
        // root's last step). The operands' slots may take the result: an operation reads each
        // row before it writes it.
        auto addStep = [&](int node, std::initializer_list<TOperand> args, bool last) {
            TStep step{node, plan.operands.size(), args.size(), -1};
            for (const TOperand& o : args) {
                plan.operands.push_back(o);
                give(o);
            }
            if (!last) {
                if (freeSlots.empty()) {
                    step.out = plan.slotCount++;
                } else {
                    step.out = freeSlots.back();
                    freeSlots.pop_back();
                }
            }
            plan.steps.push_back(step);
            return TOperand{TOperand::TKind::Slot, 0, nullptr, step.out};
        };
        // Depth first, without recursion. min and max take their arguments one at a time into
        // a running value, so many arguments hold one slot, not one each.
        struct TFrame {
            int node;
            std::size_t next = 0;
            std::vector<TOperand> done;
        };
        std::vector<TFrame> stack;
        stack.push_back({root, 0, {}});
        TOperand delivered;
        bool haveDelivered = false;
        while (!stack.empty()) {
            TFrame& frame = stack.back();
            const TExprNode& node = Node(frame.node);
            const bool isRoot = stack.size() == 1;
            const bool running = node.op == TExprOp::Min || node.op == TExprOp::Max;
            if (haveDelivered) {
                haveDelivered = false;
                frame.done.push_back(delivered);
                if (running && frame.done.size() == 2) {
                    const TOperand x = frame.done[0], y = frame.done[1];
                    frame.done.clear();
                    if (x.kind == TOperand::TKind::Scalar && y.kind == TOperand::TKind::Scalar) {
                        const bool isMin = node.op == TExprOp::Min;
                        frame.done.push_back({TOperand::TKind::Scalar,
                                              isMin ? NanMin(x.scalar, y.scalar) : NanMax(x.scalar, y.scalar), nullptr, -1});
                    } else {
                        frame.done.push_back(addStep(frame.node, {x, y}, isRoot && frame.next == node.args.size()));
                    }
                }
            }
            if (frame.next < node.args.size()) {
                const int child = node.args[frame.next++];
                TOperand leaf;
                if (IsLeaf(child, leaf)) {
                    delivered = leaf;
                    haveDelivered = true;
                } else {
                    stack.push_back({child, 0, {}});
                }
                continue;
            }
            TOperand result;
            if (running)
                result = frame.done[0];
            else if (frame.done.size() == 1)
                result = addStep(frame.node, {frame.done[0]}, isRoot);
            else
                result = addStep(frame.node, {frame.done[0], frame.done[1]}, isRoot);
            stack.pop_back();
            delivered = result;
            haveDelivered = true;
        }
        return plan;
    }

    // The plan over rows [row, row + n) into dest.
    void Execute(const TPlan& plan, qsizetype row, qsizetype n, double* dest, double* scratch) const
    {
        const auto block = static_cast<std::size_t>(m_block);
        auto resolve = [&](const TOperand& o) -> TBlock {
            switch (o.kind) {
            case TOperand::TKind::Scalar: return {nullptr, o.scalar};
            case TOperand::TKind::Column: return {o.data + row, 0};
            case TOperand::TKind::Slot: return {scratch + static_cast<std::size_t>(o.slot) * block, 0};
            }
            return {};
        };
        if (plan.steps.empty()) {
            const TBlock value = resolve(plan.result);
            for (qsizetype i = 0; i < n; ++i)
                dest[i] = value[i];
            return;
        }
        TBlock args[2];
        for (const TStep& step : plan.steps) {
            double* out = step.out < 0 ? dest : scratch + static_cast<std::size_t>(step.out) * block;
            const TOperand* operands = plan.operands.data() + step.first;
            for (std::size_t k = 0; k < step.count; ++k)
                args[k] = resolve(operands[k]);
            const TExprNode& node = Node(step.node);
            Apply(node.op, args, n, out);
        }
    }

    // One element-wise operation on blocks of its arguments.
    static void Apply(TExprOp op, const TBlock* arg, qsizetype n, double* dest)
    {
        switch (op) {
        case TExprOp::Negate: Map1(arg[0], n, dest, [](double a) { return -a; }); break;
        case TExprOp::Add: Map2(arg[0], arg[1], n, dest, [](double a, double b) { return a + b; }); break;
        case TExprOp::Subtract: Map2(arg[0], arg[1], n, dest, [](double a, double b) { return a - b; }); break;
        case TExprOp::Multiply: Map2(arg[0], arg[1], n, dest, [](double a, double b) { return a * b; }); break;
        case TExprOp::Divide: Map2(arg[0], arg[1], n, dest, [](double a, double b) { return a / b; }); break;
        case TExprOp::Power:
            if (arg[1].isScalar() && arg[1].scalar == 2)
                Map1(arg[0], n, dest, [](double a) { return a * a; });
            else
                Map2(arg[0], arg[1], n, dest, [](double a, double b) { return std::pow(a, b); });
            break;
        case TExprOp::Abs: Map1(arg[0], n, dest, [](double a) { return std::fabs(a); }); break;
        case TExprOp::Sqrt: Map1(arg[0], n, dest, [](double a) { return std::sqrt(a); }); break;
        case TExprOp::Exp: Map1(arg[0], n, dest, [](double a) { return std::exp(a); }); break;
        case TExprOp::Ln: Map1(arg[0], n, dest, [](double a) { return std::log(a); }); break;
        case TExprOp::Log10: Map1(arg[0], n, dest, [](double a) { return std::log10(a); }); break;
        case TExprOp::Sin: Map1(arg[0], n, dest, [](double a) { return std::sin(a); }); break;
        case TExprOp::Cos: Map1(arg[0], n, dest, [](double a) { return std::cos(a); }); break;
        case TExprOp::Tan: Map1(arg[0], n, dest, [](double a) { return std::tan(a); }); break;
        case TExprOp::Db: Map1(arg[0], n, dest, [](double a) { return 20 * std::log10(std::fabs(a)); }); break;
        case TExprOp::Deg: Map1(arg[0], n, dest, [](double a) { return a * (180 / std::numbers::pi); }); break;
        case TExprOp::Atan2: Map2(arg[0], arg[1], n, dest, [](double a, double b) { return std::atan2(a, b); }); break;
        case TExprOp::Min: Map2(arg[0], arg[1], n, dest, NanMin); break;
        case TExprOp::Max: Map2(arg[0], arg[1], n, dest, NanMax); break;
        default: break;
        }
    }

    const std::vector<TExprNode>& m_nodes;
    const std::vector<TColumnSpan>& m_columns;
    TEvaluationCost* m_cost;
    std::vector<std::vector<double>> m_materialized;  // per node: its whole column, if it was computed whole
    std::vector<int> m_holds;    // per node: the whole columns its subtree holds once it is done
    std::size_t m_held = 0;      // whole columns of column functions and stages held now
    std::size_t m_heldMost = 0;  // and at most
    qsizetype m_count = 0;
    qsizetype m_block = kBlock;  // rows per block: kBlock, or fewer for a short column
};

}  // namespace

TComputedColumn EvaluateExpression(const TExpression& expression, const std::vector<TColumnSpan>& columns,
                                   const std::atomic<bool>* stop, TEvaluationCost* cost)
{
    const TStopScope scope(stop);
    if (expression.Root() < 0)
        return {};
    return TEvaluator(expression, columns, cost).Run(expression.Root());
}
