// Saves two sets of values into a profile file by turns through the
// program's own safe save: for ever (the kill test ends it at random
// moments), or a given number of rounds (the trace of the save's order).
//     saver.exe FILE [ROUNDS]
#include <cstdlib>
#include <string>
#include <vector>

#include "../../src/profile/SafeProfileSave.h"
#include "SaverValues.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) return 2;
    const long rounds = argc == 3 ? std::strtol(argv[2], nullptr, 10) : -1;
    for (long round = 0; rounds < 0 || round < rounds; ++round) {
        try {
            profile::SaveProfileValues(argv[1], "tools", saver::Values(round % 2 == 0 ? 'a' : 'b'));
        } catch (...) {
            // a refused save is the test's to find in the file
        }
    }
    return 0;
}
