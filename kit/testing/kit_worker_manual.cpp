// The tests' worker: no thread; a test runs each pass itself.
#include "kit_test_controls.h"
#include "kit_worker.h"

void kit::StartWorker() {}

// The test pulls and runs passes on threads of its own.
bool kit::CallersMayWait() { return true; }

void kit_test::RunWorkerPass() { kit::RunWorkerPass(); }
