// The tests' worker: no thread; a test runs each pass itself.
#include "kit_test_controls.h"
#include "kit_worker.h"

void kit::StartWorker() {}

void kit_test::RunWorkerPass() { kit::RunWorkerPass(); }
