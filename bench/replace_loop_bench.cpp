// Timings of the replace-all loop, run by hand:
//
//   replace_loop_bench
//
// Every occurrence of the word "key" is replaced by a longer text, so the
// working text grows with every match. Two tables per workload:
//
//  - fixed subject: 10 million UTF-16 code units holding 1,000 to 1,000,000
//    occurrences. "ns per match" subtracts the time of a search over the same
//    subject that finds nothing, so what remains is the work of the matches.
//  - fixed density: one occurrence per 10 code units, the subject growing
//    with the number of matches. Linear work keeps the time per match flat
//    ("x prev", against the row with ten times fewer matches, stays near 1);
//    rebuilding the text behind each replacement would multiply it by about
//    10 from row to row.
//
// Rows of a few milliseconds are noisy on a busy machine. Freed memory is
// kept for the next run (see main), so that the best of five runs measures
// the loop rather than the kernel handing out fresh pages.
#include "engine/replace.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace sorvane;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kSubjectUnits = 10'000'000;
constexpr std::size_t kCounts[] = {1'000, 10'000, 100'000, 1'000'000};

// `matches` occurrences of the word "key" spread evenly over `units` code units of filler.
std::u16string MakeSubject(std::size_t matches, std::size_t units)
{
    std::u16string subject;
    subject.reserve(units);
    const std::u16string filler = u"lorem ipsum dolor sit amet, consectetur adipiscing elit\r\n";
    const std::size_t spacing = units / std::max<std::size_t>(matches, 1);
    for (std::size_t i = 0; i < matches; ++i) {
        subject += u" key ";
        const std::size_t target = (i + 1) * spacing;
        while (subject.size() < target)
            subject += filler.substr(0, std::min(filler.size(), target - subject.size()));
    }
    subject.resize(units, u'.');
    return subject;
}

// Best of five runs, in seconds.
double Time(const Replacer& replacer, const std::u16string& subject, std::size_t* resultSize = nullptr)
{
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        const auto start = Clock::now();
        const std::u16string result = replacer.Apply(subject);
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
        if (resultSize)
            *resultSize = result.size();
    }
    return best;
}

void PrintRow(std::size_t count, double seconds, std::size_t resultSize, double perMatch, double& previous)
{
    std::printf("  %10zu %10.1f %12.1f %14.1f", count, seconds * 1e3, static_cast<double>(resultSize) * 2 / 1e6,
                perMatch);
    if (previous > 0 && perMatch > 0)
        std::printf(" %10.2f", perMatch / previous);
    std::printf("\n");
    previous = perMatch;
}

void PrintHeader(const char* title)
{
    std::printf("  %s\n  %10s %10s %12s %14s %10s\n", title, "matches", "ms", "result MB", "ns per match", "x prev");
}

struct Workload {
    const char* name;
    MatchOptions options;
    const char16_t* search;
    const char16_t* replacement;
};

}  // namespace

int main()
{
    // Large blocks would otherwise be mapped and unmapped on every run.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    const Workload workloads[] = {
        {"regex (k)(e)(y) -> template", {true, false, true}, u"(k)(e)(y)", u"<$3$2$1:\\U1${2}-replaced>"},
        {"regex with lookbehind", {true, false, true}, u"(?<=[a-z\\r\\n>., ]{3})key", u"<key-replaced-by-longer>"},
        {"whole word", {false, true, true}, u"key", u"<key-replaced-by-longer>"},
        {"plain exact", {false, false, true}, u"key", u"<key-replaced-by-longer>"},
        {"plain caseless", {false, false, false}, u"KEY", u"<key-replaced-by-longer>"},
    };

    for (const Workload& w : workloads) {
        const Replacer replacer(w.search, w.replacement, w.options);
        std::printf("%s\n", w.name);

        const double scan = Time(replacer, MakeSubject(0, kSubjectUnits));
        char title[128];
        std::snprintf(title, sizeof title, "fixed subject of %zu code units (finding nothing: %.1f ms)", kSubjectUnits,
                      scan * 1e3);
        PrintHeader(title);
        double previous = 0;
        for (std::size_t count : kCounts) {
            std::size_t resultSize = 0;
            const double seconds = Time(replacer, MakeSubject(count, kSubjectUnits), &resultSize);
            PrintRow(count, seconds, resultSize, std::max(seconds - scan, 0.0) / static_cast<double>(count) * 1e9,
                     previous);
        }

        PrintHeader("fixed density: one match per 10 code units");
        previous = 0;
        for (std::size_t count : kCounts) {
            std::size_t resultSize = 0;
            const double seconds = Time(replacer, MakeSubject(count, count * 10), &resultSize);
            PrintRow(count, seconds, resultSize, seconds / static_cast<double>(count) * 1e9, previous);
        }
        std::printf("\n");
    }
    return 0;
}
