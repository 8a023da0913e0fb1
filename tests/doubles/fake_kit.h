// A test double of the audio kit: records every call in order and answers as
// the test sets it up (every sound it loads gets handle 7).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace fake_kit {

struct Call {
    std::string operation;  // "SetMainWindow", "SetWindowless", "Init", "LoadSound", "PlaySound", "PlayMusic"
    std::vector<long long> numbers;
    std::string text;
};

void Reset();
void SetInitResult(int result);
// Runs inside KitPlayMusic, e.g. to let time pass while the file is read.
void SetPlayMusicHook(std::function<void()> hook);

const std::vector<Call>& Calls();
int CountOf(const std::string& operation);

}  // namespace fake_kit
