// The script engine as the agent and the console use it: Enable40.dll
// loaded on first use and called by ordinal only, and the map from engine
// handles to the script steps their call-backs serve.
//
// GUARANTEES
// - ScriptEngine() loads the library once per process; an operation the
//   library lacks stays NULL, and Loaded() answers FALSE unless every
//   operation is there.
// - ScriptEngineMap holds at most one step per engine handle.
//
// Lock rule: one process-wide lock held for each whole map access; it is
// taken after gNeoCritical and nothing else is taken under it.
#ifndef MODEL_SCRIPT_ENGINE_H
#define MODEL_SCRIPT_ENGINE_H

#include <enable40/enable40.h>

class CPProcessScript;

class ScriptEngineMap
{
public:
    static void Add(EngineHandle engine, CPProcessScript* step);
    static void Remove(EngineHandle engine);
    // The step of an engine, or NULL.
    static CPProcessScript* Find(EngineHandle engine);
};

// The engine's operations, by the ordinals the library exports.
struct ScriptEngineLibrary {
    typedef long(__stdcall* Create)(const char*, long, HWND, EngineHandle*);
    typedef long(__stdcall* SetMessage)(EngineHandle, EngineMessageCallback);
    typedef long(__stdcall* SetYield)(EngineHandle, EngineYieldCallback);
    typedef long(__stdcall* SetExtension)(EngineHandle, EngineExtensionCallback);
    typedef long(__stdcall* SetScript)(EngineHandle, const char*);
    typedef long(__stdcall* OfEngine)(EngineHandle);
    typedef long(__stdcall* Step)(EngineHandle, long*, long*);
    typedef long(__stdcall* GetVariable)(EngineHandle, const char*, char*, long);
    typedef long(__stdcall* SetOption)(EngineHandle, long, long);

    Create create = nullptr;             // 1
    SetMessage setMessage = nullptr;     // 5
    SetExtension setExtension = nullptr; // 7
    SetYield setYield = nullptr;         // 10
    SetScript setScript = nullptr;       // 11
    OfEngine compile = nullptr;          // 15
    OfEngine run = nullptr;              // 35
    Step stepOver = nullptr;             // 38
    Step stepInto = nullptr;             // 39
    GetVariable getVariable = nullptr;   // 42
    OfEngine destroy = nullptr;          // 54
    SetOption setOption = nullptr;       // 10002

    ScriptEngineLibrary();
    bool Loaded() const;
};

// The process's engine library, loaded on the first call.
const ScriptEngineLibrary& ScriptEngine();

#endif
