// Measures Kestrum.exe against the least programs that do its required work
// (the floors, plain C, built by scripts/bench.sh) and prints the figures:
//
// - start-up to the main window visible and idle, and the idle private bytes
//   and working set, against same_work.exe;
// - the time from WM_CLOSE to the process's end, against exit_floor.exe (the
//   plain save of 24 profile writes), in four cases: nothing changed in a
//   typical file; one path changed; one path changed in a file with 1,000
//   more sections; the same with 10,000 (the exit driver exitdrv.exe starts
//   the program, changes the file, posts WM_CLOSE and times the end);
// - the launch run of twelve programs against twelve bare CreateProcessA calls;
// - the executable's size and imports.
//
// Every figure is taken side by side: each round measures the launcher and
// its floor one right after the other (the order turning from round to
// round), so a slower moment of the machine weighs on both alike. A ratio is
// taken per round. Each round's figures and the machine's load are printed as
// they come and written as one line to a data file; a second call pools the
// rounds of several runs.
//
// Usage: kestrum_bench.exe FLOORS_FOLDER ROUNDS DATA_FILE   (one run)
//        kestrum_bench.exe --pool DATA_FILE...               (the pooled table)
// (run it through scripts/bench.sh)
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <psapi.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "../src/base/Handles.h"
#include "../tests/common/Files.h"
#include "../tests/common/StartRecords.h"
#include "../tests/e2e/Harness.h"

namespace {

using testing_support::TempDir;

constexpr int kPrograms = 12;
constexpr DWORD kDeadlineMs = 30000;
const char kCaption[] = "Kestrum";

// ---- time -------------------------------------------------------------------

double Milliseconds(LONGLONG ticks) {
    static const LONGLONG frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    return 1000.0 * static_cast<double>(ticks) / static_cast<double>(frequency);
}

LONGLONG Now() {
    LARGE_INTEGER t;
    ::QueryPerformanceCounter(&t);
    return t.QuadPart;
}

// The recorder writes the creation time of its process (GetProcessTimes), so
// the launch run is timed on the system clock in 100 ns units.
ULONGLONG SystemTime() {
    FILETIME t;
    ::GetSystemTimePreciseAsFileTime(&t);
    return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// ---- statistics ----------------------------------------------------------------

struct Summary {
    double median = 0, min = 0, max = 0;
};

Summary Summarize(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) ratios.push_back(a[i] / b[i]);
    return ratios;
}

std::string Format(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

std::string Cell(const Summary& s, const char* unitFormat) {
    const std::string f = std::string(unitFormat) + " (" + unitFormat + " to " + unitFormat + ")";
    return Format(f.c_str(), s.median, s.min, s.max);
}

// ---- processes and windows -------------------------------------------------------

class Process {
public:
    // Starts `commandLine` (with `application` as the program when given) in
    // `folder`, with the start-up record the launcher itself uses.
    Process(const std::string& application, std::string commandLine, const std::string& folder) {
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_FORCEONFEEDBACK;
        startup.wShowWindow = SW_SHOWNORMAL;
        PROCESS_INFORMATION info{};
        if (!::CreateProcessA(application.empty() ? nullptr : application.c_str(), commandLine.data(), nullptr,
                              nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, folder.empty() ? nullptr : folder.c_str(),
                              &startup, &info))
            throw std::runtime_error("cannot start " + commandLine);
        ::CloseHandle(info.hThread);
        handle_ = info.hProcess;
        pid_ = info.dwProcessId;
    }
    ~Process() {
        if (::WaitForSingleObject(handle_, 0) == WAIT_TIMEOUT) {
            ::TerminateProcess(handle_, 99);
            ::WaitForSingleObject(handle_, 5000);
        }
        ::CloseHandle(handle_);
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    HANDLE Handle() const { return handle_; }
    DWORD Id() const { return pid_; }
    bool WaitForExit(DWORD ms) const { return ::WaitForSingleObject(handle_, ms) == WAIT_OBJECT_0; }

private:
    HANDLE handle_ = nullptr;
    DWORD pid_ = 0;
};

struct WindowSearch {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK MatchMainWindow(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<WindowSearch*>(data);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    RECT r;
    if (owner != search->pid || !::IsWindowVisible(window) || !::GetWindowRect(window, &r) || r.right <= r.left ||
        e2e::TextOf(window) != kCaption)
        return TRUE;
    search->found = window;
    return FALSE;
}

// A visible, non-empty top-level window of the process with the caption
// (the launcher's application window has the caption too, but no size).
HWND VisibleMainWindow(DWORD pid) {
    WindowSearch search{pid, nullptr};
    ::EnumWindows(MatchMainWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Waits until the process takes input and shows its main window; returns
// the window, or throws after the deadline with what is on the screen.
HWND WaitForIdleWindow(const Process& process) {
    if (::WaitForInputIdle(process.Handle(), kDeadlineMs) != 0)
        throw std::runtime_error("no input idle: " + e2e::DescribeWindows(process.Id()));
    const DWORD end = ::GetTickCount() + kDeadlineMs;
    for (;;) {
        if (const HWND window = VisibleMainWindow(process.Id())) return window;
        if (static_cast<LONG>(::GetTickCount() - end) > 0)
            throw std::runtime_error("no visible window: " + e2e::DescribeWindows(process.Id()));
        ::Sleep(1);
    }
}

void Close(const Process& process, HWND window) {
    ::PostMessageA(window, WM_CLOSE, 0, 0);
    if (!process.WaitForExit(kDeadlineMs)) throw std::runtime_error("did not close: " + e2e::DescribeWindows(process.Id()));
}

// ---- the bench folder ------------------------------------------------------------

std::string Quoted(const std::string& path) { return '"' + path + '"'; }

// The folder given, ending with '\\'.
std::string AsFolder(std::string path) {
    if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
    return path;
}

// A typical settings file: the twelve paths and twelve flags, nothing else;
// `extraSections` more sections of two keys each after it.
std::string TypicalSettings(const std::string& firstPath, int extraSections) {
    std::string ini = "[tools]\r\n";
    for (int n = 1; n <= kPrograms; ++n) {
        const std::string path = n == 1 ? firstPath : Format("C:\\Program Files\\Bots\\bot%02d\\bot%02d.exe", n, n);
        ini += Format("Edit%d=%s\r\n", n, path.c_str());
    }
    for (int n = 1; n <= kPrograms; ++n) ini += Format("check%d=%d\r\n", n, n % 2);
    for (int s = 1; s <= extraSections; ++s)
        ini += Format("[section%05d]\r\nname=value of section %d\r\ncount=%d\r\n", s, s, s);
    return ini;
}

const char kFirstPath[] = "C:\\Program Files\\Bots\\bot01\\bot01.exe";
const char kChangedFirstPath[] = "C:\\Program Files\\Bots\\bot01\\bot01 (new).exe";

struct Bench {
    TempDir dir;
    std::string floors;  // the folder of same_work.exe, exit_floor.exe and exitdrv.exe
    std::string kestrum, sameWork, log;
    // Other builds of the launcher, when KESTRUM_BENCH_EARLIER names them
    // (separated by ';'): the copies here, and the paths as given.
    std::vector<std::string> earlier, earlierGiven;
    std::vector<std::string> bots;

    explicit Bench(const std::string& floorsFolder) : floors(AsFolder(floorsFolder)) {
        const std::string bin = testing_support::ProgramFolder();
        kestrum = dir / "Kestrum.exe";
        testing_support::CopyFileOrFail(bin + "Kestrum.exe", kestrum);
        sameWork = dir / "same_work.exe";
        testing_support::CopyFileOrFail(floors + "same_work.exe", sameWork);
        testing_support::MakeDirectory(dir / "bots");
        std::string ini = "[tools]\r\n";
        for (int n = 1; n <= kPrograms; ++n) {
            const std::string bot = dir / Format("bots\\bot%02d.exe", n);
            testing_support::CopyFileOrFail(bin + "recorder.exe", bot);
            bots.push_back(bot);
            ini += Format("Edit%d=%s\r\ncheck%d=1\r\n", n, bot.c_str(), n);
        }
        testing_support::WriteFileBytes(dir / "Options.ini", ini);
        char given[4096] = {};
        if (::GetEnvironmentVariableA("KESTRUM_BENCH_EARLIER", given, sizeof given)) {
            std::string list = given;
            for (std::size_t from = 0; from < list.size();) {
                const std::size_t to = std::min(list.find(';', from), list.size());
                if (to > from) {
                    // Each under its own name in a folder of its own, with the same settings.
                    const std::string folder = dir / Format("earlier%d", static_cast<int>(earlier.size()) + 1);
                    testing_support::MakeDirectory(folder);
                    earlier.push_back(folder + "\\Kestrum.exe");
                    earlierGiven.push_back(list.substr(from, to - from));
                    testing_support::CopyFileOrFail(earlierGiven.back(), earlier.back());
                    testing_support::WriteFileBytes(folder + "\\Options.ini", ini);
                }
                from = to + 1;
            }
        }
        log = dir / "starts.log";
        ::SetEnvironmentVariableA("KESTRUM_RECORDER_LOG", log.c_str());  // every start inherits it
    }
};

// The machine's load (the first figure of /proc/loadavg, the last minute's),
// or -1 where it cannot be read.
// (procfs gives the file no size, so it is read into a buffer.)
double MachineLoad() {
    const base::FileHandle file(::CreateFileA("Z:\\proc\\loadavg", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    char text[128] = {};
    DWORD read = 0;
    if (!file || !::ReadFile(file.get(), text, sizeof text - 1, &read, nullptr) || read == 0) return -1;
    return std::strtod(text, nullptr);
}

// ---- exit -------------------------------------------------------------------------------

// Sets a file's last-write time an hour back: Wine's profile functions serve
// a file younger than about 2 s from their cache.
void DateAnHourBack(const std::string& path) {
    const base::FileHandle file(::CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t{};
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    t.QuadPart -= 3600ULL * 10000000ULL;
    const FILETIME back{t.LowPart, t.HighPart};
    if (!file || !::SetFileTime(file.get(), nullptr, nullptr, &back)) throw std::runtime_error("cannot date " + path);
}

// Runs `commandLine` to its end and returns what it wrote to its output.
std::string OutputOf(std::string commandLine, const std::string& folder) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0)) throw std::runtime_error("no pipe");
    const base::KernelHandle reader(readEnd);
    base::KernelHandle writer(writeEnd);
    ::SetHandleInformation(reader.get(), HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writer.get();
    startup.hStdError = writer.get();
    PROCESS_INFORMATION info{};
    if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS, nullptr,
                          folder.c_str(), &startup, &info))
        throw std::runtime_error("cannot start " + commandLine);
    const base::KernelHandle process(info.hProcess);
    const base::KernelHandle thread(info.hThread);
    writer.reset();  // the child holds the only write end now: the read ends when it does
    std::string output;
    char buffer[512];
    DWORD got = 0;
    while (::ReadFile(reader.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) output.append(buffer, got);
    if (::WaitForSingleObject(process.get(), kDeadlineMs) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.get(), 99);
        throw std::runtime_error("did not end: " + commandLine);
    }
    return output;
}

// The exit cases: how many more sections the file has, and whether one path
// differs from the file's when the close comes.
struct ExitCase {
    const char* name;
    int extraSections;
    bool changed;
};
constexpr ExitCase kExitCases[] = {
    {"nothing changed, typical file", 0, false},
    {"one path changed", 0, true},
    {"one path changed, +1,000 sections", 1000, true},
    {"one path changed, +10,000 sections", 10000, true},
};
constexpr int kExitCaseCount = sizeof kExitCases / sizeof kExitCases[0];

// Milliseconds from WM_CLOSE to the end of `program` (copied under `name`
// into a fresh folder with the case's file), as the exit driver times it.
double MeasureExit(const Bench& bench, const std::string& program, const char* name, const ExitCase& c) {
    TempDir folder;
    const std::string exe = folder / name;
    testing_support::CopyFileOrFail(program, exe);
    testing_support::WriteFileBytes(folder / "Options.ini", TypicalSettings(kFirstPath, c.extraSections));
    DateAnHourBack(folder / "Options.ini");
    std::string alternative = "-";
    if (c.changed) {
        alternative = folder / "changed.ini";
        testing_support::WriteFileBytes(alternative, TypicalSettings(kChangedFirstPath, c.extraSections));
    }
    const std::string output = OutputOf(
        Quoted(bench.floors + "exitdrv.exe") + " " + Quoted(exe) + " " + Quoted(alternative) + " 0 old", folder.Path());
    const std::size_t at = output.find("\"exit_ms\":");
    if (at == std::string::npos || output.find("\"ended\":true") == std::string::npos)
        throw std::runtime_error(std::string("exit driver, ") + name + ", " + c.name + ": " + output);
    return std::strtod(output.c_str() + at + 10, nullptr);
}

// ---- start-up and memory ------------------------------------------------------------

struct StartUp {
    double ms = 0;
    double privateKb = 0, workingSetKb = 0;
};

StartUp MeasureStartUp(const Bench& bench, const std::string& exe) {
    StartUp result;
    const LONGLONG start = Now();
    Process process(exe, Quoted(exe), bench.dir.Path());
    const HWND window = WaitForIdleWindow(process);
    result.ms = Milliseconds(Now() - start);

    // Idle: one round trip through its message queue, then nothing to do.
    DWORD_PTR ignored = 0;
    ::SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kDeadlineMs, &ignored);
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    if (!::GetProcessMemoryInfo(process.Handle(), &memory, sizeof memory))
        throw std::runtime_error("no memory counters");
    // PagefileUsage is the committed private memory; Wine leaves the newer
    // PrivateUsage at 0 for another process.
    result.privateKb = static_cast<double>(memory.PagefileUsage) / 1024;
    result.workingSetKb = static_cast<double>(memory.WorkingSetSize) / 1024;
    Close(process, window);
    return result;
}

// ---- launch run -------------------------------------------------------------------------

std::vector<testing_support::StartRecord> WaitForStarts(const Bench& bench, const char* what) {
    std::vector<testing_support::StartRecord> records;
    const bool complete = e2e::WaitUntil(
        [&] {
            records = testing_support::ReadStartRecords(bench.log);
            return records.size() >= kPrograms;
        },
        std::chrono::milliseconds(kDeadlineMs));
    if (!complete) throw std::runtime_error(Format("%s: %d of %d programs started", what, static_cast<int>(records.size()), kPrograms));
    std::set<std::string> started;
    for (const auto& record : records) started.insert(record["exe"]);
    for (const std::string& bot : bench.bots) {
        if (!started.count(bot)) throw std::runtime_error(std::string(what) + ": " + bot + " did not start");
    }
    return records;
}

// Milliseconds from `start` to the creation of the last of the twelve; waits
// until all of them have ended, so that the next measurement starts clean.
double UntilLastCreated(const Bench& bench, ULONGLONG start, const char* what) {
    const auto records = WaitForStarts(bench, what);
    ULONGLONG last = 0;
    for (const auto& record : records) {
        last = std::max<ULONGLONG>(last, std::strtoull(record["created"].c_str(), nullptr, 16));
        if (const HANDLE p = ::OpenProcess(SYNCHRONIZE, FALSE, std::strtoul(record["pid"].c_str(), nullptr, 10))) {
            ::WaitForSingleObject(p, kDeadlineMs);
            ::CloseHandle(p);
        }
    }
    ::DeleteFileA(bench.log.c_str());
    return static_cast<double>(static_cast<LONGLONG>(last - start)) / 10000.0;
}

double LaunchWithKestrum(const Bench& bench) {
    Process launcher(bench.kestrum, Quoted(bench.kestrum), bench.dir.Path());
    const HWND main = WaitForIdleWindow(launcher);
    const HWND ok = e2e::FindChild(main, "Button", "OK");
    if (!ok) throw std::runtime_error("no OK button: " + e2e::DescribeWindows(launcher.Id()));
    const ULONGLONG start = SystemTime();
    ::PostMessageA(ok, BM_CLICK, 0, 0);
    const double ms = UntilLastCreated(bench, start, "Kestrum");
    if (!launcher.WaitForExit(kDeadlineMs)) throw std::runtime_error("Kestrum did not close after OK");
    return ms;
}

// The same calls the launcher makes, without its existence test and window.
double LaunchBare(const Bench& bench) {
    std::vector<std::string> commandLines(bench.bots);  // CreateProcessA may write to them
    const ULONGLONG start = SystemTime();
    for (std::size_t i = 0; i < bench.bots.size(); ++i) {
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_FORCEONFEEDBACK;
        startup.wShowWindow = SW_SHOWNORMAL;
        PROCESS_INFORMATION info{};
        if (::CreateProcessA(bench.bots[i].c_str(), commandLines[i].data(), nullptr, nullptr, FALSE,
                             NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup, &info)) {
            ::CloseHandle(info.hThread);
            ::CloseHandle(info.hProcess);
        }
    }
    return UntilLastCreated(bench, start, "CreateProcessA");
}

// ---- size ----------------------------------------------------------------------------------

// The DLLs named by the import directory of a 32-bit PE file.
std::vector<std::string> ImportedDlls(const std::string& path) {
    const std::string file = testing_support::ReadFileBytes(path);
    const auto at = [&](std::size_t offset, std::size_t size) {
        if (offset + size > file.size()) throw std::runtime_error("truncated " + path);
        return file.data() + offset;
    };
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(at(0, sizeof(IMAGE_DOS_HEADER)));
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(at(dos->e_lfanew, sizeof(IMAGE_NT_HEADERS32)));
    const auto* sections = reinterpret_cast<const IMAGE_SECTION_HEADER*>(
        at(dos->e_lfanew + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) + nt->FileHeader.SizeOfOptionalHeader,
           nt->FileHeader.NumberOfSections * sizeof(IMAGE_SECTION_HEADER)));
    const auto offsetOf = [&](DWORD rva) -> std::size_t {
        for (int i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
            const auto& s = sections[i];
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + std::max(s.Misc.VirtualSize, s.SizeOfRawData))
                return rva - s.VirtualAddress + s.PointerToRawData;
        }
        throw std::runtime_error("bad address in " + path);
    };
    std::vector<std::string> dlls;
    const DWORD imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    if (!imports) return dlls;
    for (std::size_t d = offsetOf(imports);; d += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        const auto* descriptor = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(at(d, sizeof(IMAGE_IMPORT_DESCRIPTOR)));
        if (!descriptor->Name) break;
        const char* name = at(offsetOf(descriptor->Name), 1);
        dlls.emplace_back(name, strnlen(name, file.size() - offsetOf(descriptor->Name)));
    }
    return dlls;
}

// A DLL of Windows itself lives in the system folder; a compiler's runtime
// DLL (libstdc++-6.dll, libgcc_s_dw2-1.dll, libwinpthread-1.dll) does not.
bool IsSystemDll(const std::string& name) {
    char folder[MAX_PATH + 1] = {};
    ::GetSystemDirectoryA(folder, MAX_PATH);
    return testing_support::FileExists(std::string(folder) + "\\" + name);
}

double FileBytes(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) throw std::runtime_error("no " + path);
    return static_cast<double>(data.nFileSizeLow);
}

// ---- the report ------------------------------------------------------------------------------

// The figures of one round, in the order of a data file's line.
enum Column {
    kLoad,
    kStartKestrum, kStartFloor,
    kPrivateKestrum, kPrivateFloor,
    kWorkingSetKestrum, kWorkingSetFloor,
    kExitKestrum,                               // one per exit case
    kExitFloor = kExitKestrum + kExitCaseCount,  // one per exit case
    kLaunchKestrum = kExitFloor + kExitCaseCount, kLaunchBare,
    kColumns
};
using Round = std::array<double, kColumns>;

struct Figure {
    std::string name;
    int kestrum, floor;
    const char* format;
    double target;  // 0: none
};

std::vector<Figure> Figures() {
    std::vector<Figure> figures = {
        {"Start-up to main window visible and idle, ms (floor: same_work)", kStartKestrum, kStartFloor, "%.1f", 1.01},
        {"Idle private bytes (PagefileUsage), KB (floor: same_work)", kPrivateKestrum, kPrivateFloor, "%.0f", 1.00},
        {"Idle working set, KB (floor: same_work)", kWorkingSetKestrum, kWorkingSetFloor, "%.0f", 0},
    };
    const double exitTargets[kExitCaseCount] = {1.05, 1.25, 1.00, 0.60};
    for (int c = 0; c < kExitCaseCount; ++c)
        figures.push_back({std::string("Exit, WM_CLOSE to end, ms, ") + kExitCases[c].name + " (floor: exit_save)",
                           kExitKestrum + c, kExitFloor + c, "%.2f", exitTargets[c]});
    figures.push_back({"Launch run, OK to 12th program created, ms (floor: 12 CreateProcessA)", kLaunchKestrum,
                       kLaunchBare, "%.1f", 0});
    return figures;
}

std::vector<double> ColumnOf(const std::vector<Round>& rounds, int column) {
    std::vector<double> values;
    for (const Round& r : rounds) values.push_back(r[column]);
    return values;
}

double Quantile(std::vector<double> values, double q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const double at = q * static_cast<double>(values.size() - 1);
    const std::size_t low = static_cast<std::size_t>(at);
    const std::size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (at - static_cast<double>(low));
}

std::string Verdict(double ratio, double target) {
    if (target <= 0) return "-";
    return Format("<= %.2f: %s", target, ratio <= target ? "met" : "**missed**");
}

// The table of some rounds: each cell the median (minimum to maximum), the
// ratio with its quartiles too; `runs` splits the rounds into their runs for
// the medians of each run.
void PrintTable(const std::vector<Round>& rounds, const std::vector<std::size_t>& runs) {
    const Summary load = Summarize(ColumnOf(rounds, kLoad));
    std::printf("%d rounds%s; the machine's load (1-minute average) %.2f (%.2f to %.2f). Each cell is the median "
                "(minimum to maximum); the ratio is taken per round, with its quartiles.\n\n",
                static_cast<int>(rounds.size()),
                runs.size() > 1 ? Format(" in %d runs", static_cast<int>(runs.size())).c_str() : "", load.median,
                load.min, load.max);
    std::printf("| Figure | Kestrum | Floor | Ratio | Quartiles of the ratio |%s Target |\n|---|---|---|---|---|%s---|\n",
                runs.size() > 1 ? " Median ratio of each run |" : "", runs.size() > 1 ? "---|" : "");
    for (const Figure& f : Figures()) {
        const std::vector<double> ratios = Ratios(ColumnOf(rounds, f.kestrum), ColumnOf(rounds, f.floor));
        const Summary ratio = Summarize(ratios);
        std::string perRun;
        if (runs.size() > 1) {
            std::size_t from = 0;
            for (const std::size_t count : runs) {
                const std::vector<double> part(ratios.begin() + static_cast<std::ptrdiff_t>(from),
                                               ratios.begin() + static_cast<std::ptrdiff_t>(from + count));
                perRun += (perRun.empty() ? "" : ", ") + Format("%.3f", Summarize(part).median);
                from += count;
            }
            perRun = " " + perRun + " |";
        }
        std::printf("| %s | %s | %s | %s | %.3f to %.3f |%s %s |\n", f.name.c_str(),
                    Cell(Summarize(ColumnOf(rounds, f.kestrum)), f.format).c_str(),
                    Cell(Summarize(ColumnOf(rounds, f.floor)), f.format).c_str(), Cell(ratio, "%.3f").c_str(),
                    Quantile(ratios, 0.25), Quantile(ratios, 0.75), perRun.c_str(),
                    Verdict(ratio.median, f.target).c_str());
    }
}

// The start-up and idle memory of one program, round after round.
struct StartUps {
    explicit StartUps(std::string program) : exe(std::move(program)) {}
    std::string exe;
    std::vector<double> ms, privateKb, workingSetKb;
};

void PrintRound(int round, const Round& r) {
    std::string exits;
    for (int c = 0; c < kExitCaseCount; ++c)
        exits += Format(" %c %.3f", 'a' + c, r[kExitKestrum + c] / r[kExitFloor + c]);
    std::fprintf(stderr, "round %d: load %.2f, start-up %.3f, private %.3f, working set %.3f, exit%s, launch %.3f\n",
                 round, r[kLoad], r[kStartKestrum] / r[kStartFloor], r[kPrivateKestrum] / r[kPrivateFloor],
                 r[kWorkingSetKestrum] / r[kWorkingSetFloor], exits.c_str(), r[kLaunchKestrum] / r[kLaunchBare]);
}

int Run(const std::string& floors, int rounds, const std::string& dataFile) {
    Bench bench(floors);
    const std::string exitFloor = bench.floors + "exit_floor.exe";
    StartUps kestrum(bench.kestrum), sameWork(bench.sameWork);
    std::vector<StartUps> earlier;
    earlier.reserve(bench.earlier.size());  // the contenders point into it
    for (const std::string& exe : bench.earlier) earlier.emplace_back(exe);
    std::vector<StartUps*> contenders = {&kestrum, &sameWork};
    for (StartUps& e : earlier) contenders.push_back(&e);
    std::vector<Round> measured;
    const base::FileHandle data(::CreateFileA(dataFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!data) throw std::runtime_error("cannot write " + dataFile);

    // Two warm-up rounds first, measured and not kept.
    constexpr int kWarmUp = 2;
    for (int round = -kWarmUp; round < rounds; ++round) {
        const int turn0 = round + kWarmUp;
        Round r{};
        r[kLoad] = MachineLoad();
        // Start-up and memory: the launcher, its floor and the earlier builds, in turn.
        const int count = static_cast<int>(contenders.size());
        for (int turn = 0; turn < count; ++turn) {
            StartUps& c = *contenders[(turn0 + turn) % count];
            const StartUp s = MeasureStartUp(bench, c.exe);
            if (round < 0) continue;
            c.ms.push_back(s.ms);
            c.privateKb.push_back(s.privateKb);
            c.workingSetKb.push_back(s.workingSetKb);
        }
        // Exit: each case, the launcher and its floor in turn.
        for (int c = 0; c < kExitCaseCount; ++c) {
            for (int turn = 0; turn < 2; ++turn) {
                if ((turn0 + c + turn) % 2 == 0)
                    r[kExitKestrum + c] = MeasureExit(bench, bench.kestrum, "Kestrum.exe", kExitCases[c]);
                else
                    r[kExitFloor + c] = MeasureExit(bench, exitFloor, "exit_floor.exe", kExitCases[c]);
            }
        }
        // Launch run: the two ways in turn.
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn0 + turn) % 2 == 0)
                r[kLaunchKestrum] = LaunchWithKestrum(bench);
            else
                r[kLaunchBare] = LaunchBare(bench);
        }
        if (round < 0) {
            std::fprintf(stderr, "warm-up round %d of %d\n", turn0 + 1, kWarmUp);
            continue;
        }
        r[kStartKestrum] = kestrum.ms.back();
        r[kStartFloor] = sameWork.ms.back();
        r[kPrivateKestrum] = kestrum.privateKb.back();
        r[kPrivateFloor] = sameWork.privateKb.back();
        r[kWorkingSetKestrum] = kestrum.workingSetKb.back();
        r[kWorkingSetFloor] = sameWork.workingSetKb.back();
        measured.push_back(r);
        PrintRound(round + 1, r);
        std::string line;
        for (const double v : r) line += Format(line.empty() ? "%.4f" : " %.4f", v);
        line += "\n";
        DWORD written = 0;
        ::WriteFile(data.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }

    const std::string exe = testing_support::ProgramFolder() + "Kestrum.exe";
    const double bytes = FileBytes(exe);
    std::string dlls;
    bool onlySystem = true;
    for (const std::string& dll : ImportedDlls(exe)) {
        dlls += (dlls.empty() ? "" : ", ") + dll;
        onlySystem = onlySystem && IsSystemDll(dll);
    }

    std::printf("Kestrum.exe against its floors under Wine, side by side. ");
    PrintTable(measured, {measured.size()});
    for (std::size_t i = 0; i < earlier.size(); ++i) {
        const std::string what = Format("earlier build %d (%.0f bytes, %s)", static_cast<int>(i) + 1,
                                        FileBytes(bench.earlierGiven[i]), bench.earlierGiven[i].c_str());
        std::printf("| Start-up, ms, against %s | %s | %s | %s | - | - |\n", what.c_str(),
                    Cell(Summarize(kestrum.ms), "%.1f").c_str(), Cell(Summarize(earlier[i].ms), "%.1f").c_str(),
                    Cell(Summarize(Ratios(kestrum.ms, earlier[i].ms)), "%.3f").c_str());
        std::printf("| Idle private bytes, KB, against %s | %s | %s | %s | - | - |\n", what.c_str(),
                    Cell(Summarize(kestrum.privateKb), "%.0f").c_str(),
                    Cell(Summarize(earlier[i].privateKb), "%.0f").c_str(),
                    Cell(Summarize(Ratios(kestrum.privateKb, earlier[i].privateKb)), "%.3f").c_str());
    }
    std::printf("\nKestrum.exe: %.0f bytes (%.1f KB; same_work.exe %.0f), target <= 131072 (128 KB): %s; imports %s "
                "(Windows DLLs only: %s).\n",
                bytes, bytes / 1024, FileBytes(bench.sameWork), bytes <= 128 * 1024 ? "met" : "**missed**",
                dlls.c_str(), onlySystem ? "met" : "**missed**");
    return 0;
}

// The pooled table of the runs whose data files are given.
int Pool(const std::vector<std::string>& files) {
    std::vector<Round> rounds;
    std::vector<std::size_t> runs;
    for (const std::string& file : files) {
        const std::string text = testing_support::ReadFileBytes(file);
        std::size_t count = 0;
        for (std::size_t from = 0; from < text.size();) {
            const std::size_t to = std::min(text.find('\n', from), text.size());
            const std::string line = text.substr(from, to - from);
            from = to + 1;
            Round r{};
            const char* p = line.c_str();
            int read = 0;
            for (; read < kColumns; ++read) {
                char* end = nullptr;
                r[read] = std::strtod(p, &end);
                if (end == p) break;
                p = end;
            }
            if (read < kColumns) continue;  // an empty or cut line
            rounds.push_back(r);
            ++count;
        }
        if (count) runs.push_back(count);
    }
    if (rounds.empty()) throw std::runtime_error("no rounds in the data files");
    std::printf("Kestrum.exe against its floors under Wine, pooled. ");
    PrintTable(rounds, runs);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    _setmode(_fileno(stdout), _O_BINARY);  // the table keeps its LF line ends
    if (!e2e::PerMonitorDpiAware()) {
        std::fprintf(stderr, "kestrum_bench: not per-monitor DPI aware (PerMonitorDpiAware.rc is missing)\n");
        return 1;
    }
    try {
        if (argc >= 3 && std::strcmp(argv[1], "--pool") == 0) return Pool(std::vector<std::string>(argv + 2, argv + argc));
        if (argc != 4 || std::atoi(argv[2]) <= 0) {
            std::fprintf(stderr, "usage: kestrum_bench.exe FLOORS_FOLDER ROUNDS DATA_FILE | --pool DATA_FILE...\n");
            return 2;
        }
        return Run(argv[1], std::atoi(argv[2]), argv[3]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kestrum_bench: %s\n", error.what());
        return 1;
    }
}
