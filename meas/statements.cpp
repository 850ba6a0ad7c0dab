/*
 * Turns the text of a SPICE-style netlist into measurement statements and evaluates them on
 * columns of numbers. Parsing joins continued physical lines, splits them into tokens that
 * remember their place, and parses one statement at a time; a syntax error becomes an entry in the
 * program's error list plus a placeholder, so later statements still parse. Running goes through
 * the statements in order with one runner, which keeps each named result for the statements after
 * it, so their order matters. Inside the runner NaN means "nothing found" and is turned into a
 * message for that one result, so a failing measurement does not stop the others.
 */
#include "meas/statements.h"

#include "compute/evaluate.h"
#include "compute/expression.h"
#include "data/table.h"

#include <QHash>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>

namespace {

// Marks "no such place in the data" between the search methods and Require, which turns it into an
// error. It also fills the slots of results an expression does not read.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---------------------------------------------------------------------------------------------
// Reading statements

struct TToken {
    // A Word is any unquoted run, such as v(a,b) or 5n. A Quoted token holds the text without its
    // quotes or braces and never matches a keyword, as Is accepts words only.
    enum TType { Word, Equal, Quoted } Type = Word;
    QString Text;
    // Physical line and column, both counted from 1. After continuation lines are joined they can
    // differ from the place in the logical line, so errors must use these.
    int Line = 0;
    int Column = 0;
};

// A character of a statement with the place it came from.
struct TPlacedText {
    QString Text;
    // Entry i belongs to character i of Text. Append grows both together; adding to Text alone
    // would shift the place of every later error.
    std::vector<std::pair<int, int>> Places;  // (line, column) of each character
    void Append(QChar c, int line, int column)
    {
        Text += c;
        Places.emplace_back(line, column);
    }
};

// One statement with its "+" lines joined. Line is the first physical line, which the results
// report, while the Places inside may lie on later lines.
struct TLogicalLine {
    int Line = 0;
    TPlacedText Statement;
    TPlacedText Comment;  // the comments of all its physical lines, a blank between them
};

// Thrown by the tokenizer, the statement parser and the limit parser, and caught for each logical
// line in ParseMeasurements. It does not derive from std::exception, so only a handler for this
// type or a catch-all stops it.
class ESyntax {
public:
    int Line;
    int Column;
    QString Message;
};

// Splits the statement part and the comment part of one physical line into logical lines: "+"
// continues, "*" is a comment line, "$" after a blank or at the start and ";" begin a comment
// (never inside quotes or braces).
std::vector<TLogicalLine> LogicalLines(const QString& text)
{
    std::vector<TLogicalLine> lines;
    const QStringList physical = text.split(u'\n');
    for (qsizetype li = 0; li < physical.size(); ++li) {
        QString line = physical[li];
        // The text is split at LF, so a file with CRLF line ends leaves a CR on each line, which
        // must not become part of the last token.
        if (line.endsWith(u'\r'))
            line.chop(1);
        const int number = static_cast<int>(li) + 1;
        qsizetype start = 0;
        while (start < line.size() && line[start].isSpace())
            ++start;
        // Skipped lines leave the logical line before them open: a "+" line after a blank or "*"
        // line still continues the statement above it.
        if (start == line.size() || line[start] == u'*')
            continue;
        const bool continues = line[start] == u'+';
        // With no statement before it a "+" line has nothing to continue and is dropped; going on
        // would call back() on an empty vector.
        if (continues && lines.empty())
            continue;
        if (!continues)
            lines.push_back({number, {}, {}});
        // Valid only until the next push_back, which may move the elements, so it is taken anew
        // for every physical line.
        TLogicalLine& logical = lines.back();
        qsizetype i = continues ? start + 1 : start;
        // The "+" becomes a blank, so that the words on both sides stay apart: "FROM=1n" and
        // "+TO=2n" join to "FROM=1n TO=2n" and not to "FROM=1nTO=2n".
        if (continues)
            logical.Statement.Append(u' ', number, static_cast<int>(start) + 1);
        // Null while outside quotes and braces. Only the character stored here ends the run, so a
        // brace inside quotes has no effect.
        QChar closing;  // inside quotes or braces: the character that ends them
        for (; i < line.size(); ++i) {
            const QChar c = line[i];
            if (closing.isNull()) {
                // A "$" inside a word is kept: "a$b" stays one word, while "a $b" ends the
                // statement before the "$".
                if (c == u';' || (c == u'$' && (i == 0 || line[i - 1].isSpace()))) {
                    // A blank takes the place of the comment mark, which keeps the last word of
                    // one line's comment apart from the first word of the next one.
                    logical.Comment.Append(u' ', number, static_cast<int>(i) + 1);
                    for (qsizetype k = i + 1; k < line.size(); ++k)
                        logical.Comment.Append(line[k], number, static_cast<int>(k) + 1);
                    break;
                }
                if (c == u'\'')
                    closing = u'\'';
                else if (c == u'{')
                    closing = u'}';
            } else if (c == closing) {
                closing = QChar();
            }
            // The quotes and braces themselves are kept, as Tokens needs them to find the quoted
            // run again.
            logical.Statement.Append(c, number, static_cast<int>(i) + 1);
        }
    }
    return lines;
}

// Splits at blanks and commas and gives each token the place of its first character. The same
// splitting serves the statement and its comment. Throws ESyntax when a quote or brace is not
// closed.
std::vector<TToken> Tokens(const TPlacedText& text, int line)
{
    std::vector<TToken> tokens;
    const QString& s = text.Text;
    auto place = [&](qsizetype i) {
        return i < static_cast<qsizetype>(text.Places.size()) ? text.Places[static_cast<std::size_t>(i)]
                                                              : std::pair<int, int>{line, 1};
    };
    qsizetype i = 0;
    while (i < s.size()) {
        if (s[i].isSpace() || s[i] == u',') {
            ++i;
            continue;
        }
        const auto [l, c] = place(i);
        // As a token of its own, "=" may have blanks around it or not: "AT=5n" and "AT = 5n" both
        // give AT, = and 5n.
        if (s[i] == u'=') {
            tokens.push_back({TToken::Equal, QStringLiteral("="), l, c});
            ++i;
            continue;
        }
        if (s[i] == u'\'' || s[i] == u'{') {
            const QChar closing = s[i] == u'\'' ? u'\'' : u'}';
            // The first closing character ends the run, so braces do not nest. The error below
            // points at the opening one, as the missing one has no place.
            const qsizetype end = s.indexOf(closing, i + 1);
            if (end < 0)
                throw ESyntax{l, c, QStringLiteral("%1 without its closing %2").arg(s[i]).arg(closing)};
            // The trimmed text can be empty, for example from two quotes with a blank between
            // them; ValueAfterEqual refuses that.
            tokens.push_back({TToken::Quoted, s.mid(i + 1, end - i - 1).trimmed(), l, c});
            i = end + 1;
            continue;
        }
        qsizetype end = i;
        // Inside parentheses "=" and "," belong to the word, so v(a,b) is one token. A blank ends
        // the word even there.
        int depth = 0;
        while (end < s.size() && !s[end].isSpace() && (s[end] != u'=' || depth > 0) && (s[end] != u',' || depth > 0)) {
            if (s[end] == u'(')
                ++depth;
            else if (s[end] == u')')
                --depth;
            ++end;
        }
        // The word has at least one character, since the cases above took every character that
        // could stop the loop at once. That is what makes the outer loop advance.
        tokens.push_back({TToken::Word, s.mid(i, end - i), l, c});
        i = end;
    }
    return tokens;
}

bool Is(const TToken& t, const char* word)
{
    return t.Type == TToken::Word && t.Text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Reads one statement from left to right without going back. m_p is the next token to read, so
// m_t[m_p - 1] is the one just taken. The token list never changes after construction, so
// references into it stay valid through the parse. Parse is meant to be called once for each
// parser.
class TStatementParser {
public:
    TStatementParser(std::vector<TToken> tokens, int line, int endColumn)
        : m_t(std::move(tokens)), m_line(line), m_endColumn(endColumn)
    {
    }

    // Writes name as soon as it is read, before the rest is checked, so that the caller can still
    // name the placeholder of a statement that fails further on.
    TMeasStatement Parse(QString& name)
    {
        TMeasStatement s;
        s.Line = m_line;
        m_p = 1;  // past ".meas"
        const TToken& analysis = Next("tran, ac or dc");
        if (Is(analysis, "tran"))
            s.Analysis = TMeasAnalysis::Tran;
        else if (Is(analysis, "ac"))
            s.Analysis = TMeasAnalysis::Ac;
        else if (Is(analysis, "dc"))
            s.Analysis = TMeasAnalysis::Dc;
        else
            Fail(analysis, QStringLiteral("'%1' is no analysis: tran, ac or dc").arg(analysis.Text));
        const TToken& n = Next("the result's name");
        if (n.Type != TToken::Word)
            Fail(n, QStringLiteral("the result's name expected"));
        s.Name = name = n.Text;
        const TToken& f = Next("TRIG, WHEN, FIND, DERIV, AVG, RMS, MIN, MAX, MIN_AT, MAX_AT, PP, INTEG or PARAM");
        if (Is(f, "trig") || Is(f, "delay")) {
            s.Kind = TMeasKind::TrigTarg;
            // The parameters of TRIG stop in front of the word TARG without taking it, so the Next
            // call below reads it and can report its absence.
            ParseTrigTarg(s.Trig, "TRIG", true);
            const TToken& targ = Next("TARG");
            if (!Is(targ, "targ"))
                Fail(targ, QStringLiteral("TARG expected"));
            ParseTrigTarg(s.Targ, "TARG", false);
        } else if (Is(f, "when")) {
            s.Kind = TMeasKind::When;
            // The event of WHEN is kept in Trig, here as well as for FIND and DERIV; TRunner::Run
            // reads it from there.
            ParseWhen(s.Trig);
        } else if (Is(f, "find") || Is(f, "deriv") || Is(f, "derivative")) {
            const bool find = Is(f, "find");
            // The name is not compared with the data here, as parsing knows no data. An unknown
            // vector becomes an error when the statement runs.
            s.Vector = Vector();
            const TToken& how = Next("AT= or WHEN");
            if (Is(how, "when")) {
                s.Kind = find ? TMeasKind::FindWhen : TMeasKind::DerivWhen;
                ParseWhen(s.Trig);
            } else if (Is(how, "at")) {
                s.Kind = find ? TMeasKind::FindAt : TMeasKind::DerivAt;
                s.At = ValueAfterEqual(how);
            } else {
                Fail(how, QStringLiteral("AT= or WHEN expected after %1 %2").arg(f.Text.toUpper(), s.Vector));
            }
        } else if (const std::optional<TMeasKind> window = WindowKind(f)) {
            s.Kind = *window;
            s.Vector = Vector();
            TMeasEvent params;
            // Goes through a temporary event because ParseParams fills events, while these kinds
            // keep their bounds in the statement itself.
            ParseParams(params, {"FROM", "TO", "TD"}, nullptr);
            s.From = params.From;
            s.To = params.To;
        } else if (Is(f, "param")) {
            s.Kind = TMeasKind::Param;
            s.Expression = ValueAfterEqual(f);
        } else {
            Fail(f, QStringLiteral("'%1' is no measurement: TRIG, WHEN, FIND, DERIV, AVG, RMS, MIN, MAX, MIN_AT, "
                                   "MAX_AT, PP, INTEG or PARAM")
                        .arg(f.Text));
        }
        // Anything left over is an error and not ignored: "FIND v(a) AT=5n 3" fails at the 3.
        if (m_p < m_t.size())
            Fail(m_t[m_p], QStringLiteral("unexpected '%1'").arg(m_t[m_p].Text));
        return s;
    }

private:
    std::vector<TToken> m_t;
    std::size_t m_p = 0;
    int m_line;
    // The column just past the statement's last character; together with m_line it is where a
    // missing word is reported.
    int m_endColumn;

    [[noreturn]] void Fail(const TToken& t, const QString& message) { throw ESyntax{t.Line, t.Column, message}; }
    [[noreturn]] void FailAtEnd(const QString& message) { throw ESyntax{m_line, m_endColumn, message}; }

    // Takes one token or fails with what was expected, so callers never need to test for the end
    // first.
    const TToken& Next(const char* expected)
    {
        if (m_p >= m_t.size())
            FailAtEnd(QStringLiteral("%1 expected").arg(QLatin1String(expected)));
        return m_t[m_p++];
    }
    bool AtEnd() const { return m_p >= m_t.size(); }

    static std::optional<TMeasKind> WindowKind(const TToken& t)
    {
        // Is compares whole words, so MIN never matches MIN_AT and the order of the table does not
        // matter. INTEG and INTEGRAL mean the same.
        static const std::pair<const char*, TMeasKind> kinds[] = {
            {"avg", TMeasKind::Avg},        {"rms", TMeasKind::Rms},           {"min", TMeasKind::Min},
            {"max", TMeasKind::Max},        {"min_at", TMeasKind::MinAt},      {"max_at", TMeasKind::MaxAt},
            {"pp", TMeasKind::PeakToPeak},  {"integ", TMeasKind::Integral},    {"integral", TMeasKind::Integral},
        };
        for (const auto& [word, kind] : kinds)
            if (Is(t, word))
                return kind;
        return std::nullopt;
    }

    QString Vector()
    {
        const TToken& v = Next("a vector");
        if (v.Type != TToken::Word)
            Fail(v, QStringLiteral("a vector expected"));
        return v.Text;
    }

    // Keeps the text in every case and the number when there is one: 5n becomes 5e-9, while tpd
    // stays text that the run looks up. A quoted value is never read as a number here, even '5n';
    // it goes to the expression parser when it runs.
    static TMeasValue ValueOf(const TToken& t)
    {
        TMeasValue v;
        v.Given = true;
        v.Column = t.Column;
        v.Text = t.Text;
        if (t.Type == TToken::Word) {
            if (const std::optional<double> number = ParseSpiceNumber(t.Text)) {
                v.IsNumber = true;
                v.Number = *number;
            }
        }
        return v;
    }

    // Expects the key to be already taken and reads "=" and one token after it. A value missing at
    // the end of the statement is reported there, a wrong one at its own place.
    TMeasValue ValueAfterEqual(const TToken& key)
    {
        const TToken& eq = Next("=");
        if (eq.Type != TToken::Equal)
            Fail(eq, QStringLiteral("'=' expected after %1").arg(key.Text.toUpper()));
        if (AtEnd())
            FailAtEnd(QStringLiteral("a value expected after %1=").arg(key.Text.toUpper()));
        const TToken& value = m_t[m_p++];
        if (value.Type == TToken::Equal || value.Text.isEmpty())
            Fail(value, QStringLiteral("a value expected after %1=").arg(key.Text.toUpper()));
        return ValueOf(value);
    }

    // KEY=VALUE pairs (and LAST) up to the end or the word stop.
    void ParseParams(TMeasEvent& e, std::initializer_list<const char*> allowed, const char* stop)
    {
        // The stop word stays unread for the caller. Without a stop word the loop ends only at the
        // last token.
        while (!AtEnd() && !(stop && Is(m_t[m_p], stop))) {
            const TToken& key = m_t[m_p++];
            if (key.Type != TToken::Word)
                Fail(key, QStringLiteral("unexpected '%1'").arg(key.Text));
            const bool known = std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return Is(key, a); });
            if (Is(key, "last") && known) {
                // A bare LAST means the same as CROSS=LAST and clears a RISE or FALL given before
                // it.
                e.Cross = kMeasLast;
                e.Rise = e.Fall = kMeasDefault;
                continue;
            }
            if (!known)
                Fail(key, QStringLiteral("'%1' is not a parameter here").arg(key.Text));
            const TMeasValue value = ValueAfterEqual(key);
            if (Is(key, "rise") || Is(key, "fall") || Is(key, "cross")) {
                int count = kMeasLast;
                if (value.Text.compare(QLatin1String("last"), Qt::CaseInsensitive) != 0) {
                    // Written with a negated comparison so that a NaN is refused too. The upper
                    // bound keeps the conversion below inside the range of int.
                    if (!value.IsNumber || !(value.Number >= 0.5) || value.Number > 1e9)
                        Fail(m_t[m_p - 1], QStringLiteral("%1 needs a count from 1, or LAST").arg(key.Text.toUpper()));
                    // Rounds to the nearest count, halves upwards: 2.4 gives 2, 1.5 gives 2, and
                    // the smallest accepted value, 0.5, gives 1.
                    count = static_cast<int>(std::floor(value.Number + 0.5));
                }
                // Setting one of the three clears the other two, so the last one given holds:
                // "RISE=2 FALL=1" looks for the first fall only.
                e.Rise = Is(key, "rise") ? count : kMeasDefault;
                e.Fall = Is(key, "fall") ? count : kMeasDefault;
                e.Cross = Is(key, "cross") ? count : kMeasDefault;
            } else if (Is(key, "val")) {
                e.Val = value;
            } else if (Is(key, "td")) {
                e.Td = value;
            } else if (Is(key, "from")) {
                e.From = value;
            } else if (Is(key, "to")) {
                e.To = value;
            } else if (Is(key, "at")) {
                e.At = value;
            }
        }
    }

    void ParseTrigTarg(TMeasEvent& e, const char* side, bool stopAtTarg)
    {
        const TToken& first = Next(stopAtTarg ? "a vector or AT= after TRIG" : "a vector or AT= after TARG");
        // AT is a key only when "=" follows it, so a vector that is called at can still be named.
        if (Is(first, "at") && m_p < m_t.size() && m_t[m_p].Type == TToken::Equal) {
            e.At = ValueAfterEqual(first);
        } else {
            if (first.Type != TToken::Word)
                Fail(first, QStringLiteral("a vector expected after %1").arg(QLatin1String(side)));
            e.Vector = first.Text;
        }
        ParseParams(e, {"VAL", "TD", "RISE", "FALL", "CROSS", "LAST", "FROM", "TO", "AT"}, stopAtTarg ? "targ" : nullptr);
        // A fixed place needs neither a level nor a count. AT= is also accepted after the vector,
        // which is why this test follows the parameters.
        if (e.At.Given)
            return;
        if (!e.Val.Given)
            Fail(first, QStringLiteral("%1 %2 needs VAL=").arg(QLatin1String(side), e.Vector));
        // Unlike WHEN, which takes the first crossing when no count is given, TRIG and TARG must
        // say which crossing they mean.
        if (e.Rise == kMeasDefault && e.Fall == kMeasDefault && e.Cross == kMeasDefault)
            Fail(first, QStringLiteral("%1 needs AT=, RISE=, FALL= or CROSS=").arg(QLatin1String(side)));
    }

    void ParseWhen(TMeasEvent& e)
    {
        const TToken& left = Next("VECTOR=VALUE after WHEN");
        if (left.Type != TToken::Word)
            Fail(left, QStringLiteral("a vector expected after WHEN"));
        e.Vector = left.Text;
        // "v(out)=0.5" arrives as three tokens, so the vector stands where a key would and its
        // level is read like any parameter value.
        e.Val = ValueAfterEqual(left);
        if (!e.Val.IsNumber && m_t[m_p - 1].Type == TToken::Word)
            e.Vector2 = e.Val.Text;  // a vector of the data, or else a name of a result
        ParseParams(e, {"TD", "FROM", "TO", "RISE", "FALL", "CROSS", "LAST"}, nullptr);
    }
};

// LO= and HI= in a statement's comment.
void ParseLimits(const TLogicalLine& line, TMeasStatement& s)
{
    // The comment is free text, so only LO or HI directly followed by "=" counts and every other
    // token is passed over. Of repeated limits the last one holds.
    const std::vector<TToken> tokens = Tokens(line.Comment, line.Line);
    const TToken* low = nullptr;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const TToken& key = tokens[i];
        if (!(Is(key, "lo") || Is(key, "hi")) || i + 1 >= tokens.size() || tokens[i + 1].Type != TToken::Equal)
            continue;
        if (i + 2 >= tokens.size())
            throw ESyntax{key.Line, key.Column, QStringLiteral("a number expected after %1=").arg(key.Text.toUpper())};
        const std::optional<double> value = ParseSpiceNumber(tokens[i + 2].Text);
        if (!value || tokens[i + 2].Type != TToken::Word)
            throw ESyntax{tokens[i + 2].Line, tokens[i + 2].Column,
                          QStringLiteral("%1= needs a number, not '%2'").arg(key.Text.toUpper(), tokens[i + 2].Text)};
        (Is(key, "lo") ? s.Low : s.High) = *value;
        if (Is(key, "lo"))
            low = &key;
        // Passes over "=" and the number; the loop's own step passes over the key.
        i += 2;
    }
    // low is set whenever s.Low is, so it is not null here. Equal limits are allowed and accept
    // exactly one value.
    if (s.Low && s.High && *s.Low > *s.High)
        throw ESyntax{low->Line, low->Column, QStringLiteral("LO= is above HI=")};
}

// ---------------------------------------------------------------------------------------------
// Running statements

// Within maxUlps representable doubles of each other (ordered as their bit patterns are).
bool AlmostEqualUlps(double a, double b, std::int64_t maxUlps)
{
    // Also settles +0 against -0, whose bit patterns differ.
    if (a == b)
        return true;
    std::int64_t ai, bi;
    // memcpy reads the bit pattern without breaking the aliasing rules, as a pointer cast would.
    std::memcpy(&ai, &a, sizeof ai);
    std::memcpy(&bi, &b, sizeof bi);
    // The magnitude's bits, negative for negative numbers: a line on which neighbours differ by 1.
    const std::int64_t mask = std::numeric_limits<std::int64_t>::max();
    const std::int64_t am = ai < 0 ? -(ai & mask) : ai;
    const std::int64_t bm = bi < 0 ? -(bi & mask) : bi;
    // Across zero the distance is the sum of both magnitudes, added unsigned because two large
    // ones would overflow a signed integer. The smallest positive double and its negative are 2
    // apart.
    if ((am < 0) != (bm < 0)) {
        const std::uint64_t distance = static_cast<std::uint64_t>(am < 0 ? -am : am) +
                                       static_cast<std::uint64_t>(bm < 0 ? -bm : bm);
        return distance <= static_cast<std::uint64_t>(maxUlps);
    }
    // Both have the same sign here, so the difference cannot overflow.
    const std::int64_t d = am > bm ? am - bm : bm - am;
    return d <= maxUlps;
}

// A failure of one measurement at run time. RunMeasurements catches it and puts the message in
// that statement's result.
class EMeasure {
public:
    QString Message;
};

// The values of one vector aligned with the scale.
struct TSeries {
    // Points either into a column of the data, which must outlive the series, or into Own when the
    // values were computed. A copy of a series with its own values would still point into the
    // source's buffer; a move keeps the buffer.
    const double* Y = nullptr;
    std::vector<double> Own;
    std::size_t N = 0;
};

// Runs statements one after another on the same data. It keeps only a reference to the data, so
// the data must outlive it, and it needs AddResult after every Run for later statements to see the
// value.
class TRunner {
public:
    TRunner(const TMeasData& data) : m_data(data)
    {
        // Without columns the scale stays null, so Run must not be called on empty data;
        // RunMeasurements checks that first.
        if (!data.Columns.empty())
            m_scale = data.Columns[0].data();
        m_n = data.Columns.empty() ? 0 : data.Columns[0].size();
        // Names are stored in lower case for lookups without regard to case. The position of a
        // name is also its column number, so names and columns must be in the same order. Of two
        // equal names the later one is found.
        for (qsizetype k = 0; k < data.Names.size(); ++k)
            m_index.insert(data.Names[k].toLower(), static_cast<int>(k));
    }

    // A value of an earlier result, for names and expressions.
    void AddResult(const QString& name, std::optional<double> value)
    {
        // A repeated name replaces the earlier result, and the list must hold it only once, since
        // positions in it become column numbers in Value. An empty value is stored as well: a
        // statement that reads it then hears that the result has no value.
        m_resultNames.removeAll(name.toLower());
        m_results.remove(name.toLower());
        m_resultNames << name.toLower();
        m_results.insert(name.toLower(), value);
    }

    // Returns the measured value or throws EMeasure. The result may still be infinite or NaN,
    // which the caller has to check.
    double Run(const TMeasStatement& s)
    {
        // Has to come first: Dc() and the window rules below read it.
        m_analysis = s.Analysis;
        switch (s.Kind) {
        case TMeasKind::TrigTarg: {
            const TMeasEvent& trig = s.Trig;
            const TMeasEvent& targ = s.Targ;
            const double none = Dc() ? -1e99 : 0.0;
            // For time and frequency, 0 stands for no FROM. With FROM=2n on TRIG alone, trigFrom
            // is 2e-9 and targFrom is 0, so the search for TARG starts at 2e-9 too.
            double trigFrom = Value(trig.From, none), targFrom = Value(targ.From, none);
            // A FROM on one side holds for the other as well.
            if (trigFrom != 0.0 && targFrom == 0.0)
                targFrom = trigFrom;
            else if (targFrom != 0.0 && trigFrom == 0.0)
                trigFrom = targFrom;
            // A side with AT= is taken as given, without a search in the data. The other form
            // counts crossings and fails when there is none.
            const double t0 = trig.At.Given ? Value(trig.At, 0.0) : Require(When(trig, &trigFrom), "TRIG");
            const double t1 = targ.At.Given ? Value(targ.At, 0.0) : Require(When(targ, &targFrom), "TARG");
            // Negative when TARG happens before TRIG.
            return t1 - t0;
        }
        case TMeasKind::When:
            return Require(When(s.Trig, nullptr), "WHEN");
        case TMeasKind::FindAt:
            return Require(At(Series(s.Vector), Value(s.At, 0.0)), "AT");
        case TMeasKind::FindWhen: {
            const TSeries y = Series(s.Vector);
            // The inner Require stops the statement when there is no crossing, so At never sees a
            // NaN as its place.
            return Require(At(y, Require(When(s.Trig, nullptr), "WHEN")), "AT");
        }
        case TMeasKind::DerivAt:
            return Require(Derivative(Series(s.Vector), Value(s.At, 0.0)), "AT");
        case TMeasKind::DerivWhen: {
            const TSeries y = Series(s.Vector);
            return Require(Derivative(y, Require(When(s.Trig, nullptr), "WHEN")), "WHEN");
        }
        case TMeasKind::Avg:
        case TMeasKind::Min:
        case TMeasKind::Max:
        case TMeasKind::MinAt:
        case TMeasKind::MaxAt:
        case TMeasKind::PeakToPeak:
            return Window(s);
        case TMeasKind::Rms:
        case TMeasKind::Integral:
            return RmsIntegral(s);
        case TMeasKind::Param:
            return Value(s.Expression, 0.0);
        }
        return kNaN;
    }

private:
    const TMeasData& m_data;
    const double* m_scale = nullptr;
    std::size_t m_n = 0;
    QHash<QString, int> m_index;
    QStringList m_resultNames;
    QHash<QString, std::optional<double>> m_results;
    TMeasAnalysis m_analysis = TMeasAnalysis::Tran;

    bool Dc() const { return m_analysis == TMeasAnalysis::Dc; }

    // Passes a value through and turns NaN into the message for what, which has to be one of the
    // keys below or the message would be empty.
    static double Require(double v, const char* what)
    {
        if (std::isnan(v)) {
            static const QHash<QString, QString> messages = {
                {QStringLiteral("TRIG"), QStringLiteral("TRIG: no such crossing in the data")},
                {QStringLiteral("TARG"), QStringLiteral("TARG: no such crossing in the data")},
                {QStringLiteral("WHEN"), QStringLiteral("WHEN: no such crossing in the data")},
                {QStringLiteral("AT"), QStringLiteral("AT: outside the data")},
            };
            throw EMeasure{messages.value(QLatin1String(what))};
        }
        return v;
    }

    // Gives -1 for an unknown name; 0 is a real column, the scale.
    int Column(const QString& name) const { return m_index.value(name.toLower(), -1); }

    TSeries ColumnSeries(int c) const
    {
        const TColumnView& view = m_data.Columns[static_cast<std::size_t>(c)];
        // Capped at the length of the scale, so an index into the values is valid for the scale
        // too.
        return {view.data(), {}, std::min(view.size(), m_n)};
    }

    // The vector a statement names: its column, or for AC data its real part, imaginary part,
    // magnitude, dB or phase from the dB and phase columns the reader made of it.
    std::optional<TSeries> FindSeries(const QString& name) const
    {
        // An exact column name wins over all the readings below, so a column that is really named
        // vm(a) is never taken for a magnitude.
        const int c = Column(name);
        if (c >= 0)
            return ColumnSeries(c);
        const QString lower = name.toLower();
        const qsizetype open = lower.indexOf(u'(');
        if (open > 0 && lower.endsWith(u')') && (lower[0] == u'v' || lower[0] == u'i')) {
            // For vdb(out) the parenthesis is at 3, so type is "db" and base is "v(out)"; the
            // columns looked for are then db(v(out)) and ph(v(out)).
            const QString type = lower.mid(1, open - 1);
            const QString base = lower.left(1) + lower.mid(open);
            static const QStringList types = {QString(), QStringLiteral("r"), QStringLiteral("i"), QStringLiteral("m"),
                                              QStringLiteral("p"), QStringLiteral("ph"), QStringLiteral("d"),
                                              QStringLiteral("db")};
            if (types.contains(type)) {
                const int db = Column(QStringLiteral("db(") + base + u')');
                const int ph = Column(QStringLiteral("ph(") + base + u')');
                // Both columns are needed, as real and imaginary parts come from the pair. With an
                // empty type, plain v(out), the result is the real part.
                if (db >= 0 && ph >= 0)
                    return Complex(db, ph, type);
                // Without such a pair a suffixed name reads the plain column: vm(out) reads
                // v(out).
                if (!type.isEmpty()) {
                    const int real = Column(base);
                    if (real >= 0)
                        return ColumnSeries(real);
                }
            }
            // v(node) is the node's voltage, named node in some tables.
            if (lower[0] == u'v' && open == 1) {
                // From v(out), 6 characters long, this takes 3 from position 2, which is out.
                const int plain = Column(lower.mid(2, lower.size() - 3));
                if (plain >= 0)
                    return ColumnSeries(plain);
            }
            if (lower[0] == u'i' && open == 1) {
                // A source current i(v1) is looked up as v1#branch.
                const int branch = Column(lower.mid(2, lower.size() - 3) + QStringLiteral("#branch"));
                if (branch >= 0)
                    return ColumnSeries(branch);
            }
        } else if (open < 0) {
            // The other way round: a bare node name out finds the column v(out).
            const int voltage = Column(QStringLiteral("v(") + lower + u')');
            if (voltage >= 0)
                return ColumnSeries(voltage);
        }
        return std::nullopt;
    }

    TSeries Complex(int dbColumn, int phColumn, const QString& type) const
    {
        const TSeries db = ColumnSeries(dbColumn);
        const TSeries ph = ColumnSeries(phColumn);
        TSeries out;
        out.N = std::min(db.N, ph.N);
        out.Own.resize(out.N);
        constexpr double radiansPerDegree = std::numbers::pi / 180.0;
        for (std::size_t i = 0; i < out.N; ++i) {
            // From dB back to a ratio: 20 dB gives 10 and 0 dB gives 1.
            const double magnitude = std::pow(10.0, db.Y[i] / 20.0);
            // The column is in degrees, while sin and cos need radians; the phase types hand out
            // radians as well. At 90 degrees the imaginary part is the whole magnitude and the
            // real part about 0.
            const double phase = ph.Y[i] * radiansPerDegree;
            double& v = out.Own[i];
            if (type == u'd' || type == QLatin1String("db"))
                v = db.Y[i];
            else if (type == u'm')
                v = magnitude;
            else if (type == u'p' || type == QLatin1String("ph"))
                v = phase;
            else if (type == u'i')
                v = magnitude * std::sin(phase);
            else
                v = magnitude * std::cos(phase);
        }
        // Set only after Own has its final size, since a later resize could move the buffer.
        out.Y = out.Own.data();
        return out;
    }

    TSeries Series(const QString& name) const
    {
        std::optional<TSeries> s = FindSeries(name);
        if (!s)
            throw EMeasure{QStringLiteral("no vector named '%1'").arg(name)};
        // Points Y at the buffer held now; the move below hands over that same buffer, so the
        // pointer stays valid for the caller.
        if (!s->Own.empty())
            s->Y = s->Own.data();
        return std::move(*s);
    }

    // Tries in turn the fallback for a value not given, the number, the name of an earlier result
    // and an expression over earlier results. Throws EMeasure when none of them works.
    double Value(const TMeasValue& v, double fallback) const
    {
        if (!v.Given)
            return fallback;
        if (v.IsNumber)
            return v.Number;
        const QString lower = v.Text.toLower();
        // The whole text is looked up before it is parsed, so a result named a-b is found by its
        // name and not read as a difference.
        if (m_results.contains(lower)) {
            const std::optional<double> r = m_results.value(lower);
            if (!r)
                throw EMeasure{QStringLiteral("'%1' has no value").arg(v.Text)};
            return *r;
        }
        // An expression over the earlier results; the first name is none a result can have.
        QStringList names{QStringLiteral("\u0001")};
        // Slot 0 is kept for the scale column, so results count from 1: after t1 and t2, the
        // expression t2-t1 reads columns 2 and 1.
        names << m_resultNames;
        TExpression expression;
        try {
            expression = TExpression::Parse(v.Text.toLower(), names);  // names are case-insensitive
        } catch (const EExpressionError& e) {
            throw EMeasure{QStringLiteral("'%1': %2 at position %3").arg(v.Text, e.Message()).arg(e.Position())};
        }
        // Each name stands for a single number here, so a function over a whole vector would have
        // nothing to work on.
        for (const TExprNode& node : expression.Nodes())
            if (IsColumnFunction(node.op))
                throw EMeasure{QStringLiteral("'%1': functions of whole vectors have no place here").arg(v.Text)};
        std::vector<double> values(static_cast<std::size_t>(names.size()), kNaN);
        for (int c : expression.Columns()) {
            if (c == 0)
                throw EMeasure{QStringLiteral("'%1' reads a vector: only earlier results and numbers here").arg(v.Text)};
            const std::optional<double> r = m_results.value(names[c]);
            if (!r)
                throw EMeasure{QStringLiteral("'%1' has no value").arg(names[c])};
            values[static_cast<std::size_t>(c)] = *r;
        }
        std::vector<TColumnSpan> spans;
        // The spans point into values, which must not grow from here on. Each is a column with one
        // sample, so the evaluation gives one value.
        for (const double& value : values)
            spans.push_back({&value, 1});
        return EvaluateExpression(expression, spans).values.at(0);
    }

    // The first scale value where the event happens (NaN for none), counting crossings sample
    // by sample as ngspice does: the first sample inside the window sets the side, a crossing
    // before the second is counted but never measured.
    double When(const TMeasEvent& e, const double* fromOverride)
    {
        // Fails for an unknown vector before any parameter is evaluated.
        const TSeries y = Series(e.Vector);
        std::optional<TSeries> y2;
        double val = 0.0;
        // A name after "=" is first tried as a vector, then as a result or expression. With a
        // second vector the level changes from sample to sample.
        if (!e.Vector2.isEmpty() && FindSeries(e.Vector2))
            y2 = Series(e.Vector2);
        else
            val = Value(e.Val, 0.0);
        double td = Value(e.Td, 0.0);
        // TRIG and TARG pass in the FROM they share; for the other kinds the event's own one
        // holds.
        double from = fromOverride ? *fromOverride : Value(e.From, Dc() ? -1e99 : 0.0);
        double to = Value(e.To, Dc() ? 1e99 : 0.0);
        // The bounds of a DC sweep may be given in either order, as the sweep may run either way.
        if (Dc() && to < from)
            std::swap(from, to);
        const std::size_t n = std::min(y.N, y2 ? y2->N : y.N);
        enum { Above, Below } section = Above;
        int rises = 0, falls = 0, crosses = 0;
        // Set when the current sample completes a crossing that may be measured, and cleared in
        // the same pass.
        bool pending = false;
        double measured = kNaN;
        double previous = 0.0, previous2 = 0.0, previousX = 0.0;
        // Counts the samples used: at 0 a sample is only remembered, at 1 the side is set, and
        // above 1 crossings are measured.
        int first = 0;
        const bool anyLast = e.Rise == kMeasLast || e.Fall == kMeasLast || e.Cross == kMeasLast;
        const bool noCount = e.Rise == kMeasDefault && e.Fall == kMeasDefault && e.Cross == kMeasDefault;
        for (std::size_t i = 0; i < n; ++i) {
            const double x = m_scale[i];
            const double v = y.Y[i];
            const double v2 = y2 ? y2->Y[i] : val;
            // For DC, td holds the first scale value instead of a delay, so that the test below
            // can notice a nested sweep starting over.
            if (Dc() && i == 0)
                td = x;
            if (m_analysis == TMeasAnalysis::Tran && x < td)
                continue;
            if (m_analysis == TMeasAnalysis::Ac && x < 0)
                continue;
            const TInWindow where = InWindow(x, from, to);
            // The scale ascends where this answer is given, so no later sample can be inside.
            if (where == TInWindow::Past)
                break;
            if (where == TInWindow::Outside)
                continue;
            // A nested DC sweep starts again at its first value.
            if (first > 1 && Dc() && td == x)
                first = 1;
            const double previousLevel = y2 ? previous2 : val;
            // The straight line between the last two samples: from 0 at x=1 to 2 at x=2, level 0.5
            // is met at 1 + 0.5 * 1 / 2 = 1.25. Against a second vector it is where the two lines
            // meet.
            auto crossing = [&] {
                return y2 ? previousX + (previous2 - previous) * (x - previousX) / (v - previous - v2 + previous2)
                          : previousX + (val - previous) * (x - previousX) / (v - previous);
            };
            if (first == 1) {
                crosses = 0;
                if (v < v2) {
                    section = Below;
                    if (previous >= previousLevel)
                        falls = crosses = 1;
                } else {
                    section = Above;
                    if (previous < previousLevel)
                        rises = crosses = 1;
                }
            }
            if (first > 1) {
                // A sample exactly on the level ends the current side, so values 2, 1, 2 around
                // level 1 count as a fall and then a rise once the side is set.
                if (section == Below && v >= v2) {
                    section = Above;
                    ++crosses;
                    ++rises;
                    // With FALL=LAST a rise must not replace the remembered fall; the branch below
                    // does the same for RISE=LAST.
                    if (e.Fall != kMeasLast)
                        pending = true;
                } else if (section == Above && v <= v2) {
                    section = Below;
                    ++crosses;
                    ++falls;
                    if (e.Rise != kMeasLast)
                        pending = true;
                }
                // Relies on the marks for "default" and "last" being values that no count reaches.
                if (crosses == e.Cross || rises == e.Rise || falls == e.Fall)
                    return crossing();
                if (pending) {
                    // Without any count the first crossing is the answer.
                    if (noCount)
                        return crossing();
                    // Each later crossing overwrites the value, so the last one is left when the
                    // samples run out.
                    if (anyLast)
                        measured = crossing();
                    pending = false;
                }
            }
            ++first;
            previous = v;
            previous2 = v2;
            previousX = x;
        }
        // Still NaN when nothing was remembered, including when a numbered count was not reached.
        return measured;
    }

    // The vector at scale value at: linear between the first two samples around it.
    double At(const TSeries& y, double at) const
    {
        const std::size_t n = std::min(y.N, m_n);
        for (std::size_t i = 1; i < n; ++i) {
            const double x0 = m_scale[i - 1], x1 = m_scale[i];
            // The second half finds the place in a falling DC sweep. With 10 at x=1 and 20 at x=2,
            // a look at 1.5 gives 10 + 0.5 * 10 / 1 = 15.
            if ((x0 <= at && x1 >= at) || (Dc() && x0 >= at && x1 <= at))
                return y.Y[i - 1] + (at - x0) * (y.Y[i] - y.Y[i - 1]) / (x1 - x0);
        }
        // The place lies outside the scale or there are fewer than two samples; Require reports
        // it.
        return kNaN;
    }

    // The slope at `at` of the parabola through the three samples around it.
    double Derivative(const TSeries& y, double at) const
    {
        const std::size_t n = std::min(y.N, m_n);
        const double* x = m_scale;
        std::size_t j = 1;
        // j is the right end of the first step that holds the place, whichever way the scale runs.
        for (; j < n; ++j)
            if ((x[j - 1] <= at && at <= x[j]) || (x[j - 1] >= at && at >= x[j]))
                break;
        if (n < 2 || j >= n)
            return kNaN;
        // The slope of that one step, used when there is no usable third sample. NaN for a step of
        // zero width.
        auto twoPoint = [&] { return x[j] == x[j - 1] ? kNaN : (y.Y[j] - y.Y[j - 1]) / (x[j] - x[j - 1]); };
        if (n < 3)
            return twoPoint();
        // The middle sample is kept away from both ends so that it has two neighbours. With n = 5,
        // j = 1 gives i = 1 and samples 0 to 2, and j = 4 gives i = 3 and samples 2 to 4.
        const std::size_t i = std::clamp<std::size_t>(j - 1, 1, n - 2);
        const double t0 = x[i - 1], t1 = x[i], t2 = x[i + 1];
        const double h01 = t1 - t0, h12 = t2 - t1, h02 = t2 - t0;
        // Repeated scale values would divide by zero in the formula below.
        if (h01 == 0.0 || h12 == 0.0 || h02 == 0.0)
            return twoPoint();
        // The derivative of the parabola through the three points, valid for uneven steps. For y =
        // x * x at 0, 1, 2 and a place of 1 it gives 0 - 0 + 4 * 1 / 2 = 2.
        return y.Y[i - 1] * (2.0 * at - t1 - t2) / (h01 * h02) - y.Y[i] * (2.0 * at - t0 - t2) / (h01 * h12) +
               y.Y[i + 1] * (2.0 * at - t0 - t1) / (h02 * h12);
    }

    // Where sample x lies against [from, to]. A DC sweep is looked at whole, as it may run
    // either way; a time or frequency scale ascends, so a sample past a TO that is set ends the
    // look (TO 0 is no bound there).
    enum class TInWindow { Outside, Inside, Past };
    TInWindow InWindow(double x, double from, double to) const
    {
        if (Dc())
            return x < from || x > to ? TInWindow::Outside : TInWindow::Inside;
        if (x < from)
            return TInWindow::Outside;
        if (to != 0.0 && x > to)
            return TInWindow::Past;
        return TInWindow::Inside;
    }

    // AVG, MIN, MAX, MIN_AT, MAX_AT, PP over the samples inside [FROM, TO].
    double Window(const TMeasStatement& s) const
    {
        const TSeries y = Series(s.Vector);
        // DC needs bounds far beyond any real sweep, as 0 is an ordinary value there.
        double from = Value(s.From, Dc() ? -1e99 : 0.0);
        double to = Value(s.To, Dc() ? 1e99 : 0.0);
        if (Dc() && to < from)
            std::swap(from, to);
        const std::size_t n = std::min(y.N, m_n);
        bool any = false;
        double low = 0, lowAt = 0, high = 0, highAt = 0, sum = 0, span = 0, previous = 0, previousX = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double x = m_scale[i], v = y.Y[i];
            const TInWindow where = InWindow(x, from, to);
            if (where == TInWindow::Past)
                break;
            if (where == TInWindow::Outside)
                continue;
            // The first sample has no step before it, so it only starts the extremes and adds
            // nothing to sum and span.
            if (!any) {
                any = true;
                low = high = v;
                lowAt = highAt = x;
            } else {
                // Equal values move the place to the later sample, as there.
                if (v <= low) {
                    low = v;
                    lowAt = x;
                }
                if (v >= high) {
                    high = v;
                    highAt = x;
                }
                // Adds the trapezoid of this step, so the average weighs samples by their
                // distance. Values 0, 2, 2 at 0, 1, 3 give sum 1 + 4 = 5 over span 3, about 1.67,
                // where a plain mean gives 1.33.
                sum += 0.5 * (v + previous) * (x - previousX);
                span += x - previousX;
            }
            previous = v;
            previousX = x;
        }
        if (!any)
            throw EMeasure{QStringLiteral("no sample between FROM and TO")};
        switch (s.Kind) {
        case TMeasKind::Avg:
            // The negated comparison refuses a NaN as well as zero, so the division below always
            // has a positive span.
            if (!(span > 0.0))
                throw EMeasure{QStringLiteral("a single sample between FROM and TO")};
            return sum / span;
        case TMeasKind::Min: return low;
        case TMeasKind::Max: return high;
        case TMeasKind::MinAt: return lowAt;
        case TMeasKind::MaxAt: return highAt;
        default: return high - low;
        }
    }

    // The line through samples i and j at scale value t, written as there (slope and intercept).
    double Interpolate(const TSeries& y, std::size_t i, std::size_t j, double t) const
    {
        // Divides by the distance between the two samples, so their scale values must differ.
        const double slope = (y.Y[j] - y.Y[i]) / (m_scale[j] - m_scale[i]);
        const double intercept = y.Y[i] - slope * m_scale[i];
        return slope * t + intercept;
    }

    // INTEG and RMS over [FROM, TO] with both ends interpolated.
    double RmsIntegral(const TMeasStatement& s) const
    {
        const TSeries y = Series(s.Vector);
        const bool rms = s.Kind == TMeasKind::Rms;
        const double from = Value(s.From, Dc() ? -1e99 : 0.0);
        const double to = Value(s.To, Dc() ? 1e99 : 0.0);
        const std::size_t n = std::min(y.N, m_n);
        // The samples that take part, with values already squared for RMS, so that the sums below
        // serve both kinds.
        std::vector<double> xs, ys;
        // NaN in start means that no sample lies inside, and -1 in end that no sample lies beyond
        // TO.
        double start = kNaN, end = -1.0;
        for (std::size_t i = 0; i < n; ++i) {
            double x = m_scale[i], v = y.Y[i];
            if (x < from)
                continue;
            if (to != 0.0 && x > to) {
                if (i == 0)
                    break;
                // A sample within rounding distance of TO is used as it is. Otherwise the value is
                // interpolated at TO first and squared afterwards.
                if (!AlmostEqualUlps(x, to, 100)) {
                    v = Interpolate(y, i - 1, i, to);
                    x = to;
                }
                xs.push_back(x);
                ys.push_back(rms ? v * v : v);
                end = x;
                // One sample past TO closes the range. If it comes before any sample inside, start
                // is still NaN and the check below refuses the range.
                break;
            }
            if (xs.empty()) {
                if (from != 0.0 && i > 0 && !AlmostEqualUlps(x, from, 100)) {
                    v = Interpolate(y, i - 1, i, from);
                    x = from;
                }
                start = x;
            }
            xs.push_back(x);
            ys.push_back(rms ? v * v : v);
        }
        if (std::isnan(start))
            throw EMeasure{QStringLiteral("no sample between FROM and TO")};
        const std::size_t m = xs.size();
        // Past the last sample the width is 0, which does not match an ordinary step, so the rules
        // below do not run over the end.
        auto width = [&](std::size_t k) { return k + 1 < m ? xs[k + 1] - xs[k] : 0.0; };
        auto value = [&](std::size_t k) { return k < m ? ys[k] : 0.0; };
        // Simpson's 3/8 and 1/3 rules over runs of equal steps, trapezoids elsewhere, each
        // summed apart and added at the end.
        double sum38 = 0, sum13 = 0, sumTrapezoid = 0;
        // Takes three, two or one steps at a time. Six samples at equal distance have five steps:
        // the 3/8 rule takes three and the 1/3 rule the other two.
        for (std::size_t i = 0; i + 1 < m;) {
            const double w = width(i);
            // Steps count as equal within 100 representable values, because the subtraction leaves
            // rounding differences in evenly spaced scales.
            if (AlmostEqualUlps(w, width(i + 1), 100) && AlmostEqualUlps(w, width(i + 2), 100)) {
                sum38 += 3 * w * (value(i) + 3 * (value(i + 1) + value(i + 2)) + value(i + 3)) / 8.0;
                i += 3;
            } else if (AlmostEqualUlps(w, width(i + 1), 100)) {
                sum13 += w * (value(i) + 4 * value(i + 1) + value(i + 2)) / 3.0;
                i += 2;
            } else {
                sumTrapezoid += w * (value(i) + value(i + 1)) / 2;
                ++i;
            }
        }
        // No sample lay beyond TO, so the range ends with the data.
        if (end < 0.0)
            end = m_scale[m_n - 1];
        const double sum = sum38 + sum13 + sumTrapezoid;
        // Only RMS divides by the width. The integral over a single sample is simply 0.
        if (rms && !(end > start))
            throw EMeasure{QStringLiteral("a single sample between FROM and TO")};
        // The root of the mean square: a constant 2 over a width of 3 sums to 12, and the root of
        // 12 / 3 is 2.
        return rms ? std::sqrt(sum / (end - start)) : sum;
    }
};

}  // namespace

// The message goes in last, so a percent sign and digit from the user's text are not taken for a
// placeholder.
QString TMeasSyntaxError::Text() const
{
    return QStringLiteral("line %1, column %2: %3").arg(Line).arg(Column).arg(Message);
}

// Reads all measurement statements and skips every other line, so a whole netlist can be passed
// in. Never throws ESyntax: each bad statement adds one error and one placeholder, and reading
// goes on with the next.
TMeasProgram ParseMeasurements(const QString& text)
{
    TMeasProgram program;
    for (const TLogicalLine& line : LogicalLines(text)) {
        QString name;
        try {
            std::vector<TToken> tokens = Tokens(line.Statement, line.Line);
            // Happens when the logical line holds nothing but a comment.
            if (tokens.empty())
                continue;
            const bool dotted = Is(tokens[0], ".meas") || Is(tokens[0], ".measure");
            // Without the dot the word is only accepted when an analysis follows, so other lines
            // that begin with "meas" are left alone.
            const bool control = (Is(tokens[0], "meas") || Is(tokens[0], "measure")) && tokens.size() > 1 &&
                                 (Is(tokens[1], "tran") || Is(tokens[1], "ac") || Is(tokens[1], "dc"));
            if (!dotted && !control)
                continue;
            const int endColumn =
                line.Statement.Places.empty() ? 1 : line.Statement.Places.back().second + 1;
            // A continued statement ends on a later line than it began; a missing word is reported
            // there.
            const int endLine = line.Statement.Places.empty() ? line.Line : line.Statement.Places.back().first;
            TStatementParser parser(std::move(tokens), endLine, endColumn);
            TMeasStatement statement = parser.Parse(name);
            // The parser was given the last line for its errors; results are to show the first
            // one.
            statement.Line = line.Line;
            ParseLimits(line, statement);
            program.Statements.push_back(std::move(statement));
        } catch (const ESyntax& e) {
            program.Errors.push_back({e.Line, e.Column, name, e.Message});
            // Kept in line order with the statements: a placeholder the run reports.
            TMeasStatement placeholder;
            placeholder.Line = line.Line;
            placeholder.Name = name;
            // Points at the error pushed just above, which RunMeasurements uses to fetch the text.
            placeholder.ErrorIndex = static_cast<int>(program.Errors.size()) - 1;
            program.Statements.push_back(std::move(placeholder));
        }
    }
    return program;
}

// Column 0 is the scale and uses its full length. Counts has no entry for the scale, so vector c
// has its count at c - 1.
TMeasData MeasDataOf(const TDataTable& table)
{
    TMeasData data;
    data.Names = table.Names;
    for (std::size_t c = 0; c < table.Columns.size(); ++c) {
        const std::size_t count = c == 0 ? table.Columns[0]->size()
                                         : static_cast<std::size_t>(table.Counts[c - 1]);
        data.Columns.emplace_back(table.Columns[c], count);
    }
    return data;
}

// Without limits a result passes even when it has no value; with limits a missing value fails.
// Both limits are inclusive.
bool TMeasResult::Pass() const
{
    if (!HasLimits())
        return true;
    if (!Value)
        return false;
    return (!Low || *Value >= *Low) && (!High || *Value <= *High);
}

// Returns one result for each statement in the same order, with either a value or an error text.
std::vector<TMeasResult> RunMeasurements(const TMeasProgram& program, const TMeasData& data)
{
    std::vector<TMeasResult> results;
    TRunner runner(data);
    for (const TMeasStatement& s : program.Statements) {
        TMeasResult r;
        r.Name = s.Name;
        if (s.ErrorIndex >= 0) {
            const TMeasSyntaxError& e = program.Errors[static_cast<std::size_t>(s.ErrorIndex)];
            r.Line = s.Line;
            r.Error = e.Text();
            results.push_back(std::move(r));
            // The name is empty when the statement failed before it was read. Otherwise it is
            // entered without a value, so that statements using it say so.
            if (!s.Name.isEmpty())
                runner.AddResult(s.Name, std::nullopt);
            continue;
        }
        r.Line = s.Line;
        // Copied before the run, so a measurement that fails keeps its limits and does not pass.
        r.Low = s.Low;
        r.High = s.High;
        try {
            // Must come before Run, which reads the scale without testing for null.
            if (data.Columns.empty() || data.Columns[0].empty())
                throw EMeasure{QStringLiteral("the file holds no data")};
            const double v = runner.Run(s);
            // Catches what arithmetic can yield, such as a division by zero in a PARAM expression.
            if (!std::isfinite(v))
                throw EMeasure{QStringLiteral("the result is no finite number")};
            r.Value = v;
        } catch (const EMeasure& e) {
            r.Error = e.Message;
        } catch (const std::exception& e) {
            r.Error = QString::fromUtf8(e.what());
        }
        // Entered after the run, failed or not, so a statement sees only results from before it,
        // including an earlier one of its own name.
        runner.AddResult(s.Name, r.Value);
        results.push_back(std::move(r));
    }
    return results;
}

// Reads a number with an optional scale letter and unit, without regard to case. Gives nothing
// when the text is not entirely such a number, which lets ValueOf leave 2*t1 or 5n-1 as an
// expression.
std::optional<double> ParseSpiceNumber(const QString& text)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    const char* p = bytes.constData();
    const char* end = p + bytes.size();
    bool negative = false;
    // The sign is taken off by hand because from_chars accepts no leading plus.
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    const char* digits = p;
    while (p < end && ((*p >= '0' && *p <= '9') || *p == '.'))
        ++p;
    if (p == digits || (p - digits == 1 && *digits == '.'))
        return std::nullopt;
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q < end && (*q == '+' || *q == '-'))
            ++q;
        // An "e" belongs to the number only when digits follow: 1e3 is 1000, while in "1e" the
        // letter is left over as a unit and the value is 1.
        if (q < end && *q >= '0' && *q <= '9') {
            while (q < end && *q >= '0' && *q <= '9')
                ++q;
            p = q;
        }
    }
    double value = 0.0;
    const std::from_chars_result read = std::from_chars(digits, p, value);
    // Refuses a value out of range and a text such as 1.2.3, where from_chars stops before the
    // second dot.
    if (read.ec != std::errc() || read.ptr != p)
        return std::nullopt;
    const QString rest = QString::fromLatin1(p, static_cast<qsizetype>(end - p)).toLower();
    for (const QChar c : rest)
        if (!c.isLetter())
            return std::nullopt;
    double scale = 1.0;
    // The longer words must be tried before the single letters, or both would be read as milli:
    // 2meg is 2e6, 2m and 2M are 0.002.
    if (rest.startsWith(QLatin1String("meg")))
        scale = 1e6;
    else if (rest.startsWith(QLatin1String("mil")))
        scale = 25.4e-6;
    else if (!rest.isEmpty()) {
        // Only the first letter scales and the rest is a unit: 10pF is 10 * 1e-12.
        switch (rest[0].toLatin1()) {
        case 't': scale = 1e12; break;
        case 'g': scale = 1e9; break;
        case 'k': scale = 1e3; break;
        case 'm': scale = 1e-3; break;
        case 'u': scale = 1e-6; break;
        case 'n': scale = 1e-9; break;
        case 'p': scale = 1e-12; break;
        case 'f': scale = 1e-15; break;
        default: break;  // a unit without a scale ("5v")
        }
    }
    return (negative ? -value : value) * scale;
}
