#pragma once
// An expression evaluated along columns that grow: each growth evaluates only the new rows, with
// the running state of its cumulative functions (integ, avg, rms, unwrap) carried from the last
// row. The values equal those of EvaluateExpression over the whole grown columns, bit for bit:
// the running integrals add their steps in the same pieces and order as the whole pass.
//
// The functions whose earlier values change when rows come (d, gd: the end slope; shift: the
// rows whose target was past the end) do not fit; their expressions are evaluated whole.

#include "compute/evaluate.h"
#include "compute/expression.h"

#include <QtGlobal>

#include <vector>

class TGrowingEvaluation {
public:
    // True when expression uses no column function other than integ, avg, rms and unwrap.
    static bool Fits(const TExpression& expression);

    // expression must fit (std::invalid_argument otherwise).
    explicit TGrowingEvaluation(const TExpression& expression);

    // columns as for EvaluateExpression, grown since the last call (the rows evaluated before
    // unchanged): the values of the rows not evaluated yet, their NaN points and stats.
    TComputedColumn Extend(const std::vector<TColumnSpan>& columns);

    // The rows evaluated so far, each exactly once.
    qsizetype Rows() const { return m_rows; }

private:
    // The state of a cumulative function after its last row, as the whole pass holds it.
    struct TRunning {
        double offsetIntegral = 0, offsetTime = 0;  // the sums before the current piece
        double pieceIntegral = 0, pieceTime = 0;    // the current piece's own sums
        double integral = 0, time = 0;              // running: offset plus the piece's steps
        double lastY = 0, lastX = 0;                // the argument and x at the last row
        double turns = 0, last = 0;                 // unwrap
        bool lastIsNumber = false;
    };

    double Step(std::size_t k, qsizetype row, double x);

    std::vector<TExprNode> m_nodes;
    std::vector<int> m_columns;
    int m_root = -1;
    std::vector<double> m_value;      // per node: its value at the row being evaluated
    std::vector<TRunning> m_running;  // per node: a cumulative function's state
    std::vector<std::size_t> m_order;  // the nodes evaluated at each row, in order
    std::vector<char> m_scalar;       // per node: a number known before the rows
    std::vector<const double*> m_data;  // per column read: its values
    qsizetype m_rows = 0;
};
