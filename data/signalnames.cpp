/*
 * Reads signal names into scopes and leaves, builds a tree from them and matches names against
 * filters. ReadSignalName finds a name's kind and the range of its body; separator detection,
 * splitting and the body match of globs rest on that range. The tree picks one separator for the
 * whole list, then splits each name and hangs its leaf under shared scope nodes, or directly under
 * the root when the name stays flat. A filter is checked once when its matcher is made and
 * compiled again where it is used: per call for a single name, per range for a list spread over
 * the task pool. Saved sets combine glob matching with exact lookup.
 */
#include "data/signalnames.h"

#include "tasks/taskpool.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace {

// Beyond these a name is shown flat: a tree that deep or a label that long helps nobody, and
// splitting them costs what the other names cost together.
constexpr qsizetype kLongestSplitName = 4096;
// The leaf counts too: SplitBody accepts 64 parts and refuses a 65th.
constexpr int kDeepestSplit = 64;

// The order matters: DetectSeparator settles a tie in favour of the later entry.
const std::array<QChar, 3> kSeparators{QLatin1Char('.'), QLatin1Char(':'), QLatin1Char('/')};

// ASCII letters only, unlike QChar::isLetter, which accepts letters of other scripts.
bool IsLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool Balanced(QStringView text)
{
    // The depth may not drop below zero on the way, so ")(" fails although its counts are equal.
    int depth = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && --depth < 0)
            return false;
    }
    return depth == 0;
}

const QString kBranch = QStringLiteral("#branch");

// The part of a body the split leaves as the leaf's own: "#branch" goes (it is the kind), a
// device's "[param]" and another '#' suffix stay.
TSignalKind SuffixKind(QStringView body, qsizetype* keep)
{
    *keep = body.size();
    // The size test keeps a body that is nothing but "#branch" whole, so that the leaf does not
    // end up empty. For "v1#branch" keep becomes 2.
    if (body.endsWith(kBranch, Qt::CaseInsensitive) && body.size() > kBranch.size()) {
        *keep = body.size() - kBranch.size();
        return TSignalKind::Branch;
    }
    // A '#' counts only with text on both sides, as in "q1#base"; keep is left at the full length,
    // so the suffix stays in the label.
    const qsizetype hash = body.lastIndexOf(QLatin1Char('#'));
    if (hash > 0 && hash + 1 < body.size())
        return TSignalKind::DeviceInternal;
    return TSignalKind::Plain;
}

// Splits body at separator into parts (views into body); false when a part is empty or there are
// too many.
bool SplitBody(QStringView body, QChar separator, std::vector<QStringView>& parts)
{
    parts.clear();
    // A null separator means no name of the list uses one: the body is then a single part, a leaf
    // without scopes.
    if (separator.isNull()) {
        parts.push_back(body);
        return !body.isEmpty();
    }
    qsizetype from = 0;
    while (true) {
        const qsizetype at = body.indexOf(separator, from);
        const QStringView part = body.sliced(from, (at < 0 ? body.size() : at) - from);
        // Refuses "a..b", ".a" and "a." alike; for the last, the search resumes at the end of the
        // body and yields an empty part. The parts collected so far stay in the vector, so callers
        // may use it only after true.
        if (part.isEmpty() || int(parts.size()) >= kDeepestSplit)
            return false;
        parts.push_back(part);
        if (at < 0)
            return true;
        from = at + 1;
    }
}

// A name read and split: its scope parts and its leaf's label; false for a flat leaf.
bool SplitName(QStringView name, QChar separator, std::vector<QStringView>& scopes, QString& leaf, TSignalKind& kind)
{
    // The scopes are views into name, so its text must outlive them. The kind is set before the
    // first return and refined before the split, so a name that ends up flat still has one.
    const TSignalParts parts = ReadSignalName(name);
    kind = parts.Kind;
    if (!parts.Splittable)
        return false;
    QStringView body = name.sliced(parts.BodyFrom, parts.BodyLength);
    qsizetype keep = body.size();
    const TSignalKind suffix = SuffixKind(body, &keep);
    if (suffix == TSignalKind::Branch)
        body = body.first(keep);
    if (suffix != TSignalKind::Plain)
        kind = suffix;
    QStringView param;  // @dev[param]: the parameter stays on the leaf
    if (kind == TSignalKind::DeviceInternal && body.endsWith(QLatin1Char(']'))) {
        // The parameter is cut off before the split, so a separator inside the brackets makes no
        // scope. Thus "@m.x1.m1[id]" is split as "m.x1.m1"; dropping the type letter "m" leaves
        // the scope x1 and the leaf "m1[id]".
        const qsizetype open = body.lastIndexOf(QLatin1Char('['));
        if (open > 0) {
            param = body.sliced(open);
            body = body.first(open);
        }
    }
    if (!SplitBody(body, separator, scopes))
        return false;
    // ngspice names a device inside subcircuits by its type letter, then the path:
    // v.x3.vsense is vsense in x3, m.x16.xm60.mn1 is mn1 in x16.xm60.
    if (scopes.size() >= 3 && scopes.front().size() == 1 &&
        scopes.front().compare(scopes.back().first(1), Qt::CaseInsensitive) == 0)
        scopes.erase(scopes.begin());
    // There is a last part to take: a successful split gives at least one, and the erase above
    // runs only with three or more.
    const QStringView last = scopes.back();
    scopes.pop_back();
    // BodyFrom lies one past the '(' or the '@', so the prefix length is 3 for "vdb(x1.out)" and 0
    // for an '@' name.
    const qsizetype prefixLength = parts.BodyFrom > 0 ? parts.BodyFrom - 1 : 0;
    // This asks parts.Kind and not kind, because a '#' suffix may have changed kind while the
    // function name must still stay on the leaf.
    const bool ownPrefix = prefixLength > 0 && parts.Kind == TSignalKind::Plain;
    leaf.clear();
    if (ownPrefix) {  // vdb(x1.out) -> vdb(out): the function stays on the leaf
        leaf += name.first(prefixLength + 1);
        leaf += last;
        leaf += param;
        leaf += QLatin1Char(')');
    } else {
        leaf += last;
        leaf += param;
    }
    return true;
}

}  // namespace

QString SignalKindText(TSignalKind kind)
{
    // With Plain listed and no default, a compiler can warn when a new kind is not handled here.
    switch (kind) {
    case TSignalKind::NodeVoltage:
        return QStringLiteral("node voltage");
    case TSignalKind::BranchCurrent:
        return QStringLiteral("branch current");
    case TSignalKind::DeviceInternal:
        return QStringLiteral("device internal");
    case TSignalKind::Branch:
        return QStringLiteral("#branch");
    case TSignalKind::Plain:
        break;
    }
    return {};
}

TSignalParts ReadSignalName(QStringView name)
{
    TSignalParts parts;
    // Such a name returns with the default parts: Plain, an empty body and Splittable false.
    // Callers test Splittable before they use the range.
    if (name.isEmpty() || name.size() > kLongestSplitName || !Balanced(name))
        return parts;
    parts.Splittable = true;
    parts.BodyLength = name.size();
    if (name.startsWith(QLatin1Char('@'))) {  // @m.x1.m1[id]: a device's own quantity
        parts.Kind = TSignalKind::DeviceInternal;
        parts.BodyFrom = 1;
        parts.BodyLength = name.size() - 1;
    } else {
        // The text inside must balance by itself. In "v(a)-v(b)" the outer parentheses would
        // enclose "a)-v(b", which closes before it opens, so the name is no v(...) and its body is
        // the whole name.
        const qsizetype open = name.indexOf(QLatin1Char('('));
        if (open > 0 && name.endsWith(QLatin1Char(')')) &&
            std::all_of(name.begin(), name.begin() + open, IsLetter) &&
            Balanced(name.sliced(open + 1, name.size() - open - 2))) {
            parts.BodyFrom = open + 1;
            parts.BodyLength = name.size() - open - 2;
            // Another prefix such as "vdb" keeps the kind Plain although BodyFrom is set;
            // SplitName recognises a function name to be kept by that combination.
            const QStringView prefix = name.first(open);
            if (prefix.compare(QLatin1String("v"), Qt::CaseInsensitive) == 0)
                parts.Kind = TSignalKind::NodeVoltage;
            else if (prefix.compare(QLatin1String("i"), Qt::CaseInsensitive) == 0 ||
                     prefix.compare(QLatin1String("ix"), Qt::CaseInsensitive) == 0)
                parts.Kind = TSignalKind::BranchCurrent;
        }
    }
    // Reached by "v()" and by a lone "@", which have no body to split.
    if (parts.BodyLength == 0)
        parts.Splittable = false;
    return parts;
}

QChar DetectSeparator(const QStringList& names)
{
    // Counts names, not occurrences: "a.b.c" adds one for '.', and a name with two different
    // separators adds one for each.
    std::array<qsizetype, kSeparators.size()> uses{};
    for (const QString& name : names) {
        const TSignalParts parts = ReadSignalName(name);
        if (!parts.Splittable)
            continue;
        const QStringView body = QStringView(name).sliced(parts.BodyFrom, parts.BodyLength);
        for (std::size_t s = 0; s < kSeparators.size(); ++s)
            if (body.contains(kSeparators[s]))
                ++uses[s];
    }
    // On a tie the later one wins: ':' and '/' are never part of a plain node name, '.' may be.
    std::size_t best = 0;
    for (std::size_t s = 1; s < uses.size(); ++s)
        if (uses[s] >= uses[best])
            best = s;
    // When no name has a separator the counts are all zero and the tie rule still picks an entry,
    // so the count must be tested before the answer is given.
    return uses[best] > 0 ? kSeparators[best] : QChar();
}

QStringList SplitSignalName(const QString& name, QChar separator, TSignalKind* kind)
{
    std::vector<QStringView> scopes;
    QString leaf;
    TSignalKind k{};
    QStringList result;
    // Gives the scopes from the outside in, then the leaf. The same splitter serves the tree, so
    // passing the tree's Separator gives the same parts.
    if (SplitName(name, separator, scopes, leaf, k)) {
        for (const QStringView scope : scopes)
            result.append(scope.toString());
        result.append(leaf);
    }
    if (kind)
        *kind = k;
    return result;
}

TSignalTree BuildSignalTree(const QStringList& names)
{
    TSignalTree tree;
    // The names v(x1.a), v(x1.b) and time give the nodes root 0, x1 1, a 2, b 3 and time 4. LeafOf
    // is then 2, 3, 4, with Leaves 2 at x1 and 3 at the root.
    tree.Separator = DetectSeparator(names);
    // Room for the root and the leaves only. Scopes can make the vector grow and move its nodes,
    // so the code below holds indices and not references across push_back.
    tree.Nodes.reserve(static_cast<std::size_t>(names.size()) + 1);
    tree.Nodes.emplace_back();
    tree.LeafOf.resize(static_cast<std::size_t>(names.size()));
    // A scope's child scopes by their label; the key is the parent and the label.
    QHash<std::pair<int, QString>, int> scopes;
    std::vector<QStringView> parts;
    QString leaf;
    for (int k = 0; k < names.size(); ++k) {
        TSignalKind kind{};
        int parent = 0;
        const QString& name = names[k];
        if (SplitName(name, tree.Separator, parts, leaf, kind)) {
            for (const QStringView part : parts) {
                // The parent is part of the key, so an "x1" inside x2 and an "x1" at the top are
                // different scopes.
                const std::pair<int, QString> key{parent, part.toString()};
                auto found = scopes.constFind(key);
                if (found == scopes.constEnd()) {
                    const int node = static_cast<int>(tree.Nodes.size());
                    TSignalTree::TNode scope;
                    scope.Parent = parent;
                    scope.Label = key.second;
                    tree.Nodes.push_back(std::move(scope));
                    tree.Nodes[static_cast<std::size_t>(parent)].Children.push_back(node);
                    found = scopes.insert(key, node);
                }
                parent = *found;
            }
        } else {
            // A flat name keeps parent 0, and its whole text replaces the label left from the
            // previous name.
            leaf = name;
        }
        const int node = static_cast<int>(tree.Nodes.size());
        TSignalTree::TNode entry;
        entry.Parent = parent;
        entry.Label = leaf;
        entry.Vector = k;
        entry.Kind = kind;
        entry.Leaves = 1;
        tree.Nodes.push_back(std::move(entry));
        tree.Nodes[static_cast<std::size_t>(parent)].Children.push_back(node);
        tree.LeafOf[static_cast<std::size_t>(k)] = node;
        // The new leaf is counted in each scope above it up to the root, whose Parent of -1 ends
        // the walk.
        for (int up = parent; up >= 0; up = tree.Nodes[static_cast<std::size_t>(up)].Parent)
            ++tree.Nodes[static_cast<std::size_t>(up)].Leaves;
    }
    return tree;
}

namespace {

QString GlobToExpression(const QString& glob)
{
    QString expression;
    expression.reserve(glob.size() * 2 + 8);
    // The anchors make a glob cover the whole text, with the group holding the pattern together.
    // "x?.*" becomes "\A(?:x.\..*)\z", its own dot escaped.
    expression += QLatin1String("\\A(?:");
    for (qsizetype i = 0; i < glob.size(); ++i) {
        const QChar c = glob[i];
        if (c == QLatin1Char('*')) {
            expression += QLatin1String(".*");
        } else if (c == QLatin1Char('?')) {
            expression += QLatin1Char('.');
        } else if (c == QLatin1Char('[')) {
            // The search starts two places on, so a ']' right after '[' belongs to the class, as
            // in "[]a]". A '[' that is never closed stands for itself.
            const qsizetype close = glob.indexOf(QLatin1Char(']'), i + 2);
            if (close < 0) {
                expression += QLatin1String("\\[");
                continue;
            }
            QString inside = glob.mid(i + 1, close - i - 1);
            if (inside.startsWith(QLatin1Char('!')))
                inside[0] = QLatin1Char('^');
            // A backslash in a class is an ordinary character of the glob; undoubled it would
            // escape the one after it.
            inside.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
            expression += QLatin1Char('[') + inside + QLatin1Char(']');
            i = close;
        } else {
            expression += QRegularExpression::escape(QString(c));
        }
    }
    expression += QLatin1String(")\\z");
    return expression;
}

QRegularExpression Compile(const TNameMatcher& matcher)
{
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (matcher.Filter().IgnoreCase)
        options |= QRegularExpression::CaseInsensitiveOption;
    QRegularExpression expression(matcher.Expression(), options);
    expression.optimize();
    return expression;
}

bool MatchesWith(const TNameMatcher& matcher, const QRegularExpression& expression, QStringView name)
{
    const TSignalFilter& filter = matcher.Filter();
    // This must come before the expression is used: an empty glob would compile to one that
    // matches only empty text, and MatchNames passes a default expression for an empty pattern.
    if (filter.Pattern.isEmpty())
        return true;
    if (filter.Mode == TFilterMode::Substring)
        return name.contains(filter.Pattern, filter.IgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
    if (expression.match(name).hasMatch())
        return true;
    if (filter.Mode == TFilterMode::Glob) {
        const TSignalParts parts = ReadSignalName(name);
        // With BodyFrom 0 the body is the whole name, which has just failed. Otherwise the body
        // gets its own try, so "x1.*" finds v(x1.out).
        if (parts.BodyFrom == 0 || !parts.Splittable)
            return false;
        const QStringView body = name.sliced(parts.BodyFrom, parts.BodyLength);
        if (expression.match(body).hasMatch())
            return true;
        // i(v.x2.vin) is vin in x2: the device's type letter is no scope, so x2.* matches it.
        if (body.size() > 2 && IsLetter(body[0]) && std::find(kSeparators.begin(), kSeparators.end(), body[1]) != kSeparators.end())
            return expression.match(body.sliced(2)).hasMatch();
    }
    return false;
}

}  // namespace

std::optional<TNameMatcher> TNameMatcher::Make(const TSignalFilter& filter, QString* error)
{
    TNameMatcher matcher;
    matcher.m_filter = filter;
    if (filter.Mode == TFilterMode::Glob)
        matcher.m_expression = GlobToExpression(filter.Pattern);
    else if (filter.Mode == TFilterMode::RegularExpression)
        matcher.m_expression = filter.Pattern;
    // Globs are checked as well, since a class such as "[z-a]" passes through the translation and
    // is refused by the expression engine. The compiled object is dropped; the matcher keeps only
    // the text.
    if (filter.Mode != TFilterMode::Substring) {
        const QRegularExpression expression = Compile(matcher);
        if (!expression.isValid()) {
            if (error)
                *error = QStringLiteral("%1 (at %2)").arg(expression.errorString()).arg(expression.patternErrorOffset());
            return std::nullopt;
        }
    }
    return matcher;
}

bool TNameMatcher::Matches(QStringView name) const
{
    // Compiles the expression on each call, so MatchNames is the cheaper way for a list.
    return MatchesWith(*this, m_filter.Mode == TFilterMode::Substring ? QRegularExpression() : Compile(*this), name);
}

std::vector<char> MatchNames(const QStringList& names, const TNameMatcher& matcher, int parts)
{
    const qsizetype count = names.size();
    // One char per name, not vector<bool>, whose packed bits would have neighbouring ranges write
    // to the same byte from different threads.
    std::vector<char> matches(static_cast<std::size_t>(count), 0);
    if (count == 0)
        return matches;
    // The value asked for is only an upper limit. The clamp below allows about one range per 1024
    // names, so 5000 names get at most 5 and a short list gets 1.
    if (parts <= 0)
        parts = 4 * Tasks::Concurrency();
    // Small ranges are not worth a worker's wake-up.
    parts = static_cast<int>(std::clamp<qsizetype>((count + 1023) / 1024, 1, parts));
    const bool regular = matcher.Filter().Mode != TFilterMode::Substring && !matcher.Filter().Pattern.isEmpty();
    Tasks::ParallelFor(
        parts,
        [&](int part) {
            // Each range compiles its own copy: one expression object is not matched from two
            // threads at once.
            const QRegularExpression expression = regular ? Compile(matcher) : QRegularExpression();
            // Multiplying before dividing makes neighbouring ranges meet without gap or overlap:
            // 5000 names in 3 parts are cut at 1666 and 3333.
            const qsizetype from = count * part / parts;
            const qsizetype to = count * (part + 1) / parts;
            for (qsizetype k = from; k < to; ++k)
                matches[static_cast<std::size_t>(k)] = MatchesWith(matcher, expression, names[k]) ? 1 : 0;
        },
        {}, Tasks::TPriority::Paint);
    return matches;
}

QStringList ReadSignalSet(const QString& text)
{
    QStringList set;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        // Trimming comes first, so an indented '#' line is a comment too, and a '\r' at the line's
        // end is not taken into the name.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        set.append(line.toString());
    }
    return set;
}

std::vector<char> MatchSignalSet(const QStringList& names, const QStringList& set)
{
    std::vector<char> shown(static_cast<std::size_t>(names.size()), 0);
    // A list of indices for each name, because the same name may occur more than once and an exact
    // line shows each occurrence.
    QHash<QString, std::vector<int>> byName;
    for (int k = 0; k < names.size(); ++k)
        byName[names[k]].push_back(k);
    for (const QString& line : set) {
        if (line.contains(QLatin1Char('*')) || line.contains(QLatin1Char('?')) || line.contains(QLatin1Char('['))) {
            const std::optional<TNameMatcher> matcher = TNameMatcher::Make({line, TFilterMode::Glob, false});
            if (!matcher)
                continue;
            const std::vector<char> matches = MatchNames(names, *matcher);
            // The hits are added to those of earlier lines, so the result is the union of the set
            // and no line hides what another shows.
            for (std::size_t k = 0; k < matches.size(); ++k)
                shown[k] |= matches[k];
        }
        // A line that was matched as a glob comes here too, because a real name may contain these
        // characters: as a glob "a[1]" matches "a1", and only this lookup finds the vector called
        // "a[1]".
        for (const int k : byName.value(line))
            shown[static_cast<std::size_t>(k)] = 1;
    }
    return shown;
}
