// Parts added to a batch document as the wizards and the diagram view add
// them: an ID from the server (gServerConnection), the new-object mark, the
// next diagram key, and the node or link that shows the part.
#pragma once

#include <batch/batch_doc.h>

#include <model/batch.h>
#include <model/steps.h>
#include <model/triggers.h>

// A batch step running the command shell with "/c <commands>".
CPProcessExe* AddProcessStep(CBatchDoc* doc, const char* name, const char* commands, int x, int y);
// A batch step running a script, its text empty.
CPProcessScript* AddScriptStep(CBatchDoc* doc, const char* name, int x, int y);
// A schedule trigger with its new schedule, named "<name> schedule"; NULL
// when the server gave the schedule no ID.
CPTriggerSchedule* AddScheduleTrigger(CBatchDoc* doc, const char* name, int x, int y);
// A link "Link <n>" from the bottom of one part's node to the top of the
// other's, numbered by the batch's link counter.
CPBatchLink* AddDiagramLink(CBatchDoc* doc, CPPersistBase* from, CPPersistBase* to);
