// What the tests of console windows against zqserver undo after each test:
// the documents (each asks as its message box handler answers), the MDI
// frame they live in, the document templates, the handler and the server.
#pragma once

#include <console/docbase.h>
#include <console/server_connection.h>

#include <gui_test_app.h>

#include "zqserver_copy.h"

inline void CloseConsoleWindows(CMDIFrameWnd* main, ServerConnection& connection, ZqserverCopy& server)
{
    GuiTestApp& app = TheTestApp();
    app.CloseAllDocuments(TRUE);
    if (main && ::IsWindow(main->m_hWnd))
        main->DestroyWindow();
    app.m_pMainWnd = NULL;
    ForgetDocumentTemplates();
    app.RemoveDocTemplates();
    AfxSetMessageBoxHandler(NULL);
    connection.Disconnect();
    gServerConnection = NULL;
    server.Kill();
    // The frame's end posts a quit that must not end the next test's loops.
    MSG msg;
    while (::PeekMessage(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}
