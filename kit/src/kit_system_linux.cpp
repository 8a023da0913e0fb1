// Start-up of the kit on Linux and in a web page: nothing beyond sound output
// is needed, and nothing is switched off that could outlive the process.
#include "kit_system.h"

bool kit::KitSystemStart(HWND, SystemState*) { return true; }
