#pragma once

// The relink: the sorted parts of the array merged straight into the list
// in one pass, which writes each node's links once and leaves every node
// already in place where it is (docs/relinking-sort.md, "Relink").

#include <algorithm>
#include <cstddef>
#include <iterator>

#include <tessik/detail/config.h>
#include <tessik/detail/gallop.h>
#include <tessik/detail/list_ops.h>
#include <tessik/detail/phase_hooks.h>
#include <tessik/detail/prefetch.h>

namespace tessik::detail {

template <class L, class Entries>
class relinker {
public:
    using It = typename L::iterator;
    using entry = typename Entries::entry;

    static constexpr std::size_t kMaxParts = 64;
    static constexpr std::size_t kAhead = 16;        // prefetch distance in a part, in entries
    static constexpr std::size_t kRelinkAhead = 16;  // nodes prefetched ahead of their relinking
    static constexpr std::size_t kStage = 128;       // most entries a stage holds
    static constexpr std::size_t kStreak = 8;        // a stage searches ahead once stretches are longer
    // All stages' room: 16 KiB of stack, or for an iterator too large for
    // that, room for two entries a stage (four for stage 0).
    static constexpr std::size_t kPool = std::max<std::size_t>(16384 / sizeof(entry), 2 * (kMaxParts + 1));

    // a[0, bounds[parts]) holds the list's every node once, in sorted parts.
    relinker(L& list, Entries& e, entry* a) : list_(list), e_(e), a_(a) {}

    bool less(const entry& x, const entry& y) { return e_.less(x, y); }

    // The final merge of the sorted parts a_[bounds[k], bounds[k + 1]),
    // straight into the list, through a chain of two-way merges: stage k
    // merges part k with what stage k + 1 gives (ties to part k) into a
    // short buffer, and stage 0's buffer is relinked in order. An entry of
    // part k passes k + 1 stages, about 1.5 on average. The merges run a
    // buffer's length at a time without a branch on the keys, a stretch of
    // one input that comes whole before the other's head is copied at once,
    // and relinking sees its next entries well in advance.
    void run(const std::size_t* bounds, std::size_t parts) {
        TESSIK_ASSERT(parts >= 1 && parts <= kMaxParts && bounds[0] == 0 && e_.fits());
        unplaced_ = list_.begin();
        end_ = list_.end();
        stage st[kMaxParts];
        entry pool[kPool];
        // Stage 0 gets twice the room of the others: its buffer is topped
        // up while it still holds the entries being prefetched.
        const std::size_t room = std::min<std::size_t>(kStage, kPool / (parts + 1));
        entry* room_left = pool;
        for (std::size_t k = 0; k + 1 < parts; ++k) {
            st[k].at = a_ + bounds[k];
            st[k].stop = a_ + bounds[k + 1];
            st[k].out = room_left;
            st[k].room = k == 0 ? 2 * room : room;
            room_left += st[k].room;
            for (std::size_t i = 0; i < kAhead && st[k].at + i < st[k].stop; ++i) prefetch_entry<Entries>(st[k].at[i]);
        }
        // The last part is the last stage's output as it stands.
        stage& last = st[parts - 1];
        last.at = last.stop = a_ + bounds[parts];
        last.out = a_ + bounds[parts - 1];
        last.wr = bounds[parts] - bounds[parts - 1];
        last.dry = true;
        stage& top = st[0];
        if (!top.dry) pull(st, 0);
        // Relinks stage 0's output; e and end in locals, which relinking's
        // stores cannot be taken to change.
        const entry* e = top.out;
        const entry* end = top.out + top.wr;
        const std::ptrdiff_t ahead = static_cast<std::ptrdiff_t>(kRelinkAhead);
        for (std::ptrdiff_t i = 0; i < ahead && i < end - e; ++i) prefetch_entry_node(e[i]);
        for (std::ptrdiff_t i = 0; i < ahead / 2 && i < end - e; ++i) prefetch_neighbours(e[i]);
        while (e < end) {
            place(e_.node(*e));
            ++e;
            if (end - e < ahead && !top.dry) {
                top.rd = static_cast<std::size_t>(e - top.out);
                pull(st, 0);
                e = top.out;
                end = top.out + top.wr;
            }
            // The entry due in kRelinkAhead steps, and the neighbours of the
            // one due in half as many.
            if (end - e >= ahead) prefetch_entry_node(e[ahead - 1]);
            if (end - e >= ahead / 2) prefetch_neighbours(e[ahead / 2 - 1]);
        }
    }

    // One stage of the final merge: its part's entries [at, stop) not yet
    // merged, and out[rd, wr) merged but not yet taken, out[0, room) in all.
    // dry: nothing more will come.
    struct stage {
        const entry* at;
        const entry* stop;
        entry* out;
        std::size_t room;
        std::size_t rd = 0;
        std::size_t wr = 0;
        bool dry = false;
        bool streaky = false;  // the inputs last changed seldom: search ahead
    };

    // Tops up the buffer of stage s of st (not the last), keeping what it
    // holds at its front.
    void pull(stage* st, std::size_t s) {
        stage& g = st[s];
        if (g.rd > 0) std::copy(g.out + g.rd, g.out + g.wr, g.out);
        std::size_t w = g.wr - g.rd;
        g.rd = 0;
        const std::ptrdiff_t ahead = static_cast<std::ptrdiff_t>(kAhead);
        const auto own = [&] {  // the rest of the room from the part alone
            const std::size_t m = std::min(g.room - w, static_cast<std::size_t>(g.stop - g.at));
            if (m == 0) return;
            std::copy(g.at, g.at + m, g.out + w);
            g.at += m;
            w += m;
            prefetch_run<Entries>(g.at - 1, g.stop, kAhead);
        };
        stage& r = st[s + 1];
        while (w < g.room) {
            if (r.rd == r.wr) {
                if (!r.dry) pull(st, s + 1);
                if (r.rd == r.wr) {
                    own();
                    break;
                }
            }
            // Neither input can run out within these m steps.
            const std::size_t m =
                std::min({g.room - w, static_cast<std::size_t>(g.stop - g.at), r.wr - r.rd});
            if (m == 0) {  // the part is done: the rest comes from the next stage
                const std::size_t k = std::min(g.room - w, r.wr - r.rd);
                std::copy(r.out + r.rd, r.out + r.rd + k, g.out + w);
                w += k;
                r.rd += k;
                continue;
            }
            const entry* p = g.at;
            const entry* q = r.out + r.rd;
            const entry* const qEnd = r.out + r.wr;
            entry* out = g.out + w;
            if (!less(*q, p[m - 1])) {
                out = std::copy(p, p + m, out);
                p += m;
                prefetch_run<Entries>(p - 1, g.stop, kAhead);
            } else if (less(q[m - 1], *p)) {
                out = std::copy(q, q + m, out);
                q += m;
            } else if (g.streaky) {
                // Long stretches from either input: each found by
                // doubling steps. Back to single steps once the inputs
                // change more often than every kStreak entries.
                std::size_t budget = m;  // entries this block may still take
                std::size_t changes = 0;
                for (;;) {
                    const entry* to = gallop(p, p + budget, [&](const entry& x) { return !less(*q, x); });
                    if (to != p) {
                        out = std::copy(p, to, out);
                        budget -= static_cast<std::size_t>(to - p);
                        p = to;
                        prefetch_run<Entries>(p - 1, g.stop, kAhead);
                        if (budget == 0) break;
                    }
                    // *q comes before *p: q's stretch before *p goes next.
                    const entry* from = q;
                    q = gallop(q, q + budget, [&](const entry& x) { return less(x, *p); });
                    out = std::copy(from, q, out);
                    budget -= static_cast<std::size_t>(q - from);
                    changes += 2;
                    if (budget == 0) break;
                }
                g.streaky = changes * kStreak <= m;
            } else {
                std::size_t changes = 0;
                bool was = false;
                for (std::size_t i = 0; i < m; ++i) {
                    const bool second = unpredictable(less(*q, *p));
                    *out++ = *(second ? q : p);
                    changes += second != was;
                    was = second;
                    q += second;
                    p += !second;
                    prefetch_entry<Entries>(p[std::min(ahead, g.stop - 1 - p)]);
                    prefetch_entry<Entries>(q[std::min(ahead, qEnd - 1 - q)]);
                    prefetch_deep(e_, p[std::min(ahead / 2, g.stop - 1 - p)]);
                    prefetch_deep(e_, q[std::min(ahead / 2, qEnd - 1 - q)]);
                }
                g.streaky = m >= 2 * kStreak && changes * kStreak <= m;
            }
            g.at = p;
            r.rd = static_cast<std::size_t>(q - r.out);
            w = static_cast<std::size_t>(out - g.out);
        }
        g.wr = w;
        g.dry = g.at == g.stop && r.dry && r.rd == r.wr;
    }

    TESSIK_PREFETCHES void prefetch_entry_node(const entry& e) { prefetch_node(e_.node(e)); }

    // The nodes whose links relinking e's node will write.
    TESSIK_PREFETCHES void prefetch_neighbours(const entry& e) {
        const It at = e_.node(e);
        if (at != list_.begin()) prefetch_node(std::prev(at));
        const It after = std::next(at);
        if (after != end_) prefetch_node(after);
    }

    // The list is the placed nodes in sorted order, then the others in their
    // first order, from unplaced_ on: x is placed next.
    void place(It x) {
        if constexpr (watches_phases<Entries>) e_.on_place(x, unplaced_);
        if (x == unplaced_) ++unplaced_;
        else relink_before(list_, unplaced_, x);
    }

    L& list_;
    Entries& e_;
    entry* const a_;
    It unplaced_{};
    It end_{};
};

}  // namespace tessik::detail
