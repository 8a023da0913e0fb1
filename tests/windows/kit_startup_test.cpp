// The kit's start-up on Windows, through KitInit alone: COM initialised on
// the calling thread, the finest timer period asked for once and given back
// when the process exits, the window brought to the top once, and KitInit
// failing only when COM cannot start. Each case runs in a child process of
// this executable (the kit starts once per process); the child's calls of
// those system functions are observed through replaced imports and written
// to its standard output as they happen, which the parent reads after the
// child has exited.
#include "check_harness.h"

#include <windows.h>
#include <mmsystem.h>
#include <objbase.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "audio_kit.h"
#include "import_replacement.h"

namespace {

constexpr char kChildArgument[] = "child";
constexpr DWORD kChildDeadlineMs = 60000;
constexpr DWORD kReadChunk = 4096;

// How the child's COM start-up goes.
enum class ComStart {
    Fresh,             // the thread has no COM yet
    AlreadyMultithreaded,  // the program started COM in the other mode first
    Refused,           // CoInitializeEx fails outright
};
ComStart g_comStart = ComStart::Fresh;

decltype(&CoInitializeEx) g_realCoInitializeEx = nullptr;
decltype(&timeBeginPeriod) g_realTimeBeginPeriod = nullptr;
decltype(&timeEndPeriod) g_realTimeEndPeriod = nullptr;
decltype(&SetWindowPos) g_realSetWindowPos = nullptr;

// Unbuffered, so a line written during the process's exit is not lost.
void Say(const char* format, ...) {
    char line[256];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);
    DWORD written = 0;
    if (length > 0) WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, static_cast<DWORD>(length), &written, nullptr);
}

HRESULT WINAPI ObservedCoInitializeEx(LPVOID reserved, DWORD mode) {
    Say("CoInitializeEx %p %lu\n", reserved, mode);
    if (g_comStart == ComStart::Refused) return E_OUTOFMEMORY;
    return g_realCoInitializeEx(reserved, mode);
}

MMRESULT WINAPI ObservedTimeBeginPeriod(UINT period) {
    Say("timeBeginPeriod %u\n", period);
    return g_realTimeBeginPeriod(period);
}

MMRESULT WINAPI ObservedTimeEndPeriod(UINT period) {
    Say("timeEndPeriod %u\n", period);
    return g_realTimeEndPeriod(period);
}

WINBOOL WINAPI ObservedSetWindowPos(HWND window, HWND after, int x, int y, int width, int height, UINT flags) {
    Say("SetWindowPos %p %p %d %d %d %d %u\n", static_cast<void*>(window), static_cast<void*>(after), x, y, width,
        height, flags);
    return g_realSetWindowPos(window, after, x, y, width, height, flags);
}

// The child: starts the kit on a window of its own as the game does, twice
// (the second start must change nothing); its caller then ends the process
// through the runtime's normal exit, as the game does.
int RunChild(ComStart comStart) {
    g_comStart = comStart;
    g_realCoInitializeEx = RealImport<decltype(&CoInitializeEx)>("ole32.dll", "CoInitializeEx");
    g_realTimeBeginPeriod = RealImport<decltype(&timeBeginPeriod)>("winmm.dll", "timeBeginPeriod");
    g_realTimeEndPeriod = RealImport<decltype(&timeEndPeriod)>("winmm.dll", "timeEndPeriod");
    g_realSetWindowPos = RealImport<decltype(&SetWindowPos)>("user32.dll", "SetWindowPos");
    if (!g_realCoInitializeEx || !g_realTimeBeginPeriod || !g_realTimeEndPeriod || !g_realSetWindowPos) return 2;

    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, GetModuleHandleA(nullptr),
                                  nullptr);
    Say("window %p\n", static_cast<void*>(window));
    if (comStart == ComStart::AlreadyMultithreaded) CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    KitSetMainWindow(window);
    KitSetWindowless(1);
    Say("KitInit %d\n", KitInit());
    Say("KitInit %d\n", KitInit());
    Say("exiting\n");
    return 0;
}

struct ChildRun {
    bool started = false;
    DWORD exitCode = 0;
    std::vector<std::string> lines;
};

ChildRun RunChildProcess(ComStart comStart) {
    ChildRun run;
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof(exe));
    std::string commandLine = std::string("\"") + exe + "\" " + kChildArgument + " " +
                              std::to_string(static_cast<int>(comStart));

    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return run;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    run.started = CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                 &process) != 0;
    CloseHandle(writeEnd);
    if (!run.started) {
        CloseHandle(readEnd);
        return run;
    }
    std::string output;
    char chunk[kReadChunk];
    DWORD got = 0;
    while (ReadFile(readEnd, chunk, sizeof(chunk), &got, nullptr) && got > 0) output.append(chunk, got);
    CloseHandle(readEnd);
    WaitForSingleObject(process.hProcess, kChildDeadlineMs);
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);

    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        run.lines.push_back(line);
        std::printf("    child: %s\n", line.c_str());
    }
    return run;
}

// Lines starting with `call`, and where the first of them is.
std::vector<std::string> Lines(const ChildRun& run, const std::string& call) {
    std::vector<std::string> found;
    for (const std::string& line : run.lines)
        if (line.compare(0, call.size() + 1, call + " ") == 0) found.push_back(line);
    return found;
}

int LineIndex(const ChildRun& run, const std::string& line) {
    for (size_t i = 0; i < run.lines.size(); ++i)
        if (run.lines[i] == line) return static_cast<int>(i);
    return -1;
}

std::string Format(const char* format, ...) {
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    return text;
}

}  // namespace

REPLACE_IMPORT(CoInitializeEx, 8, ObservedCoInitializeEx)
REPLACE_IMPORT(timeBeginPeriod, 4, ObservedTimeBeginPeriod)
REPLACE_IMPORT(timeEndPeriod, 4, ObservedTimeEndPeriod)
REPLACE_IMPORT(SetWindowPos, 28, ObservedSetWindowPos)

// A start that succeeds, fresh or on COM the program already started in the
// other mode: COM asked for on the kit's thread in single-threaded mode, the
// finest period begun once and ended once as the process exits, the
// window raised once without moving or sizing it.
struct StartCase {
    const char* name;
    ComStart comStart;
};
constexpr StartCase kStartCases[] = {
    {"fresh thread", ComStart::Fresh},
    {"COM already multithreaded", ComStart::AlreadyMultithreaded},
};

CHECK_CASE(KitStartupSetsTheSystemUpOnceAndGivesThePeriodBack) {
    TIMECAPS caps{};
    REQUIRE(timeGetDevCaps(&caps, sizeof(caps)) == MMSYSERR_NOERROR);
    for (const StartCase& c : kStartCases) {
        std::printf("  %s\n", c.name);
        const ChildRun run = RunChildProcess(c.comStart);
        REQUIRE(run.started);
        CHECK(run.exitCode == 0);
        const std::vector<std::string> window = Lines(run, "window");
        REQUIRE(window.size() == 1u);
        const std::string handle = window[0].substr(std::strlen("window "));

        CHECK(Lines(run, "KitInit") == std::vector<std::string>({"KitInit 0", "KitInit 0"}));
        const std::string kitCom = Format("CoInitializeEx %p %d", nullptr, COINIT_APARTMENTTHREADED);
        int kitComCalls = 0;
        for (const std::string& line : Lines(run, "CoInitializeEx")) kitComCalls += line == kitCom;
        CHECK(kitComCalls == 1);

        const std::string begin = Format("timeBeginPeriod %u", caps.wPeriodMin);
        const std::string end = Format("timeEndPeriod %u", caps.wPeriodMin);
        CHECK(Lines(run, "timeBeginPeriod") == std::vector<std::string>({begin}));
        CHECK(Lines(run, "timeEndPeriod") == std::vector<std::string>({end}));
        CHECK(LineIndex(run, end) > LineIndex(run, "exiting"));

        const std::string raise =
            "SetWindowPos " + handle + Format(" %p 0 0 0 0 %u", static_cast<void*>(HWND_TOP), SWP_NOMOVE | SWP_NOSIZE);
        CHECK(Lines(run, "SetWindowPos") == std::vector<std::string>({raise}));
    }
}

// COM refused: KitInit fails, and asks nothing else of the system.
CHECK_CASE(KitStartupFailsOnlyWhenComCannotStart) {
    const ChildRun run = RunChildProcess(ComStart::Refused);
    REQUIRE(run.started);
    CHECK(run.exitCode == 0);
    CHECK(Lines(run, "KitInit") == std::vector<std::string>({"KitInit -1", "KitInit -1"}));
    CHECK(Lines(run, "timeBeginPeriod").empty());
    CHECK(Lines(run, "timeEndPeriod").empty());
    CHECK(Lines(run, "SetWindowPos").empty());
}

// The harness's main runs the cases; a child, started with "child MODE",
// runs one start-up instead, before main, and exits.
struct ChildDispatch {
    ChildDispatch() {
        if (__argc == 3 && std::strcmp(__argv[1], kChildArgument) == 0)
            std::exit(RunChild(static_cast<ComStart>(std::atoi(__argv[2]))));
    }
};
const ChildDispatch g_childDispatch;
