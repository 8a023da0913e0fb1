// Controls that let tests drive the kit step by step. Linked into every
// variant of the kit; only tests call them.
#pragma once

// Before KitInit: true starts no worker thread, so that nothing runs unless
// the test runs it (KitTestRunWorkerPass, and the capture output's render).
void KitTestSetManualWorker(bool manual);

// One worker pass, exactly as the worker thread would run it.
void KitTestRunWorkerPass();

// Back to the state before KitInit: worker stopped, every sound and the music
// released, window and modes forgotten, so the next test starts clean.
void KitTestShutdown();
