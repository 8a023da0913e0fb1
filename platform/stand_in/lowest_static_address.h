// Where the program's own code and static data begin, one implementation per
// toolchain: the stand-in takes any pointer below 64 KiB for an integer
// resource id (IS_INTRESOURCE in windows.h), as Win32 does, which holds only
// while nothing of the program lies there.
#pragma once

// The lowest address of the program's image. Called once by EnterWinMain,
// before WinMain.
const void* LowestStaticAddress();
