// The diagram of a stored plan (tests/system's BatchPlan) as the console
// draws it: a node per trigger and step, a labelled link per link, each
// carrying the diagram key that StoreBatch gives its part.
#pragma once

#include "batch_client.h"

#include <vector>

// The archive of the plan's diagram: the trigger on top, the first step
// under it and the others in a row below; links go from a node's bottom
// port to the next node's top port, labelled beside their arrows.
std::vector<unsigned char> DrawPlanDiagram(const BatchPlan& plan);

// ThreeStepPlan with its diagram: the demo's batch as the console shows it.
BatchPlan DrawnThreeStepPlan(const char* name, int checkExit);
