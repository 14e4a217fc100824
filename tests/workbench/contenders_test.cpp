// The contenders on every shape and direction: each sorts, and counts what it
// says it counts.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "workbench/Contenders.h"
#include "shapes/Shapes.h"

namespace tessik::bench {
namespace {

TEST(ContendersTest, NamesRoundTrip) {
    EXPECT_EQ(AllContenders().size(), 15u);
    for (const ContenderInfo& c : AllContenders()) {
        EXPECT_EQ(ContenderNamed(c.name), c.contender);
        EXPECT_EQ(InfoOf(c.contender).name, c.name);
    }
    EXPECT_FALSE(ContenderNamed("std::sort"));
}

TEST(ContendersTest, EachSortsEveryShapeBothWays) {
    for (const ShapeInfo& shape : AllShapes()) {
        const std::vector<int32_t> values = MakeValues(shape.shape, 700, 3, 50);
        for (bool descending : {false, true}) {
            const OperationCounts engine = CountOperations(Contender::Engine, values, descending);
            for (const ContenderInfo& c : AllContenders()) {
                SCOPED_TRACE(std::string(shape.name) + " " + std::string(c.name) +
                             (descending ? " descending" : ""));
                auto run = Prepare(c.contender, values, descending);
                run->Sort();
                EXPECT_TRUE(run->InOrder());

                const OperationCounts counts = CountOperations(c.contender, values, descending);
                // The floor orders int32 keys by their bits, comparing none.
                if (c.contender != Contender::Floor) {
                    EXPECT_GE(counts.comparisons, values.size() - 1);
                }
                EXPECT_EQ(counts.moves.has_value(), c.hasMoves);
                // The library's tessik_sort is the engine's algorithm.
                if (c.contender == Contender::Tessik) {
                    EXPECT_EQ(counts.comparisons, engine.comparisons);
                    EXPECT_EQ(counts.moves, engine.moves);
                }
            }
        }
    }
}

// Every element and layout holds the shape's values in the shape's order: a
// contender sorts each, with the same comparisons as on int32 in order where its
// entries are alike (the keys order alike, and where a node lies does not change
// what is compared).
TEST(ContendersTest, ElementsAndLayoutsKeepTheValuesOrder) {
    for (Shape shape : {Shape::Random32, Shape::FewDistinct, Shape::NearlySorted}) {
        const std::vector<int32_t> values = MakeValues(shape, 3000, 11, 1000);
        for (bool descending : {false, true})
            for (const ContenderInfo& c : AllContenders()) {
                const OperationCounts plain = CountOperations(c.contender, values, descending);
                for (const LayoutInfo& layout : AllLayouts())
                    for (const ElementInfo& element : AllElements()) {
                        SCOPED_TRACE(std::string(ShapeName(shape)) + " " + std::string(c.name) +
                                     " " + std::string(layout.name) + " " +
                                     std::string(element.name) + (descending ? " descending" : ""));
                        const bench::Setup setup{layout.layout, element.element};
                        if (!Runs(c.contender, element.element)) {
                            EXPECT_THROW(Prepare(c.contender, values, descending, setup),
                                         std::invalid_argument);
                            continue;
                        }
                        auto unsorted = Prepare(c.contender, values, descending, setup);
                        EXPECT_FALSE(unsorted->InOrder());
                        const OperationCounts counts =
                            CountOperations(c.contender, values, descending, setup);
                        // tessik::sort places short runs by a linear search
                        // where its entries hold plain keys (int32 elements,
                        // projected numbers) and by binary search on nodes and
                        // on keys that point into memory (a string's): other
                        // comparisons, same order. There the element's own
                        // counts in the other layout are the reference.
                        // The same for a pair (no plain key), for a lambda
                        // (no std::less), and for the floor, which compares
                        // text but not numbers.
                        const bool text = element.element == Element::String16 ||
                                          element.element == Element::String48;
                        const bool otherEntries =
                            (c.contender == Contender::FastKey &&
                             (text || element.element == Element::Pair)) ||
                            (c.contender == Contender::Fast && element.element != Element::Int32) ||
                            c.contender == Contender::FastLambda ||
                            (c.contender == Contender::Floor && text);
                        const OperationCounts reference =
                            otherEntries ? CountOperations(c.contender, values, descending,
                                                           bench::Setup{Layout::Ordered, element.element})
                                         : plain;
                        EXPECT_EQ(counts.comparisons, reference.comparisons);
                        EXPECT_EQ(counts.moves, reference.moves);
                    }
            }
    }
    EXPECT_TRUE(Runs(Contender::Engine, Element::Int32));
    EXPECT_FALSE(Runs(Contender::Engine, Element::String16));
}

TEST(ContendersTest, NamesOfLayoutsAndElements) {
    for (const LayoutInfo& l : AllLayouts()) EXPECT_EQ(LayoutNamed(l.name), l.layout);
    for (const ElementInfo& e : AllElements()) EXPECT_EQ(ElementNamed(e.name), e.element);
    EXPECT_EQ(AllLayouts().size(), 2u);
    EXPECT_EQ(AllElements().size(), 7u);
    EXPECT_FALSE(LayoutNamed("both"));  // a choice of the command line, not a layout
}

TEST(ContendersTest, InOrderSeesAnUnsortedContainer) {
    const std::vector<int32_t> values = {3, 1, 2};
    for (const ContenderInfo& c : AllContenders()) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Prepare(c.contender, values, false)->InOrder());
        // {3, 1} is in order only when sorting greatest first.
        EXPECT_TRUE(Prepare(c.contender, {values.data(), 2}, true)->InOrder());
        EXPECT_FALSE(Prepare(c.contender, {values.data(), 2}, false)->InOrder());
    }
    // Sorted input: no move and n - 1 comparisons for the run-merge sorts.
    const std::vector<int32_t> sorted = MakeValues(Shape::Sorted, 1000, 1, 100000);
    for (Contender c : {Contender::Engine, Contender::Tessik, Contender::TessikStable,
                        Contender::Power}) {
        const OperationCounts counts = CountOperations(c, sorted, false);
        EXPECT_EQ(counts.comparisons, 999u);
        EXPECT_EQ(counts.moves, 0u);
    }
}

}  // namespace
}  // namespace tessik::bench
