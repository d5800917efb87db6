// What the tests know of the program: its windows' captions and classes and
// the number of slots, read from the program's own tables wherever they are
// in a header, so that a caption changed in the program is changed for every
// test at once. tests/e2e/ProgramFactsTest.cpp holds each of them to the
// text the user sees, and fails there first when one changes.
#pragma once

#include "../../src/app/SlotTable.h"
#include "../../src/app/Unit1.form.h"
#include "../../src/app/Unit2.form.h"
#include "../../src/app/Unit3.form.h"

namespace facts {

// Slots 1 to kSlotCount, in launch order.
inline constexpr int kSlotCount = ::kSlotCount;

// Captions of the main, options and About windows, and of the options
// window's first page (the one with the check boxes).
inline constexpr const char* kMainCaption = kForm1.caption;
inline constexpr const char* kOptionsCaption = kForm2.caption;
inline constexpr const char* kAboutCaption = kForm3.caption;
inline constexpr const char* kOptionsPageCaption = ::kOptionsPageCaption;

// The window classes the window layer registers (in its own sources, which
// no header shows): every form, and the application object's window.
inline constexpr char kFormClass[] = "KestrumForm";
inline constexpr char kApplicationClass[] = "KestrumApplication";

}  // namespace facts
