// A listener's entry for an event the Wayland server has no use for, so that
// every listener names each of its events (the client library calls an
// entry without looking whether it is set).
#pragma once

template <typename Handler>
struct Ignored;

template <typename... Arguments>
struct Ignored<void (*)(Arguments...)> {
    static void Event(Arguments...) {}
};
