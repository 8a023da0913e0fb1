// The display's loss ends the process; see display_loss.h.
#include "display_loss.h"

#include <unistd.h>

namespace {

constexpr char kDisplayLostLine[] = "sprite-demo: lost the connection to the display\n";
constexpr int kDisplayLostExitCode = 1;

}  // namespace

void ExitForLostDisplay() {
    const ssize_t ignored = write(STDERR_FILENO, kDisplayLostLine, sizeof kDisplayLostLine - 1);
    static_cast<void>(ignored);
    _exit(kDisplayLostExitCode);
}
