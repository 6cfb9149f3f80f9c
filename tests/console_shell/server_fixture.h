// A real zqserver (a copy of its own, on a fresh database) and the
// console's connection to it, as gServerConnection.
#pragma once

#include <console/console_rpc.h>
#include <console/server_connection.h>
#include <model/persist_base.h>

#include "wait_bound.h"
#include "zqadmin_driver.h"
#include "zqserver_copy.h"

#include <gtest/gtest.h>

// Each test gets its own server process, started in SetUp and killed in TearDown, with the
// console's global connection pointed at this fixture's connection in between.
class ConnectedConsole : public ::testing::Test
{
protected:
    static constexpr DWORD kStartWait = 30000;

    static void SetUpTestSuite() { RegisterModelKeys(kConsoleProgram); }

    void SetUp() override
    {
        gServerConnection = &m_connection;
        ASSERT_TRUE(m_server.copied);
        ASSERT_TRUE(m_server.StartDebug());
        bool connected = false;
        // The server may not be listening right after it starts, so Connect (0 on success) is
        // retried every 100 ms until WaitBound(kStartWait) runs out; the unsigned DWORD
        // subtraction stays correct across a tick-count wrap.
        for (DWORD start = GetTickCount(); !connected && GetTickCount() - start < WaitBound(kStartWait); Sleep(100))
            connected = m_connection.Connect(m_local.c_str()) == 0;
        ASSERT_TRUE(connected);
    }
    void TearDown() override
    {
        m_connection.Disconnect();
        StopConsoleRpcServer();
        gServerConnection = NULL;
        m_server.Kill();
    }

    const std::string m_local = LocalComputerName();
    ZqserverCopy m_server;
    ServerConnection m_connection;
};
