// The main window and the launch run.
#pragma once

#include <string>

#include "../winui/Application.h"
#include "SlotTable.h"

class TForm1 : public winui::Form {
public:
    explicit TForm1(winui::Application& app);

    void Button1Click();  // "OK": the launch run, then close
    void Button2Click();  // "Настройки": the options window
};

extern TForm1* Form1;

// Starts the program at `path` if the path names an existing file; a path
// that does not, or a start the system refuses, is skipped without a word.
void RunProgram(const std::string& path);

// The existence test of RunProgram: the path names a file (not a folder)
// whose last-write time can be told as an MS-DOS date, 1980 to 2107.
bool IsExistingFile(const std::string& path);

// The command line a program is started with: its path, in double quotes
// when it holds a blank or a tab, so the program sees one argument.
std::string CommandLineFor(const std::string& path);

// Tries slots 1 to 12 in order: an enabled slot runs its path, a disabled
// one runs the empty path, which starts nothing.
void LaunchRun(const SlotStates& slots);
