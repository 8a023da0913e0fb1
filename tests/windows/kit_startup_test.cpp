// The kit's start-up on Windows, through KitInit alone: COM initialised on
// the calling thread, the finest timer period asked for once and given back
// when the process exits, the window brought to the top once, and KitInit
// failing only when COM cannot start; the sound output's refill thread
// registered with the multimedia class scheduler and handing the
// registration back as the process exits, and refilling all the same where
// the scheduler is missing or refuses. Each case runs in a child process of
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

// What the child's multimedia class scheduler does. Its library, when there,
// is this executable itself, which exports the scheduler's two functions.
enum class Scheduler {
    Grants,
    Refuses,
    Missing,  // avrt.dll cannot be loaded
};
Scheduler g_scheduler = Scheduler::Grants;
DWORD g_askingThread = 0;  // the thread that loaded the scheduler's library
LONG g_refillWaitSeen = 0;

decltype(&CoInitializeEx) g_realCoInitializeEx = nullptr;
decltype(&timeBeginPeriod) g_realTimeBeginPeriod = nullptr;
decltype(&timeEndPeriod) g_realTimeEndPeriod = nullptr;
decltype(&SetWindowPos) g_realSetWindowPos = nullptr;
decltype(&LoadLibraryW) g_realLoadLibraryW = nullptr;
decltype(&WaitForMultipleObjects) g_realWaitForMultipleObjects = nullptr;
using RegisterThread = HANDLE(WINAPI*)(LPCWSTR, LPDWORD);
using RevertThread = BOOL(WINAPI*)(HANDLE);
RegisterThread g_realRegisterThread = nullptr;
RevertThread g_realRevertThread = nullptr;
constexpr wchar_t kSchedulerDll[] = L"\\avrt.dll";
// What this scheduler hands out when Wine's has nothing to give.
const HANDLE kOwnRegistration = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(0x5ca1ab1e));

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

bool EndsWith(const wchar_t* text, const wchar_t* tail) {
    const size_t length = lstrlenW(text);
    const size_t tailLength = lstrlenW(tail);
    return length >= tailLength && lstrcmpiW(text + length - tailLength, tail) == 0;
}

HMODULE WINAPI ObservedLoadLibraryW(LPCWSTR path) {
    if (path == nullptr || !EndsWith(path, kSchedulerDll)) return g_realLoadLibraryW(path);
    g_askingThread = GetCurrentThreadId();
    Say("LoadLibraryW avrt.dll system=%d thread %lu\n", EndsWith(path, L"\\system32\\avrt.dll") ? 1 : 0,
        g_askingThread);
    if (g_scheduler == Scheduler::Missing) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return GetModuleHandleW(nullptr);
}

// The refill loop's wait, seen once from the thread that asked the
// scheduler's library, with the priority it waits at: the output runs on
// whatever the scheduler said.
DWORD WINAPI ObservedWaitForMultipleObjects(DWORD count, const HANDLE* handles, WINBOOL all, DWORD timeoutMs) {
    const DWORD thread = GetCurrentThreadId();
    if (thread == g_askingThread && InterlockedExchange(&g_refillWaitSeen, 1) == 0)
        Say("refill thread waits %lu priority %d\n", thread, GetThreadPriority(GetCurrentThread()));
    return g_realWaitForMultipleObjects(count, handles, all, timeoutMs);
}

// The child: starts the kit on a window of its own as the game does, twice
// (the second start must change nothing); its caller then ends the process
// through the runtime's normal exit, as the game does.
int RunChild(ComStart comStart, Scheduler scheduler) {
    g_comStart = comStart;
    g_scheduler = scheduler;
    g_realLoadLibraryW = RealImport<decltype(&LoadLibraryW)>("kernel32.dll", "LoadLibraryW");
    g_realWaitForMultipleObjects =
        RealImport<decltype(&WaitForMultipleObjects)>("kernel32.dll", "WaitForMultipleObjects");
    g_realRegisterThread = RealImport<RegisterThread>("avrt.dll", "AvSetMmThreadCharacteristicsW");
    g_realRevertThread = RealImport<RevertThread>("avrt.dll", "AvRevertMmThreadCharacteristics");
    if (!g_realLoadLibraryW || !g_realWaitForMultipleObjects) return 2;
    Say("main thread %lu\n", GetCurrentThreadId());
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
    const int started = KitInit();
    Say("KitInit %d\n", started);
    Say("KitInit %d\n", KitInit());
    // A started kit: until the refill thread has been seen waiting on the
    // engine (or a deadline, which the parent then reports).
    for (DWORD waited = 0; started == 0 && waited < kChildDeadlineMs / 2 && g_refillWaitSeen == 0; waited += 10)
        Sleep(10);
    Say("exiting\n");
    return 0;
}

struct ChildRun {
    bool started = false;
    DWORD exitCode = 0;
    std::vector<std::string> lines;
};

ChildRun RunChildProcess(ComStart comStart, Scheduler scheduler = Scheduler::Grants) {
    ChildRun run;
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof(exe));
    std::string commandLine = std::string("\"") + exe + "\" " + kChildArgument + " " +
                              std::to_string(static_cast<int>(comStart)) + " " +
                              std::to_string(static_cast<int>(scheduler));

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

// The scheduler's functions, found by the kit with GetProcAddress in the
// library ObservedLoadLibraryW hands it: this executable (linked with
// --kill-at, so they are exported under their plain names).
extern "C" __declspec(dllexport) HANDLE WINAPI AvSetMmThreadCharacteristicsW(LPCWSTR task, LPDWORD taskIndex) {
    char name[64] = "";
    WideCharToMultiByte(CP_UTF8, 0, task ? task : L"", -1, name, sizeof(name), nullptr, nullptr);
    if (g_scheduler == Scheduler::Refuses) {
        Say("AvSetMmThreadCharacteristicsW %s thread %lu refused\n", name, GetCurrentThreadId());
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    HANDLE registration = g_realRegisterThread ? g_realRegisterThread(task, taskIndex) : nullptr;
    if (registration == nullptr) registration = kOwnRegistration;
    Say("AvSetMmThreadCharacteristicsW %s thread %lu registration %p\n", name, GetCurrentThreadId(), registration);
    return registration;
}

extern "C" __declspec(dllexport) BOOL WINAPI AvRevertMmThreadCharacteristics(HANDLE registration) {
    Say("AvRevertMmThreadCharacteristics thread %lu registration %p\n", GetCurrentThreadId(), registration);
    return registration == kOwnRegistration || !g_realRevertThread ? TRUE : g_realRevertThread(registration);
}

REPLACE_IMPORT(CoInitializeEx, 8, ObservedCoInitializeEx)
REPLACE_IMPORT(timeBeginPeriod, 4, ObservedTimeBeginPeriod)
REPLACE_IMPORT(timeEndPeriod, 4, ObservedTimeEndPeriod)
REPLACE_IMPORT(SetWindowPos, 28, ObservedSetWindowPos)
REPLACE_IMPORT(LoadLibraryW, 4, ObservedLoadLibraryW)
REPLACE_IMPORT(WaitForMultipleObjects, 16, ObservedWaitForMultipleObjects)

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

// The refill thread asks the scheduler (from the system directory) for the
// "Pro Audio" task and, when granted, hands the registration back on the
// same thread as the process exits; granted, refused or missing, the thread
// goes on to wait on the engine and refill, at time-critical priority (this
// scheduler, like Wine's, changes no priority: what is seen is the thread's
// own).
struct SchedulerCase {
    const char* name;
    Scheduler scheduler;
};
constexpr SchedulerCase kSchedulerCases[] = {
    {"scheduler grants", Scheduler::Grants},
    {"scheduler refuses", Scheduler::Refuses},
    {"scheduler missing", Scheduler::Missing},
};

CHECK_CASE(RefillThreadRegistersWithTheSchedulerAndRefillsWhateverItSays) {
    for (const SchedulerCase& c : kSchedulerCases) {
        std::printf("  %s\n", c.name);
        const ChildRun run = RunChildProcess(ComStart::Fresh, c.scheduler);
        REQUIRE(run.started);
        CHECK(run.exitCode == 0);
        CHECK(Lines(run, "KitInit") == std::vector<std::string>({"KitInit 0", "KitInit 0"}));
        const std::vector<std::string> main = Lines(run, "main");
        REQUIRE(main.size() == 1u);
        const unsigned long mainThread = std::strtoul(main[0].c_str() + std::strlen("main thread "), nullptr, 10);

        const std::vector<std::string> loaded = Lines(run, "LoadLibraryW");
        REQUIRE(loaded.size() == 1u);
        unsigned long refillThread = 0;
        CHECK(std::sscanf(loaded[0].c_str(), "LoadLibraryW avrt.dll system=1 thread %lu", &refillThread) == 1);
        CHECK(refillThread != 0 && refillThread != mainThread);
        const std::vector<std::string> registered = Lines(run, "AvSetMmThreadCharacteristicsW");
        const std::vector<std::string> reverted = Lines(run, "AvRevertMmThreadCharacteristics");
        CHECK(Lines(run, "refill") == std::vector<std::string>({Format("refill thread waits %lu priority %d",
                                                                        refillThread, THREAD_PRIORITY_TIME_CRITICAL)}));
        if (c.scheduler == Scheduler::Missing) {
            CHECK(registered.empty());
            CHECK(reverted.empty());
            continue;
        }
        REQUIRE(registered.size() == 1u);
        const std::string asked = Format("AvSetMmThreadCharacteristicsW Pro Audio thread %lu ", refillThread);
        CHECK(registered[0].compare(0, asked.size(), asked) == 0);
        if (c.scheduler == Scheduler::Refuses) {
            CHECK(registered[0] == asked + "refused");
            CHECK(reverted.empty());
        } else {
            const std::string registration = registered[0].substr(registered[0].find(" registration ") + 1);
            REQUIRE(reverted.size() == 1u);
            CHECK(reverted[0] == Format("AvRevertMmThreadCharacteristics thread %lu ", refillThread) + registration);
            CHECK(LineIndex(run, reverted[0]) > LineIndex(run, "exiting"));
        }
    }
}

// The harness's main runs the cases; a child, started with "child MODE",
// runs one start-up instead, before main, and exits.
struct ChildDispatch {
    ChildDispatch() {
        if (__argc == 4 && std::strcmp(__argv[1], kChildArgument) == 0)
            std::exit(RunChild(static_cast<ComStart>(std::atoi(__argv[2])), static_cast<Scheduler>(std::atoi(__argv[3]))));
    }
};
const ChildDispatch g_childDispatch;
