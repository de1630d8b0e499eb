#pragma once
// The platform's window handle, named without the Windows headers so that the host tables
// stay platform-free. It is the very type the Windows headers call HWND.
struct HWND__;
using window_handle = HWND__*;
