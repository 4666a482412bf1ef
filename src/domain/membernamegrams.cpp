/*
 * Cuts names into pieces of one and two code points for MemberNameGram, and gives the piece a
 * short search text looks up. Both go through the same folding of ASCII capitals, so a typed text
 * matches the stored pieces. add writes one rank's pieces in a single insert; rebuild empties the
 * table and refills it with the schema's statement.
 */
#include "domain/membernamegrams.h"

#include "store/connection.h"
#include "store/schema.h"

#include <QList>

#include <algorithm>

namespace {

// The longest text the pieces serve; longer texts go to the trigram index.
constexpr int LongestPiece = 2;

char32_t folded(char32_t c)
{
    // Only A to Z are folded; every other character, Thai included, stays as it is.
    return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c;
}

QList<char32_t> foldedPoints(const QString& text)
{
    QList<char32_t> points;
    for (const uint c : text.toUcs4())
        points.append(folded(char32_t(c)));
    return points;
}

} // namespace

QStringList MemberNameGrams::of(const QString& name)
{
    const QList<char32_t> points = foldedPoints(name);
    QStringList pieces;
    for (qsizetype i = 0; i < points.size(); ++i) {
        // For "ab c" the pieces are a, ab, b and c. The pieces "b " and " c" hold a blank and are
        // left out.
        for (qsizetype length = 1; length <= LongestPiece && i + length <= points.size(); ++length) {
            const char32_t* piece = points.constData() + i;
            if (std::find(piece, piece + length, U' ') == piece + length)
                pieces.append(QString::fromUcs4(piece, length));
        }
    }
    pieces.sort();
    // Sorting first lets unique drop the repeats, so "aa" yields a single "a" next to "aa".
    pieces.erase(std::unique(pieces.begin(), pieces.end()), pieces.end());
    return pieces;
}

QString MemberNameGrams::lookedUp(const QString& text)
{
    const QList<char32_t> points = foldedPoints(text);
    // A text such as "abc" has more than two points and yields no piece to look up.
    if (points.isEmpty() || points.size() > LongestPiece)
        return {};
    return QString::fromUcs4(points.constData(), points.size());
}

void MemberNameGrams::add(Connection& db, qint64 rank, const QString& name)
{
    const QStringList pieces = of(name);
    if (pieces.isEmpty())
        return;
    // One statement for the name: a few dozen pieces.
    QVariantList values;
    values.reserve(pieces.size() * 2);
    for (const QString& piece : pieces)
        values << piece << rank;
    // Two pieces, for example, make "(?, ?), (?, ?)" once the trailing comma and blank are chopped
    // off.
    db.execute(QStringLiteral("Insert Into MemberNameGram (Gram, NameRank) Values ") +
                   QStringLiteral("(?, ?), ").repeated(int(pieces.size())).chopped(2),
               values);
}

void MemberNameGrams::rebuild(Connection& db)
{
    db.execute(QStringLiteral("Delete From MemberNameGram"));
    db.execute(Schema::FillMemberNameGrams);
}
