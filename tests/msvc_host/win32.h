/*
 * Declares by hand the part of the Win32 interface the host needs, so that it builds without the
 * platform headers. The functions are __stdcall, where the callee pops the arguments on 32-bit
 * x86, so each parameter list must match the system's exactly. The structures are read or filled
 * by the system through pointers, so the order and size of their fields must not change.
 */
#pragma once
// The Win32 calls and constants this host uses, declared here (no platform headers).
#include "runtime.h"
#include "tables.h"

#define WINAPI_IMPORT extern "C" __declspec(dllimport)
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using HDC = void*;
using HGDIOBJ = void*;
using HMODULE = void*;
using WNDPROC = LRESULT(__stdcall*)(HWND, uint32_t, WPARAM, LPARAM);

// Right and bottom are exclusive: the width is right - left, with no 1 added.
struct RECT { int32_t left, top, right, bottom; };
struct POINT { int32_t x, y; };
struct MSG { HWND hwnd; uint32_t message; WPARAM wParam; LPARAM lParam; uint32_t time; POINT pt; };
struct WNDCLASSW {
    uint32_t style; WNDPROC lpfnWndProc; int cbClsExtra; int cbWndExtra; void* hInstance;
    void* hIcon; void* hCursor; void* hbrBackground; const wchar_t* lpszMenuName; const wchar_t* lpszClassName;
};
// Set cbSize to the structure's size before passing it to GetClassInfoExW.
struct WNDCLASSEXW {
    uint32_t cbSize; uint32_t style; WNDPROC lpfnWndProc; int cbClsExtra; int cbWndExtra; void* hInstance;
    void* hIcon; void* hCursor; void* hbrBackground; const wchar_t* lpszMenuName; const wchar_t* lpszClassName; void* hIconSm;
};
// Set dwSize to the structure's size before the call; dwICC is a bit mask of the control classes
// to load.
struct INITCOMMONCONTROLSEX { uint32_t dwSize; uint32_t dwICC; };

WINAPI_IMPORT HMODULE __stdcall LoadLibraryA(const char* name);
WINAPI_IMPORT HMODULE __stdcall LoadLibraryExA(const char* name, void* file, uint32_t flags);
// Makes the loader look for the library's own dependencies in that library's folder rather than
// the program's; it needs an absolute path.
constexpr uint32_t LOAD_WITH_ALTERED_SEARCH_PATH = 0x8;
// Cast the result to the function's exact signature and calling convention before calling it; null
// means the name was not found.
WINAPI_IMPORT void* __stdcall GetProcAddress(HMODULE module, const char* name);
WINAPI_IMPORT int __stdcall FreeLibrary(HMODULE module);
WINAPI_IMPORT HMODULE __stdcall GetModuleHandleW(const wchar_t* name);
// Read it straight after the failing call, since later calls may overwrite the value.
WINAPI_IMPORT uint32_t __stdcall GetLastError();
WINAPI_IMPORT void __stdcall Sleep(uint32_t ms);
WINAPI_IMPORT uint32_t __stdcall GetTickCount();

// Returns 0 on failure, which includes registering the same class name twice.
WINAPI_IMPORT uint16_t __stdcall RegisterClassW(const WNDCLASSW* wc);
WINAPI_IMPORT HWND __stdcall CreateWindowExW(uint32_t ex_style, const wchar_t* class_name, const wchar_t* title, uint32_t style,
                                             int x, int y, int w, int h, HWND parent, void* menu, void* instance, void* param);
WINAPI_IMPORT int __stdcall DestroyWindow(HWND w);
WINAPI_IMPORT LRESULT __stdcall DefWindowProcW(HWND w, uint32_t m, WPARAM wp, LPARAM lp);
WINAPI_IMPORT int __stdcall ShowWindow(HWND w, int cmd);
WINAPI_IMPORT int __stdcall UpdateWindow(HWND w);
WINAPI_IMPORT int __stdcall IsWindow(HWND w);
WINAPI_IMPORT int __stdcall IsWindowVisible(HWND w);
WINAPI_IMPORT HWND __stdcall GetParent(HWND w);
WINAPI_IMPORT int32_t __stdcall GetWindowLongW(HWND w, int index);
WINAPI_IMPORT int __stdcall GetClassNameW(HWND w, wchar_t* name, int capacity);
WINAPI_IMPORT int __stdcall GetClientRect(HWND w, RECT* r);
WINAPI_IMPORT int __stdcall GetWindowRect(HWND w, RECT* r);
// The count is in points, so a RECT converts as two of them. A null window stands for the screen.
WINAPI_IMPORT int __stdcall MapWindowPoints(HWND from, HWND to, POINT* points, uint32_t count);
WINAPI_IMPORT LRESULT __stdcall SendMessageW(HWND w, uint32_t m, WPARAM wp, LPARAM lp);
// Does not wait: returns 0 at once when no message is queued. A null window takes messages for any
// window of the calling thread.
WINAPI_IMPORT int __stdcall PeekMessageW(MSG* msg, HWND w, uint32_t first, uint32_t last, uint32_t remove);
WINAPI_IMPORT int __stdcall TranslateMessage(const MSG* msg);
WINAPI_IMPORT LRESULT __stdcall DispatchMessageW(const MSG* msg);
WINAPI_IMPORT HDC __stdcall GetDC(HWND w);
// Pairs with GetDC and must be called on the same thread.
WINAPI_IMPORT int __stdcall ReleaseDC(HWND w, HDC dc);
WINAPI_IMPORT HWND __stdcall GetWindow(HWND w, uint32_t cmd);
// The callback returns nonzero to go on and 0 to stop.
WINAPI_IMPORT int __stdcall EnumWindows(int(__stdcall* callback)(HWND, LPARAM), LPARAM param);
WINAPI_IMPORT int __stdcall GetClassInfoExW(void* instance, const wchar_t* class_name, WNDCLASSEXW* wc);
WINAPI_IMPORT int __stdcall RedrawWindow(HWND w, const RECT* r, void* region, uint32_t flags);

// The result is 0x00BBGGRR, so pure red reads as 0x000000FF; 0xFFFFFFFF means the point lies
// outside the clipping region.
WINAPI_IMPORT uint32_t __stdcall GetPixel(HDC dc, int x, int y);
WINAPI_IMPORT HDC __stdcall CreateCompatibleDC(HDC dc);
// Pass the window's device context, not a fresh memory one, whose initial bitmap is monochrome and
// would give a monochrome result.
WINAPI_IMPORT HGDIOBJ __stdcall CreateCompatibleBitmap(HDC dc, int w, int h);
// Returns the object it replaces, which must be selected back before the new one is deleted.
WINAPI_IMPORT HGDIOBJ __stdcall SelectObject(HDC dc, HGDIOBJ object);
WINAPI_IMPORT int __stdcall BitBlt(HDC target, int x, int y, int w, int h, HDC source, int sx, int sy, uint32_t rop);
WINAPI_IMPORT int __stdcall DeleteDC(HDC dc);
WINAPI_IMPORT int __stdcall DeleteObject(HGDIOBJ object);

// Nonzero first puts the handler at the front of the list. The handler returns 0 to pass the
// exception on or -1 to resume execution; the returned handle is what
// RemoveVectoredExceptionHandler takes.
WINAPI_IMPORT void* __stdcall AddVectoredExceptionHandler(uint32_t first, int32_t(__stdcall* handler)(void* pointers));
WINAPI_IMPORT uint32_t __stdcall RemoveVectoredExceptionHandler(void* handle);
// Works on whole pages, and fails if old_protection is null.
WINAPI_IMPORT int __stdcall VirtualProtect(void* address, size_t size, uint32_t protection, uint32_t* old_protection);
constexpr uint32_t PAGE_READWRITE = 0x04;

WINAPI_IMPORT int __stdcall InitCommonControlsEx(const INITCOMMONCONTROLSEX* controls);

constexpr uint32_t WM_DESTROY = 0x0002, WM_TIMER = 0x0113, WM_PAINT = 0x000F, WM_CLOSE = 0x0010;
constexpr uint32_t WS_OVERLAPPEDWINDOW = 0x00CF0000, WS_VISIBLE = 0x10000000, WS_CHILD = 0x40000000;
constexpr uint32_t WS_CLIPCHILDREN = 0x02000000;
constexpr uint32_t WS_EX_CLIENTEDGE = 0x200, WS_EX_STATICEDGE = 0x20000, WS_EX_CONTROLPARENT = 0x10000;
// Negative indices select the window's own attributes; indices from 0 up address its extra bytes.
constexpr int GWL_STYLE = -16, GWL_EXSTYLE = -20;
constexpr int SW_SHOW = 5;
constexpr uint32_t PM_REMOVE = 1;
constexpr uint32_t GW_OWNER = 4;
constexpr uint32_t SRCCOPY = 0x00CC0020;
// RDW_ERASE has effect only together with RDW_INVALIDATE; RDW_UPDATENOW has the painting done
// before the call returns.
constexpr uint32_t RDW_INVALIDATE = 1, RDW_UPDATENOW = 0x100, RDW_ERASE = 4;
