// The twelve program slots: the one table every other part of the program
// takes a slot's texts, keys and page from. The texts are the program's own,
// spelled exactly so, and compiled to Windows-1251.
#pragma once

#include <array>
#include <string>

inline constexpr int kSlotCount = 12;

struct Slot {
    int number;                 // 1 to 12; ascending is the launch order
    const char* checkBoxCaption;
    const char* pageCaption;
    int page;                   // among the options window's 13 pages; page 1 holds the check boxes
    const char* prompt;
    const char* pathKey;
    const char* flagKey;
};

// The state of one slot, as the options window holds it.
struct SlotState {
    bool enabled = true;
    std::string path = "C:\\";
};
using SlotStates = std::array<SlotState, kSlotCount>;

// In ascending slot number: kSlots[n - 1] is slot n.
extern const std::array<Slot, kSlotCount> kSlots;

inline constexpr const char kDefaultPath[] = "C:\\";
inline constexpr int kDefaultFlag = 1;
