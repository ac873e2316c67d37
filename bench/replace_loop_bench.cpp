// Timings of the replace-all loop, run by hand:
//
//   replace_loop_bench
//
// A subject of 10 million UTF-16 code units holds 1,000 to 1,000,000
// occurrences of "key", each replaced by a longer text, so the working text
// grows with every match. If each replacement rebuilt the text behind it the
// time per match would grow with the number of matches; with the gap buffer
// it stays flat. "ns per match" subtracts the time of a search over the same
// subject that finds nothing, so what remains is the work of the matches;
// "x prev" compares it with the row before (ten times fewer matches): about 1
// for linear growth (less while fixed costs still show), about 10 for
// quadratic. Small rows are noisy on a busy machine.
#include "engine/replace.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace sorvane;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kSubjectUnits = 10'000'000;

// `matches` occurrences of the word "key" spread evenly over filler text.
std::u16string MakeSubject(std::size_t matches)
{
    std::u16string subject;
    subject.reserve(kSubjectUnits);
    const std::u16string filler = u"lorem ipsum dolor sit amet, consectetur adipiscing elit\r\n";
    const std::size_t spacing = kSubjectUnits / std::max<std::size_t>(matches, 1);
    for (std::size_t i = 0; i < matches; ++i) {
        subject += u" key ";
        const std::size_t target = (i + 1) * spacing;
        while (subject.size() < target)
            subject += filler.substr(0, std::min(filler.size(), target - subject.size()));
    }
    subject.resize(kSubjectUnits, u'.');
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

struct Workload {
    const char* name;
    MatchOptions options;
    const char16_t* search;
    const char16_t* replacement;
};

}  // namespace

int main()
{
    const Workload workloads[] = {
        {"regex (k)(e)(y) -> template", {true, false, true}, u"(k)(e)(y)", u"<$3$2$1:\\U1${2}-replaced>"},
        {"regex with lookbehind", {true, false, true}, u"(?<=[a-z\\r\\n>., ]{3})key", u"<key-replaced-by-longer>"},
        {"whole word", {false, true, true}, u"key", u"<key-replaced-by-longer>"},
        {"plain caseless", {false, false, false}, u"KEY", u"<key-replaced-by-longer>"},
    };
    const std::size_t counts[] = {1'000, 10'000, 100'000, 1'000'000};

    std::printf("subject: %zu UTF-16 code units\n\n", kSubjectUnits);
    for (const Workload& w : workloads) {
        const Replacer replacer(w.search, w.replacement, w.options);
        const double scan = Time(replacer, MakeSubject(0));
        std::printf("%s   (search finding nothing: %.1f ms)\n", w.name, scan * 1e3);
        std::printf("  %10s %10s %12s %14s %10s\n", "matches", "ms", "result MB", "ns per match", "x prev");
        double previous = 0;
        for (std::size_t count : counts) {
            const std::u16string subject = MakeSubject(count);
            std::size_t resultSize = 0;
            const double seconds = Time(replacer, subject, &resultSize);
            const double perMatch = std::max(seconds - scan, 0.0) / static_cast<double>(count) * 1e9;
            std::printf("  %10zu %10.1f %12.1f %14.1f", count, seconds * 1e3,
                        static_cast<double>(resultSize) * 2 / 1e6, perMatch);
            if (previous > 0)
                std::printf(" %10.2f", perMatch / previous);
            std::printf("\n");
            previous = perMatch;
        }
        std::printf("\n");
    }
    std::printf("x prev: ns per match against the row above; about 1 (or below) means linear growth.\n");
    return 0;
}
