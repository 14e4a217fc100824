#pragma once

#include <QString>

#include <cstdint>

namespace tessik {

// Small string surgery for the numeric edit's keyboard rules. Positions and
// counts are 0-based and 16-bit, which covers every text a QLineEdit can hold
// (its length limit is 32767). None of them fails: out-of-range arguments
// give the results stated below, which the editing rules rely on.

// The first n characters; empty when n <= 0 and also when s is shorter than n
// (not s itself).
QString LeftPart(const QString& s, int16_t n);

// The last n characters; all of s when n >= its length, empty when n <= 0.
QString RightPart(const QString& s, int16_t n);

// LeftPart(s, pos) + sub + RightPart(s, len - pos - len(sub)): sub replaces
// the characters from pos on, growing the string where it runs past the end;
// sub alone when pos > len.
QString OverwriteAt(const QString& s, const QString& sub, int16_t pos);

// count successive OverwriteAt(result, ch, pos + i); s unchanged for
// count <= 0.
QString FillAt(const QString& s, QChar ch, int16_t pos, int16_t count);

// LeftPart(s, pos) + sub + RightPart(s, len - pos): pos 0 prepends, pos = len
// appends; sub alone when pos > len.
QString InsertAt(const QString& s, const QString& sub, int16_t pos);

// LeftPart(s, pos) + RightPart(s, len - pos - count): removes count characters
// from pos, cuts at pos when pos + count >= len, empty when pos > len.
QString DeleteAt(const QString& s, int16_t pos, int16_t count);

}  // namespace tessik
