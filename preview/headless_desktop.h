#pragma once
// Headless frames are drawn on a desktop of their own, as large as the frame needs: on Wine a
// desktop other than the default one is a virtual screen of the size its registry entry gives,
// so that a frame larger than the display is still drawn whole.
#include <windows.h>

class panel_frame;

// Makes that desktop this thread's and waits until it has its size. Answers false, having said
// why on stderr, when the size never came.
bool use_headless_desktop(int client_width, int client_height);

// Waits until the frame's client area has the size, sizing the frame again while it has not
// (a frame made while Wine was still setting the desktop up keeps the size it was clamped to).
// Answers false, having said so on stderr, when it never came to that size.
bool settle_headless_frame(panel_frame& frame, int client_width, int client_height);
