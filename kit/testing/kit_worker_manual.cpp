// The tests' worker and reopening thread: no threads; a test runs each pass,
// and each try the worker asked for, itself.
#include "kit_test_controls.h"
#include "kit_worker.h"
#include "output_reopen.h"

namespace {

int g_reopensAsked = 0;  // asked for and not yet run; the test's thread only

}  // namespace

void kit::StartWorker() {}

// The test pulls and runs passes on threads of its own.
bool kit::CallersMayWait() { return true; }

void kit::AskReopen() { ++g_reopensAsked; }

void kit_test::RunWorkerPass() { kit::RunWorkerPass(); }

bool kit_test::RunReopenAttempt() {
    if (g_reopensAsked == 0) return false;
    --g_reopensAsked;
    kit::RunReopenAttempt();
    return true;
}
