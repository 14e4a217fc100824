#pragma once

// Looking a value up by the name people type, and the lists of names that
// --help and the error messages show: one helper for every table of names
// (shapes, sorts, layouts, elements, trace events, options' words), so that a
// name is written once, where its value is.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace tessik::program {

// A table of records, each with a `name` (the one shown everywhere) and
// perhaps an `alias` (an older spelling, still accepted, never shown), keyed
// by the record's field `Key`.
template <class Record, auto Key>
class NameTable {
public:
    using Value = std::remove_cvref_t<decltype(std::declval<const Record&>().*Key)>;

    constexpr explicit NameTable(std::span<const Record> records) : fRecords(records) {}

    std::span<const Record> Records() const { return fRecords; }

    // The record of that name or alias; null when none has it.
    const Record* Find(std::string_view name) const {
        for (const Record& r : fRecords)
            if (r.name == name || (!name.empty() && AliasOf(r) == name)) return &r;
        return nullptr;
    }

    std::optional<Value> Named(std::string_view name) const {
        if (const Record* r = Find(name)) return r->*Key;
        return std::nullopt;
    }

    // The record of the value; null when the table has none.
    const Record* Of(const Value& value) const {
        for (const Record& r : fRecords)
            if (r.*Key == value) return &r;
        return nullptr;
    }

    std::string_view NameOf(const Value& value) const {
        const Record* r = Of(value);
        return r ? r->name : std::string_view("?");
    }

    // "a, b, c", or with lastJoint " or ": "a, b or c".
    std::string Names(std::string_view lastJoint = ", ") const {
        std::string s;
        for (std::size_t i = 0; i < fRecords.size(); ++i) {
            if (i) s += i + 1 == fRecords.size() ? lastJoint : std::string_view(", ");
            s += fRecords[i].name;
        }
        return s;
    }

    // "a (what a is), b, c (...)": each name with its `about`, where it has one.
    std::string Help(std::string_view lastJoint = ", ") const {
        std::string s;
        for (std::size_t i = 0; i < fRecords.size(); ++i) {
            if (i) s += i + 1 == fRecords.size() ? lastJoint : std::string_view(", ");
            s += fRecords[i].name;
            if (!fRecords[i].about.empty()) s.append(" (").append(fRecords[i].about).append(")");
        }
        return s;
    }

private:
    static std::string_view AliasOf(const Record& r) {
        if constexpr (requires { r.alias; }) return r.alias;
        else return {};
    }

    std::span<const Record> fRecords;
};

}  // namespace tessik::program
