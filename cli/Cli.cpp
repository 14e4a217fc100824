/*
 * Turns the argument list into an exit status. The first argument is tried as a main option, then
 * looked up in the command table, whose function gets the rest of the arguments. Mistakes and
 * internal failures arrive in Run as exceptions, and its handlers turn them into a message and a
 * status. The usage text is built from the same two tables that drive this dispatch.
 */
#include "cli/Cli.h"

#include <optional>
#include <stdexcept>
#include <string>

#include "cli/Commands.h"
#include "cli/OptionTable.h"
#include "cli/OutputWriter.h"
#include "cli/Text.h"

namespace tessik::cli {

namespace {

enum class MainOption { Help, Version };

// The table must be static: MainOptions hands out pointers to the declarations inside it.
const std::vector<Option<MainOption>>& MainOptionTable() {
    static const std::vector<Option<MainOption>> table = {
        {{'h', {"help"}, {}, "show this help and exit"},
         [](MainOption& o, const OptionArg&) { o = MainOption::Help; }},
        {{0, {"version"}, {}, "show the version and exit"},
         [](MainOption& o, const OptionArg&) { o = MainOption::Version; }},
    };
    return table;
}

// The main option `arg` names exactly, if any.
std::optional<MainOption> MainOptionNamed(std::string_view arg) {
    for (const Option<MainOption>& o : MainOptionTable()) {
        const OptionDecl& d = o.decl;
        bool named = arg.size() == 2 && d.letter && arg[0] == '-' && arg[1] == d.letter;
        // The prefix comparison has to come first, since substr(2) throws for an argument shorter
        // than two characters. Matching is exact, so "--vers" is not taken for "--version".
        for (std::string_view name : d.names) named |= arg.substr(0, 2) == "--" && arg.substr(2) == name;
        if (named) {
            MainOption which{};
            o.apply(which, OptionArg("", arg, {}));
            return which;
        }
    }
    return std::nullopt;
}

std::string MainUsage() {
    std::string s =
        "Usage: tessik <command> [options]\n"
        "       tessik --help | --version\n"
        "\n"
        "Runs the Tessik sort, a natural run-merge sort of a doubly linked list of\n"
        "boxed integers, without the window.\n"
        "\n"
        "Commands:\n";
    // Pads names to eight columns: "sort" gets four spaces, "bench" three. A name longer than
    // eight characters would make the unsigned subtraction wrap to a huge count.
    for (const Command& c : Commands())
        s += "  " + std::string(c.name) + std::string(8 - c.name.size(), ' ') +
             std::string(c.summary) + "\n";
    s.append("\n").append(OptionsHelp(MainOptions(), 17));
    s.append("\nRun 'tessik <command> --help' for the options of a command.\n");
    return s;
}

}  // namespace

const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {"sort", "sort lines of text or numbers from files or standard input", RunSort, SortOptionDecls},
        {"bench", "time the Tessik sort against other sorts on shapes of input", RunBench,
         BenchOptionDecls},
        {"trace", "write what a sort does, step by step, as JSON", RunTrace, TraceOptionDecls},
    };
    return commands;
}

std::vector<const OptionDecl*> MainOptions() { return DeclsOf(MainOptionTable()); }

int Run(const std::vector<std::string_view>& args, const Io& io) {
    try {
        if (args.empty()) {
            std::fputs(MainUsage().c_str(), io.err);
            return kBadUse;
        }
        const std::string_view name = args[0];
        // The bare word "help" is accepted too, before the commands are searched.
        const std::optional<MainOption> option =
            name == "help" ? MainOption::Help : MainOptionNamed(name);
        if (option == MainOption::Help) return WriteText(io.out, MainUsage(), io, "tessik");
        if (option == MainOption::Version)
            return WriteText(io.out, "tessik " TESSIK_VERSION "\n", io, "tessik");
        for (const Command& c : Commands())
            if (c.name == name) return c.run({args.begin() + 1, args.end()}, io);
        throw CliError("tessik: unknown command '" + ShownToken(name) + "' (see 'tessik --help')");
    } catch (const CliError& e) {
        // The exception's text already starts with "tessik", so it is printed as it is.
        std::fprintf(io.err, "%s\n", e.what());
        return kBadUse;
    } catch (const std::bad_alloc&) {
        // A fixed literal, so that reporting the failure builds no string when memory has run out.
        std::fputs("tessik: out of memory\n", io.err);
        return kFailure;
    } catch (const std::logic_error& e) {
        std::fprintf(io.err, "tessik: internal error: %s\n", e.what());
        return kFailure;
    }
}

}  // namespace tessik::cli
