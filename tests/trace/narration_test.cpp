/*
 * Checks, word for word, the sentences that narrate a recorded sort. Each case records the sort of
 * a small input as a trace, replays it to chosen positions and compares what Narrate says of the
 * replay's state there. Positions count the steps of the trace, so a sort that makes one
 * comparison or move more or fewer shifts the later expectations, and the totals in the closing
 * sentences change with it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trace/Narration.h"

using namespace tessik;

namespace {

// One expectation: the whole sentence due once the replay stands at this position. Position 0 is
// the input before any step.
struct Said {
    std::size_t position;
    std::string sentence;
};

// Records the sort once and moves a single replay through the listed positions. The tables list
// them in rising order, so the replay is only asked to go forward. SCOPED_TRACE adds the position
// to a failure message, and EXPECT_EQ lets the remaining positions be checked after a mismatch.
// The false asks for ascending order; the descending case builds its own replay.
void ExpectNarration(const std::vector<std::int32_t>& values, TraceSort sort, const std::vector<Said>& said) {
    TraceReplay replay(RecordTrace(values, sort, false));
    for (const Said& s : said) {
        SCOPED_TRACE(s.position);
        replay.SeekTo(s.position);
        EXPECT_EQ(Narrate(replay), s.sentence);
    }
}

// 1, 3, 2 under the Tessik rule: every step (the events are checked against a
// hand-made trace in trace_test).
TEST(Narration, TellsEachStepOfTheTessikRuleInThePicturesTerms) {
    // The 4 comparisons in the closing sentence fall at positions 1, 2, 6 and 7: two while looking
    // for runs, two while merging 1 3 with 2. The one move is position 8, which the sentence at 7
    // already announces.
    ExpectNarration({1, 3, 2}, TraceSort::Tessik,
                    {
                        {0, "The input: 3 values in their given order. Step forward to watch the sort look for its "
                            "first run."},
                        {1, "Compare 1 with 3: 1 <= 3, so 3 need not come before 1 (looking for run 1)."},
                        {3, "Run 1 found: 2 values in order, from 1 to 3, put on top of the stack."},
                        {4, "Run 2 found: the single value 2, put on top of the stack. It is the last run."},
                        {5, "No run is left to find, so the stack merges from the top: runs 1 and 2 merge."},
                        // The band shades the move to come: it is told too.
                        {7, "Compare 3 with 2: 3 > 2, so 2 comes before 3 (merging runs 1 and 2). Next, the "
                            "value 2 moves in front of 3: three links change."},
                        {8, "The value 2 moves in front of 3: three links change."},
                        {9, "Sorted: 4 comparisons, 1 move, 2 runs merged in 1 merge."},
                    });
    // The rule itself: run 1 (2 values) is not longer than run 2 (3 values).
    ExpectNarration({1, 2, 0, 3, 4, 5}, TraceSort::Tessik,
                    {{7, "Run 2 found: 4 values in order, from 0 to 5, put on top of the stack. It is the last run."},
                     {8, "Run 1 has 2 values, not more than run 2's 4, so runs 1 and 2 merge."}});
}

// Runs 3 4 | 1 2 7 8 | 5 6 | 0 under powersort: the new boundary's power 1 is
// below the power 2 under it, so runs 1 and 2 merge before run 3 is pushed on.
TEST(Narration, TellsWhyPowersortMergesAndThatTheTailKeptIsNoRelink) {
    // The powers follow from the runs' middles among the 9 values. Runs 1 and 2 have theirs at 1/9
    // and 4/9, in the same half but in different quarters, which gives power 2. Run 3 has its
    // middle at 7/9, in the other half from 4/9, which gives power 1. In the merge, 3 and 4 run
    // out before 7 and 8, so that tail already stands in front of 5, the start of run 3: it is
    // counted as a move though no link changes.
    ExpectNarration({3, 4, 1, 2, 7, 8, 5, 6, 0}, TraceSort::Power,
                    {
                        {9, "The boundary between runs 1 and 2 gets power 2 (powers come from where the two runs' "
                            "middles lie in the list: the closer they lie, the higher the power, and boundaries of "
                            "higher power merge first). No boundary below has a higher power, so nothing merges yet."},
                        {14, "The boundary between runs 1 and 2 has power 2 > 1, the power of the new boundary above "
                             "run 2, so runs 1 and 2 merge first."},
                        {18, "The block 1..2 moves in front of 3: three links change."},
                        {20, "The block 7..8 is already where it belongs, in front of 5: no link changes (the move "
                             "that ends a merge, counted all the same)."},
                        {21, "Runs 1 and 2 are one run now: 6 values in order, from 1 to 8, run 1 of the stack."},
                    });
}

TEST(Narration, TellsTheTopDownMergeSortsHalves) {
    // The halves 3 1 and 2 0 take the same six steps each, at positions 1 to 6 and 7 to 12, so 13
    // opens the merge of 1 3 with 0 2. Run numbers are places on the stack, not lasting names:
    // "runs 1 and 2" are single values at position 3 and pairs at 13.
    ExpectNarration({3, 1, 2, 0}, TraceSort::TopDown,
                    {{1, "The value 3 alone is a sorted half (run 1): the list is cut in halves down to single "
                         "values."},
                     {3, "Runs 1 and 2 are the two halves, of 1 and 1 values, of a stretch of 2, both sorted now, so "
                         "they merge."},
                     {13, "Runs 1 and 2 are the two halves, of 2 and 2 values, of a stretch of 4, both sorted now, so "
                          "they merge."}});
}

// tessik::sort on 40 values, v[i] = 17 i mod 40: the check stops at the
// fourth pair, the fill writes entry 0, then 39, and so on, the entry sort
// makes two parts (26 entries, then the 14 left), and the relink places each
// value in turn in front of the first not yet placed.
TEST(Narration, TellsTessikSortsFillEntrySortAndRelink) {
    std::vector<std::int32_t> values;
    // 17 and 40 share no factor, so each value from 0 to 39 occurs once. The list begins 0, 17,
    // 34, 11 and ends 29, 6, 23; the pair 29, 6 that stops the check therefore lies near the back.
    for (int i = 0; i < 40; ++i) values.push_back(i * 17 % 40);
    // The positions add up by phase. The check takes 1 to 4 and the fill 5 to 44, one step for
    // each of the 40 entries. The entry sort takes 45 to 196: 152 steps, of which 6 are not
    // comparisons (three runs taken, one merge done, two parts finished), leaving 146. The relink
    // compares at 197 to 243, 47 times. So 4 + 146 + 47 gives the 197 comparisons at the end.
    // Joining the two parts is the relink's work and is not in the count of 1 merge.
    ExpectNarration(
        values, TraceSort::Fast,
        {
            {0, "The input: 40 values in their given order. Step forward to watch the sort check the order, fill its "
                "array of entries, sort the entries and relink the list from them."},
            {4, "Compare 29 with 6: 29 > 6, so 6 comes before 29 (checking whether the list is in order already, or "
                "descends)."},
            {5, "The fill reads the list into the array from both ends at once: 0, from the front, goes into entry 0."},
            {6, "The fill reads the list into the array from both ends at once: 23, from the back, goes into entry 39."},
            {44, "The fill reads the list into the array from both ends at once: 20, from the back, goes into entry 20. "
                 "The array now holds every node in list order; the list is not touched until the relink."},
            {45, "Compare 0 with 17: 0 <= 17, so 17 need not come before 0 (the entry sort: taking a run of entries)."},
            {125, "The entry sort takes a run in the array: entries 0..23, 24 values from 0 to 39, a short run "
                  "lengthened by insertion."},
            {127, "The entry sort takes a run in the array: entries 24..25, 2 values from 8 to 25, found in order."},
            {128, "Compare 39 with 8: 39 > 8, so 8 comes before 39 (the entry sort: merging two runs of entries)."},
            {157, "Entries 0..23 and entries 24..25 merge in the array, the shorter run through a buffer: 26 values in "
                  "order from 0 to 39."},
            {158, "Part 1 of the array, entries 0..25, is sorted; the rest of the array lent it a buffer and holds the "
                  "list's order again, for the next part."},
            {196, "Part 2 of the array, entries 26..39, is sorted: every part is, and the relink merges them straight "
                  "into the list, writing each node's links once."},
            // The relink merges the whole list into its buffer (47 comparisons) before it writes a link.
            {197, "Compare 21 with 1: 21 > 1, so 1 comes before 21 (the relink: merging the sorted parts of the array "
                  "into a buffer, ahead of writing their links)."},
            {243, "Compare 37 with 36: 37 > 36, so 36 comes before 37 (the relink: merging the sorted parts of the "
                  "array into a buffer, ahead of writing their links). The buffer holds the next 40 values in order: "
                  "the relink now writes their links, one node at a time."},
            {244, "The relink takes 0 next: it already follows the values placed before it, so no link changes."},
            {245, "The relink takes 1 next and links it in front of 17, the first value not yet placed: three links "
                  "change."},
            {283, "Sorted: 197 comparisons, 36 moves, 3 runs merged in 1 merge of entries; each node relinked at most "
                  "once."},
        });
    // A list wholly descending is reversed; a short one sorted apart.
    std::vector<std::int32_t> down;
    // Counts down from 40 to 1 without equal neighbours, so every pair is out of order.
    for (int v = 40; v >= 1; --v) down.push_back(v);
    // 40 values have 39 neighbouring pairs, compared at positions 1 to 39, so position 40 is the
    // first move of the reversal.
    ExpectNarration(down, TraceSort::Fast,
                    {{40, "The list descends wholly, so it is reversed: 39 goes in front of 40, the first value: "
                          "three links change."}});
    // Moving 1, then 2, then 3 to the end turns 3 1 2 into 3 2 1, then 3 1 2, then 1 2 3. Position
    // 7 is the first of these moves, which is why the smallest value is said to go to the end.
    ExpectNarration({3, 1, 2}, TraceSort::Fast,
                    {{6, "Compare 1 with 2: 1 <= 2, so 2 need not come before 1 (a list this short is sorted by "
                         "insertion in a small array of its own, then relinked)."},
                     {7, "The short list's nodes are linked in their sorted order: 1 goes to the end of the list: "
                         "three links change."}});
}

// Descending order and a swapped first pair.
TEST(Narration, SaysTheComparisonAsTheOrderAsksIt) {
    // The last argument, true, asks for descending order, which the helper never does. An
    // ascending pair is now the one out of order, so "1 < 2" leads to a move here, where "1 <= 3"
    // led to none in the first test.
    TraceReplay replay(RecordTrace(std::vector<std::int32_t>{1, 2}, TraceSort::Tessik, true));
    replay.SeekTo(1);
    // The comparison decides the move that follows it, so the sentence tells both, the move after
    // "Next".
    EXPECT_EQ(Narrate(replay), "Compare 1 with 2: 1 < 2, so 2 comes before 1 (looking for run 1). Next, the "
                               "value 2 moves in front of 1: three links change (the first pair of a run was out of "
                               "order).");
    // One step later the move is told by itself, with the same reason in brackets.
    replay.SeekTo(2);
    EXPECT_EQ(Narrate(replay), "The value 2 moves in front of 1: three links change (the first pair of a run was out "
                               "of order).");
}

}  // namespace
