// The end-to-end harness: drives the real Kestrum.exe as a user would and
// waits for conditions with a deadline, never for a fixed time. Everything
// is in namespace e2e, one header per responsibility:
//
//   harness/Process.h         waiting (WaitUntil), a started program (Launcher),
//                             processes by name, the started programs' ender
//   harness/Session.h         the launcher and its folder, made from SessionArgs
//                             (settings text, stand-in programs, exe name):
//                             start, main window, options window, slot pages,
//                             close, what the stand-ins recorded
//   harness/WindowReads.h     reads across processes: texts, places, styles,
//                             focus, tab row, menu bar, window lists, rect text
//   harness/Input.h           real input: foreground, clicks, keys, close button
//   harness/Screen.h          window tree as text, screenshot, screen dpi, whether
//                             this process is per-monitor DPI aware (its manifest,
//                             harness/PerMonitorDpiAware.rc, goes into every program
//                             that links the harness)
//   harness/Evidence.h        both kept under the build tree, named after the test
//   harness/SettingsOracle.h  the settings file as the profile functions read it,
//                             and what the launcher should load and save
//   harness/Faults.h          immutable file or folder, locked file, folder in the
//                             file's place
//   harness/ResourceCounts.h  the launcher's GDI objects, handles and windows
//
// What the tests know of the program (captions, window classes, the slot
// count) is tests/common/ProgramFacts.h. The leak verdict on counts is
// tests/common/Growth.h, the started child
// processes tests/common/Processes.h.
#pragma once

#include "../common/ProgramFacts.h"
#include "harness/Evidence.h"
#include "harness/Faults.h"
#include "harness/Input.h"
#include "harness/Process.h"
#include "harness/ResourceCounts.h"
#include "harness/Screen.h"
#include "harness/Session.h"
#include "harness/SettingsOracle.h"
#include "harness/WindowReads.h"
