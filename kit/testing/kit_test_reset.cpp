// The tests' reset of the kit: the one state object made new.
#include "kit_state.h"
#include "kit_test_controls.h"

void kit_test::ResetKit() {
    kit::KitAccess kit;
    *kit = kit::KitState{};
}
