#pragma once

// The options of a command, each declared once: the parser, the --help text
// and the man page's option list are all made from the same table.
//
// Why not CLI11 (Debian's libcli11-dev 2.1.2, evaluated for this): the exact
// texts and exit statuses of every mistake are part of the product and are
// tested, and CLI11 has its own ("The following argument was not expected:
// --bogus", exit codes 105-114), prints the user's bytes raw where ours are
// escaped, takes "--reverse=yes" (and "--reverse=no" silently as false) where
// we refuse it, and has no man page output. Bending it back meant catching
// each of its error types and rebuilding our messages from its strings, and
// its header costs about 9 s of compile time per file that includes it. What
// we need is small: short options that bundle (-rn, -rnoFILE), long options
// with "=value" or a separate value, "--" and operands.

#include <charconv>
#include <functional>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessik::cli {

// One option as people see it.
struct OptionDecl {
    char letter = 0;                      // 'r' for -r; 0 when there is none
    std::vector<std::string_view> names;  // long names without the dashes, first the main one
    std::string_view value;               // what it takes ("FILE"); empty for a flag
    std::string help;                     // one paragraph for --help and the man page
    std::string more = {};                // what the man page says besides
    bool optionalValue = false;           // a long option's value only after '=' (--check=quiet)
};

// An option as it was given, handed to what the option does.
class OptionArg {
public:
    OptionArg(std::string_view command, std::string_view spelled, std::string_view value)
        : fCommand(command), fSpelled(spelled), fValue(value) {}

    std::string_view Spelled() const { return fSpelled; }  // "-o" or "--output"
    std::string_view Value() const { return fValue; }

    // "tessik COMMAND: what", as a CliError.
    [[noreturn]] void Fail(const std::string& what) const;
    // "invalid value for --x: 'text' (why)".
    [[noreturn]] void Invalid(std::string_view text, const std::string& why) const;

    // The value, or one item of it, as a whole number from min to max.
    template <class Int>
    Int Number(Int min, Int max) const { return Number(fValue, min, max); }
    template <class Int>
    Int Number(std::string_view text, Int min, Int max) const {
        Int v{};
        const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (ec != std::errc() || ptr != text.data() + text.size() || text.empty() || v < min ||
            v > max)
            Invalid(text, "expected " + std::to_string(min) + " to " + std::to_string(max));
        return v;
    }

    // The value as a comma-separated list, each item through parse.
    template <class T, class Parse>
    std::vector<T> List(Parse parse) const {
        std::vector<T> items;
        for (size_t start = 0;;) {
            const size_t comma = fValue.find(',', start);
            const std::string_view item = fValue.substr(start, comma - start);
            if (item.empty()) Invalid(fValue, "an empty item");
            items.push_back(parse(item));
            if (comma == std::string_view::npos) return items;
            start = comma + 1;
        }
    }

private:
    std::string_view fCommand, fSpelled, fValue;
};

// An option and what it does to the command's options.
template <class Options>
struct Option {
    OptionDecl decl;
    void (*apply)(Options&, const OptionArg&);
};

// Reads args against decls: calls apply(index of the option, how it was
// given) for each option in order, and returns the operands (everything
// that is not an option, "-" included, and all after "--"). Raises a
// CliError naming `command` for an unknown option, a missing value, or an
// operand when the command takes none. With `prefixes`, a long option may
// be given by any prefix of its name that no other name shares.
std::vector<std::string_view> ParseArgs(
    std::string_view command, const std::vector<const OptionDecl*>& decls,
    const std::vector<std::string_view>& args, bool takesOperands,
    const std::function<void(size_t, const OptionArg&)>& apply, bool prefixes = false);

template <class Options>
std::vector<const OptionDecl*> DeclsOf(const std::vector<Option<Options>>& table) {
    std::vector<const OptionDecl*> decls;
    for (const Option<Options>& o : table) decls.push_back(&o.decl);
    return decls;
}

// Fills opt from args by the table; returns the operands.
template <class Options>
std::vector<std::string_view> ParseArgs(std::string_view command,
                                        const std::vector<Option<Options>>& table,
                                        const std::vector<std::string_view>& args,
                                        bool takesOperands, Options& opt, bool prefixes = false) {
    return ParseArgs(command, DeclsOf(table), args, takesOperands,
                     [&](size_t i, const OptionArg& arg) { table[i].apply(opt, arg); }, prefixes);
}

// The option list of --help: each option's spellings, then its help wrapped
// from `column` to 79 columns.
std::string OptionsHelp(const std::vector<const OptionDecl*>& decls, size_t column);

// The same list for a man page: a .TP paragraph for each option.
std::string OptionsRoff(const std::vector<const OptionDecl*>& decls);

}  // namespace tessik::cli
