// Input as a person gives it: keys and clicks through SendInput, which the
// system queues for the window in front (the test holds the foreground) and
// the thread's message loop, menu loops included, reads in order.
#pragma once

#include "wait_bound.h"

#include <windows.h>

#include <limits.h>

#include <vector>

// Presses the keys in order and releases them the other way round: a chord
// such as {VK_SHIFT, VK_F10}, or one key. bRollOff releases them in the
// order pressed, as a hand rolling off a chord lets go of Alt first.
inline void PressKeys(const std::vector<WORD>& keys, bool bRollOff = false)
{
    std::vector<INPUT> inputs;
    auto add = [&](WORD key, DWORD dwFlags) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.dwFlags = dwFlags;
        inputs.push_back(input);
    };
    for (WORD key : keys)
        add(key, 0);
    for (size_t i = 0; i < keys.size(); ++i)
        add(bRollOff ? keys[i] : keys[keys.size() - 1 - i], KEYEVENTF_KEYUP);
    ::SendInput((UINT)inputs.size(), inputs.data(), sizeof(INPUT));
}

// The pointer's move to the screen point, or a button's press or release
// there (MOUSEEVENTF_LEFTDOWN and the like).
inline INPUT MouseInputAt(POINT screen, DWORD dwButton)
{
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dx = MulDiv(screen.x, 65535, ::GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = MulDiv(screen.y, 65535, ::GetSystemMetrics(SM_CYSCREEN) - 1);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | dwButton;
    return input;
}

// Moves the pointer to the screen point and handles the thread's messages
// until the system has it there and no input is left to read.
inline void MoveMouseTo(POINT screen)
{
    INPUT move = MouseInputAt(screen, 0);
    ::SendInput(1, &move, sizeof(INPUT));
    const DWORD bound = WaitBound(2000);
    for (DWORD start = ::GetTickCount(); ::GetTickCount() - start < bound;)
    {
        MSG msg;
        while (::PeekMessage(&msg, NULL, 0, 0, PM_REMOVE))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
        POINT at;
        if (::GetCursorPos(&at) && at.x == screen.x && at.y == screen.y && !::GetInputState())
            break;
        ::Sleep(10);
    }
}

// Moves the pointer to the screen point (MoveMouseTo) and clicks there with
// the left button (or the right one). The click waits for the move: under
// load, a move still on its way when the button went down reached a menu's
// tracking between the press and the release and took the press off the
// item clicked. The press and the release carry the point too: a late
// report of an earlier position of the pointer (the display's) could still
// move it after the wait, and a press without a point of its own went down
// there, on a menu bar's item once, whose menu then held the test.
inline void ClickAt(POINT screen, bool bRightButton = false)
{
    MoveMouseTo(screen);
    INPUT click[2] = {MouseInputAt(screen, bRightButton ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN),
                      MouseInputAt(screen, bRightButton ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP)};
    ::SendInput(2, click, sizeof(INPUT));
}

// Clicks the window's client point.
inline void ClickInWindow(HWND hWnd, POINT client, bool bRightButton = false)
{
    ::ClientToScreen(hWnd, &client);
    ClickAt(client, bRightButton);
}

// The middle of the points of the window's frame (screen coordinates) that
// its hit test answers with nHit (HTCAPTION, HTCLOSE); (-1, -1) when none.
inline POINT PointOfHit(HWND hWnd, LRESULT nHit)
{
    RECT window, found = {LONG_MAX, LONG_MAX, LONG_MIN, LONG_MIN};
    ::GetWindowRect(hWnd, &window);
    for (LONG y = window.top; y < window.bottom; ++y)
        for (LONG x = window.left; x < window.right; ++x)
            if (::SendMessage(hWnd, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == nHit)
            {
                found.left = x < found.left ? x : found.left;
                found.right = x > found.right ? x : found.right;
                found.top = y < found.top ? y : found.top;
                found.bottom = y > found.bottom ? y : found.bottom;
            }
    if (found.left > found.right)
        return POINT{-1, -1};
    return POINT{(found.left + found.right) / 2, (found.top + found.bottom) / 2};
}

// Presses the left button at the screen point, moves the pointer by `by` in
// a few steps and lets go there: a drag.
inline void DragBy(POINT from, SIZE by)
{
    MoveMouseTo(from);
    std::vector<INPUT> inputs = {MouseInputAt(from, MOUSEEVENTF_LEFTDOWN)};
    const int kSteps = 4;
    for (int step = 1; step <= kSteps; ++step)
        inputs.push_back(MouseInputAt(POINT{from.x + by.cx * step / kSteps, from.y + by.cy * step / kSteps}, 0));
    inputs.push_back(MouseInputAt(POINT{from.x + by.cx, from.y + by.cy}, MOUSEEVENTF_LEFTUP));
    ::SendInput((UINT)inputs.size(), inputs.data(), sizeof(INPUT));
}
