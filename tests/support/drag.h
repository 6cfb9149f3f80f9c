// Scripted drags of a control bar: the drag loop of a dock context is modal
// and reads its input with GetMessage, so the input is posted first and the
// button press that starts the loop is sent last.
#pragma once

#include <framework/framework.h>

// Posts what a user does after pressing the bar at its centre (moves to
// target, keys, release), then presses it: the drag loop takes the posted
// input. nKeyBeforeMove and nKeyAfterMove are virtual keys (0: none); with
// hNotify, nNotifyMessage is posted to it right after the move, that is,
// handled from inside the loop. Returns the pressed point (screen).
inline CPoint DragBar(CControlBar& bar, CPoint target, UINT nKeyBeforeMove, UINT nKeyAfterMove,
                      HWND hNotify = NULL, UINT nNotifyMessage = 0)
{
    CRect rect;
    bar.GetWindowRect(&rect);
    CPoint start = rect.CenterPoint();
    CPoint startClient = start, targetClient = target;
    bar.ScreenToClient(&startClient);
    bar.ScreenToClient(&targetClient);
    if (nKeyBeforeMove != 0)
        bar.PostMessage(WM_KEYDOWN, nKeyBeforeMove, 0);
    bar.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(targetClient.x, targetClient.y));
    if (hNotify != NULL)
        ::PostMessage(hNotify, nNotifyMessage, 0, 0);
    if (nKeyAfterMove != 0)
        bar.PostMessage(WM_KEYDOWN, nKeyAfterMove, 0);
    bar.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(targetClient.x, targetClient.y));
    bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(startClient.x, startClient.y));
    // The input a cancelled loop left unread goes (only input: a bar that
    // waits to be painted would give WM_PAINT for ever).
    MSG msg;
    while (::PeekMessage(&msg, bar.m_hWnd, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE) ||
           ::PeekMessage(&msg, bar.m_hWnd, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE))
        ;
    return start;
}
