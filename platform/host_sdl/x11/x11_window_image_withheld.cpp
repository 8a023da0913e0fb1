// The X11 server with its window image withheld, a link-time variant for the
// benchmark that holds the image against SDL's own window surface
// (tools/frame_pacing's frame_pacing_window_surface): no image is ever made,
// so every present goes through SDL's surface while the connection's care
// stays as in the game.
#include "x11_window_image.h"

bool X11_MakeWindowImage(int, int, const PixelRect&, ScreenPixels*) { return false; }
void X11_AwaitWindowImageRead(ScreenPixels*) {}
void X11_UploadWindowImage(const PixelRect*, int) {}
