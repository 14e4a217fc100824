// The layers as the build holds them: every include of a project folder's
// sources is checked against the folders that folder may include, as the
// README's layout table lists them (its "may include" column), so that an
// include running up or across the layers fails here, named by its line.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Folder (without its slash) -> the folders it may include. Folders whose
// entry is "—" hold no code; "any" is not checked (the tests).
struct Layers {
    std::map<std::string, std::set<std::string>> mayInclude;
    std::set<std::string> unchecked;
};

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The rows of the table under "### Layout": | `folder/` | what | `a/`, `b/` |
Layers ReadLayers(const std::string& readme) {
    Layers layers;
    const size_t section = readme.find("\n### Layout\n");
    if (section == std::string::npos) return layers;
    std::istringstream lines(readme.substr(section + 1));
    std::string line;
    std::getline(lines, line);  // the heading
    const std::regex folder("`([a-z_]+)/`");
    while (std::getline(lines, line) && line.rfind("### ", 0) != 0) {
        if (line.rfind("| `", 0) != 0) continue;
        const size_t last = line.rfind(" | ");
        if (last == std::string::npos) continue;
        const std::string first = line.substr(0, line.find(" | ", 2));
        const std::string allowed = line.substr(last + 3);
        std::vector<std::string> names;
        for (std::sregex_iterator m(first.begin(), first.end(), folder), end; m != end; ++m)
            names.push_back((*m)[1]);
        for (const std::string& name : names) {
            if (allowed.find("any") != std::string::npos) {
                layers.unchecked.insert(name);
                continue;
            }
            std::set<std::string>& to = layers.mayInclude[name];
            for (std::sregex_iterator m(allowed.begin(), allowed.end(), folder), end; m != end; ++m)
                to.insert((*m)[1]);
        }
    }
    return layers;
}

bool IsSource(const fs::path& p) {
    const std::string ext = p.extension().string();
    return ext == ".h" || ext == ".cpp";
}

// Every include of the tree at `root` that the layers do not allow, as
// "file:line: the line (why)"; also folders with sources the table lacks.
// <tessik/...> is the library in sort/; a first component that is no folder
// of the tree (<QString>, <sys/mman.h>) is not the project's.
std::vector<std::string> Violations(const fs::path& root, const Layers& layers) {
    std::vector<std::string> found;
    const std::regex include(R"(^\s*#\s*include\s*["<]([^">]+)[">])");
    for (const fs::directory_entry& top : fs::directory_iterator(root)) {
        const std::string from = top.path().filename().string();
        if (!top.is_directory() || from.starts_with(".") || from == "build") continue;
        if (layers.unchecked.count(from)) continue;
        const auto allowed = layers.mayInclude.find(from);
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(top.path())) {
            if (!e.is_regular_file() || !IsSource(e.path())) continue;
            const std::string file = fs::relative(e.path(), root).generic_string();
            if (allowed == layers.mayInclude.end()) {
                found.push_back(file + ": its folder " + from + "/ is not in the layout table");
                break;
            }
            std::ifstream in(e.path());
            std::string line;
            for (int number = 1; std::getline(in, line); ++number) {
                std::smatch m;
                if (!std::regex_search(line, m, include)) continue;
                const std::string target = m[1];
                const size_t slash = target.find('/');
                if (slash == std::string::npos) continue;
                std::string to = target.substr(0, slash);
                if (to == "tessik") to = "sort";
                else if (!fs::is_directory(root / to)) continue;
                if (to == from || allowed->second.count(to)) continue;
                found.push_back(file + ":" + std::to_string(number) + ": " + line + " (" + from +
                                "/ may not include " + to + "/)");
            }
        }
    }
    return found;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

TEST(LayeringTest, EveryIncludeRunsAlongTheLayoutTable) {
    const Layers layers = ReadLayers(ReadAll(fs::path(TESSIK_SOURCE_DIR) / "README.md"));
    ASSERT_GE(layers.mayInclude.size(), 10u) << "no layout table with a \"may include\" column";
    EXPECT_TRUE(layers.mayInclude.at("sort").empty()) << "the library includes nothing of ours";
    const std::vector<std::string> wrong = Violations(TESSIK_SOURCE_DIR, layers);
    EXPECT_TRUE(wrong.empty()) << Joined(wrong);
}

// A small tree with one include the wrong way, one into a folder the table
// does not know, and one allowed: the first two are named by file and line.
TEST(LayeringTest, NamesAnIncludeThatRunsTheWrongWay) {
    const fs::path root = fs::temp_directory_path() / ("layering_test_" + std::to_string(::getpid()));
    fs::remove_all(root);
    const auto write = [&](const std::string& file, const std::string& text) {
        fs::create_directories((root / file).parent_path());
        std::ofstream(root / file) << text;
    };
    write("README.md",
          "# x\n\n### Layout\n\n| folder | what | may include |\n|---|---|---|\n"
          "| `sort/` | the library | — |\n"
          "| `engine/` | the engine | `sort/` |\n"
          "| `app/` | the window | `engine/`, `sort/` |\n"
          "| `tests/` | tests | any |\n\n### Naming\n\n| `engine/` | not a row | `app/` |\n");
    write("engine/Engine.h", "#pragma once\n#include <tessik/tessik_sort.h>\n#include <QString>\n"
                             "  #  include \"app/MainForm.h\"\n");
    write("app/MainForm.h", "#include \"engine/Engine.h\"\n#include \"app/Other.h\"\n");
    write("tests/t.cpp", "#include \"app/MainForm.h\"\n");
    write("gui/Widget.h", "#include \"engine/Engine.h\"\n");

    const Layers layers = ReadLayers(ReadAll(root / "README.md"));
    EXPECT_EQ(layers.mayInclude.at("engine"), std::set<std::string>{"sort"});
    std::vector<std::string> wrong = Violations(root, layers);
    std::sort(wrong.begin(), wrong.end());
    EXPECT_EQ(wrong, (std::vector<std::string>{
                         "engine/Engine.h:4:   #  include \"app/MainForm.h\" (engine/ may not "
                         "include app/)",
                         "gui/Widget.h: its folder gui/ is not in the layout table"}));
    fs::remove_all(root);
}

}  // namespace
