// The check harness's runner: registration, failure reports, the closing line.
#include "check_harness.h"

#include <cstring>

namespace {

CheckCase* g_firstCase = nullptr;  // cases in registration order
CheckCase** g_lastLink = &g_firstCase;
int g_caseFailures = 0;           // failures of the case that is running
bool g_caseSkipped = false;

}  // namespace

bool RegisterCheckCase(CheckCase* checkCase) {
    *g_lastLink = checkCase;
    g_lastLink = &checkCase->next;
    return true;
}

void ReportCheckFailure(const char* file, int line, const char* what) {
    std::printf("  %s:%d: CHECK(%s) failed\n", file, line, what);
    ++g_caseFailures;
}

void ReportCheckSkipped(const char* why) {
    std::printf("  skipped: %s\n", why);
    g_caseSkipped = true;
}

// With an argument, runs only the cases whose name contains it.
int RunCheckCases(int argc, char** argv) {
    const char* filter = argc > 1 ? argv[1] : nullptr;
    int passed = 0;
    int failed = 0;
    int skipped = 0;
    for (CheckCase* c = g_firstCase; c; c = c->next) {
        if (filter && !std::strstr(c->name, filter)) continue;
        g_caseFailures = 0;
        g_caseSkipped = false;
        std::printf("[ run  ] %s\n", c->name);
        std::fflush(stdout);
        c->run();
        if (g_caseFailures > 0) {
            ++failed;
            std::printf("[ FAIL ] %s\n", c->name);
        } else if (g_caseSkipped) {
            ++skipped;
            std::printf("[ skip ] %s\n", c->name);
        } else {
            ++passed;
            std::printf("[  ok  ] %s\n", c->name);
        }
        std::fflush(stdout);
    }
    if (skipped > 0) std::printf("%d skipped\n", skipped);
    std::printf("%d passed, %d failed\n", passed, failed);
    // A skipped case has not passed: ctest reports the run as skipped.
    if (failed > 0) return 1;
    return skipped > 0 ? kCheckSkippedExitCode : 0;
}

int main(int argc, char** argv) { return RunCheckCases(argc, argv); }
