/*
 * Builds each result from a kept head, the new text if there is some, and a kept tail. Tail
 * lengths are worked out from the original length, and one that comes out zero or negative yields
 * no tail.
 */
#include "numeric_edit/StringFunctions.h"

namespace tessik {

namespace {
// The lengths are summed in int so that no intermediate wraps at 16 bits.
QString Left(const QString& s, int n) { return n <= 0 || s.size() < n ? QString() : s.left(n); }
QString Right(const QString& s, int n) {
    return n <= 0 ? QString() : n >= s.size() ? s : s.right(n);
}
}  // namespace

QString LeftPart(const QString& s, int16_t n) { return Left(s, n); }

QString RightPart(const QString& s, int16_t n) { return Right(s, n); }

QString OverwriteAt(const QString& s, const QString& sub, int16_t pos) {
    const int len = static_cast<int>(s.size());
    return Left(s, pos) + sub + Right(s, len - pos - static_cast<int>(sub.size()));
}

QString FillAt(const QString& s, QChar ch, int16_t pos, int16_t count) {
    QString result = s;
    const QString sub(ch);
    for (int i = 0; i < count; ++i) {
        const int len = static_cast<int>(result.size());
        // Passes past the end append: filling "12" with '0' from 1, count 3, gives "10", "100",
        // then "1000".
        result = Left(result, pos + i) + sub + Right(result, len - (pos + i) - 1);
    }
    return result;
}

QString InsertAt(const QString& s, const QString& sub, int16_t pos) {
    return Left(s, pos) + sub + Right(s, static_cast<int>(s.size()) - pos);
}

QString DeleteAt(const QString& s, int16_t pos, int16_t count) {
    // Deleting 2 from position 1 of "12345" keeps "1" and the last 5 - 1 - 2 = 2 characters:
    // "145".
    return Left(s, pos) + Right(s, static_cast<int>(s.size()) - pos - count);
}

}  // namespace tessik
