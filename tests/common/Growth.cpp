/*
 * Compares how much a count grew before and after its middle sample and writes the numbers into a
 * message; only the later growth decides the verdict.
 */
#include "Growth.h"

namespace testing_support {

namespace {

std::string Signed(long n) { return (n >= 0 ? "+" : "") + std::to_string(n); }

}  // namespace

GrowthVerdict JudgeGrowth(const std::vector<long>& samples, long allowance) {
    GrowthVerdict verdict;
    std::string list;
    for (const long sample : samples) list += (list.empty() ? "" : " ") + std::to_string(sample);
    // Fewer than three samples count as a leak, so a run that measured too little cannot pass.
    if (samples.size() < 3) {
        verdict.leaking = true;
        verdict.description = "too few samples to judge (" + list + ")";
        return verdict;
    }
    // For 10, 40, 41, 41, 42 the middle is index 2: +31, then +1, which an allowance of 2 lets
    // pass.
    const std::size_t middle = (samples.size() - 1) / 2;
    verdict.firstHalf = samples[middle] - samples.front();
    verdict.secondHalf = samples.back() - samples[middle];
    verdict.leaking = verdict.secondHalf > allowance;
    verdict.description = "samples " + list + ": " + Signed(verdict.firstHalf) + " in the first half, " +
                          Signed(verdict.secondHalf) + " in the second (allowed +" + std::to_string(allowance) +
                          ")" + (verdict.leaking ? ", still rising: a leak" : "");
    return verdict;
}

}  // namespace testing_support
