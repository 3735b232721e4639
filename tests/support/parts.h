#pragma once

// A long program run in parts, each a process of its own, so that they
// spread over the cores and each keeps well inside its bound: CTest runs
// the program once per part with QH_PART="k/n" in its environment
// (qh_split_test in cmake/QhHelpers.cmake: "area/tst_x" is part 1,
// "area/tst_x.2" part 2, ...), and each part takes every n-th row of the
// program's tables (or of its functions), the k-th of each n. Without
// QH_PART everything runs.

#include <QStringList>
#include <QtGlobal>

#include <utility>

namespace qh::test {

// {k, n} from QH_PART="k/n"; {1, 1} without it (or with a value that is
// not one).
inline std::pair<int, int> runPart()
{
    const QStringList parts = qEnvironmentVariable("QH_PART").split(QLatin1Char('/'));
    const int n = parts.size() == 2 ? parts.at(1).toInt() : 0;
    const int k = parts.size() == 2 ? parts.at(0).toInt() : 0;
    if (n < 1 || k < 1 || k > n)
        return {1, 1};
    return {k, n};
}

// Whether row `index` (counted from 0 in its table) runs in this part.
[[nodiscard]] inline bool inRunPart(int index)
{
    const auto [part, parts] = runPart();
    return index % parts == part - 1;
}

// The rows of one table, counted as they are offered:
//     qh::test::PartRows rows;
//     if (rows.take()) QTest::newRow("...") << ...;
// or every function and row of a program, counted as they begin (a member
// of the test, from init()): the other parts' are skipped.
//     if (!m_part.take()) QSKIP("runs in the program's other part");
class PartRows
{
public:
    [[nodiscard]] bool take() { return inRunPart(m_next++); }

private:
    int m_next = 0;
};

} // namespace qh::test
