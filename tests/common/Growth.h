// Judges whether a count taken over many rounds of the same action shows a
// leak. A cache fills once in the first rounds and then stays; a leak goes
// on rising with the rounds. So the verdict looks only at the second half of
// the rounds: the count may rise there by no more than a small allowance.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct GrowthVerdict {
    bool leaking = false;
    long firstHalf = 0;   // growth from the first sample to the middle one
    long secondHalf = 0;  // growth from the middle sample to the last one
    std::string description;  // the samples and the verdict, for a message
};

// `samples` are the counts taken at equally spaced rounds, the first before
// any measured round (at least three samples; an odd number puts the middle
// sample at the very middle). The count leaks when it rises by more than
// `allowance` over the second half of the rounds.
GrowthVerdict JudgeGrowth(const std::vector<long>& samples, long allowance);

}  // namespace testing_support
