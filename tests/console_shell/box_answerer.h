// A person answering the message boxes that the test's thread shows, from a
// thread of their own. Each box's text is kept, and the box is answered
// either with the button of the next of the answers given (a box beyond
// them is cancelled, or OK'd where it has no such button), or with a key,
// typed once the box has the keyboard, as a person answers it (a box that
// never gets the keyboard is cancelled, and its text says so).
#pragma once

#include <message_box.h>
#include <user_input.h>
#include <wait_bound.h>

#include "zqadmin_driver.h"

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class BoxAnswerer
{
public:
    // The key that answers every box.
    struct Key {
        explicit Key(WORD key) : key(key) {}
        WORD key;
    };

    explicit BoxAnswerer(std::vector<int> answers) : m_answers(std::move(answers)) { Start(); }
    explicit BoxAnswerer(Key key) : m_key(key.key) { Start(); }
    ~BoxAnswerer() { Finish(); }

    int Answered() const { return m_answered; }
    // The texts of the boxes answered so far.
    std::vector<std::string> Texts()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_texts;
    }
    // The texts of the boxes answered, once the thread has ended. The
    // answerer reads the texts of this thread's windows, which this thread
    // gives it: it handles the messages sent to it until then.
    std::vector<std::string> Finish()
    {
        if (m_thread.joinable()) {
            m_done = true;
            for (MSG msg; !m_ended; ::Sleep(5))
                ::PeekMessage(&msg, NULL, 0, 0, PM_NOREMOVE);
            m_thread.join();
        }
        return Texts();
    }

private:
    void Start()
    {
        m_gui = ::GetCurrentThreadId();
        m_thread = std::thread([this] { Run(); });
    }

    void Run()
    {
        while (!m_done) {
            HWND box = ShownMessageBox(NULL, NULL, m_gui);
            if (box == NULL) {
                ::Sleep(20);
                continue;
            }
            std::string text = MessageBoxText(box);
            if (m_key != 0)
                text += Type(box);
            else
                Click(box);
            {
                std::lock_guard<std::mutex> lock(m_lock);
                m_texts.push_back(text);
            }
            for (DWORD start = ::GetTickCount(); ::IsWindow(box) && ::GetTickCount() - start < WaitBound(5000);)
                ::Sleep(10);
            ++m_answered;
        }
        m_ended = true;
    }

    void Click(HWND box)
    {
        int answer = m_answered < (int)m_answers.size() ? m_answers[m_answered] : IDCANCEL;
        if (::GetDlgItem(box, answer) == NULL)
            answer = IDOK;
        ::PostMessage(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), (LPARAM)::GetDlgItem(box, answer));
    }

    // Types the key once the box has the keyboard: "" when it did.
    std::string Type(HWND box)
    {
        GUITHREADINFO gui = {sizeof(gui)};
        DWORD start = ::GetTickCount();
        while (::GetGUIThreadInfo(m_gui, &gui) && gui.hwndActive != box && ::GetTickCount() - start < WaitBound(5000))
            ::Sleep(20);
        if (gui.hwndActive == box) {
            PressKeys({m_key});
            return "";
        }
        ::PostMessage(box, WM_COMMAND, IDCANCEL, 0);
        return " (the box never had the keyboard)";
    }

    const std::vector<int> m_answers;
    const WORD m_key = 0;
    DWORD m_gui = 0;
    std::mutex m_lock;
    std::vector<std::string> m_texts;
    std::atomic<int> m_answered{0};
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_ended{false};
    std::thread m_thread;
};
