// The tests' variant of the present seam on the web: each present is
// announced to the page (present_announced.js), where a test may listen.
#include "platform/present_observer.h"

extern "C" void web_test_announce_present();

void HostFramePresented() { web_test_announce_present(); }
