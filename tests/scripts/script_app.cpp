// The application object of the script window's tests, and the answered
// message boxes.
#include "script_fixture.h"

#include <gui_test_app.h>

namespace
{
GuiTestApp g_app("Vantorel Script Tests");
AnsweredBoxes* g_pBoxes = NULL;
int g_nAnswer = IDOK;

int Answer(LPCTSTR lpszText, UINT)
{
    if (g_pBoxes)
        g_pBoxes->texts.push_back(lpszText);
    return g_nAnswer;
}
}  // namespace

AnsweredBoxes::AnsweredBoxes(int answer) : m_pfnOld(AfxSetMessageBoxHandler(Answer))
{
    g_pBoxes = this;
    g_nAnswer = answer;
}

AnsweredBoxes::~AnsweredBoxes()
{
    AfxSetMessageBoxHandler(m_pfnOld);
    g_pBoxes = NULL;
}
