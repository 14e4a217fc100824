#include "cli/Cli.h"

#include <array>
#include <stdexcept>
#include <string>

#include "cli/Commands.h"
#include "cli/OutputWriter.h"
#include "cli/Text.h"

namespace tessik::cli {

namespace {

constexpr std::array<Command, 2> kCommands{{
    {"sort", "sort integers from files or standard input", RunSort},
    {"bench", "time the Tessik sort against other sorts on shapes of input", RunBench},
}};

std::string MainUsage() {
    std::string s =
        "Usage: tessik <command> [options]\n"
        "       tessik --help | --version\n"
        "\n"
        "Runs the Tessik sort, a natural run-merge sort of a doubly linked list of\n"
        "boxed integers, without the window.\n"
        "\n"
        "Commands:\n";
    for (const Command& c : kCommands)
        s += "  " + std::string(c.name) + std::string(8 - c.name.size(), ' ') +
             std::string(c.summary) + "\n";
    s += "\n"
         "  -h, --help     show this text\n"
         "  --version      show the version\n"
         "\n"
         "Run 'tessik <command> --help' for the options of a command.\n";
    return s;
}

}  // namespace

int Run(const std::vector<std::string_view>& args, const Io& io) {
    try {
        if (args.empty()) {
            std::fputs(MainUsage().c_str(), io.err);
            return kBadUse;
        }
        const std::string_view name = args[0];
        if (name == "--help" || name == "-h" || name == "help")
            return WriteText(io.out, MainUsage(), io, "tessik");
        if (name == "--version")
            return WriteText(io.out, "tessik " TESSIK_VERSION "\n", io, "tessik");
        for (const Command& c : kCommands)
            if (c.name == name) return c.run({args.begin() + 1, args.end()}, io);
        throw CliError("tessik: unknown command '" + ShownToken(name) + "' (see 'tessik --help')");
    } catch (const CliError& e) {
        std::fprintf(io.err, "%s\n", e.what());
        return kBadUse;
    } catch (const std::bad_alloc&) {
        std::fputs("tessik: out of memory\n", io.err);
        return kFailure;
    } catch (const std::logic_error& e) {
        std::fprintf(io.err, "tessik: internal error: %s\n", e.what());
        return kFailure;
    }
}

}  // namespace tessik::cli
