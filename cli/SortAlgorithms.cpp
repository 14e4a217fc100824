#include "cli/SortAlgorithms.h"

#include "catalogue/NameTable.h"

namespace tessik::cli {

namespace {

std::vector<SortAlgorithm> MakeAlgorithms() {
    std::vector<SortAlgorithm> algorithms;
    for (const program::SortInfo& s : program::SortsFor(program::kUsedBySort))
        algorithms.push_back({s.id, s.name, s.alias, s.about});
    return algorithms;
}

const program::NameTable<SortAlgorithm, &SortAlgorithm::id>& AlgorithmNames() {
    static const program::NameTable<SortAlgorithm, &SortAlgorithm::id> names{SortAlgorithms()};
    return names;
}

}  // namespace

const std::vector<SortAlgorithm>& SortAlgorithms() {
    static const std::vector<SortAlgorithm> algorithms = MakeAlgorithms();
    return algorithms;
}

const SortAlgorithm* SortAlgorithmNamed(std::string_view name) { return AlgorithmNames().Find(name); }

std::string SortAlgorithmNames() { return AlgorithmNames().Names(); }

}  // namespace tessik::cli
