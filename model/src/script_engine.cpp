// The engine library by ordinal, the engine-to-step map and the script's
// extension functions "GetExitCode" and "SetExitCode", shared by the agent,
// which runs stored scripts, and the console, which steps them.
#include <model/steps.h>

#include <model/script_engine.h>

#include <map>

namespace
{

FARPROC Ordinal(HMODULE dll, WORD ordinal)
{
    return GetProcAddress(dll, MAKEINTRESOURCEA(ordinal));
}

struct MapLock {
    MapLock()
    {
        static bool ready = Setup();
        (void)ready;
        EnterCriticalSection(&Section());
    }
    ~MapLock() { LeaveCriticalSection(&Section()); }
    static CRITICAL_SECTION& Section()
    {
        static CRITICAL_SECTION section;
        return section;
    }
    static bool Setup()
    {
        InitializeCriticalSection(&Section());
        return true;
    }
};

std::map<EngineHandle, CPProcessScript*>& Steps()
{
    static std::map<EngineHandle, CPProcessScript*> steps;
    return steps;
}

// The 16- or 32-bit integer of an argument, by value or by reference.
bool IntegerArgument(const VARIANT& argument, long* value)
{
    switch (argument.vt) {
    case VT_I2:
        *value = argument.iVal;
        return true;
    case VT_I4:
        *value = argument.lVal;
        return true;
    case VT_BYREF | VT_I2:
        *value = *argument.piVal;
        return true;
    case VT_BYREF | VT_I4:
        *value = *argument.plVal;
        return true;
    default:
        return false;
    }
}

}  // namespace

ScriptEngineLibrary::ScriptEngineLibrary()
{
    HMODULE dll = LoadLibraryA("Enable40.dll");
    if (!dll)
        return;
    create = (Create)Ordinal(dll, 1);
    setMessage = (SetMessage)Ordinal(dll, 5);
    setExtension = (SetExtension)Ordinal(dll, 7);
    setYield = (SetYield)Ordinal(dll, 10);
    setScript = (SetScript)Ordinal(dll, 11);
    compile = (OfEngine)Ordinal(dll, 15);
    run = (OfEngine)Ordinal(dll, 35);
    stepOver = (Step)Ordinal(dll, 38);
    stepInto = (Step)Ordinal(dll, 39);
    getVariable = (GetVariable)Ordinal(dll, 42);
    destroy = (OfEngine)Ordinal(dll, 54);
    setOption = (SetOption)Ordinal(dll, 10002);
}

bool ScriptEngineLibrary::Loaded() const
{
    return create && setMessage && setExtension && setYield && setScript && compile && run &&
           stepOver && stepInto && getVariable && destroy && setOption;
}

const ScriptEngineLibrary& ScriptEngine()
{
    static ScriptEngineLibrary library;
    return library;
}

void ScriptEngineMap::Add(EngineHandle engine, CPProcessScript* step)
{
    MapLock lock;
    Steps()[engine] = step;
}

void ScriptEngineMap::Remove(EngineHandle engine)
{
    MapLock lock;
    Steps().erase(engine);
}

CPProcessScript* ScriptEngineMap::Find(EngineHandle engine)
{
    MapLock lock;
    auto found = Steps().find(engine);
    return found == Steps().end() ? NULL : found->second;
}

long __stdcall CPProcessScript::ExtensionCallback(EngineHandle engine, const char* name,
                                                  DISPPARAMS* arguments, VARIANT* result)
{
    CPProcessScript* step = ScriptEngineMap::Find(engine);
    if (!step)
        return 1;
    UINT count = arguments ? arguments->cArgs : 0;
    if (_stricmp(name, "GetExitCode") == 0) {
        if (count != 0)
            return DISP_E_BADPARAMCOUNT;
        VariantClear(result);
        result->vt = VT_I4;
        result->lVal = step->m_exitCodeValue;
        return 0;
    }
    if (_stricmp(name, "SetExitCode") == 0) {
        if (count != 1)
            return DISP_E_BADPARAMCOUNT;
        long value = 0;
        if (!IntegerArgument(arguments->rgvarg[0], &value))
            return TYPE_E_UNDEFINEDTYPE;
        step->m_exitCodeValue = value;
        step->m_exitCodeSet = TRUE;
        return 0;
    }
    return 0;
}
