/*
 * Evaluates an expression one row at a time, so that a call costs only the rows added since the
 * last one. The constructor reduces the node list to the nodes the root needs, in index order.
 * Extend passes each new row through Step for those nodes, and Step reads its arguments from
 * m_value, which earlier nodes have just filled. Cumulative nodes also keep a TRunning from row to
 * row and from call to call, so rows must go through in ascending order, once each.
 */
#include "compute/growing.h"

#include "compute/columnfunctions.h"
#include "columns/blocksums.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool IsCumulative(TExprOp op)
{
    return op == TExprOp::Integral || op == TExprOp::Average || op == TExprOp::Rms || op == TExprOp::Unwrap;
}

// std::min alone would let the order of the arguments decide: std::min(3.0, NaN) is 3,
// std::min(NaN, 3.0) is NaN.
double NanMin(double a, double b)
{
    return std::isnan(a) || std::isnan(b) ? kNaN : std::min(a, b);
}

double NanMax(double a, double b)
{
    return std::isnan(a) || std::isnan(b) ? kNaN : std::max(a, b);
}

}  // namespace

bool TGrowingEvaluation::Fits(const TExpression& expression)
{
    return std::all_of(expression.Nodes().cbegin(), expression.Nodes().cend(),
                       [](const TExprNode& node) { return !IsColumnFunction(node.op) || IsCumulative(node.op); });
}

TGrowingEvaluation::TGrowingEvaluation(const TExpression& expression)
    : m_nodes(expression.Nodes()), m_columns(expression.Columns()), m_root(expression.Root()),
      m_value(m_nodes.size()), m_running(m_nodes.size())
{
    if (!Fits(expression))
        throw std::invalid_argument("an expression whose earlier values change as rows come");
    // The whole pass squares a block when the exponent is a number it knows before the rows: a
    // constant, or a min or max of such.
    // The root's subtree, arguments before their uses (a node comes after its arguments).
    if (m_root >= 0) {
        // The walk marks no visited nodes, so an argument shared by two nodes lands in m_order
        // twice; the sort and unique below bring it back to one Step per row.
        std::vector<int> stack{m_root};
        while (!stack.empty()) {
            const int k = stack.back();
            stack.pop_back();
            m_order.push_back(static_cast<std::size_t>(k));
            for (int a : m_nodes[static_cast<std::size_t>(k)].args)
                stack.push_back(a);
        }
        std::sort(m_order.begin(), m_order.end());
        m_order.erase(std::unique(m_order.begin(), m_order.end()), m_order.end());
    }
    // One forward pass is enough, because the flags of a node's arguments are set before its own.
    // min(2, 3) counts as known; min(2, a column) does not, and neither does 1 + 1.
    m_scalar.assign(m_nodes.size(), 0);
    for (std::size_t k = 0; k < m_nodes.size(); ++k) {
        const TExprNode& node = m_nodes[k];
        if (node.op == TExprOp::Constant)
            m_scalar[k] = 1;
        else if (node.op == TExprOp::Min || node.op == TExprOp::Max)
            m_scalar[k] = std::all_of(node.args.cbegin(), node.args.cend(),
                                      [&](int a) { return m_scalar[static_cast<std::size_t>(a)] != 0; });
    }
}

// Node k's value at row, its arguments' values at row already in m_value; x is the first
// column's value there.
double TGrowingEvaluation::Step(std::size_t k, qsizetype row, double x)
{
    const TExprNode& node = m_nodes[k];
    const auto arg = [&](std::size_t i) { return m_value[static_cast<std::size_t>(node.args[i])]; };
    switch (node.op) {
    case TExprOp::Constant: return node.value;
    case TExprOp::Column: return m_data[static_cast<std::size_t>(node.column)][row];
    case TExprOp::Negate: return -arg(0);
    case TExprOp::Add: return arg(0) + arg(1);
    case TExprOp::Subtract: return arg(0) - arg(1);
    case TExprOp::Multiply: return arg(0) * arg(1);
    case TExprOp::Divide: return arg(0) / arg(1);
    case TExprOp::Power:
        // So x^2 multiplies, while x^(1+1) goes to std::pow although its exponent is 2 as well.
        if (m_scalar[static_cast<std::size_t>(node.args[1])] && arg(1) == 2)
            return arg(0) * arg(0);
        return std::pow(arg(0), arg(1));
    case TExprOp::Abs: return std::fabs(arg(0));
    case TExprOp::Sqrt: return std::sqrt(arg(0));
    case TExprOp::Exp: return std::exp(arg(0));
    case TExprOp::Ln: return std::log(arg(0));
    case TExprOp::Log10: return std::log10(arg(0));
    case TExprOp::Sin: return std::sin(arg(0));
    case TExprOp::Cos: return std::cos(arg(0));
    case TExprOp::Tan: return std::tan(arg(0));
    case TExprOp::Db: return 20 * std::log10(std::fabs(arg(0)));
    case TExprOp::Deg: return arg(0) * (180 / std::numbers::pi);
    case TExprOp::Atan2: return std::atan2(arg(0), arg(1));
    case TExprOp::Min:
    case TExprOp::Max: {
        double v = arg(0);
        for (std::size_t i = 1; i < node.args.size(); ++i)
            v = node.op == TExprOp::Min ? NanMin(v, arg(i)) : NanMax(v, arg(i));
        return v;
    }
    default: break;
    }
    TRunning& s = m_running[k];
    const double y = arg(0);
    if (node.op == TExprOp::Unwrap) {
        // As ColumnUnwrap, one row on.
        if (std::isnan(y))
            return kNaN;
        // A NaN left last alone, so the first number after a gap is compared with the last number
        // before it. From 170 to -170 the step is -340, which rounds to -1 turn: turns grows by
        // 360 and the result is 190.
        if (s.lastIsNumber) {
            const double step = y - s.last;
            if (std::fabs(step) > 180.0)
                s.turns -= 360.0 * std::round(step / 360.0);
        }
        s.last = y;
        s.lastIsNumber = true;
        return y + s.turns;
    }
    // As the running integral of ColumnIntegral, ColumnAverage and ColumnRms: a new piece starts
    // from the sum of the pieces before it, and each step is added to the piece's own sums too.
    if (row > 0 && row % kRunningGrain == 0) {
        // Floating-point sums depend on their order, so integral restarts from offset plus piece,
        // which can differ in the last bits from the sum it reached step by step. This comes
        // before the addition below, because the segment ending at this row belongs to the new
        // piece.
        s.offsetIntegral = s.offsetIntegral + s.pieceIntegral;
        s.offsetTime = s.offsetTime + s.pieceTime;
        s.pieceIntegral = s.pieceTime = 0;
        s.integral = s.offsetIntegral;
        s.time = s.offsetTime;
    }
    // A segment with a non-finite end adds neither area nor time. The test on row is needed too:
    // lastY starts as 0, which is finite, and would make a false segment at the first row.
    if (row > 0 && std::isfinite(y) && std::isfinite(s.lastY)) {
        const double area = node.op == TExprOp::Rms ? SegmentIntegralSquare(s.lastX, s.lastY, x, y)
                                                    : SegmentIntegral(s.lastX, s.lastY, x, y);
        s.integral += area;
        s.time += x - s.lastX;
        s.pieceIntegral += area;
        s.pieceTime += x - s.lastX;
    }
    // Stored even when y is not finite, so that the next row skips its segment as well.
    s.lastX = x;
    s.lastY = y;
    if (!std::isfinite(y))
        return kNaN;
    switch (node.op) {
    case TExprOp::Integral: return s.integral;
    case TExprOp::Average: return s.time == 0 ? y : s.integral / s.time;
    default: return s.time == 0 ? std::fabs(y) : std::sqrt(s.integral / s.time);
    }
}

TComputedColumn TGrowingEvaluation::Extend(const std::vector<TColumnSpan>& columns)
{
    TComputedColumn result;
    if (m_root < 0 || columns.empty())
        return result;
    qsizetype count = columns[0].count;
    bool first = true;
    // The rows reach as far as the shortest column the expression reads; without any, the first
    // column decides.
    for (int c : m_columns) {
        const qsizetype n = columns[static_cast<std::size_t>(c)].count;
        count = first ? n : std::min(count, n);
        first = false;
    }
    if (count <= m_rows)
        return result;
    m_data.resize(columns.size());
    // Taken anew at each call, since a column that grew may have moved in memory.
    for (std::size_t c = 0; c < columns.size(); ++c)
        m_data[c] = columns[c].data;
    result.values.resize(static_cast<std::size_t>(count - m_rows));
    const double* x = columns[0].data;
    const auto root = static_cast<std::size_t>(m_root);
    for (qsizetype row = m_rows; row < count; ++row) {
        // A node comes after its arguments.
        for (std::size_t k : m_order)
            m_value[k] = Step(k, row, x[row]);
        double v = m_value[root];
        // Only the root's infinities become NaN; inside the expression they go on as they are, so
        // 1/(1/0) still gives 0.
        if (!std::isfinite(v)) {
            v = kNaN;
            ++result.nanCount;
        }
        result.values[static_cast<std::size_t>(row - m_rows)] = v;
    }
    result.stats.Extend(result.values.data(), result.values.size(), nullptr);
    m_rows = count;
    return result;
}
