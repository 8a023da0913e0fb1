// The tests' reset of the kit: the one state object made new.
#include <algorithm>
#include <vector>

#include "kit_state.h"
#include "kit_test_controls.h"

namespace {

// The sound backends' states the resets left behind: a device thread may
// still hold one until the test closes the device, so none is freed; they
// stay reachable here for the rest of the test run.
std::vector<kit::OutputState*>& LeftBehind() {
    static auto* states = new std::vector<kit::OutputState*>;
    return *states;
}

}  // namespace

void kit_test::ResetKit() {
    kit::KitAccess kit;
    std::vector<kit::OutputState*>& left = LeftBehind();
    if (kit->output != nullptr && std::find(left.begin(), left.end(), kit->output) == left.end())
        left.push_back(kit->output);
    *kit = kit::KitState{};
}
