// The engine map lives with the model, which agent and console both build.
#ifndef AGENT_SCRIPT_ENGINE_MAP_H
#define AGENT_SCRIPT_ENGINE_MAP_H

#include <model/script_engine.h>

#endif
