// A tiny self-contained check harness for the Windows test executables
// (GoogleTest is not packaged for mingw-w64): cases register themselves, the
// harness runs them all and closes with "N passed, N failed".
#pragma once

#include <cstdio>

struct CheckCase {
    const char* name;
    void (*run)();
    CheckCase* next;
};

// Called by CHECK_CASE at static initialisation.
bool RegisterCheckCase(CheckCase* checkCase);
// Called by CHECK when a condition fails inside the running case.
void ReportCheckFailure(const char* file, int line, const char* what);
// Called by CHECK_SKIP when the machine lacks what a case needs.
void ReportCheckSkipped(const char* why);
// The exit code of a run with no failure and at least one case skipped.
constexpr int kCheckSkippedExitCode = 77;
// Runs every registered case; returns the process exit code: 1 when a case
// failed, else kCheckSkippedExitCode when one was skipped, else 0.
int RunCheckCases(int argc, char** argv);

#define CHECK_CONCAT_INNER(a, b) a##b
#define CHECK_CONCAT(a, b) CHECK_CONCAT_INNER(a, b)

#define CHECK_CASE(name)                                                        \
    static void name();                                                         \
    static CheckCase CHECK_CONCAT(name, _case) = {#name, &name, nullptr};       \
    static const bool CHECK_CONCAT(name, _registered) =                         \
        RegisterCheckCase(&CHECK_CONCAT(name, _case));                          \
    static void name()

// Records a failure and goes on, so one run shows every broken expectation.
#define CHECK(condition)                                                        \
    do {                                                                        \
        if (!(condition)) ReportCheckFailure(__FILE__, __LINE__, #condition);   \
    } while (0)

// Records a failure and leaves the case: later checks depend on this one.
#define REQUIRE(condition)                                                      \
    do {                                                                        \
        if (!(condition)) {                                                     \
            ReportCheckFailure(__FILE__, __LINE__, #condition);                 \
            return;                                                             \
        }                                                                       \
    } while (0)

#define CHECK_SKIP(why)                                                         \
    do {                                                                        \
        ReportCheckSkipped(why);                                                \
        return;                                                                 \
    } while (0)
