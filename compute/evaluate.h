#pragma once
// Runs an expression over whole columns on every core, into a new column.
//
// The element-wise part goes through the rows in blocks that stay in cache: each operation
// works on a block of its arguments at a time and a column is read in place, so V(a)-V(b) is one
// pass that reads two columns and writes one. Only operations' results take scratch, a block
// each while they wait for their use, so a sum of any length needs one block per running piece;
// the scratch is passed from piece to piece. Memory is linear in the rows, whatever the
// expression's size. A column function (d, integ, avg, rms, shift)
// first has its argument computed over the whole column, then runs along it. Where operations
// combine the results of several column functions, the work goes in stages so that a few whole
// columns are held at a time, however many column functions there are.

#include "columns/valuebuffer.h"
#include "compute/expression.h"

#include <QtGlobal>

#include <atomic>
#include <cstddef>
#include <vector>

// One column: its values and how many of them count.
struct TColumnSpan {
    const double* data = nullptr;
    qsizetype count = 0;
};

struct TComputedColumn {
    std::vector<double> values;
    // Points that are no finite number (a domain error such as the log of a negative number, a
    // division by zero, an overflow; outside the data for shift): all stored as NaN, never drawn.
    qsizetype nanCount = 0;
    // Of all the values, found in the same pass that counts the NaN points, so the column goes
    // into a table without another pass over it.
    TValueStats stats;
};

// What an evaluation held besides its inputs and its result, for tests and benchmarks: the
// scratch of the element-wise passes (bytes, all pieces together, at most at one time) and
// the whole columns of column functions (at most at one time).
struct TEvaluationCost {
    std::size_t scratchBytes = 0;
    std::size_t wholeColumnsHeld = 0;
};

// columns[i] is the column named names[i] at parse time (columns[0] the first column). The
// result has as many points as the shortest column the expression reads (the first column's
// count when it reads none). Throws EExpressionError for what only the data can show (shift on
// a first column that goes back), and std::invalid_argument when columns does not fit the
// expression. Once *stop is set (from any thread) the work ends early with EComputeCancelled
// (compute/parallel.h). With cost, what the evaluation held is written there.
TComputedColumn EvaluateExpression(const TExpression& expression, const std::vector<TColumnSpan>& columns,
                                   const std::atomic<bool>* stop = nullptr, TEvaluationCost* cost = nullptr);
