// The game's mix observer: nobody watches.
#include "mix_observer.h"

void kit::ObserveMixed(const int16_t*, int, int) {}
