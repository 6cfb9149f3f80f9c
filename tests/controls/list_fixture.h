// The parent window of the list and tree tests: it records what the control
// tells it and answers notifications as a test asks.
#pragma once

#include <controls/treectrl.h>
#include <gtest/gtest.h>

#include "frame_fixture.h"
#include "recorder.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

const UINT kListID = 101;

class NotifyParent : public CWnd
{
public:
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) override
    {
        NMHDR* pHeader = (NMHDR*)lParam;
        m_codes.push_back(pHeader->code);
        if (m_onNotify)
            m_onNotify(pHeader);
        auto it = m_answers.find(pHeader->code);
        *pResult = it != m_answers.end() ? it->second : 0;
        return TRUE;
    }
    std::map<UINT, LRESULT> m_answers;         // code -> answer (0 when absent)
    std::function<void(NMHDR*)> m_onNotify;  // sees every notification first
    std::vector<UINT> m_codes;
};

// A visible popup parent, recorded, of a known client size.
class ControlTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_parent.CreateEx(0, AfxRegisterWndClass(0), "Controls", WS_POPUP | WS_VISIBLE,
                                      CRect(40, 40, 40 + kClientWidth, 40 + kClientHeight), NULL, 0));
    }
    void TearDown() override
    {
        if (m_parent.m_hWnd != NULL)
            m_parent.DestroyWindow();
    }
    // The WM_NOTIFY names the parent received since the last Clear, but for
    // the requests for callback texts that painting and measuring make.
    std::vector<std::string> Notifications() const
    {
        std::vector<std::string> names;
        for (const RecordedMessage& m : m_recorder.Messages())
        {
            if (m.hWnd == m_parent.m_hWnd && m.message == WM_NOTIFY && m.code != LVN_GETDISPINFO &&
                m.code != TVN_GETDISPINFO)
                names.push_back(MessageRecorder::NotificationName(m.code));
        }
        return names;
    }
    void Clear()
    {
        m_recorder.Clear();
        m_parent.m_codes.clear();
    }

    MessageRecorder m_recorder;
    RecordedWindow<NotifyParent> m_parent;
};
