// The kit's side of a lost device: noticing it, pacing the tries, and taking
// the device back.
#include "output_reopen.h"

#include "kit_state.h"
#include "output.h"

bool kit::NoticeLostOutput(KitState& kit) {
    if (!kit.hasDevice) return false;
    if (!kit.outputLost && OutputLost(kit.output)) {
        kit.outputLost = true;
        kit.passesUntilReopen = 0;
        SoundBankSilence(kit.sounds);
    }
    if (!kit.outputLost || kit.reopenAsked) return false;
    if (kit.passesUntilReopen > 0) {
        --kit.passesUntilReopen;
        return false;
    }
    kit.reopenAsked = true;
    kit.passesUntilReopen = kReopenEveryPasses;
    return true;
}

void kit::RunReopenAttempt() {
    OutputState* output = nullptr;
    {
        KitAccess kit;
        if (!kit->outputLost) {
            kit->reopenAsked = false;
            return;
        }
        output = kit->output;
    }
    // Without the lock: the open may block, and the device's pull, which the
    // backend may wait for while it closes the lost device, takes the lock.
    const bool back = OutputReopen(output);
    KitAccess kit;
    kit->reopenAsked = false;
    if (back && kit->output == output) kit->outputLost = false;
}
