/*
 * Parses a command line against a list of option declarations and renders the same list as --help
 * text and as man page source. The parser knows options by their index: it resolves a spelling to
 * an index, works out the value, and passes both to the caller's callback at once, in command-line
 * order. Operands are collected aside and returned at the end. Mistakes leave as a CliError, so
 * options before the faulty one have already been applied by then.
 */
#include "cli/OptionTable.h"

#include <algorithm>

#include "cli/Cli.h"
#include "cli/Text.h"

namespace tessik::cli {

namespace {

constexpr size_t kHelpWidth = 79;

// Builds the spellings as people read them, such as "-o, --output FILE" for letter o, name output
// and value FILE.
std::string Label(const OptionDecl& d) {
    std::string s;
    if (d.letter) s += std::string("-") + d.letter;
    for (std::string_view name : d.names) s.append(s.empty() ? "--" : ", --").append(name);
    // An optional value is shown as given: --check[=WHEN].
    if (!d.value.empty()) s.append(d.optionalValue ? "" : " ").append(d.value);
    return s;
}

// text wrapped at word boundaries, every line after the first indented.
std::string Wrapped(std::string_view text, size_t column) {
    std::string out, line;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(start, end - start);
        // The 1 is the space before the word. From column 17 there is room for 62 characters: a
        // line of 55 still takes a word of 6, while one of 7 starts a new line. A word too long
        // for any line is put on one by itself, as an empty line is never broken.
        if (!line.empty() && column + line.size() + 1 + word.size() > kHelpWidth) {
            out.append(line).append("\n").append(column, ' ');
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line.append(word);
        start = end + 1;
    }
    return out + line;
}

// Text that roff prints as it is: dashes stay minus signs (so that the page
// can be searched for options), a backslash prints, and no line starts a
// request.
std::string Roff(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    // The line-start guards go in as a second pass, because the first would turn their own
    // backslashes into printed ones.
    std::string safe;
    bool lineStart = true;
    for (char c : out) {
        if (lineStart && (c == '.' || c == '\'')) safe += "\\&";
        safe += c;
        lineStart = c == '\n';
    }
    return safe;
}

}  // namespace

void OptionArg::Fail(const std::string& what) const {
    throw CliError("tessik " + std::string(fCommand) + ": " + what);
}

void OptionArg::Invalid(std::string_view text, const std::string& why) const {
    Fail("invalid value for " + std::string(fSpelled) + ": '" + ShownToken(text) + "' (" + why +
         ")");
}

std::vector<std::string_view> ParseArgs(
    std::string_view command, const std::vector<const OptionDecl*>& decls,
    const std::vector<std::string_view>& args, bool takesOperands,
    const std::function<void(size_t, const OptionArg&)>& apply, bool prefixes) {
    const auto fail = [&](const std::string& what) {
        throw CliError("tessik " + std::string(command) + ": " + what);
    };
    const auto unknown = [&](std::string_view shown, std::string_view within = {}) {
        fail("unknown option '" + ShownToken(shown) + "'" +
             (within.empty() ? "" : " in '" + ShownToken(within) + "'") + " (see 'tessik " +
             std::string(command) + " --help')");
    };
    std::vector<std::string_view> operands;
    bool onlyOperands = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        // The value of the option at i, from the next argument.
        const auto nextValue = [&](std::string_view spelled) {
            // fail throws, so the step to the next argument happens only when there is one.
            // Advancing i here keeps the main loop from reading the value again. A value may start
            // with a dash: "-o -n" gives -o the value "-n".
            if (i + 1 == args.size()) fail("option " + std::string(spelled) + " needs a value");
            return args[++i];
        };
        // A lone "-" and an empty argument count as operands. The branches below rely on this test
        // for a[1] to exist.
        if (onlyOperands || a.size() < 2 || a[0] != '-') {
            if (!takesOperands) fail("unexpected argument '" + ShownToken(a) + "'");
            operands.push_back(a);
        } else if (a == "--") {
            onlyOperands = true;
        } else if (a[1] == '-') {
            const size_t eq = a.find('=');
            // Without '=', npos as the length takes the rest. For "--output=x", eq is 8 and the
            // name is the 6 characters after the dashes.
            const std::string_view name = a.substr(2, eq == std::string_view::npos ? eq : eq - 2);
            size_t k = 0;
            while (k < decls.size() && std::find(decls[k]->names.begin(), decls[k]->names.end(),
                                                 name) == decls[k]->names.end())
                ++k;
            // Prefixes are tried after exact names, so a full name wins even when a longer one
            // starts with it. An empty name, as in "--=x", would be a prefix of everything and is
            // kept out.
            if (k == decls.size() && prefixes && !name.empty()) {
                // The one option with a name that starts so.
                std::string matches;
                // decls.size() means no match so far, a smaller value is the one match, and
                // decls.size() + 1 means several.
                size_t found = decls.size();
                for (size_t d = 0; d < decls.size(); ++d) {
                    for (std::string_view n : decls[d]->names) {
                        if (n.substr(0, name.size()) != name) continue;
                        if (found != d) matches.append(" '--").append(n).append("'");
                        if (found != decls.size() && found != d) found = decls.size() + 1;
                        else found = d;
                        // One matching name per option is enough: two names of the same option
                        // that share the prefix are not ambiguous.
                        break;
                    }
                }
                if (found == decls.size() + 1)
                    fail("option '" + ShownToken(a.substr(0, eq)) + "' is ambiguous; possibilities:" +
                         matches);
                k = found;
            }
            const bool takesValue = !decls[k < decls.size() ? k : 0]->value.empty();
            const bool optional = k < decls.size() && decls[k]->optionalValue;
            // A flag given a value is no spelling of it at all.
            if (k == decls.size() || (!takesValue && eq != std::string_view::npos))
                unknown(a);
            const std::string_view spelled = a.substr(0, eq);
            // The order of the cases matters, since nextValue consumes an argument and must run
            // only when a value is required and none was attached. An optional value left out
            // stays empty and the next argument is left alone. The split is at the first '=', so
            // "--output=a=b" gives "a=b".
            const std::string_view value = !takesValue                    ? std::string_view{}
                                           : eq != std::string_view::npos ? a.substr(eq + 1)
                                           : optional                     ? std::string_view{}
                                                                          : nextValue(spelled);
            apply(k, OptionArg(command, spelled, value));
        } else {
            // Short options, bundled: -rn, -ro FILE, -roFILE.
            for (size_t j = 1; j < a.size(); ++j) {
                size_t k = 0;
                while (k < decls.size() && decls[k]->letter != a[j]) ++k;
                if (k == decls.size()) {
                    if (a.size() == 2) unknown(a);
                    // The letter with the bytes of its character, if it is not ASCII.
                    size_t n = 1;
                    // UTF-8 continuation bytes have the top bits 10, which the mask tests. A
                    // two-byte letter thus gives n = 2 and is shown whole instead of cut in half.
                    while (j + n < a.size() && (static_cast<unsigned char>(a[j + n]) & 0xC0) == 0x80)
                        ++n;
                    std::string letter = "-";
                    letter.append(a.substr(j, n));
                    unknown(letter, a);
                }
                // OptionArg keeps views, and this string dies at the end of the pass, so a
                // callback must copy the spelling if it wants to keep it.
                const std::string spelled = {'-', a[j]};
                // In the short form an optional value is never read: the characters that follow
                // are taken as further letters of the bundle.
                if (decls[k]->value.empty() || decls[k]->optionalValue) {
                    apply(k, OptionArg(command, spelled, {}));
                    continue;
                }
                // What follows the letter is its value, whatever it holds: "-roFILE" gives "FILE"
                // at j = 2, and "-o=FILE" gives "=FILE". With nothing left, as in "-ro", the next
                // argument is used. Either way the bundle ends here.
                const std::string_view value = j + 1 < a.size() ? a.substr(j + 1) : nextValue(spelled);
                apply(k, OptionArg(command, spelled, value));
                break;
            }
        }
    }
    return operands;
}

std::string OptionsHelp(const std::vector<const OptionDecl*>& decls, size_t column) {
    std::string out;
    for (const OptionDecl* d : decls) {
        const std::string label = "  " + Label(*d);
        out += label;
        // Keeps at least two spaces between label and help. At column 17 a label of 15 characters,
        // indent included, fits, while one of 16 sends the help to the next line.
        if (label.size() + 1 < column) out.append(column - label.size(), ' ');
        else out.append("\n").append(column, ' ');
        out.append(Wrapped(d->help, column)).append("\n");
    }
    return out;
}

std::string OptionsRoff(const std::vector<const OptionDecl*>& decls) {
    std::string out;
    for (const OptionDecl* d : decls) {
        out += ".TP\n";
        std::string label;
        // The font escapes are added outside Roff, which would otherwise make their backslashes
        // print.
        if (d->letter) label += "\\fB" + Roff(std::string("-") + d->letter) + "\\fR";
        for (std::string_view name : d->names)
            label += (label.empty() ? "" : ", ") + ("\\fB" + Roff("--" + std::string(name)) + "\\fR");
        if (!d->value.empty()) label += (d->optionalValue ? "\\fI" : " \\fI") + Roff(d->value) + "\\fR";
        out += label + "\n";
        // Help and the extra text are escaped separately because both begin a line, where a
        // leading dot or quote would be read as a request.
        out.append(Roff(d->help)).append("\n");
        if (!d->more.empty()) out.append(Roff(d->more)).append("\n");
    }
    return out;
}

}  // namespace tessik::cli
