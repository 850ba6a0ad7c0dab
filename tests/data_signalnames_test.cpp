// The signal browser's engine: names split into scopes in each simulator's style, the tree and
// its counts, the filters, and saved signal sets.
#include "data/signalnames.h"
#include "printers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One row of the table below. The separator is worked out from file, not from name, and the split
// of name with it must give parts. Where parts is empty, kind is not compared, so the Plain in
// those rows carries no meaning.
struct SplitCase {
    const char* style;
    QStringList file;  // the names the separator is detected from
    QString name;
    QStringList parts;  // scopes, then the leaf; empty: a flat leaf
    TSignalKind kind;
};

TEST(SignalNames, SplitsEachSimulatorsStyle)
{
    // Each list leads to its own separator: '.' for ngspice, ':' for xyce and ltspice, '/' for
    // spectre. The spectre list also holds a ':' in I0/M1:d, which must stay inside the leaf M1:d.
    const QStringList ngspice = {"time", "v(x16.net30)", "i(v.x3.vsense)", "x1.v3#branch"};
    const QStringList xyce = {"TIME", "V(X1:X2:N3)", "I(X1:V1)", "X1:X2:N3"};
    const QStringList ltspice = {"time", "V(x1:n001)", "Ix(u1:OUT)", "I(R1)"};
    const QStringList spectre = {"time", "I0/net5", "I0/M1:d", "V(I0/I1/out)"};
    // The function around a name gives its kind and is dropped from the parts, and so is a leading
    // device letter: i(v.x3.vsense) gives x3 and vsense. With #dbody at the end the same v() means
    // DeviceInternal instead of NodeVoltage. A function like vdb is kept by moving it onto the
    // leaf, so vdb(x1.out) becomes x1 and vdb(out). The last two rows are names of 2^20 characters
    // made of empty or repeated scopes.
    const std::vector<SplitCase> cases = {
        {"ngspice", ngspice, "v(x16.net30)", {"x16", "net30"}, TSignalKind::NodeVoltage},
        {"ngspice", ngspice, "i(v.x3.vsense)", {"x3", "vsense"}, TSignalKind::BranchCurrent},
        {"ngspice", ngspice, "v(m.x16.xm60.msky130_fd_pr__nfet_01v8#dbody)",
         {"x16", "xm60", "msky130_fd_pr__nfet_01v8#dbody"}, TSignalKind::DeviceInternal},
        {"ngspice", ngspice, "x1.v3#branch", {"x1", "v3"}, TSignalKind::Branch},
        {"ngspice", ngspice, "v1#branch", {"v1"}, TSignalKind::Branch},
        {"ngspice", ngspice, "@m.x1.m1[id]", {"x1", "m1[id]"}, TSignalKind::DeviceInternal},
        {"ngspice", ngspice, "vdb(x1.out)", {"x1", "vdb(out)"}, TSignalKind::Plain},
        {"ngspice", ngspice, "time", {"time"}, TSignalKind::Plain},
        {"Xyce", xyce, "V(X1:X2:N3)", {"X1", "X2", "N3"}, TSignalKind::NodeVoltage},
        {"Xyce", xyce, "I(X1:V1)", {"X1", "V1"}, TSignalKind::BranchCurrent},
        {"Xyce", xyce, "X1:X2:N3", {"X1", "X2", "N3"}, TSignalKind::Plain},
        {"LTspice", ltspice, "V(x1:n001)", {"x1", "n001"}, TSignalKind::NodeVoltage},
        {"LTspice", ltspice, "Ix(u1:OUT)", {"u1", "OUT"}, TSignalKind::BranchCurrent},
        {"LTspice", ltspice, "I(R1)", {"R1"}, TSignalKind::BranchCurrent},
        {"Spectre-like", spectre, "I0/net5", {"I0", "net5"}, TSignalKind::Plain},
        {"Spectre-like", spectre, "I0/M1:d", {"I0", "M1:d"}, TSignalKind::Plain},
        {"Spectre-like", spectre, "V(I0/I1/out)", {"I0", "I1", "out"}, TSignalKind::NodeVoltage},
        // Names the split cannot read stay whole.
        {"bad", ngspice, "v(x1.a", {}, TSignalKind::Plain},
        {"bad", ngspice, "v(x1.a))", {}, TSignalKind::Plain},
        {"bad", ngspice, "", {}, TSignalKind::Plain},
        {"bad", ngspice, "...", {}, TSignalKind::Plain},
        {"bad", ngspice, "a..b", {}, TSignalKind::Plain},
        {"bad", ngspice, "v()", {}, TSignalKind::Plain},
        {"bad", ngspice, QString(1 << 20, QLatin1Char('.')), {}, TSignalKind::Plain},
        {"bad", ngspice, QStringLiteral("x.").repeated(1 << 19), {}, TSignalKind::Plain},
    };
    for (const SplitCase& c : cases) {
        const QChar separator = DetectSeparator(c.file);
        TSignalKind kind{};
        // The name is cut to 40 characters in the message, since two of the rows hold a million
        // characters each.
        EXPECT_EQ(SplitSignalName(c.name, separator, &kind), c.parts) << c.style << " " << c.name.left(40).toStdString();
        // An empty result means the name was not split, and then there is no kind to compare.
        if (!c.parts.isEmpty()) {
            EXPECT_EQ(kind, c.kind) << c.style << " " << c.name.toStdString();
        }
    }
}

TEST(SignalNames, DetectsTheSeparatorPerFile)
{
    EXPECT_EQ(DetectSeparator({"time", "v(x1.a)", "v(x1.b)"}), QLatin1Char('.'));
    EXPECT_EQ(DetectSeparator({"TIME", "V(X1:A)", "I(X1:V1)"}), QLatin1Char(':'));
    // The first name holds both '/' and ':', and the answer for the whole file is still '/'.
    EXPECT_EQ(DetectSeparator({"time", "I0/M1:d", "I0/net5"}), QLatin1Char('/'));
    // None of these names has a scope, which is reported as a null QChar rather than as a default
    // separator.
    EXPECT_TRUE(DetectSeparator({"time", "v(out)", "i(v1)"}).isNull());
}

TEST(SignalNames, TreeHasScopesWithCountsAndKeepsEveryName)
{
    // The unclosed v(x1.a and the empty name cannot be split, so they must become leaves directly
    // under the root instead of being lost.
    const QStringList names = {"time", "v(x1.a)", "v(x2.x3.b)", "v(x1.c)", "v(x1.a", "", "v(x2.d)"};
    const TSignalTree tree = BuildSignalTree(names);
    // LeafOf is indexed by the position of a name in the loop below, so its size has to hold
    // before going on.
    ASSERT_EQ(tree.LeafOf.size(), std::size_t(names.size()));
    const auto& root = tree.Nodes[0];
    // Leaves counts the leaves at any depth: the root has 5 children here but 7 leaves.
    EXPECT_EQ(root.Leaves, names.size());
    QStringList rootLabels;
    for (int child : root.Children)
        rootLabels.append(tree.Nodes[std::size_t(child)].Label);
    // Children stand in the order their labels first appear. The fourth name, v(x1.c), goes into
    // the x1 made by the second, so x1 is not listed twice.
    EXPECT_EQ(rootLabels, (QStringList{"time", "x1", "x2", "v(x1.a", ""}));
    const auto& x1 = tree.Nodes[std::size_t(root.Children[1])];
    const auto& x2 = tree.Nodes[std::size_t(root.Children[2])];
    EXPECT_EQ(x1.Leaves, 2);
    // The two are b, one level down in x3, and d, directly in x2.
    EXPECT_EQ(x2.Leaves, 2);
    EXPECT_EQ(x2.Children.size(), 2u);  // the scope x3 and the leaf d
    // Each name is its own leaf, found again from its vector.
    for (int k = 0; k < names.size(); ++k) {
        // LeafOf leads from a name's index to its node and the node's Vector leads back, so the
        // pair must agree for each k.
        const auto& leaf = tree.Nodes[std::size_t(tree.LeafOf[std::size_t(k)])];
        EXPECT_EQ(leaf.Vector, k);
        EXPECT_TRUE(leaf.Children.empty());
    }
}

TEST(SignalNames, IdenticalNamesAreEachALeaf)
{
    // Equal names are not merged, since each stands for a vector of its own. At this size an
    // insertion that scanned the earlier siblings would take about 5 billion comparisons.
    const QStringList names(100000, QStringLiteral("v(x1.out)"));
    const TSignalTree tree = BuildSignalTree(names);
    ASSERT_EQ(tree.Nodes[0].Children.size(), 1u);
    const auto& scope = tree.Nodes[std::size_t(tree.Nodes[0].Children[0])];
    EXPECT_EQ(scope.Label, "x1");
    EXPECT_EQ(scope.Leaves, 100000);
    EXPECT_EQ(scope.Children.size(), 100000u);
}

struct FilterCase {
    TSignalFilter filter;
    // One entry per name, 1 for a match, in the type MatchNames returns so that the two compare
    // directly.
    std::vector<char> expected;
};

TEST(SignalFilter, SubstringGlobAndRegularExpression)
{
    const QStringList names = {"v(x1.a.out)", "V(X1.B.OUT)", "v(x1.out)", "x1.v3#branch", "v(x2.a.out)"};
    // The third member of a filter ignores case when true: x1 then also finds V(X1.B.OUT). A glob
    // need not spell out the v( and ) around a name, so x1.out finds v(x1.out), but both dots of
    // x1.*.out must be present, which rules that name out.
    const std::vector<FilterCase> cases = {
        {{"", TFilterMode::Substring, false}, {1, 1, 1, 1, 1}},
        {{"x1", TFilterMode::Substring, false}, {1, 0, 1, 1, 0}},
        {{"x1", TFilterMode::Substring, true}, {1, 1, 1, 1, 0}},
        {{"x1.*.out", TFilterMode::Glob, false}, {1, 0, 0, 0, 0}},
        {{"x1.*.out", TFilterMode::Glob, true}, {1, 1, 0, 0, 0}},
        {{"x?.a.*", TFilterMode::Glob, false}, {1, 0, 0, 0, 1}},
        {{"*#branch", TFilterMode::Glob, false}, {0, 0, 0, 1, 0}},
        {{"x[12].a.out", TFilterMode::Glob, false}, {1, 0, 0, 0, 1}},
        {{"x1.out", TFilterMode::Glob, false}, {0, 0, 1, 0, 0}},
        {{"x1.out", TFilterMode::RegularExpression, false}, {0, 0, 1, 0, 0}},  // '.' any character
        {{"^v\\(x\\d\\.a", TFilterMode::RegularExpression, false}, {1, 0, 0, 0, 1}},
        {{"b\\.out", TFilterMode::RegularExpression, true}, {0, 1, 0, 0, 0}},
    };
    for (const FilterCase& c : cases) {
        const std::optional<TNameMatcher> matcher = TNameMatcher::Make(c.filter);
        // The matcher is dereferenced in the next lines, so an empty optional has to end the test
        // here.
        ASSERT_TRUE(matcher) << c.filter.Pattern.toStdString();
        EXPECT_EQ(MatchNames(names, *matcher), c.expected) << c.filter.Pattern.toStdString();
        for (int k = 0; k < names.size(); ++k)
            EXPECT_EQ(matcher->Matches(names[k]), c.expected[std::size_t(k)] != 0) << c.filter.Pattern.toStdString();
    }
}

TEST(SignalFilter, SameResultOnOneAndManyThreads)
{
    QStringList names;
    for (int k = 0; k < 30000; ++k)
        names.append(QStringLiteral("v(x%1.x%2.n%3)").arg(k % 17).arg(k % 5).arg(k));
    // Names that match, one for each filter: v(x3.x3.n3) for k = 3, v(x10.x2.n27) for k = 27 and
    // v(x12.x4.n29) for k = 29.
    const std::vector<TSignalFilter> filters = {
        {"x3.", TFilterMode::Substring, false},
        {"x1*.x2.*7", TFilterMode::Glob, false},
        {"X1[0-9]\\.X4\\.N\\d*9\\)$", TFilterMode::RegularExpression, true},
    };
    for (const TSignalFilter& filter : filters) {
        const std::optional<TNameMatcher> matcher = TNameMatcher::Make(filter);
        ASSERT_TRUE(matcher);
        // The result for a thread count of 1 is the reference for the other two counts.
        const std::vector<char> one = MatchNames(names, *matcher, 1);
        EXPECT_EQ(MatchNames(names, *matcher, 15), one) << filter.Pattern.toStdString();
        EXPECT_EQ(MatchNames(names, *matcher, 0), one) << filter.Pattern.toStdString();
        const auto count = std::count(one.begin(), one.end(), 1);
        // Without these two bounds, results that are all 0 or all 1 would agree between thread
        // counts and prove nothing.
        EXPECT_GT(count, 0) << filter.Pattern.toStdString();
        EXPECT_LT(count, names.size()) << filter.Pattern.toStdString();
    }
}

TEST(SignalFilter, BadRegularExpressionSaysWhy)
{
    QString error;
    // The group is left open, so Make returns an empty optional and puts the reason in error.
    EXPECT_FALSE(TNameMatcher::Make({"x1.(out", TFilterMode::RegularExpression, false}, &error));
    EXPECT_FALSE(error.isEmpty());
    // The same text is a fine substring and glob.
    EXPECT_TRUE(TNameMatcher::Make({"x1.(out", TFilterMode::Substring, false}));
    EXPECT_TRUE(TNameMatcher::Make({"x1.(out", TFilterMode::Glob, false}));
}

TEST(SignalSet, NamesAndPatternsOneALine)
{
    // The comment and the empty line are dropped, the spaces around v(out) and the CR after x2.*
    // are trimmed, and three entries remain in their order.
    const QStringList set = ReadSignalSet(QStringLiteral("# kept\n v(out) \n\nx2.*\r\nv(missing)\n"));
    EXPECT_EQ(set, (QStringList{"v(out)", "x2.*", "v(missing)"}));
    const QStringList names = {"time", "v(out)", "v(x2.a)", "v(x3.a)", "v(out)"};
    // An entry may mark several names: v(out) marks both of its copies and x2.* works as a glob on
    // v(x2.a). An entry that finds nothing, like v(missing), is no error.
    EXPECT_EQ(MatchSignalSet(names, set), (std::vector<char>{0, 1, 1, 0, 1}));
}

}  // namespace
