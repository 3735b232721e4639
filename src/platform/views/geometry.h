#pragma once

#include <QHashFunctions>
#include <QMarginsF>
#include <QMetaType>
#include <QRectF>

namespace qh {

// Insets of a scroll view's content (or of an image inside a button), in
// points. Unlike QMarginsF the members are named the way layouts talk.
struct EdgeInsets
{
    qreal top = 0;
    qreal left = 0;
    qreal bottom = 0;
    qreal right = 0;

    constexpr EdgeInsets() = default;
    constexpr EdgeInsets(qreal t, qreal l, qreal b, qreal r) : top(t), left(l), bottom(b), right(r) { }

    friend constexpr bool operator==(const EdgeInsets &a, const EdgeInsets &b)
    {
        return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
    }
    friend constexpr bool operator!=(const EdgeInsets &a, const EdgeInsets &b) { return !(a == b); }

    [[nodiscard]] QRectF inset(const QRectF &r) const { return r.adjusted(left, top, -right, -bottom); }
};

// A row (or item) of a sectioned list.
struct IndexPath
{
    int section = 0;
    int row = 0;

    constexpr IndexPath() = default;
    constexpr IndexPath(int s, int r) : section(s), row(r) { }

    [[nodiscard]] constexpr int item() const { return row; } // grid wording
    [[nodiscard]] constexpr bool isValid() const { return section >= 0 && row >= 0; }

    friend constexpr bool operator==(const IndexPath &a, const IndexPath &b) { return a.section == b.section && a.row == b.row; }
    friend constexpr bool operator!=(const IndexPath &a, const IndexPath &b) { return !(a == b); }
    friend constexpr bool operator<(const IndexPath &a, const IndexPath &b)
    {
        return a.section < b.section || (a.section == b.section && a.row < b.row);
    }
    friend size_t qHash(const IndexPath &p, size_t seed = 0) noexcept { return qHashMulti(seed, p.section, p.row); }
};

// "No row": what lookups answer when nothing is there.
inline constexpr IndexPath kNoIndexPath{-1, -1};

} // namespace qh

Q_DECLARE_METATYPE(qh::EdgeInsets)
Q_DECLARE_METATYPE(qh::IndexPath)
