// The console's own batch, schedule, script and run-log windows for one
// test of the console's shell.
#pragma once

#include "shell_test_app.h"

#include <batch/batch_doc.h>
#include <batch/batch_view.h>
#include <runlog/batch_log_doc.h>
#include <runlog/batch_log_frame.h>
#include <runlog/batch_log_views.h>
#include <schedules/sched_doc.h>
#include <schedules/schedule_view.h>
#include <scripts/script_doc.h>
#include <scripts/script_resources.h>
#include <scripts/script_window.h>
#include <shell/main_frame.h>

#include <utility>
#include <vector>

// The console's own batch, schedule, script and run-log windows for one
// test: the templates the other tests hold come back afterwards.
class ConsoleTemplates
{
public:
    ConsoleTemplates()
        : m_templates{{kClassBatch, new CMultiDocTemplate(136, RUNTIME_CLASS(CBatchDoc), RUNTIME_CLASS(CChildFrame),
                                                          RUNTIME_CLASS(CBatchView))},
                      {kClassSchedule, new CMultiDocTemplate(151, RUNTIME_CLASS(CSchedFormDoc),
                                                             RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CScheduleView))},
                      {kClassProcessScript,
                       new CMultiDocTemplate(IDR_SCRIPT_TEMPLATE, RUNTIME_CLASS(CScriptDoc),
                                             RUNTIME_CLASS(CScriptChildFrame), RUNTIME_CLASS(CScriptView))},
                      {kClassBatchLogConnector,
                       new CMultiDocTemplate(259, RUNTIME_CLASS(CBatchLogDoc), RUNTIME_CLASS(CBatchLogFrame),
                                             RUNTIME_CLASS(CBatchLogView))}}
    {
        // The diagram windows draw with the globals that start-up sets up.
        static_cast<CGoGlobals&>(TheShellApp()).Init();
        for (auto& entry : m_templates) {
            m_held.push_back(GetDocumentTemplate(entry.first));
            SetDocumentTemplate(entry.first, entry.second);
        }
    }
    ~ConsoleTemplates()
    {
        for (size_t i = 0; i < m_templates.size(); ++i) {
            SetDocumentTemplate(m_templates[i].first, m_held[i]);
            delete m_templates[i].second;
        }
        static_cast<CGoGlobals&>(TheShellApp()).Exit();
    }

private:
    std::vector<std::pair<long, CMultiDocTemplate*>> m_templates;
    std::vector<CMultiDocTemplate*> m_held;
};
