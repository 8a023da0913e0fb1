// The frame-pacing tool's comparison variant: the kit's request for the
// finest timer period is accepted and not passed on, so the game runs at the
// system's default timer period.
#include <windows.h>
#include <mmsystem.h>

#include "import_replacement.h"

namespace {

// Called by the kit's start-up, and at exit to give the period back.
MMRESULT WINAPI IgnoreTimePeriod(UINT) { return TIMERR_NOERROR; }

}  // namespace

REPLACE_IMPORT(timeBeginPeriod, 4, IgnoreTimePeriod)
REPLACE_IMPORT(timeEndPeriod, 4, IgnoreTimePeriod)
