// Entering the game on Linux as Windows enters a program: WinMain with the
// executable's module, no previous instance, an empty command line and the
// default show command (enter_win_main.cpp). Linked as an object library
// (platform_entry), as it calls the game's WinMain.
#pragma once

// Returns WinMain's exit code. Called by the program's main
// (platform/stand_in/program_main.cpp), and by the main of a tool that reads
// its own arguments first (tools/frame_pacing).
int EnterWinMain();
