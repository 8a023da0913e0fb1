// The game's variant of the present seam: nobody watches the presents.
#include "platform/present_observer.h"

void HostFramePresented() {}
