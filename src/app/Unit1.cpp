/*
 * Runs the chosen programs when the user presses OK in the small start window. The handlers reach
 * the options window through Form2, so it must exist before the first click. LaunchRun walks the
 * slot table and hands one path per slot to RunProgram, which checks the file before starting it.
 */
#include "Unit1.h"

#include "Unit1.form.h"
#include "Unit2.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(winui::Application& app) : Form(app, kForm1, kForm1Controls) {
    At(Form1Row::Button1).OnClick = [this] { Button1Click(); };
    At(Form1Row::Button2).OnClick = [this] { Button2Click(); };
}

// "OK": the launch run, then the program closes.
void TForm1::Button1Click() {
    LaunchRun(Form2->CurrentSlotStates());
    Close();
}

// "Настройки": the options window.
void TForm1::Button2Click() { Form2->ShowModal(); }

bool IsExistingFile(const std::string& path) {
    WIN32_FIND_DATAA found;
    if (!base::FindHandle(::FindFirstFileA(path.c_str(), &found))) return false;  // closed again at once
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
    FILETIME local;
    WORD date, time;
    return ::FileTimeToLocalFileTime(&found.ftLastWriteTime, &local) && ::FileTimeToDosDateTime(&local, &date, &time);
}

// C:\Bots\a.exe passes unchanged, while C:\My Bots\a.exe gains quotes, or its blank would part it
// into two arguments.
std::string CommandLineFor(const std::string& path) {
    if (path.find_first_of(" \t") == std::string::npos) return path;
    return '"' + path + '"';
}

void RunProgram(const std::string& path) {
    if (!IsExistingFile(path)) return;

    STARTUPINFOA startup{};
    static_assert(sizeof startup == 68, "the start-up record of a 32-bit program");
    startup.cb = sizeof startup;
    // The system ignores wShowWindow unless STARTF_USESHOWWINDOW is set.
    startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_FORCEONFEEDBACK;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION started{};
    std::string commandLine = CommandLineFor(path);  // CreateProcessA may write to it
    if (::CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                         nullptr, &startup, &started)) {
        // Nobody waits for the program: let go of its handles straight away.
        base::KernelHandle process(started.hProcess);
        base::KernelHandle thread(started.hThread);
    }
}

void LaunchRun(const SlotStates& slots) {
    for (const Slot& slot : kSlots) {
        const SlotState& state = slots[slot.number - 1];
        RunProgram(state.enabled ? state.path : std::string());
    }
}
