// Saves two sets of values into a profile file by turns, for ever, through
// the program's own safe save: the kill test ends it at random moments.
//     saver.exe FILE
#include <string>
#include <vector>

#include "../../src/profile/SafeProfileSave.h"
#include "SaverValues.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    for (int round = 0;; ++round) {
        try {
            profile::SaveProfileValues(argv[1], "tools", saver::Values(round % 2 == 0 ? 'a' : 'b'));
        } catch (...) {
            // a refused save is the test's to find in the file
        }
    }
}
