// The program's three windows, created once for the whole test program in
// the order and the way the program itself creates them, and ended as the
// program's exit ends them: their destroy handlers run in reverse order
// (the options window's saves), and the windows go with the process. The
// options window reads and writes "Options.ini" beside this test program;
// what was there before comes back.
#pragma once

#include "../../src/winui/Application.h"

namespace program_windows {

winui::Application& App();

}  // namespace program_windows
