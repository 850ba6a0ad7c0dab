#pragma once
// The vectors' names as a hierarchy, and the filter over them, for the signal browser. Pure: no
// widget, so they are tested and measured without a window.
//
// A name's body is what lies inside v(...) or i(...) (any prefix of letters), else the whole
// name. The body is split at the file's separator ('.', ':' or '/', the one most names use) into
// scopes and a leaf. Names the split cannot read (unbalanced parentheses, empty, an empty part,
// too long or too deep) are flat leaves under the root, shown as they are.

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

enum class TSignalKind : unsigned char {
    Plain,           // no prefix we know
    NodeVoltage,     // v(...)
    BranchCurrent,   // i(...)
    DeviceInternal,  // @dev[param], or a '#' suffix other than #branch
    Branch,          // ...#branch: a voltage source's current
};

// The text the browser shows for a kind ("" for Plain).
QString SignalKindText(TSignalKind kind);

// One name read: its kind, where its body lies in the name, and whether the body may be split.
struct TSignalParts {
    TSignalKind Kind{TSignalKind::Plain};
    qsizetype BodyFrom{0};
    qsizetype BodyLength{0};
    bool Splittable{false};
};
TSignalParts ReadSignalName(QStringView name);

// The separator most names of the list use in their bodies: '.', ':' or '/'; a null QChar when
// none has one.
QChar DetectSeparator(const QStringList& names);

struct TSignalTree {
    struct TNode {
        int Parent{-1};      // -1 for the root
        QString Label;       // a scope's own part, or the leaf's text
        int Vector{-1};      // a leaf: the vector's index in the names; a scope: -1
        TSignalKind Kind{TSignalKind::Plain};
        int Leaves{0};       // the leaves under it (1 for a leaf)
        std::vector<int> Children;  // in the order of the names
        bool IsLeaf() const { return Vector >= 0; }
    };
    QChar Separator;
    std::vector<TNode> Nodes;  // [0] the root
    std::vector<int> LeafOf;   // LeafOf[k]: the node of vector k
};

// The tree of names: scopes in the order their first name comes, leaves in the names' order.
TSignalTree BuildSignalTree(const QStringList& names);

// The names each scope part and the leaf of one name, as BuildSignalTree splits it (for tests
// and for the browser's tool tips); empty parts list for a flat leaf.
QStringList SplitSignalName(const QString& name, QChar separator, TSignalKind* kind = nullptr);

enum class TFilterMode { Substring, Glob, RegularExpression };

struct TSignalFilter {
    QString Pattern;
    TFilterMode Mode{TFilterMode::Substring};
    bool IgnoreCase{false};
};

// A filter made ready to match. A glob matches the whole name or the whole body of v(...)/i(...)
// ('*' any run, '?' one character, [..] a class); a substring or a regular expression matches
// anywhere in the name. An empty pattern matches every name.
class TNameMatcher {
public:
    // Null, and error set to the reason, when the pattern is no valid regular expression.
    static std::optional<TNameMatcher> Make(const TSignalFilter& filter, QString* error = nullptr);
    bool Matches(QStringView name) const;
    const TSignalFilter& Filter() const { return m_filter; }
    // The regular expression a glob or a regular expression becomes (empty for a substring).
    const QString& Expression() const { return m_expression; }

private:
    TSignalFilter m_filter;
    QString m_expression;
};

// matches[k] != 0 when names[k] matches. The names are cut into `parts` ranges run on the task
// pool (0: a few per core); the result does not depend on parts.
std::vector<char> MatchNames(const QStringList& names, const TNameMatcher& matcher, int parts = 0);

// A saved signal set: one name or glob pattern a line; blank lines and lines starting with '#'
// are skipped, a line's spaces around it are not part of it.
QStringList ReadSignalSet(const QString& text);
// The vectors a set shows: a line matches a name exactly, or as a glob when it has '*', '?' or '['.
std::vector<char> MatchSignalSet(const QStringList& names, const QStringList& set);
