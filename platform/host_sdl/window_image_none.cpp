// No window image: every present goes through SDL's own window surface. For
// a build without X11, and for the benchmark that holds the X11 image against
// that surface.
#include "x11_window_image.h"

bool MakeWindowImage(int, int, ScreenPixels*) { return false; }
void AwaitWindowImageRead() {}
void UploadWindowImage(const PixelRect*, int) {}
