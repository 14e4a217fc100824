#include "cli/SortAlgorithms.h"

namespace tessik::cli {

const std::vector<SortAlgorithm>& SortAlgorithms() {
    static const std::vector<SortAlgorithm> algorithms = {
        {"engine",
         "the program's engine, on lines that are each a 32-bit integer as tessik writes one, with "
         "-n; --stats shows its data count",
         SortKind::Engine},
        {"tessik", "the library's Tessik sort, not stable", SortKind::Tessik},
        {"stable", "the library's stable Tessik sort", SortKind::Stable},
        {"power", "the library's powersort, which has no bad case", SortKind::Power},
        {"fast",
         "the library's fastest sort, tessik::sort, stable, the default: an array of 16 bytes a "
         "line beside the lines",
         SortKind::Fast},
    };
    return algorithms;
}

const SortAlgorithm* SortAlgorithmNamed(std::string_view name) {
    for (const SortAlgorithm& a : SortAlgorithms())
        if (a.name == name) return &a;
    return nullptr;
}

}  // namespace tessik::cli
