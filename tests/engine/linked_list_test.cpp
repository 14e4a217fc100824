// The doubly linked list: its operations, their edge cases and ownership.
// Every test runs twice: with an element type whose alignment lets the node
// fold OwnsData into the element reference, and with one that does not.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/LinkedList.h"
#include "list_check.h"

namespace tessik::program {
namespace {

using testing::WellLinked;

// Name sets the alignment of the whole type: with char it is 1, with int32_t it is the alignment
// of that integer. Tests compare or cast name back to char, so the same letters work for both
// types.
template <class Name>
struct Probe : TObject {
    // The cast lets the fixture build either type from the same letter.
    explicit Probe(char c) : name(static_cast<Name>(c)) {}
    ~Probe() { ++destroyed; }
    Name name;
    // Each instantiation has its own counter, so the two typed runs do not add to each other's
    // totals.
    static inline int destroyed = 0;
};
// With an alignment of 1 an address may be odd, so it has no spare low bit for a flag. A wider
// member added to Probe would stop the build here instead of quietly losing this layout.
static_assert(alignof(Probe<char>) == 1, "covers the unpacked node layout");

// The fixture owns the elements and the list's nodes borrow them, unless a test sets OwnsData on a
// node. GoogleTest builds a new fixture for each test, so each starts with an empty list.
template <class P>
class ListTest : public ::testing::Test {
protected:
    using Item = TLinkedListItem<P>;

    ListTest() {
        for (char c = 'a'; c <= 'f'; ++c) fElems.push_back(std::make_unique<P>(c));
        // The previous test's fixture destroyed its own six elements after its body had run, and
        // each raised the counter. Resetting here makes a test count only what it destroys itself.
        P::destroyed = 0;
    }

    void fill(const std::string& s) {
        for (char c : s) list.add(elem(c));
    }
    // Indexes by distance from 'a', so 'c' gives 2. Only 'a' to 'f' exist and the index is not
    // checked.
    P* elem(char c) { return fElems[static_cast<size_t>(c - 'a')].get(); }
    // Gives the node nearest First if an element was added twice, and null if it is not in the
    // list.
    Item* node(char c) { return list.findNode(elem(c)); }

    // Follows Next only, so a wrong Prev goes unnoticed here; tests pair it with WellLinked for
    // that.
    std::string order() const {
        std::string s;
        for (auto* p = list.First(); p; p = p->Next()) s += static_cast<char>(p->Data()->name);
        return s;
    }
    // An empty list gives 0, which makes a comparison with a letter fail instead of dereferencing
    // null.
    char first() const { return list.First() ? static_cast<char>(list.First()->Data()->name) : 0; }
    char last() const { return list.Last() ? static_cast<char>(list.Last()->Data()->name) : 0; }

private:
    std::vector<std::unique_ptr<P>> fElems;  // declared first: outlives the list

protected:
    TLinkedList<P> list;
};

using ProbeTypes = ::testing::Types<Probe<char>, Probe<int32_t>>;
TYPED_TEST_SUITE(ListTest, ProbeTypes);

TYPED_TEST(ListTest, EmptyListHasNothingToGiveOrChange) {
    // The fixture is a dependent base class in a typed test, so its members must be reached
    // through this.
    auto& l = this->list;
    EXPECT_EQ(l.First(), nullptr);
    EXPECT_EQ(l.Last(), nullptr);
    EXPECT_EQ(l.Count(), 0);
    EXPECT_EQ(l.extractFirst(), nullptr);
    EXPECT_EQ(l.findNode(this->elem('a')), nullptr);
    l.remove(this->elem('a'));
    l.FreeAll();
    EXPECT_EQ(l.First(), nullptr);
    EXPECT_EQ(l.Last(), nullptr);
}

TYPED_TEST(ListTest, AddAppendsNewAndExistingNodes) {
    auto& l = this->list;
    l.add(this->elem('a'));
    ASSERT_NE(l.First(), nullptr);
    EXPECT_EQ(l.First(), l.Last());
    EXPECT_EQ(l.First()->Next(), nullptr);
    EXPECT_EQ(l.First()->Prev(), nullptr);
    EXPECT_FALSE(l.First()->OwnsData());
    EXPECT_EQ(l.First()->Data(), this->elem('a'));

    // add(item) links an existing node without touching its Data or OwnsData.
    auto* item = new typename TestFixture::Item;
    EXPECT_EQ(item->Data(), nullptr);
    EXPECT_FALSE(item->OwnsData());
    // This element is not among the fixture's six, so its node must be the one to delete it.
    auto* owned = new TypeParam('z');
    // Setting the flag before the data checks that setData keeps it, which matters where both are
    // folded into one reference.
    item->setOwnsData(true);
    item->setData(owned);
    item->setNext(item);  // stale links must be overwritten
    item->setPrev(item);
    l.add(item);
    EXPECT_EQ(item->Data(), owned);
    EXPECT_TRUE(item->OwnsData());
    l.add(this->elem('b'));
    EXPECT_EQ(this->order(), "azb");
    EXPECT_EQ(l.Count(), 3);
    EXPECT_TRUE(WellLinked(l));
    l.FreeAll();  // destroys the owned element only
    EXPECT_EQ(TypeParam::destroyed, 1);
}

TYPED_TEST(ListTest, AddAfterLinksInPlaceAndMovesLast) {
    auto& l = this->list;
    this->fill("ac");
    l.addAfter(this->node('a'), this->elem('b'));
    EXPECT_EQ(this->order(), "abc");
    EXPECT_EQ(this->last(), 'c');
    l.addAfter(this->node('c'), this->elem('d'));
    EXPECT_EQ(this->order(), "abcd");
    EXPECT_EQ(this->last(), 'd');
    EXPECT_FALSE(this->node('d')->OwnsData());
    EXPECT_TRUE(WellLinked(l));
}

TYPED_TEST(ListTest, ExtractFirstHandsOutClearedNodes) {
    auto& l = this->list;
    this->fill("ab");
    // An extracted node belongs to the caller. Deleting it leaves its element alone, because add
    // left OwnsData unset.
    std::unique_ptr<typename TestFixture::Item> a(l.extractFirst());
    EXPECT_EQ(a->Data(), this->elem('a'));
    EXPECT_EQ(a->Next(), nullptr);
    EXPECT_EQ(a->Prev(), nullptr);
    EXPECT_EQ(this->order(), "b");
    EXPECT_TRUE(WellLinked(l));
    std::unique_ptr<typename TestFixture::Item> b(l.extractFirst());
    EXPECT_EQ(b->Next(), nullptr);
    EXPECT_EQ(l.First(), nullptr);
    EXPECT_EQ(l.Last(), nullptr);
}

TYPED_TEST(ListTest, RemoveNodeUnlinksButKeepsTheNodesLinks) {
    auto& l = this->list;
    this->fill("abc");
    auto* c = this->node('c');
    auto* b = this->node('b');
    // The three removals take the last node, then the first, then the only one left, so each way
    // of updating First and Last is covered.
    l.remove(c);
    EXPECT_EQ(this->order(), "ab");
    EXPECT_EQ(this->last(), 'b');
    EXPECT_EQ(c->Prev(), b);  // a removed node keeps its old links
    EXPECT_EQ(c->Next(), nullptr);
    delete c;
    auto* a = this->node('a');
    l.remove(a);
    EXPECT_EQ(this->first(), 'b');
    EXPECT_EQ(a->Next(), b);
    delete a;
    l.remove(b);
    EXPECT_EQ(l.First(), nullptr);
    EXPECT_EQ(l.Last(), nullptr);
    delete b;
}

TYPED_TEST(ListTest, RemoveChainKeepsItsInnerLinks) {
    auto& l = this->list;
    this->fill("abcde");
    auto* b = this->node('b');
    auto* d = this->node('d');
    // Both ends are included: b, c and d go, and a and e become neighbours.
    l.remove(b, d);
    EXPECT_EQ(this->order(), "ae");
    EXPECT_TRUE(WellLinked(l));
    EXPECT_EQ(b->Next()->Next(), d);
    EXPECT_EQ(d->Prev()->Prev(), b);
    // The list no longer reaches c, so it must be read from b before b is deleted.
    auto* c = b->Next();
    delete b;
    delete c;
    delete d;

    auto* a = l.First();
    auto* e = l.Last();
    l.remove(a, e);  // the whole list
    EXPECT_EQ(l.First(), nullptr);
    EXPECT_EQ(l.Last(), nullptr);
    EXPECT_EQ(a->Next(), e);
    delete a;
    delete e;
}

// Relinking, from a fresh list each time.
struct MoveCase {
    const char* initial;
    char op;  // 'N' moveToNext(target), 'B' moveBefore(target, from, to), 'A' moveAfter(...)
    // from and to are the chain's first and last nodes, both included; equal letters move a single
    // node. The target lies outside the chain in each row, and 'N' rows leave both at 0.
    char target, from, to;
    const char* expected;
};

// For example, 'A' with target e and chain b to c takes "bc" out of "abcde", leaving "ade", and
// puts it after e: "adebc".
constexpr MoveCase kMoves[] = {
    {"ab", 'N', 'a', 0, 0, "ba"},
    {"abcde", 'N', 'e', 0, 0, "abcde"},  // last node: nothing happens
    {"abcde", 'N', 'c', 0, 0, "abdce"},
    {"abcde", 'N', 'd', 0, 0, "abced"},
    {"abcde", 'B', 'a', 'c', 'd', "cdabe"},  // before First: the chain starts the list
    {"abcde", 'B', 'd', 'a', 'b', "cabde"},  // chain from First moved on: its successor is First
    {"abcde", 'B', 'b', 'd', 'e', "adebc"},  // chain ending at Last moved back
    {"abcde", 'B', 'd', 'b', 'c', "abcde"},  // already directly before: unchanged
    {"abcde", 'B', 'c', 'e', 'e', "abecd"},
    {"abcde", 'A', 'e', 'b', 'c', "adebc"},  // after Last: the chain ends the list
    {"abcde", 'A', 'a', 'b', 'c', "abcde"},  // already directly after: unchanged
    {"abcde", 'A', 'e', 'a', 'a', "bcdea"},
    {"abcde", 'A', 'b', 'd', 'e', "abdec"},
    {"abcde", 'A', 'c', 'a', 'b', "cabde"},
};

TYPED_TEST(ListTest, MovesRelinkAsTheTableSays) {
    for (const MoveCase& m : kMoves) {
        SCOPED_TRACE(std::string(m.initial) + " " + m.op + " " + m.target + " " +
                     (m.from ? m.from : '-') + (m.to ? m.to : '-'));
        TLinkedList<TypeParam> l;
        // Owns the elements, since the nodes only borrow them.
        std::vector<std::unique_ptr<TypeParam>> elems;
        for (const char* c = m.initial; *c; ++c) {
            elems.push_back(std::make_unique<TypeParam>(*c));
            l.add(elems.back().get());
        }
        auto node = [&](char c) {
            for (auto* p = l.First(); p; p = p->Next())
                if (p->Data()->name == c) return p;
            // Both returns must have the same type for the lambda's return type to be deduced,
            // hence the cast.
            return static_cast<TLinkedListItem<TypeParam>*>(nullptr);
        };
        switch (m.op) {
            case 'N': l.moveToNext(node(m.target)); break;
            case 'B': l.moveBefore(node(m.target), node(m.from), node(m.to)); break;
            case 'A': l.moveAfter(node(m.target), node(m.from), node(m.to)); break;
        }
        std::string got;
        for (auto* p = l.First(); p; p = p->Next()) got += static_cast<char>(p->Data()->name);
        EXPECT_EQ(got, m.expected);
        // Stops the test on broken links, before the ends are dereferenced below.
        ASSERT_TRUE(WellLinked(l));
        EXPECT_EQ(l.First()->Data()->name, m.expected[0]);
        EXPECT_EQ(l.Last()->Data()->name, m.expected[std::string(m.expected).size() - 1]);
    }
}

TYPED_TEST(ListTest, FreeAllAndDestroyReleaseOnlyOwnedElements) {
    auto& l = this->list;
    this->fill("ab");
    l.add(new TypeParam('x'));
    // Marks only x, which is last at this moment; c is added afterwards and stays borrowed.
    l.Last()->setOwnsData(true);
    this->fill("c");
    l.FreeAll();
    EXPECT_EQ(TypeParam::destroyed, 1);
    EXPECT_EQ(l.First(), nullptr);
    EXPECT_EQ(l.Last(), nullptr);

    this->fill("de");  // usable again after FreeAll
    EXPECT_EQ(this->order(), "de");
    {
        // The inner scope runs the list's destructor before the count is checked: y raises it from
        // 1 to 2, while the borrowed a adds nothing.
        TLinkedList<TypeParam> scoped;
        scoped.add(new TypeParam('y'));
        scoped.First()->setOwnsData(true);
        scoped.add(this->elem('a'));
    }
    EXPECT_EQ(TypeParam::destroyed, 2);
    EXPECT_EQ(this->elem('a')->name, 'a');
}

TYPED_TEST(ListTest, FindNodeAndRemoveItemTakeTheOccurrenceNearestFirst) {
    auto& l = this->list;
    // Both b nodes hold the same element pointer, so only the node addresses tell them apart.
    this->fill("abcb");
    auto* firstB = l.First()->Next();
    auto* secondB = l.Last();
    EXPECT_EQ(l.findNode(this->elem('b')), firstB);
    EXPECT_EQ(l.findNode(this->elem('f')), nullptr);

    l.remove(this->elem('b'));
    // Removing the later b instead would have left "abc".
    EXPECT_EQ(this->order(), "acb");
    EXPECT_EQ(l.Last(), secondB);
    EXPECT_TRUE(WellLinked(l));
    // The unlinked node is not destroyed: it still holds its links and data.
    EXPECT_EQ(firstB->Data(), this->elem('b'));
    EXPECT_EQ(firstB->Next()->Data(), this->elem('c'));
    // Removing by element hands nothing back, so the pointer saved earlier is needed to delete the
    // node.
    delete firstB;

    l.remove(this->elem('f'));  // not in the list: no change
    EXPECT_EQ(this->order(), "acb");
}

}  // namespace
}  // namespace tessik::program
