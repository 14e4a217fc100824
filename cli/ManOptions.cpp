// Copies a man page, putting the option lists of tessik and of each of its
// commands, from their option tables, where the line ".\" OPTIONS" stands.
// Usage: tessik_man_options PAGE.in PAGE

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "cli/Commands.h"

int main(int argc, char** argv) {
    using namespace tessik::cli;
    if (argc != 3) {
        std::cerr << "usage: tessik_man_options PAGE.in PAGE\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "tessik_man_options: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::ostringstream page;
    int marks = 0;
    for (std::string line; std::getline(in, line);) {
        if (line != ".\\\" OPTIONS") {
            page << line << "\n";
            continue;
        }
        ++marks;
        page << ".SS Options of tessik\n" << OptionsRoff(MainOptions());
        for (const Command& c : Commands())
            page << ".SS Options of tessik " << c.name << "\n" << OptionsRoff(c.options());
    }
    if (marks != 1) {
        std::cerr << "tessik_man_options: " << argv[1] << " needs one line '.\\\" OPTIONS', has "
                  << marks << "\n";
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << page.str();
    out.close();
    if (!out) {
        std::cerr << "tessik_man_options: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
