// Measures Kestrum.exe against what it cannot beat and prints the figures as
// a Markdown table: start-up and idle memory against a bare window with the
// same caption (also built with common controls 6 loaded) and against the two
// themed windows the launcher must show (bench/themed_floor.cpp), the launch
// run of twelve programs against twelve bare CreateProcessA calls and against
// a batch file of twelve "start" lines, and the executable's size and imports.
//
// Every figure is taken side by side: each round measures the launcher and
// its floor one right after the other (the order turning from round to
// round), so a slower moment of the machine weighs on both alike. A ratio is
// taken per round and given as median, minimum and maximum.
//
// Usage: kestrum_bench.exe [rounds]   (run it through scripts/bench.sh)
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <psapi.h>

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "../tests/common/Files.h"
#include "../tests/common/StartRecords.h"
#include "../tests/e2e/Harness.h"

namespace {

using testing_support::TempDir;

constexpr int kDefaultRounds = 15;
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

struct Bench {
    TempDir dir;
    std::string kestrum, bare, bareWithControls, themed, log, batch;
    // Other builds of the launcher, when KESTRUM_BENCH_EARLIER names them
    // (separated by ';'): the copies here, and the paths as given.
    std::vector<std::string> earlier, earlierGiven;
    std::vector<std::string> bots;

    Bench() {
        const std::string bin = testing_support::ProgramFolder();
        kestrum = dir / "Kestrum.exe";
        bare = dir / "bare_window.exe";
        testing_support::CopyFileOrFail(bin + "Kestrum.exe", kestrum);
        testing_support::CopyFileOrFail(bin + "bare_window.exe", bare);
        bareWithControls = dir / "bare_window_cc.exe";
        testing_support::CopyFileOrFail(bin + "bare_window_cc.exe", bareWithControls);
        themed = dir / "themed_floor.exe";
        testing_support::CopyFileOrFail(bin + "themed_floor.exe", themed);
        testing_support::MakeDirectory(dir / "bots");
        std::string ini = "[tools]\r\n", lines = "@echo off\r\n";
        for (int n = 1; n <= kPrograms; ++n) {
            const std::string bot = dir / Format("bots\\bot%02d.exe", n);
            testing_support::CopyFileOrFail(bin + "recorder.exe", bot);
            bots.push_back(bot);
            ini += Format("Edit%d=%s\r\ncheck%d=1\r\n", n, bot.c_str(), n);
            lines += "start \"\" " + Quoted(bot) + "\r\n";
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
        batch = dir / "start12.bat";
        testing_support::WriteFileBytes(batch, lines);
        log = dir / "starts.log";
        ::SetEnvironmentVariableA("KESTRUM_RECORDER_LOG", log.c_str());  // every start inherits it
    }
};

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

double LaunchWithBatch(const Bench& bench) {
    const ULONGLONG start = SystemTime();
    Process cmd({}, "cmd.exe /c " + Quoted(bench.batch), bench.dir.Path());
    const double ms = UntilLastCreated(bench, start, "batch file");
    cmd.WaitForExit(kDeadlineMs);
    return ms;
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

std::string Verdict(double ratio, double target) { return ratio <= target ? "met" : "**missed**"; }

void Row(const char* figure, const std::vector<double>& kestrum, const std::vector<double>& floor, const char* format,
         double target) {
    const Summary ratio = Summarize(Ratios(kestrum, floor));
    std::printf("| %s | %s | %s | %s | %s |\n", figure, Cell(Summarize(kestrum), format).c_str(),
                Cell(Summarize(floor), format).c_str(), Cell(ratio, "%.3f").c_str(),
                target > 0 ? Format("<= %.2f: %s", target, Verdict(ratio.median, target).c_str()).c_str() : "-");
}

// The start-up and idle memory of one program, round after round.
struct StartUps {
    explicit StartUps(std::string program) : exe(std::move(program)) {}
    std::string exe;
    std::vector<double> ms, privateKb, workingSetKb;
};

int Run(int rounds) {
    Bench bench;
    StartUps kestrum(bench.kestrum), bare(bench.bare), controls(bench.bareWithControls), themed(bench.themed);
    std::vector<StartUps> earlier;
    earlier.reserve(bench.earlier.size());  // the contenders point into it
    for (const std::string& exe : bench.earlier) earlier.emplace_back(exe);
    std::vector<StartUps*> contenders = {&kestrum, &bare, &controls, &themed};
    for (StartUps& e : earlier) contenders.push_back(&e);
    std::vector<double> launchKestrum, launchBare, launchBatch;

    for (int round = 0; round < rounds; ++round) {
        std::fprintf(stderr, "round %d of %d\n", round + 1, rounds);
        // Start-up and memory: the launcher, its floors and the earlier builds, in turn.
        const int count = static_cast<int>(contenders.size());
        for (int turn = 0; turn < count; ++turn) {
            StartUps& c = *contenders[(round + turn) % count];
            const StartUp s = MeasureStartUp(bench, c.exe);
            c.ms.push_back(s.ms);
            c.privateKb.push_back(s.privateKb);
            c.workingSetKb.push_back(s.workingSetKb);
        }
        // Launch run: the three ways in turn.
        const std::function<void()> ways[] = {
            [&] { launchKestrum.push_back(LaunchWithKestrum(bench)); },
            [&] { launchBare.push_back(LaunchBare(bench)); },
            [&] { launchBatch.push_back(LaunchWithBatch(bench)); },
        };
        for (int turn = 0; turn < 3; ++turn) ways[(round + turn) % 3]();
    }

    const std::string exe = testing_support::ProgramFolder() + "Kestrum.exe";
    const double bytes = FileBytes(exe);
    std::string dlls;
    bool onlySystem = true;
    for (const std::string& dll : ImportedDlls(exe)) {
        dlls += (dlls.empty() ? "" : ", ") + dll;
        onlySystem = onlySystem && IsSystemDll(dll);
    }

    std::printf("Kestrum.exe against its floors under Wine, %d rounds side by side; each cell is the median "
                "(minimum to maximum), the ratio is taken per round.\n\n",
                rounds);
    std::printf("| Figure | Kestrum | Floor | Ratio | Target |\n|---|---|---|---|---|\n");
    Row("Start-up to main window visible and idle, ms (floor: two themed windows)", kestrum.ms, themed.ms, "%.1f",
        1.05);
    Row("Idle private bytes (PagefileUsage), KB (floor: two themed windows)", kestrum.privateKb, themed.privateKb,
        "%.0f", 1.01);
    Row("Idle working set, KB (floor: two themed windows)", kestrum.workingSetKb, themed.workingSetKb, "%.0f", 0);
    Row("Start-up, ms (floor: bare window)", kestrum.ms, bare.ms, "%.1f", 1.15);
    Row("Idle private bytes, KB (floor: bare window)", kestrum.privateKb, bare.privateKb, "%.0f", 0);
    Row("Idle working set, KB (floor: bare window)", kestrum.workingSetKb, bare.workingSetKb, "%.0f", 1.2);
    Row("Start-up, ms, against the bare window with common controls 6 loaded", kestrum.ms, controls.ms, "%.1f", 0);
    Row("Idle private bytes, KB, against the bare window with common controls 6", kestrum.privateKb,
        controls.privateKb, "%.0f", 0);
    Row("Launch run, OK to 12th program created, ms (floor: 12 CreateProcessA)", launchKestrum, launchBare, "%.1f",
        1.05);
    Row("Launch run, ms, against a batch file of 12 `start` lines (cmd /c)", launchKestrum, launchBatch, "%.1f", 0);
    for (std::size_t i = 0; i < earlier.size(); ++i) {
        const std::string what = Format("earlier build %d (%.0f bytes)", static_cast<int>(i) + 1,
                                        FileBytes(bench.earlierGiven[i]));
        Row(("Start-up, ms, against " + what).c_str(), kestrum.ms, earlier[i].ms, "%.1f", 0);
        Row(("Idle private bytes, KB, against " + what).c_str(), kestrum.privateKb, earlier[i].privateKb, "%.0f", 0);
        Row(("Idle working set, KB, against " + what).c_str(), kestrum.workingSetKb, earlier[i].workingSetKb, "%.0f",
            0);
    }
    std::printf("| Kestrum.exe size, bytes | %.0f (%.1f KB) | %.0f (two themed windows), %.0f (bare window) | - | "
                "<= 131072 (128 KB): %s |\n",
                bytes, bytes / 1024, FileBytes(bench.themed), FileBytes(bench.bare),
                bytes <= 128 * 1024 ? "met" : "**missed**");
    std::printf("| Kestrum.exe imports | %s | - | - | Windows DLLs only: %s |\n", dlls.c_str(),
                onlySystem ? "met" : "**missed**");
    for (std::size_t i = 0; i < earlier.size(); ++i)
        std::printf("\nEarlier build %d: %s\n", static_cast<int>(i) + 1, bench.earlierGiven[i].c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    _setmode(_fileno(stdout), _O_BINARY);  // the table keeps its LF line ends
    if (!e2e::PerMonitorDpiAware()) {
        std::fprintf(stderr, "kestrum_bench: not per-monitor DPI aware (PerMonitorDpiAware.rc is missing)\n");
        return 1;
    }
    const int rounds = argc > 1 ? std::atoi(argv[1]) : kDefaultRounds;
    try {
        return Run(rounds > 0 ? rounds : kDefaultRounds);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kestrum_bench: %s\n", error.what());
        return 1;
    }
}
