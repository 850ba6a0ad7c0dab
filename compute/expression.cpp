// The expression reader: recursive descent over the text, names matched against the header at
// each token start. Constant parts are folded as they are read, so the evaluator only meets
// columns and the operations between them.
#include "compute/expression.h"

#include <QHash>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string>

namespace {

// Each level of nesting (a parenthesis, a call, a unary sign, a power) is a few frames of the
// recursive descent: the limit keeps the deepest expression far inside a thread's stack, with
// room for a sanitizer build's larger frames, and is far beyond what anyone writes by hand.
constexpr int kMaxDepth = 256;
// A longer text is refused before it is read, so the nodes it would make stay bounded too.
constexpr qsizetype kMaxLength = 1'000'000;

// One entry of the function table. The argument limits are checked once the whole call has been
// read, so a wrong count is reported at the function's name and not at an argument.
struct TFunction {
    const char* name;
    TExprOp op;
    int minArgs;
    int maxArgs;  // -1: any number from minArgs on
};

// Names match in any letter case and the order of entries does not matter. An element-wise
// function added here also needs a case in Fold; without it a call on constants alone would fold
// to NaN. One that works along the column must be listed in IsColumnFunction instead, which keeps
// it from being folded.
constexpr TFunction kFunctions[] = {
    {"abs", TExprOp::Abs, 1, 1},       {"sqrt", TExprOp::Sqrt, 1, 1},
    {"exp", TExprOp::Exp, 1, 1},       {"ln", TExprOp::Ln, 1, 1},
    {"log10", TExprOp::Log10, 1, 1},   {"sin", TExprOp::Sin, 1, 1},
    {"cos", TExprOp::Cos, 1, 1},       {"tan", TExprOp::Tan, 1, 1},
    {"atan2", TExprOp::Atan2, 2, 2},   {"min", TExprOp::Min, 2, -1},
    {"max", TExprOp::Max, 2, -1},      {"db", TExprOp::Db, 1, 1},
    {"deg", TExprOp::Deg, 1, 1},       {"d", TExprOp::Derivative, 1, 1},
    {"integ", TExprOp::Integral, 1, 1}, {"avg", TExprOp::Average, 1, 1},
    {"rms", TExprOp::Rms, 1, 1},       {"shift", TExprOp::Shift, 2, 2},
    {"unwrap", TExprOp::Unwrap, 1, 1}, {"gd", TExprOp::GroupDelay, 1, 1},
};

// re(NAME) and im(NAME): the parts of a complex vector that a raw file gives as db(NAME) and
// ph(NAME); not functions of a value, so not in the table.
bool IsComplexPart(QStringView name)
{
    return name.compare(QLatin1String("re"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("im"), Qt::CaseInsensitive) == 0;
}

// Returns a pointer into the constant table, so it stays valid for the whole run, or nullptr when
// the word is no function. MatchName asks as well, to decide between a column and a function of
// the same name.
const TFunction* FindFunction(QStringView name)
{
    for (const TFunction& f : kFunctions)
        if (name.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

bool IsIdentStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool IsIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// ASCII digits only, unlike QChar::isDigit, because std::from_chars in ParseNumber reads no other
// digits.
bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The scale of a number suffix (lower case), or 0 when it is none.
double SuffixScale(const QString& suffix)
{
    // The micro sign and the Greek letter mu are separate characters that look alike, so both are
    // keys. The lookup takes the whole suffix: "meg" and "m" do not collide, and "1M" is lowered
    // to "m", which gives 0.001.
    static const QHash<QString, double> scales = {
        {QStringLiteral("t"), 1e12},  {QStringLiteral("g"), 1e9},   {QStringLiteral("meg"), 1e6},
        {QStringLiteral("k"), 1e3},   {QStringLiteral("m"), 1e-3},  {QStringLiteral("u"), 1e-6},
        {QStringLiteral("\u00b5"), 1e-6}, {QStringLiteral("\u03bc"), 1e-6},
        {QStringLiteral("n"), 1e-9},  {QStringLiteral("p"), 1e-12}, {QStringLiteral("f"), 1e-15},
    };
    // Zero can stand for "no such suffix" since no real scale is zero.
    return scales.value(suffix.toLower(), 0.0);
}

// Length of the number (with its suffix letters) at text[pos], 0 when none starts there.
qsizetype ScanNumber(QStringView text, qsizetype pos, qsizetype& mantissaEnd)
{
    qsizetype i = pos;
    const qsizetype n = text.size();
    bool digits = false;
    while (i < n && IsDigit(text[i])) {
        ++i;
        digits = true;
    }
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && IsDigit(text[i])) {
            ++i;
            digits = true;
        }
    }
    if (!digits)
        return 0;
    // An exponent only when digits follow; "2e" is 2 with a suffix "e", refused later.
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        // The scan looks ahead with j and moves i only once a digit is found. In "2e+" no digit
        // follows the sign, so i stays on the "e" and the letter is taken as a suffix.
        qsizetype j = i + 1;
        if (j < n && (text[j] == u'+' || text[j] == u'-'))
            ++j;
        if (j < n && IsDigit(text[j])) {
            while (j < n && IsDigit(text[j]))
                ++j;
            i = j;
        }
    }
    // Splits the value from its suffix: for "1.5e-3k" mantissaEnd is 6 past the start while the
    // returned length is 7. Only letters are taken after it, so "10u2" stops before the "2".
    mantissaEnd = i;
    while (i < n && (text[i].isLetter()))
        ++i;
    return i - pos;
}

// True when the scan consumes the entire name, suffix letters included and whether or not the
// suffix is known. "2" and "3V" read as numbers; "2nd_stage" does not, because the scan stops at
// the underscore.
bool ReadsAsNumber(const QString& name)
{
    qsizetype end = 0;
    return !name.isEmpty() && ScanNumber(name, 0, end) == name.size();
}

}  // namespace

// what() carries the position and the message together, while Message() keeps the bare text for
// callers that show the position in their own way.
EExpressionError::EExpressionError(int position, const QString& message)
    : std::runtime_error(QStringLiteral("position %1: %2").arg(position).arg(message).toStdString()),
      m_position(position),
      m_message(message)
{
}

// Make relies on this to leave such operations unfolded, and ParseCall to add the first column to
// those the expression reads. An operation missing here would be treated as element-wise in both
// places.
bool IsColumnFunction(TExprOp op)
{
    switch (op) {
    case TExprOp::Derivative:
    case TExprOp::Integral:
    case TExprOp::Average:
    case TExprOp::Rms:
    case TExprOp::Shift:
    case TExprOp::Unwrap:
    case TExprOp::GroupDelay:
        return true;
    default:
        return false;
    }
}

// Recursive descent with one method per level of precedence: ParseSum, ParseProduct, ParseUnary,
// ParsePower, ParsePrimary. Each starts at m_pos, leaves it just after what it read and returns
// the index of its node in m_expr. Errors leave by exception, so a half-built expression never
// reaches the caller.
class TExprParser {
public:
    // Builds two indexes. m_byFirst serves unquoted names and leaves out those that are empty or
    // read as numbers, so that "2" in the text stays a number. m_quoted holds every distinct name,
    // which is why quotes reach them all.
    TExprParser(const QString& text, const QStringList& names) : m_text(text)
    {
        m_expr.m_text = text;
        m_expr.m_nameCount = static_cast<int>(names.size());
        // Per first character, the names longest first; the first column of equal names wins.
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString& name = names[i];
            if (name.isEmpty() || ReadsAsNumber(name))
                continue;
            m_byFirst[name.front()].push_back({name, static_cast<int>(i)});
        }
        // The sort must be stable: equal names have equal length and keep their header order, so
        // the first is found first. The names a, ab, a become ab (column 1), a (column 0), a
        // (column 2).
        for (auto& list : m_byFirst)
            std::stable_sort(list.begin(), list.end(),
                             [](const TName& a, const TName& b) { return a.text.size() > b.text.size(); });
        for (qsizetype i = 0; i < names.size(); ++i)
            if (!m_quoted.contains(names[i]))
                m_quoted.insert(names[i], static_cast<int>(i));
    }

    TExpression Run()
    {
        // The reported position is 1,000,001, the first character beyond the limit.
        if (m_text.size() > kMaxLength)
            Fail(kMaxLength, QStringLiteral("the expression is longer than %1 characters").arg(kMaxLength));
        SkipBlanks();
        if (AtEnd())
            throw EExpressionError(1, QStringLiteral("the expression is empty"));
        m_expr.m_root = ParseSum();
        SkipBlanks();
        // ParseSum stops at the first thing that is not an operator it knows, so text left here is
        // a fault. "2 x" stops at the "x" and is reported as a missing operator.
        if (!AtEnd()) {
            if (m_text[m_pos] == u')')
                Fail(m_pos, QStringLiteral("')' without a matching '('"));
            const QChar c = m_text[m_pos];
            if (IsIdentChar(c) || c == u'"' || c == u'(' || c == u'.')
                Fail(m_pos, QStringLiteral("expected an operator before '%1'").arg(TokenPreview(m_pos)));
            Fail(m_pos, QStringLiteral("unexpected character '%1'").arg(c));
        }
        // A column is pushed each time it is used, and column 0 for each column function. Sorting
        // before std::unique brings the repeats together: 2, 1, 2 becomes 1, 2.
        std::sort(m_expr.m_columns.begin(), m_expr.m_columns.end());
        m_expr.m_columns.erase(std::unique(m_expr.m_columns.begin(), m_expr.m_columns.end()),
                               m_expr.m_columns.end());
        // Moves the result out of the member, so a parser can run once only.
        return std::move(m_expr);
    }

private:
    struct TName {
        QString text;
        int column;
    };

    // Turns a 0-based index into the 1-based position of the error. Being noreturn, it lets the
    // parsing methods end in a call to it without returning a node.
    [[noreturn]] void Fail(qsizetype pos, const QString& message) const
    {
        throw EExpressionError(static_cast<int>(pos) + 1, message);
    }

    bool AtEnd() const { return m_pos >= m_text.size(); }

    void SkipBlanks()
    {
        while (!AtEnd() && m_text[m_pos].isSpace())
            ++m_pos;
    }

    // Up to 20 characters from pos, for messages.
    QString TokenPreview(qsizetype pos) const
    {
        qsizetype end = pos;
        if (end < m_text.size() && IsIdentChar(m_text[end]))
            while (end < m_text.size() && IsIdentChar(m_text[end]) && end - pos < 20)
                ++end;
        else
            end = pos + 1;
        return m_text.mid(pos, end - pos);
    }

    // Consumes one character if it is among those given. Blanks are skipped even when nothing
    // matches, so a caller that needs an operator's own position skips them first and notes m_pos
    // before calling.
    bool Accept(std::initializer_list<char16_t> chars)
    {
        SkipBlanks();
        if (AtEnd())
            return false;
        for (char16_t c : chars)
            if (m_text[m_pos] == QChar(c)) {
                ++m_pos;
                return true;
            }
        return false;
    }

    // Nodes refer to each other by index because the vector may move its elements as it grows; a
    // reference from Node() must not be kept across a call to Add. Arguments are added before the
    // operation that uses them, so a child's index is always lower than its parent's.
    int Add(TExprNode node)
    {
        m_expr.m_nodes.push_back(std::move(node));
        return static_cast<int>(m_expr.m_nodes.size()) - 1;
    }

    const TExprNode& Node(int i) const { return m_expr.m_nodes[static_cast<std::size_t>(i)]; }
    bool IsConstant(int i) const { return Node(i).op == TExprOp::Constant; }

    // Computes an element-wise operation on constants. Domain errors are not refused here:
    // sqrt(-1) gives a NaN constant and 1/0 an infinite one.
    static double Fold(TExprOp op, const std::vector<double>& v)
    {
        switch (op) {
        case TExprOp::Negate: return -v[0];
        case TExprOp::Add: return v[0] + v[1];
        case TExprOp::Subtract: return v[0] - v[1];
        case TExprOp::Multiply: return v[0] * v[1];
        case TExprOp::Divide: return v[0] / v[1];
        case TExprOp::Power: return std::pow(v[0], v[1]);
        case TExprOp::Abs: return std::fabs(v[0]);
        case TExprOp::Sqrt: return std::sqrt(v[0]);
        case TExprOp::Exp: return std::exp(v[0]);
        case TExprOp::Ln: return std::log(v[0]);
        case TExprOp::Log10: return std::log10(v[0]);
        case TExprOp::Sin: return std::sin(v[0]);
        case TExprOp::Cos: return std::cos(v[0]);
        case TExprOp::Tan: return std::tan(v[0]);
        case TExprOp::Db: return 20 * std::log10(std::fabs(v[0]));
        case TExprOp::Deg: return v[0] * (180 / std::numbers::pi);
        case TExprOp::Atan2: return std::atan2(v[0], v[1]);
        case TExprOp::Min: {
            double m = v[0];
            // NaN is tested explicitly because std::min compares with "<", which is false for NaN,
            // so the result would depend on the order of the arguments. Once m is NaN it stays so.
            for (double x : v)
                m = std::isnan(m) || std::isnan(x) ? std::numeric_limits<double>::quiet_NaN() : std::min(m, x);
            return m;
        }
        case TExprOp::Max: {
            double m = v[0];
            for (double x : v)
                m = std::isnan(m) || std::isnan(x) ? std::numeric_limits<double>::quiet_NaN() : std::max(m, x);
            return m;
        }
        default: return std::numeric_limits<double>::quiet_NaN();
        }
    }

    // An operation node, folded to a constant when every argument is one (never for the column
    // functions, which need the column's length and its first column).
    int Make(TExprOp op, qsizetype pos, std::vector<int> args)
    {
        // Folding goes upwards as the text is read: in 2*3+4 the product becomes 6 and then the
        // sum 10. avg(3) is kept as an operation although its argument is constant.
        if (!IsColumnFunction(op) && std::all_of(args.begin(), args.end(), [&](int a) { return IsConstant(a); })) {
            std::vector<double> values;
            for (int a : args)
                values.push_back(Node(a).value);
            // The folded arguments stay in the list unused; they are few and never evaluated.
            return Add({TExprOp::Constant, Fold(op, values), -1, static_cast<int>(pos) + 1, {}});
        }
        return Add({op, 0, -1, static_cast<int>(pos) + 1, std::move(args)});
    }

    int ParseSum()
    {
        // The loop makes the operators group to the left: 8-3-2 is (8-3)-2 = 3. It also keeps long
        // sums from deepening the recursion, since each term returns before the next one is read.
        int left = ParseProduct();
        for (;;) {
            SkipBlanks();
            const qsizetype pos = m_pos;
            if (Accept({u'+'}))
                left = Make(TExprOp::Add, pos, {left, ParseProduct()});
            else if (Accept({u'-', u'\u2212'}))
                left = Make(TExprOp::Subtract, pos, {left, ParseProduct()});
            else
                return left;
        }
    }

    int ParseProduct()
    {
        int left = ParseUnary();
        for (;;) {
            SkipBlanks();
            const qsizetype pos = m_pos;
            if (Accept({u'*', u'\u00d7', u'\u00b7'}))
                left = Make(TExprOp::Multiply, pos, {left, ParseUnary()});
            else if (Accept({u'/'}))
                left = Make(TExprOp::Divide, pos, {left, ParseUnary()});
            else
                return left;
        }
    }

    // Every way into a deeper level (parentheses, a call's arguments, a sign, an exponent)
    // passes here, so this is where the depth is counted.
    struct TDepthGuard {
        // The destructor lowers the count on every way out, including a throw, so the count
        // follows nesting and not length: in (a)+(b) the second parenthesis starts at the same
        // depth as the first.
        explicit TDepthGuard(int& depth) : m_depth(++depth) {}
        ~TDepthGuard() { --m_depth; }
        int& m_depth;
    };

    int ParseUnary()
    {
        SkipBlanks();
        const qsizetype pos = m_pos;
        const TDepthGuard guard(m_depth);
        if (m_depth > kMaxDepth)
            Fail(pos, QStringLiteral("the expression nests deeper than %1 levels").arg(kMaxDepth));
        // The sign is taken before the power: -2^2 negates the result of ParsePower, 4, and gives
        // -4. Signs are also consumed before names are tried, so a column whose name begins with
        // "-" or "+" needs quotes.
        if (Accept({u'-', u'\u2212'}))
            return Make(TExprOp::Negate, pos, {ParseUnary()});
        if (Accept({u'+'}))
            return ParseUnary();
        return ParsePower();
    }

    int ParsePower()
    {
        const int base = ParsePrimary();
        SkipBlanks();
        const qsizetype pos = m_pos;
        // The exponent goes back to ParseUnary, which reads a further "^" itself: 2^3^2 takes 3^2
        // = 9 as its exponent and gives 512.
        if (Accept({u'^'}))
            return Make(TExprOp::Power, pos, {base, ParseUnary()});  // right-associative, 2^-1 allowed
        return base;
    }

    int ColumnNode(int column, qsizetype pos)
    {
        // Every column leaf goes through here, so the list of columns read cannot miss one.
        m_expr.m_columns.push_back(column);
        return Add({TExprOp::Column, 0, column, static_cast<int>(pos) + 1, {}});
    }

    // The longest header name at m_pos that ends on a token boundary, or nullptr.
    const TName* MatchName() const
    {
        // Must not be called at the end of the text, as it reads the character at m_pos. Matching
        // is case-sensitive.
        const auto list = m_byFirst.constFind(m_text[m_pos]);
        if (list == m_byFirst.constEnd())
            return nullptr;
        const QStringView rest = QStringView(m_text).mid(m_pos);
        // The first acceptable name is the longest one. A header name may contain operators: with
        // columns a, b and "a-b", the text a-b means the third column, while a - b with blanks is
        // a subtraction.
        for (const TName& name : *list) {
            if (!rest.startsWith(name.text))
                continue;
            const qsizetype end = m_pos + name.text.size();
            // "a" must not take the start of "ab", nor "ab" the start of "ab2".
            if (end < m_text.size() && IsIdentChar(name.text.back()) && IsIdentChar(m_text[end]))
                continue;
            // A function's name followed by "(" is the function.
            if (FindFunction(name.text) || IsComplexPart(name.text)) {
                qsizetype after = end;
                while (after < m_text.size() && m_text[after].isSpace())
                    ++after;
                // Goes on to shorter names instead of giving up. With a column named d, d(x) is
                // the derivative and d+1 reads the column.
                if (after < m_text.size() && m_text[after] == u'(')
                    continue;
            }
            return &name;
        }
        return nullptr;
    }

    int ParsePrimary()
    {
        SkipBlanks();
        if (AtEnd())
            Fail(m_pos, QStringLiteral("the expression ends where a value is expected"));
        const qsizetype pos = m_pos;
        const QChar c = m_text[pos];

        // Header names come before all other readings, so V(out) is taken whole rather than as an
        // identifier followed by a parenthesis.
        if (const TName* name = MatchName()) {
            m_pos += name->text.size();
            return ColumnNode(name->column, pos);
        }
        if (c == u'"')
            return ParseQuoted();
        if (c == u'(') {
            ++m_pos;
            const int inner = ParseSum();
            if (!Accept({u')'}))
                Fail(m_pos, QStringLiteral("expected ')' to close the '(' at position %1").arg(pos + 1));
            return inner;
        }
        if (IsDigit(c) || (c == u'.' && pos + 1 < m_text.size() && IsDigit(m_text[pos + 1])))
            return ParseNumber();
        if (IsIdentStart(c))
            return ParseIdentifier();
        if (c == u')')
            Fail(pos, QStringLiteral("expected a value before ')'"));
        if (QStringLiteral("+*/^,\u00d7\u00b7").contains(c))
            Fail(pos, QStringLiteral("expected a value before '%1'").arg(c));
        Fail(pos, QStringLiteral("unexpected character '%1'").arg(c));
    }

    int ParseNumber()
    {
        const qsizetype pos = m_pos;
        qsizetype mantissaEnd = pos;
        const qsizetype length = ScanNumber(m_text, pos, mantissaEnd);
        const std::string digits = m_text.mid(pos, mantissaEnd - pos).toStdString();
        double value = 0;
        // The end pointer needs no check, as ScanNumber has already established the form. A value
        // too small for a double is refused like one too large; from_chars reports both as out of
        // range.
        const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (result.ec == std::errc::result_out_of_range)
            Fail(pos, QStringLiteral("the number '%1' is out of range").arg(m_text.mid(pos, length)));
        if (mantissaEnd < pos + length) {
            const QString suffix = m_text.mid(mantissaEnd, pos + length - mantissaEnd);
            const double scale = SuffixScale(suffix);
            if (scale == 0)
                Fail(mantissaEnd, QStringLiteral("unknown suffix '%1' on the number '%2' (known: f p n u m k meg g t)")
                                      .arg(suffix, m_text.mid(pos, length)));
            value *= scale;
        }
        m_pos = pos + length;
        return Add({TExprOp::Constant, value, -1, static_cast<int>(pos) + 1, {}});
    }

    int ParseQuoted()
    {
        const qsizetype pos = m_pos;
        QString name;
        qsizetype i = pos + 1;
        for (;;) {
            if (i >= m_text.size())
                Fail(pos, QStringLiteral("the quoted name is not closed"));
            if (m_text[i] == u'"') {
                // A doubled quote stands for one quote in the name and does not end it: "a""b"
                // names the column a"b.
                if (i + 1 < m_text.size() && m_text[i + 1] == u'"') {
                    name += u'"';
                    i += 2;
                    continue;
                }
                break;
            }
            name += m_text[i++];
        }
        m_pos = i + 1;
        const auto found = m_quoted.constFind(name);
        if (found == m_quoted.constEnd())
            Fail(pos, QStringLiteral("no vector is named \"%1\"").arg(name));
        return ColumnNode(*found, pos);
    }

    int ParseIdentifier()
    {
        const qsizetype pos = m_pos;
        qsizetype end = pos;
        while (end < m_text.size() && IsIdentChar(m_text[end]))
            ++end;
        const QString word = m_text.mid(pos, end - pos);
        m_pos = end;
        SkipBlanks();
        const bool call = !AtEnd() && m_text[m_pos] == u'(';
        const TFunction* function = FindFunction(word);
        if (call && function)
            return ParseCall(*function, pos);
        if (call && IsComplexPart(word))
            return ParseComplexPart(word.compare(QLatin1String("im"), Qt::CaseInsensitive) == 0, pos);
        // Reached only when no header name matched, so a column called x that is not the first
        // takes precedence over this shorthand. Only the lower-case letter counts.
        if (!call && word == QLatin1String("x"))
            return ColumnNode(0, pos);
        if (function)
            Fail(pos, QStringLiteral("'%1' is a function: write %1(...)").arg(word));
        if (call) {
            // Most likely a vector name mistyped, such as V(outt): quote the whole of it.
            qsizetype close = m_pos;
            // Counts parentheses so that nested ones stay in the message: mag(V(outt)) is shown
            // whole. When they never balance, close ends at the text's size and the std::min keeps
            // the cut within it.
            int depth = 0;
            for (; close < m_text.size(); ++close) {
                if (m_text[close] == u'(')
                    ++depth;
                else if (m_text[close] == u')' && --depth == 0)
                    break;
            }
            const QString shown = m_text.mid(pos, std::min(close + 1, m_text.size()) - pos);
            Fail(pos, QStringLiteral("unknown vector or function '%1'").arg(shown));
        }
        Fail(pos, QStringLiteral("unknown vector '%1'").arg(word));
    }

    // re(NAME) = 10^(db(NAME)/20) cos(ph(NAME) in radians), im(NAME) the same with sin: the
    // argument is the complex vector's name as written inside db() and ph().
    int ParseComplexPart(bool imaginary, qsizetype pos)
    {
        // The argument is taken as raw text up to the balancing parenthesis and not parsed, since
        // the complex vector itself need not be a column: re(V(out)) looks for db(V(out)) and
        // ph(V(out)).
        const qsizetype open = m_pos;
        int depth = 0;
        qsizetype close = open;
        for (; close < m_text.size(); ++close) {
            if (m_text[close] == u'(')
                ++depth;
            else if (m_text[close] == u')' && --depth == 0)
                break;
        }
        if (close >= m_text.size())
            Fail(open, QStringLiteral("expected ')' to close the '(' at position %1").arg(open + 1));
        QString name = m_text.mid(open + 1, close - open - 1).trimmed();
        if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
            name = name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        const auto db = m_quoted.constFind(QStringLiteral("db(") + name + u')');
        const auto ph = m_quoted.constFind(QStringLiteral("ph(") + name + u')');
        const QString function = imaginary ? QStringLiteral("im") : QStringLiteral("re");
        if (db == m_quoted.constEnd() || ph == m_quoted.constEnd())
            Fail(pos, QStringLiteral("%1(%2) needs the vectors db(%2) and ph(%2) of a complex vector")
                          .arg(function, name));
        m_pos = close + 1;
        // The parts are built from ordinary element-wise operations, all carrying the position of
        // re or im. With 20 dB and 60 degrees the magnitude is 10^(20/20) = 10, so re gives 5 and
        // im about 8.66.
        const auto constant = [&](double value) { return Add({TExprOp::Constant, value, -1, static_cast<int>(pos) + 1, {}}); };
        const int magnitude = Make(TExprOp::Power, pos, {constant(10.0), Make(TExprOp::Divide, pos, {ColumnNode(*db, pos), constant(20.0)})});
        const int angle = Make(TExprOp::Multiply, pos, {ColumnNode(*ph, pos), constant(std::numbers::pi / 180.0)});
        return Make(TExprOp::Multiply, pos, {magnitude, Make(imaginary ? TExprOp::Sin : TExprOp::Cos, pos, {angle})});
    }

    int ParseCall(const TFunction& function, qsizetype pos)
    {
        const qsizetype open = m_pos;
        ++m_pos;  // "("
        std::vector<int> args;
        std::vector<qsizetype> argPositions;
        SkipBlanks();
        // An empty list is let through to the count check, so abs() is reported as taking 1
        // argument, not 0. After a comma a value is required, and min(a,) fails at the
        // parenthesis.
        if (!Accept({u')'})) {
            for (;;) {
                SkipBlanks();
                argPositions.push_back(m_pos);
                args.push_back(ParseSum());
                if (Accept({u','}))
                    continue;
                if (Accept({u')'}))
                    break;
                if (AtEnd())
                    Fail(m_pos, QStringLiteral("expected ')' to close the '(' at position %1").arg(open + 1));
                Fail(m_pos, QStringLiteral("expected ',' or ')' in the arguments of %1").arg(QLatin1String(function.name)));
            }
        }
        const int count = static_cast<int>(args.size());
        if (count < function.minArgs || (function.maxArgs >= 0 && count > function.maxArgs)) {
            const QString wanted = function.maxArgs < 0 ? QStringLiteral("%1 or more arguments").arg(function.minArgs)
                                   : function.minArgs == 1 ? QStringLiteral("1 argument")
                                                           : QStringLiteral("%1 arguments").arg(function.minArgs);
            Fail(pos, QStringLiteral("%1 takes %2, not %3").arg(QLatin1String(function.name), wanted).arg(count));
        }
        // Must follow the count check, which guarantees that args[1] exists. Folding has already
        // happened, so shift(y, 2*1n) passes while shift(y, x) is refused at the position of its
        // second argument.
        if (function.op == TExprOp::Shift && !IsConstant(args[1]))
            Fail(argPositions[1], QStringLiteral("the delay of shift must be a constant"));
        if (IsColumnFunction(function.op))
            m_expr.m_columns.push_back(0);  // they work along the first column
        return Make(function.op, pos, std::move(args));
    }

    // Refers to the caller's string, which must outlive the parser; Parse uses the parser as a
    // temporary, and the expression keeps its own copy of the text.
    const QString& m_text;
    qsizetype m_pos = 0;
    int m_depth = 0;
    TExpression m_expr;
    QHash<QChar, std::vector<TName>> m_byFirst;
    QHash<QString, int> m_quoted;
};

TExpression TExpression::Parse(const QString& text, const QStringList& names)
{
    return TExprParser(text, names).Run();
}

bool SplitDefinition(const QString& definition, QString& name, QString& expression, QString& reason)
{
    // Later equals signs stay in the expression: a=b=c gives the name a and the expression b=c.
    // Without any "=" name and expression are left untouched; in the other failures they have
    // already been overwritten.
    const qsizetype eq = definition.indexOf(u'=');
    if (eq < 0) {
        reason = QStringLiteral("'%1' is not NAME=EXPRESSION").arg(definition);
        return false;
    }
    name = definition.left(eq).trimmed();
    // Error positions from parsing this text count from its first character after trimming, not
    // from the start of the definition.
    expression = definition.mid(eq + 1).trimmed();
    if (name.isEmpty()) {
        reason = QStringLiteral("'%1' has no name before '='").arg(definition);
        return false;
    }
    if (expression.isEmpty()) {
        reason = QStringLiteral("'%1' has no expression after '='").arg(definition);
        return false;
    }
    return true;
}
