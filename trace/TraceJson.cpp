/*
 * Writes a trace as one JSON object and reads such an object back. Writing dumps the head's fields
 * and then appends the events by hand, one a line. Reading checks the head first and then takes
 * the events in order, and each event that has a stack or entries appends them to the trace's
 * shared vectors and keeps their offset and size. EventJson and ReadEvent are each other's mirror,
 * so a field changed in one must change in the other. Errors of the JSON library leave as
 * TraceError, in words that Plainly makes from them.
 */
#include "trace/TraceJson.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "trace/Replay.h"

namespace tessik {

namespace {

using nlohmann::json;

// Both are written into the head and compared on reading, so raising the version makes this reader
// refuse the older traces.
constexpr std::string_view kFormat = "tessik-trace";
constexpr int kVersion = 1;

json RunJson(const TraceRun& r) { return json{{"first", r.first}, {"last", r.last}, {"count", r.count}}; }

// A stack's runs are bare triples instead of objects; ReadStack relies on this order of first,
// last, count.
json StackJson(std::span<const TraceRun> stack) {
    json a = json::array();
    for (const TraceRun& r : stack) a.push_back(json::array({r.first, r.last, r.count}));
    return a;
}

// Only the fields that mean something for the kind are written, so the others come back with their
// defaults.
json EventJson(const Trace& trace, const TraceEvent& e) {
    json j{{"e", TraceEventName(e.kind)}};
    switch (e.kind) {
        // update() puts the run's fields beside "e" in the event itself. MergeBegin has two runs,
        // whose field names would collide, so it nests them under "a" and "b".
        case TraceEventKind::Run: j.update(RunJson(e.run)); break;
        case TraceEventKind::Compare:
            j["x"] = e.x;
            j["y"] = e.y;
            j["result"] = e.result;
            break;
        case TraceEventKind::Move:
            j["first"] = e.run.first;
            j["last"] = e.run.last;
            // The end of the list is written as null, so that a reader need not know the value of
            // kEndOfList.
            j["before"] = e.before == kEndOfList ? json(nullptr) : json(e.before);
            break;
        case TraceEventKind::MergeBegin:
            j["level"] = e.level;
            j["a"] = RunJson(e.run);
            j["b"] = RunJson(e.other);
            j["stack"] = StackJson(trace.StackOf(e));
            break;
        case TraceEventKind::MergeEnd:
            j["level"] = e.level;
            j.update(RunJson(e.run));
            j["stack"] = StackJson(trace.StackOf(e));
            break;
        case TraceEventKind::Power:
            j["level"] = e.level;
            j["power"] = e.power;
            break;
        case TraceEventKind::Fill:
            j["x"] = e.x;
            j["slot"] = e.y;
            break;
        case TraceEventKind::EntryRun:
        case TraceEventKind::EntryMerge:
        case TraceEventKind::EntryPart: {
            j["at"] = e.run.first;
            j["count"] = e.run.count;
            // Only the first run's length is written, as the second's follows from it: with a
            // count of 10 and an "a" of 4 it is 6.
            if (e.kind == TraceEventKind::EntryMerge) j["a"] = e.other.count;
            const std::span<const std::int32_t> slots = trace.StretchOf(e);
            j["entries"] = std::vector<std::int32_t>(slots.begin(), slots.end());
            break;
        }
        case TraceEventKind::Relink:
            j["x"] = e.x;
            j["before"] = e.before == kEndOfList ? json(nullptr) : json(e.before);
            break;
    }
    return j;
}

// at() throws when a field is missing and get() when its type does not fit; TraceFromJson catches
// both.
TraceRun ReadRun(const json& j) {
    return {j.at("first").get<std::int32_t>(), j.at("last").get<std::int32_t>(),
            j.at("count").get<std::uint32_t>()};
}

void ReadStack(const json& j, Trace& trace, TraceEvent& e) {
    // The offset is taken before anything is appended and the size is the growth after it: with 5
    // runs already in the vector and 3 read, stackAt is 5 and stackSize 3.
    e.stackAt = static_cast<std::uint32_t>(trace.stacks.size());
    for (const json& r : j.at("stack")) {
        // Checked first because indexing a const array with r[2] does no bounds check of its own.
        if (!r.is_array() || r.size() != 3) throw TraceError("a stack entry is [first, last, count]");
        trace.stacks.push_back({r[0].get<std::int32_t>(), r[1].get<std::int32_t>(), r[2].get<std::uint32_t>()});
    }
    e.stackSize = static_cast<std::uint32_t>(trace.stacks.size() - e.stackAt);
}

// Where a byte of the text lies, as a reader counts: line and column from 1.
std::string Where(std::string_view text, std::size_t byte) {
    // A position past the end counts as the end, so the loop stays within the text.
    byte = std::min(byte, text.size());
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < byte; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// What the JSON library found wrong, in plain words: where the text stops
// being JSON, or which field is missing or of the wrong type (`in`: which
// part of the trace was being read).
std::string Plainly(const json::exception& e, std::string_view text, const std::string& in) {
    if (const auto* parse = dynamic_cast<const json::parse_error*>(&e)) {
        // The library counts the byte it stopped at from 1.
        const std::size_t at = parse->byte > 0 ? parse->byte - 1 : 0;
        // With nothing but blanks from the stopping point on, no single byte is to blame: either
        // the whole text is blank or it ends too early.
        if (at >= text.size() || text.find_first_not_of(" \t\r\n", at) == std::string_view::npos)
            return text.find_first_not_of(" \t\r\n") == std::string_view::npos
                       ? "the file is empty, or only blanks"
                       : "the text ends at " + Where(text, text.size()) + " before the JSON does (cut short?)";
        const char c = text[at];
        // Printable ASCII is shown as it is and other bytes by number. The cast keeps that number
        // positive where char is signed: 195 and not -61.
        const std::string shown = c >= 0x20 && c < 0x7f ? "'" + std::string(1, c) + "'" : "a byte " + std::to_string(static_cast<unsigned char>(c));
        return "not JSON at " + Where(text, at) + " (byte " + std::to_string(at) + "): " + shown + " cannot stand there";
    }
    const std::string what = e.what();
    if (dynamic_cast<const json::out_of_range*>(&e)) {
        // The library's message puts the missing key in single quotes. Taking the first and the
        // last quote keeps a key whole that has a quote in it; without quotes the general message
        // at the end is used.
        const std::size_t open = what.find('\''), close = what.rfind('\'');
        if (open != std::string::npos && close > open)
            return in + ": the field \"" + what.substr(open + 1, close - open - 1) + "\" is missing";
    }
    if (dynamic_cast<const json::type_error*>(&e)) {
        const std::size_t must = what.find("type must be ");
        // The 5 skips "type ", so that the sentence reads on as "it must be number, but is
        // string".
        if (must != std::string::npos) return in + ": a field's value is of the wrong kind (it " + what.substr(must + 5) + ")";
    }
    return in + ": a value is not what the trace format has there";
}

// Appends to the trace's stacks or stretches as it reads, so the event belongs in this same trace.
// An exception can leave some of these appended, which does no harm in TraceFromJson, whose trace
// is then dropped.
TraceEvent ReadEvent(const json& j, Trace& trace) {
    const std::string name = j.at("e").get<std::string>();
    const std::optional<TraceEventKind> kind = TraceEventNamed(name);
    if (!kind) throw TraceError("unknown event '" + name + "'");
    TraceEvent e;
    e.kind = *kind;
    switch (*kind) {
        case TraceEventKind::Run: e.run = ReadRun(j); break;
        case TraceEventKind::Compare:
            e.x = j.at("x").get<std::int32_t>();
            e.y = j.at("y").get<std::int32_t>();
            e.result = j.at("result").get<bool>();
            break;
        case TraceEventKind::Move:
            e.run.first = j.at("first").get<std::int32_t>();
            e.run.last = j.at("last").get<std::int32_t>();
            e.before = j.at("before").is_null() ? kEndOfList : j.at("before").get<std::int32_t>();
            break;
        case TraceEventKind::MergeBegin:
            e.level = j.at("level").get<std::uint32_t>();
            e.run = ReadRun(j.at("a"));
            e.other = ReadRun(j.at("b"));
            ReadStack(j, trace, e);
            break;
        case TraceEventKind::MergeEnd:
            e.level = j.at("level").get<std::uint32_t>();
            e.run = ReadRun(j);
            ReadStack(j, trace, e);
            break;
        case TraceEventKind::Power:
            e.level = j.at("level").get<std::uint32_t>();
            e.power = j.at("power").get<std::uint32_t>();
            break;
        case TraceEventKind::Fill:
            e.x = j.at("x").get<std::int32_t>();
            e.y = j.at("slot").get<std::int32_t>();
            break;
        case TraceEventKind::EntryRun:
        case TraceEventKind::EntryMerge:
        case TraceEventKind::EntryPart: {
            e.run.first = j.at("at").get<std::int32_t>();
            e.run.count = j.at("count").get<std::uint32_t>();
            // For the other two kinds other.count stays 0.
            if (*kind == TraceEventKind::EntryMerge) e.other.count = j.at("a").get<std::uint32_t>();
            // Offset and size are found as in ReadStack, but in the stretches.
            e.stackAt = static_cast<std::uint32_t>(trace.stretches.size());
            for (const json& x : j.at("entries")) trace.stretches.push_back(x.get<std::int32_t>());
            e.stackSize = static_cast<std::uint32_t>(trace.stretches.size() - e.stackAt);
            break;
        }
        case TraceEventKind::Relink:
            e.x = j.at("x").get<std::int32_t>();
            e.before = j.at("before").is_null() ? kEndOfList : j.at("before").get<std::int32_t>();
            break;
    }
    return e;
}

}  // namespace

std::string TraceToJson(const Trace& trace) {
    json head{{"format", kFormat},
              {"version", kVersion},
              {"sort", TraceSortName(trace.sort)},
              {"descending", trace.descending},
              {"n", trace.values.size()}};
    // An empty shape and an unset seed are left out altogether, and the reader treats both as
    // optional.
    if (!trace.shape.empty()) head["shape"] = trace.shape;
    if (trace.seed) head["seed"] = *trace.seed;
    head["stats"] = json{{"comparisons", trace.stats.comparisons},
                         {"moves", trace.stats.moves},
                         {"runs", trace.stats.runs}};
    head["values"] = trace.values;

    // The head's fields, then "events" with one event a line.
    std::string text = head.dump();
    // dump() without an indent gives one line that ends in the brace. Removing it leaves the
    // object open for "events", and the comma after it is valid because the head has fields.
    text.pop_back();  // its closing brace
    text += ",\n\"events\": [";
    for (std::size_t i = 0; i < trace.events.size(); ++i) {
        text += i ? ",\n" : "\n";
        text += EventJson(trace, trace.events[i]).dump();
    }
    text += "\n]}\n";
    return text;
}

Trace TraceFromJson(std::string_view text) {
    // Names the part being read, for Plainly; the loop over the events moves it on.
    std::string in = "the trace's head";
    try {
        const json j = json::parse(text);
        // is_object() has to come first, since value() throws a type error on anything but an
        // object.
        if (!j.is_object() || j.value("format", "") != kFormat)
            throw TraceError("not a tessik trace (no \"format\": \"tessik-trace\")");
        // Tested before the other fields, so that a trace of another version is reported as that
        // and not as one with a field missing.
        if (j.at("version").get<int>() != kVersion)
            throw TraceError("trace format version " + j.at("version").dump() + " is not known");
        Trace trace;
        const std::string sort = j.at("sort").get<std::string>();
        const std::optional<TraceSort> s = TraceSortNamed(sort);
        if (!s) throw TraceError("unknown sort '" + sort + "'");
        trace.sort = *s;
        trace.descending = j.at("descending").get<bool>();
        trace.values = j.at("values").get<std::vector<std::int32_t>>();
        // "n" repeats what the array's length tells, which exposes a list of values that was cut
        // or edited by hand.
        if (j.at("n").get<std::size_t>() != trace.values.size())
            throw TraceError("\"n\" is not the number of values");
        // On a const object operator[] requires the key to exist, hence the contains() before it.
        if (j.contains("shape")) trace.shape = j["shape"].get<std::string>();
        if (j.contains("seed")) trace.seed = j["seed"].get<std::uint32_t>();
        const json& stats = j.at("stats");
        trace.stats.comparisons = stats.at("comparisons").get<std::uint64_t>();
        trace.stats.moves = stats.at("moves").get<std::uint64_t>();
        trace.stats.runs = stats.at("runs").get<std::uint64_t>();
        const json& events = j.at("events");
        if (!events.is_array()) throw TraceError("\"events\" is not an array");
        trace.events.reserve(events.size());
        for (const json& e : events) {
            // Numbered from 0, as the replay numbers them.
            in = "event " + std::to_string(trace.events.size());
            // Indices, levels and slots are taken as they stand; only the presence and types of
            // the fields are checked here.
            trace.events.push_back(ReadEvent(e, trace));
        }
        return trace;
    } catch (const json::exception& e) {
        throw TraceError(Plainly(e, text, in));
    }
}

}  // namespace tessik
