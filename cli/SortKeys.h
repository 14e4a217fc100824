#pragma once

// The sort keys of tessik sort and how two lines compare by them, in the C
// locale: -k fields and characters (with -t or blank-separated fields), -b,
// and the orders of -n, -g, -h and plain bytes. docs/cli-sort.md tells the
// design: each line's first key is cached as a 64-bit number where it is a
// number, whose order never contradicts the full comparison.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessik::cli {

enum class KeyOrder : uint8_t { Text, Numeric, General, Human };

// One -k, or the whole line when no -k is given.
struct SortKey {
    // Fields and characters from 0; endField < 0: to the end of the line;
    // endChar 0: to the end of endField.
    int64_t startField = 0, startChar = 0;
    int64_t endField = -1, endChar = 0;
    bool skipStartBlanks = false, skipEndBlanks = false;
    KeyOrder order = KeyOrder::Text;
    bool reverse = false;
    unsigned orderLetters = 0;  // one bit for each of n, g, h given: more than one is a mistake

    // Whether any flag was given with it (then it takes none of the global ones).
    bool HasOwnFlags() const {
        return skipStartBlanks || skipEndBlanks || orderLetters != 0 || reverse;
    }
    // Whether it covers the whole line, as bytes.
    bool WholeLineText() const {
        return startField == 0 && startChar == 0 && endField < 0 && !skipStartBlanks &&
               order == KeyOrder::Text;
    }
};

// How lines compare: the keys, then (unless stable) the whole line.
struct LineOrder {
    std::vector<SortKey> keys;
    int separator = -1;      // -t: that byte; -1: fields begin where blanks do
    bool stable = false;     // -s, or -u: no last-resort comparison
    bool reverse = false;    // -r: also turns the last-resort comparison
    char delimiter = '\n';   // -z: '\0'

    // The part of line that key covers (line without its delimiter).
    std::string_view KeyOf(std::string_view line, const SortKey& key) const;
    // <0, 0, >0 by the keys alone, from key `from` on (each turned by its
    // own -r).
    int CompareKeys(std::string_view a, std::string_view b, size_t from = 0) const;
    // The whole order: keys (from key `from` on, when the ones before are
    // known to tie), then the line's bytes.
    int Compare(std::string_view a, std::string_view b, size_t from = 0) const {
        if (const int d = CompareKeys(a, b, from)) return d;
        if (stable) return 0;
        const int d = CompareBytes(a, b);
        return reverse ? -d : d;
    }

    static int CompareBytes(std::string_view a, std::string_view b);
};

// Each order's comparison of two keys, without -r.
int CompareNumeric(std::string_view a, std::string_view b);
int CompareGeneral(std::string_view a, std::string_view b);
int CompareHuman(std::string_view a, std::string_view b);

// A number for the key such that a < b whenever Cached(a) < Cached(b) by
// the key's order (equal numbers say nothing): -n and -h from the first
// digits, -g from the value rounded to a double.
int64_t CachedNumeric(std::string_view key);
int64_t CachedGeneral(std::string_view key);
int64_t CachedHuman(std::string_view key);

// Parses a -k value ("2,2nr", "1.3b,1.5"). Returns an error text, or empty.
std::string ParseKey(std::string_view keyArg, SortKey& key);

// Applies an order letter (b n g h r) to key; false for any other.
bool ApplyKeyFlag(char flag, SortKey& key, bool atStart);

}  // namespace tessik::cli
