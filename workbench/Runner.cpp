/*
 * Carries out a benchmark plan and reduces the timings to one Result for each contender in each
 * block. RunPlan checks the plan, makes the input once for each shape and size, and then, for
 * every direction, layout and element, counts operations in an untimed pass before it times rounds
 * of batches. Summarise turns the samples into medians and spreads, from which the ratios to the
 * baseline and the floor follow. ShortOfRoom is a separate estimate of the memory a plan needs;
 * RunPlan does not call it, so a caller that wants it must ask first.
 */
#include "workbench/Runner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <stdexcept>

#include "memory/AvailableMemory.h"

namespace tessik::bench {

namespace {

using Clock = std::chrono::steady_clock;

// The generator path covers only this one combination; any other block sorts the values passed in,
// even when the plan asks for filling from the generator.
bool FillsFromGenerator(const Plan& plan, Shape shape, Setup setup) {
    return plan.fillFromGenerator && shape == Shape::Random && setup.element == Element::Int32 &&
           setup.layout == Layout::Ordered;
}

void Check(const Plan& plan) {
    if (plan.repeat < 1) throw std::invalid_argument("at least one timed run");
    if (plan.warmup < 0) throw std::invalid_argument("a negative number of warm-up runs");
    for (int32_t n : plan.sizes)
        if (n < 1) throw std::invalid_argument("sizes start at 1");
    // MakeRun does not look at the contender on the generator path, so another one listed here
    // would have the engine's times under its name.
    if (plan.fillFromGenerator)
        for (Contender c : plan.contenders)
            if (c != Contender::Engine)
                throw std::invalid_argument("only the engine fills its list from the generator");
}

std::unique_ptr<PreparedSort> MakeRun(const Plan& plan, Contender c, Shape shape, int32_t n,
                                      const std::vector<int32_t>& values, bool descending,
                                      Setup setup) {
    // The values are not read on this path, which is why RunPlan may pass an empty vector.
    if (FillsFromGenerator(plan, shape, setup))
        return PrepareEngineFromGenerator(n, plan.seed, plan.range, descending);
    return Prepare(c, values, descending, setup);
}

// A batch of fresh containers sorted, each phase timed over the whole batch;
// the milliseconds of each phase per container. The containers are built
// and freed outside the timed part.
std::vector<double> TimeBatch(const std::function<std::unique_ptr<PreparedSort>()>& make,
                              int32_t batch) {
    std::vector<std::unique_ptr<PreparedSort>> runs;
    runs.reserve(static_cast<size_t>(batch));
    // All containers are built before the first clock reading, so building costs nothing in the
    // figures. The batch must be at least 1, since the number of phases is read from the first
    // run; BatchOf sees to that.
    for (int32_t i = 0; i < batch; ++i) runs.push_back(make());
    std::vector<double> ms(static_cast<size_t>(runs.front()->Phases()));
    for (size_t p = 0; p < ms.size(); ++p) {
        const auto t0 = Clock::now();
        // One phase runs over the whole batch before the next begins, so a short phase is timed as
        // one long stretch. If 300 containers take 6 ms, the phase counts as 0.02 ms.
        for (auto& run : runs) run->RunPhase(static_cast<int>(p));
        const auto t1 = Clock::now();
        ms[p] = std::chrono::duration<double, std::milli>(t1 - t0).count() / batch;
    }
    // The containers have to be destroyed first, or their memory would still be in use when the
    // release is asked for.
    runs.clear();
    ReleaseFreedMemory();
    return ms;
}

// The share of the plan's work a sort of n values stands for, for the
// estimate of the time left: larger elements cost more to build and move.
double Weight(int32_t n, Element e) {
    // These weights shape only the estimate of the time left, not a measured figure: 1,000
    // String16 values weigh 3,000, as much as 3,000 Int32 values.
    const double perValue = e == Element::Int32                                    ? 1.0
                            : e == Element::String16 || e == Element::String48 ? 3.0
                                                                               : 1.5;
    return perValue * n;
}

std::vector<Contender> TimedIn(const Plan& plan, Element element) {
    std::vector<Contender> timed;
    for (Contender c : plan.contenders)
        if (Runs(c, element)) timed.push_back(c);
    // Ratios need the baseline's time, so it is timed even when it was not asked for. RunPlan
    // reports only the plan's own contenders, so it then adds no result of its own.
    if (plan.baseline && std::find(timed.begin(), timed.end(), *plan.baseline) == timed.end())
        timed.push_back(*plan.baseline);
    return timed;
}

// Ascending comes first when both are asked for. With neither, the list is empty and the plan
// yields no results.
std::vector<bool> Directions(const Plan& plan) {
    std::vector<bool> d;
    if (plan.ascending) d.push_back(false);
    if (plan.descending) d.push_back(true);
    return d;
}

}  // namespace

// Small sizes are sorted many at a time, so that each clock reading spans about kBatchValues
// values. Above that size the quotient is 0 and is raised to 1; the inner max keeps n = 0 from
// dividing by zero.
int32_t BatchOf(int32_t n) { return std::max<int32_t>(1, kBatchValues / std::max<int32_t>(n, 1)); }

// Takes a copy because it sorts, so the caller's samples keep their order. For 1, 2, 4 and 9 the
// median is (2 + 4) / 2 = 3 and the mean 4. No samples give a default Timing.
Timing Summarise(std::vector<double> ms) {
    Timing t;
    if (ms.empty()) return t;
    std::sort(ms.begin(), ms.end());
    const size_t n = ms.size();
    t.median = n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
    t.min = ms.front();
    t.max = ms.back();
    double sum = 0;
    for (double x : ms) sum += x;
    t.mean = sum / static_cast<double>(n);
    double squares = 0;
    for (double x : ms) squares += (x - t.mean) * (x - t.mean);
    // The sample deviation, dividing by n - 1: for 1, 2, 4 and 9 the squares sum to 38, and the
    // root of 38 / 3 is about 3.56. One sample gives 0 instead of 0 / 0.
    t.stddev = n > 1 ? std::sqrt(squares / static_cast<double>(n - 1)) : 0;
    return t;
}

// An empty result means no shortfall was found. Only the largest size is looked at, as it needs
// the most.
std::optional<std::string> ShortOfRoom(const Plan& plan) {
    if (plan.sizes.empty()) return std::nullopt;
    const int32_t n = *std::max_element(plan.sizes.begin(), plan.sizes.end());
    // The shared values (none when filled from the generator), the scattered
    // layout's order and node table while a list is built, and beside them
    // one contender's container at a time.
    const bool shared = !(plan.fillFromGenerator && plan.shapes == std::vector{Shape::Random});
    uint64_t perValue = shared ? sizeof(int32_t) : 0;
    if (std::find(plan.layouts.begin(), plan.layouts.end(), Layout::Scattered) != plan.layouts.end())
        perValue += sizeof(uint32_t) + sizeof(void*);
    size_t largest = 0;
    for (Element e : plan.elements)
        for (Contender c : TimedIn(plan, e)) largest = std::max(largest, BytesPerValue(c, e));
    // Say 4 bytes of shared values, 12 for the scattered layout with 8-byte pointers, and 24 for
    // the largest container: 40 bytes a value, or 40,000,000 for a million.
    perValue += largest;
    if (const auto shortfall = ShortOfMemory(static_cast<uint64_t>(n) * perValue))
        return "not enough memory for " + std::to_string(n) + " values: " +
               DescribeShortfall(*shortfall);
    return std::nullopt;
}

std::vector<Result> RunPlan(const Plan& plan, const ProgressFn& progress) {
    Check(plan);
    const std::vector<bool> directions = Directions(plan);

    // The work in sorts of a value, for the estimate of what is left.
    double total = 0, done = 0;
    // Each contender does one counting sort and then a batch in every round: with 1 warm-up, 5
    // runs and batches of 10, 1 + 6 * 10 = 61 sorts. What is added to done below must follow the
    // same sum, or the estimate will not end at zero.
    for (int32_t n : plan.sizes)
        for (Element e : plan.elements)
            total += Weight(n, e) * static_cast<double>(TimedIn(plan, e).size()) *
                     static_cast<double>(1 + (plan.warmup + plan.repeat) * BatchOf(n)) *
                     static_cast<double>(plan.shapes.size() * directions.size() *
                                         plan.layouts.size());
    const auto start = Clock::now();
    const auto say = [&](const std::string& what) {
        if (!progress) return;
        std::optional<double> left;
        // Assumes the rest goes at the pace so far: 10 s for 200 of 1,000 units leaves 10 / 200 *
        // 800 = 40 s. Before any work is done there is no pace, so no estimate is given.
        if (done > 0)
            left = std::chrono::duration<double>(Clock::now() - start).count() / done *
                   (total - done);
        progress(what, left);
    };

    std::vector<Result> results;
    for (Shape shape : plan.shapes)
        for (int32_t n : plan.sizes) {
            const bool fromGenerator = FillsFromGenerator(plan, shape, {});
            // Made once and shared by every block of this shape and size, so that contenders sort
            // the same input.
            const std::vector<int32_t> values =
                fromGenerator ? std::vector<int32_t>{} : MakeValues(shape, n, plan.seed, plan.range);
            for (bool descending : directions)
                for (Layout layout : plan.layouts)
                    for (Element element : plan.elements) {
                        const Setup setup{layout, element};
                        const std::string block =
                            std::string(ShapeName(shape)) + ", " + std::to_string(n) +
                            " values, " + (descending ? "descending" : "ascending") + ", " +
                            std::string(LayoutName(layout)) + ", " +
                            std::string(ElementName(element));
                        std::vector<Contender> timed = TimedIn(plan, element);
                        const double w = Weight(n, element);

                        std::map<Contender, OperationCounts> counts;
                        for (Contender c : timed) {
                            say(block + ": " + std::string(InfoOf(c).name) + ", counting");
                            if (FillsFromGenerator(plan, shape, setup)) {
                                // On this path a real sort takes the place of CountOperations: its
                                // order is checked, then the counts it kept itself are read. The
                                // run ends with this branch, before the memory is released below.
                                auto run = MakeRun(plan, c, shape, n, values, descending, setup);
                                run->Sort();
                                if (!run->InOrder())
                                    throw std::logic_error("engine left the values out of order");
                                counts[c] = *run->OwnCounts();
                            } else {
                                counts[c] = CountOperations(c, values, descending, setup);
                            }
                            ReleaseFreedMemory();
                            done += w;
                        }
                        // The timed runs one contender after another, so that
                        // a noisy moment of the machine hits all of them alike.
                        // Each round starts one contender further on: what a
                        // run leaves behind (the kernel still tidying the
                        // memory it returned, say) then falls on every
                        // contender in turn rather than always on the one
                        // after it.
                        std::map<Contender, std::vector<double>> ms;
                        std::map<Contender, std::vector<std::vector<double>>> phaseMs;
                        const int32_t batch = BatchOf(n);
                        const int32_t rounds = plan.warmup + plan.repeat;
                        for (int32_t k = 0; k < rounds; ++k) {
                            const bool warm = k < plan.warmup;
                            // With contenders A, B and C the rounds go ABC, BCA, CAB. The order of
                            // timed is therefore changed from here on.
                            if (k > 0) std::rotate(timed.begin(), timed.begin() + 1, timed.end());
                            for (Contender c : timed) {
                                say(block + ": " + std::string(InfoOf(c).name) +
                                    (warm ? ", warm-up " + std::to_string(k + 1) + " of " +
                                                std::to_string(plan.warmup)
                                          : ", run " + std::to_string(k - plan.warmup + 1) +
                                                " of " + std::to_string(plan.repeat)));
                                const std::vector<double> t = TimeBatch(
                                    [&] { return MakeRun(plan, c, shape, n, values, descending, setup); },
                                    batch);
                                // Warm-up times are thrown away, but the work still counts towards
                                // done.
                                if (!warm) {
                                    // A contender's time is the sum of its phases. The parts are
                                    // kept separately only when there is more than one, as a
                                    // single phase would repeat the whole.
                                    double sum = 0;
                                    for (double x : t) sum += x;
                                    ms[c].push_back(sum);
                                    if (t.size() > 1) {
                                        phaseMs[c].resize(t.size());
                                        for (size_t p = 0; p < t.size(); ++p) phaseMs[c][p].push_back(t[p]);
                                    }
                                }
                                done += w * batch;
                            }
                        }
                        const double base = plan.baseline ? Summarise(ms[*plan.baseline]).median : 0;
                        // Uses count because indexing the map would add an empty entry for a floor
                        // that was not timed.
                        const bool floorTimed = ms.count(Contender::Floor) > 0;
                        const double floorMs = floorTimed ? Summarise(ms[Contender::Floor]).median : 0;
                        // Goes through the plan's list, not timed, which has been rotated and may
                        // hold an added baseline. The Runs test matches TimedIn's, so each
                        // contender kept here has samples.
                        for (Contender c : plan.contenders) {
                            if (!Runs(c, element)) continue;
                            Result r{shape, n, descending, layout, element, c,
                                     Summarise(ms[c]), counts[c], std::nullopt, std::nullopt,
                                     {}, batch};
                            // A median of 3 ms against a baseline of 4 ms gives 0.75. A baseline
                            // that measured 0 leaves the ratio empty rather than dividing by it.
                            if (plan.baseline && base > 0) r.ratio = r.ms.median / base;
                            if (floorTimed && floorMs > 0) r.floorRatio = r.ms.median / floorMs;
                            for (std::vector<double>& p : phaseMs[c]) r.phases.push_back(Summarise(p));
                            // Added block by block, which keeps a block's results adjacent for
                            // FormatTable.
                            results.push_back(r);
                        }
                    }
        }
    return results;
}

}  // namespace tessik::bench
