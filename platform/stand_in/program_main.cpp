// The Linux program's main: hands over to the game's WinMain as Windows would.
#include "platform/entry.h"

int main() { return EnterWinMain(); }
