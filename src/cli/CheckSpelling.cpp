/*
 * Measures a mistyped word against each candidate by edit distance and returns a ready-made hint
 * for the closest one. nearest() strips the dashes, sets the limit and picks the winner;
 * edit_distance() fills a table of distances between beginnings of the two words.
 */
#include "CheckSpelling.h"

#include <algorithm>
#include <vector>

namespace {

// How many single-character edits (a letter added, dropped, changed, or two neighbours swapped)
// turn `a` into `b`.
int edit_distance(const QString& a, const QString& b)
{
    const auto n = std::size_t(a.size()), m = std::size_t(b.size());
    std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1));
    for (std::size_t i = 0; i <= n; ++i)
        d[i][0] = int(i);
    for (std::size_t j = 0; j <= m; ++j)
        d[0][j] = int(j);
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j) {
            const int cost = a[qsizetype(i - 1)] == b[qsizetype(j - 1)] ? 0 : 1;
            // The cheapest of dropping a letter of `a`, adding one of `b`, or changing one, which
            // is free where the letters agree.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // "ste" to "set" costs 1 by this swap, against 2 by changing both letters.
            if (i > 1 && j > 1 && a[qsizetype(i - 1)] == b[qsizetype(j - 2)] && a[qsizetype(i - 2)] == b[qsizetype(j - 1)])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[n][m];
}

} // namespace

QString nearest(const QString& typed, const QStringList& candidates)
{
    const auto bare = [](const QString& text) {
        qsizetype dashes = 0;
        while (dashes < text.size() && text[dashes] == QLatin1Char('-'))
            ++dashes;
        return text.mid(dashes);
    };
    const QString word = bare(typed);
    QString best;
    // One above the limit, as the test below is strict: six letters allow 6 / 3 = 2 edits, so this
    // starts at 3.
    int best_distance = std::max<int>(1, int(word.size()) / 3) + 1;
    for (const QString& candidate : candidates) {
        const QString other = bare(candidate);
        const int distance = other.startsWith(word) && word.size() >= 3 ? 0 : edit_distance(word, other);
        // A tie keeps the earlier candidate.
        if (distance < best_distance) {
            best = candidate;
            best_distance = distance;
        }
    }
    return best.isEmpty() ? QString() : QStringLiteral("; did you mean %1?").arg(best);
}

