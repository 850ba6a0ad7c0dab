#pragma once
// Expressions on the columns of a loaded file: the syntax of computed vectors, read into a small
// tree that compute/evaluate.h runs over whole columns.
//
//   numbers      1.5  2e-3  with a suffix: f p n u (µ) m k meg g t, case-insensitive (1k, 10u, 2.2n,
//                1meg; m is milli as in circuit netlists)
//   names        a column's name as written in the header, recognised as a whole wherever it
//                matches, the longest name first ("V(out)", "mag(V(out))"); any name in double
//                quotes ("a b", with "" for a quote inside); the first column by its name or as x
//   operators    + - * / ^ (also − and ×), unary minus, parentheses; ^ binds tighter than unary
//                minus and to the right (-2^2 = -4, 2^3^2 = 512)
//   functions    abs sqrt exp ln log10 sin cos tan atan2(y,x) min(a,b,...) max(a,b,...)
//                db(y) = 20 log10|y|   deg(y) = y in degrees
//                d(y)      derivative along the first column
//                integ(y)  running trapezoid integral from the first sample
//                avg(y), rms(y)  running time-weighted mean and root mean square
//                shift(y, dx)    y delayed by the constant dx, interpolated
//                unwrap(p) a phase in degrees without its jumps of whole turns
//                gd(p)     group delay in seconds of a phase in degrees against frequency in Hz
//                re(NAME), im(NAME)  the parts of a complex vector read as db(NAME) and ph(NAME)
//
// A name that is also a function's name means the function when "(" follows it; a header name
// that reads as a number (a column called "2") is only reached in quotes. Where two columns
// have the same name, the first one is meant.
//
// Limits: at most 1,000,000 characters and 256 levels of nesting (parentheses, calls, signs and
// exponents each add one); beyond either the text is refused with the position where it goes
// over. Sums and products of any length add no nesting.
//
// Cost: parsing is linear in the text, and each token start looks only at the names that begin
// with its character.

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

// A fault in an expression, with the 1-based character position where it was found.
class EExpressionError : public std::runtime_error {
public:
    EExpressionError(int position, const QString& message);
    int Position() const { return m_position; }
    const QString& Message() const { return m_message; }  // without the position
private:
    int m_position;
    QString m_message;
};

enum class TExprOp {
    Constant,
    Column,
    Negate,
    Add,
    Subtract,
    Multiply,
    Divide,
    Power,
    Abs,
    Sqrt,
    Exp,
    Ln,
    Log10,
    Sin,
    Cos,
    Tan,
    Db,
    Deg,
    Atan2,
    Min,
    Max,
    // Functions of the whole column: each point depends on others.
    Derivative,
    Integral,
    Average,
    Rms,
    Shift,
    Unwrap,
    GroupDelay,
};

// True for the operations whose value at a point needs other points of the column.
bool IsColumnFunction(TExprOp op);

struct TExprNode {
    TExprOp op = TExprOp::Constant;
    double value = 0;         // Constant
    int column = -1;          // Column: index into the names the expression was read against
    int position = 1;         // where it starts in the text, for errors found while evaluating
    std::vector<int> args;    // child nodes
};

class TExpression {
public:
    // Reads text against the column names (names[0] is the first column). Throws
    // EExpressionError with the position of the first fault.
    static TExpression Parse(const QString& text, const QStringList& names);

    const QString& Text() const { return m_text; }
    const std::vector<TExprNode>& Nodes() const { return m_nodes; }
    int Root() const { return m_root; }
    // The columns the expression reads, ascending; the first column is among them when x or a
    // column function is used.
    const std::vector<int>& Columns() const { return m_columns; }
    int NameCount() const { return m_nameCount; }

private:
    friend class TExprParser;
    QString m_text;
    std::vector<TExprNode> m_nodes;
    int m_root = -1;
    std::vector<int> m_columns;
    int m_nameCount = 0;
};

// "NAME=EXPRESSION" split at the first "=", both sides trimmed; false (and a reason) when either
// side is empty or there is no "=".
bool SplitDefinition(const QString& definition, QString& name, QString& expression, QString& reason);
