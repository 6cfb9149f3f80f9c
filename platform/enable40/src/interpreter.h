// The interpreter: runs a compiled Program on a fiber of its own, so that a
// run can pause at any statement (stepping) and go on later, and so that
// deep recursion has a large stack whatever thread calls the engine.
#ifndef ENABLE40_INTERPRETER_H
#define ENABLE40_INTERPRETER_H

#include "program.h"

#include <enable40/enable40.h>

#include <stdio.h>

namespace script
{

// Thrown through the script's frames when the host ends a run; no On Error
// handler sees it.
struct Abort {
};

class Interpreter;

// The arrays held for one call, whose elements its arguments have by
// reference (Interpreter::HoldElement): each is let go when the call ends.
class HeldArrays
{
public:
    explicit HeldArrays(Interpreter& in);
    ~HeldArrays();
    HeldArrays(const HeldArrays&) = delete;
    HeldArrays& operator=(const HeldArrays&) = delete;

private:
    Interpreter& m_in;
    size_t m_first;  // this call's first entry in the interpreter's holders
};

struct Frame {
    Procedure* procedure = nullptr;  // null: the script level
    Value* locals = nullptr;
    int onError = 0;                 // OnErrorStmt::Mode
    std::string errorLabel;
};

// The arguments of an automation call or an extension call, with their
// write-back to the script's variables after the call.
class OutgoingArguments
{
public:
    // How variables and array elements pass: by reference as
    // VT_BYREF|VT_VARIANT (a variable declared with a type, or an element of
    // a typed array: with that type), by reference with their value's own
    // type (VT_BYREF|VT_I2, ...), or as values like any expression. An
    // element's array is held until the arguments go.
    enum Passing { kReferences, kTypedReferences, kValues };
    // Reads the arguments, left to right.
    OutgoingArguments(Interpreter& in, ExprList& args, Passing passing);
    ~OutgoingArguments();
    DISPPARAMS* Params() { return &m_params; }
    void WriteBack();

private:
    struct ByRef {
        Value* target;
        VType declared;
        size_t index;  // into m_storage
        VType elementType;  // arrays
        bool isArray;
    };
    Interpreter& m_in;
    HeldArrays m_held;
    // Whether a by-reference argument is an element or a reference, whose
    // write-back may change a held array (Interpreter::SettleHeld).
    bool m_throughReferences = false;
    std::vector<VARIANT> m_storage;    // values, in script order
    std::vector<VARIANT> m_arguments;  // what the callee sees, last first
    std::vector<ByRef> m_refs;
    DISPPARAMS m_params;
};

class Interpreter
{
public:
    Interpreter(EngineHandle handle, Program* program);
    ~Interpreter();

    EngineHandle handle;
    EngineMessageCallback onMessage = nullptr;
    EngineYieldCallback onYield = nullptr;
    EngineExtensionCallback onExtension = nullptr;

    // Runs (stepMode 0) or steps (kStepInto / kStepOver) until the next
    // pause or the end: kEngineOK, kEngineRuntimeError or kEngineAborted.
    enum StepMode { kRunMode, kStepInto, kStepOver };
    long Resume(StepMode mode, long* line);
    bool Finished() const { return m_finished; }
    // Ends a paused run, unwinding its frames.
    void Stop();
    // The value of a variable as text; false when the name is unknown.
    bool GetVariable(const std::string& name, std::string* text);

    // ---- used by the nodes
    Frame* frame;
    std::vector<Value> globals;
    int currentLine = 0;
    std::string gotoLabel;  // the label of a kGoTo flow
    // Err.
    long errNumber = 0;
    std::string errDescription, errSource;

    void AtStatement(int line)
    {
        if (!m_dying.empty())
            ReleaseDying();
        currentLine = line;
        if (m_stepMode != kRunMode)
            StepPause(line);
    }
    // Called at loop back-edges and procedure calls.
    void BackEdge()
    {
        if (!m_dying.empty())
            ReleaseDying();
        YieldPoint();
        if (m_stepMode != kRunMode)
            PollStep();
    }
    // Called within a statement that may hold for long (an operator chain):
    // the host's yield only, as the statement is no loop.
    void YieldPoint()
    {
        if (onYield || m_stopping)
            PollYield();
    }
    Value& Slot(NameExpr* name)
    {
        return name->kind == kLocalName ? frame->locals[name->slot] : globals[name->slot];
    }
    // Stores a value into a variable, as its declared type asks.
    void Store(NameExpr* name, Value value, bool isSet);
    Value Call(Procedure* procedure, ExprList& args);
    Value CallExtension(NameExpr* name);
    // The indexes of an array element, evaluated before the array is looked
    // up: their expressions may run script code that re-dimensions, erases
    // or reassigns the array, so no pointer into it is kept across them.
    struct Indexes {
        size_t count;
        long values[kMaxDimensions];
    };
    void EvalIndexes(ExprList& expressions, Indexes& indexes);
    // An element of an array; fails for bad indexes. Runs no script code.
    Value& Element(ArrayData& array, const Indexes& indexes);
    // The array of a variable, made unshared so that it can be changed. A
    // held array stays with its owner, whose elements calls have by
    // reference; the others that share it get the copy.
    ArrayData* OwnArray(Value& slot);
    // Whether the name is an element of the array its variable holds now.
    bool IsElement(NameExpr* name);
    // Reads the element's indexes, then holds its variable's array, unshared,
    // for the call whose HeldArrays was made last: the element returned
    // stays where it is until that call ends.
    Value& HoldElement(NameExpr* name);
    // Before a store through a reference, which may lead into the elements
    // of a held array: a held array that is shared gives the others a copy.
    // Stores by a variable's own name need not: a held array changed by its
    // owner's name is unshared by OwnArray.
    void SettleHeld()
    {
        if (!m_holders.empty())
            UnshareHeld();
    }
    // The value a store into the name changes (settled first when the name
    // is a reference).
    Value& Written(NameExpr* name)
    {
        Value& slot = Slot(name);
        if (slot.type == kRef)
            SettleHeld();
        return slot.Target();
    }
    // The value of a variable, which holds an array now (else error 13);
    // `change`: for a store into it, as Written.
    Value& ArraySlot(NameExpr* name, bool change = false);
    // Reads the variable's indexes into `indexes`, then the element they
    // give of the array it holds once they are read.
    Value ReadElement(NameExpr* name, Indexes& indexes);
    // Stores into an element of the array that a variable holds now, as its
    // element type asks (error 13 without an array, 9 without the element).
    void StoreElement(NameExpr* name, const Indexes& indexes, const Value& value);
    // Flow after a run-time error in a statement of this frame.
    Flow HandleError(const ScriptError& error);
    void SetErr(const ScriptError& error);
    void Print(const std::string& text);
    void Report(short kind, const std::string& text, int line, long number);

    // Automation: a call or property get of a member, or of the default
    // member.
    Value Invoke(IDispatch* object, const std::string& member, WORD flags, ExprList& args);
    Value InvokeDefault(IDispatch* object, WORD flags, ExprList& args);
    // Puts (isSet: puts by reference) the value into the member (null: the
    // default member) with the arguments read before the value.
    void Assign(IDispatch* object, const std::string* member, bool isSet,
                OutgoingArguments& arguments, const Value& assigned);

    // Files, numbered 1 to 511.
    struct OpenFile {
        FILE* file;
        int mode;
    };
    std::map<long, OpenFile> files;
    OpenFile& File(long number);
    void CloseFiles();

    double randomSeed = 0.5;

private:
    Value InvokeId(IDispatch* object, DISPID id, const std::string& member, WORD flags,
                   ExprList& args);
    Value InvokeId(IDispatch* object, DISPID id, const std::string& member, WORD flags,
                   OutgoingArguments& arguments, const Value* assigned);
    static void __stdcall FiberMain(void* self);
    void RunProgram();
    void StepPause(int line);
    void PollStep();
    // Hands control back to the host, paused at the line.
    void Pause(int line);
    void PollYield();
    // Frees the arrays released while the script runs, a slice at a time
    // between yields (SetDyingArrays).
    void ReleaseDying();

    friend class HeldArrays;
    void UnshareHeld();

    Program* m_program;
    std::vector<ArrayData*> m_dying;
    // The variables whose arrays calls under way hold, innermost call last.
    std::vector<Value*> m_holders;
    Frame m_top;
    int m_depth = 0;
    uintptr_t m_stackFloor = 0;  // a call with its stack below this fails
    StepMode m_stepMode = kRunMode;
    int m_stepDepth = 0;
    int m_pausedLine = 0;
    long m_result = 0;
    bool m_finished = false;
    bool m_stopping = false;
    bool m_aborted = false;
    void* m_fiber = nullptr;
    void* m_host = nullptr;
    DWORD m_lastYield = 0;
    DWORD m_stepStart = 0;  // when the step under way began
    // Whether the step has passed back-edges since its last statement, when
    // it passed the first of them and how many it has passed.
    bool m_spinning = false;
    DWORD m_spinStart = 0;
    int m_spinEdges = 0;
};

// Hands a message to the host's call-back, if there is one: the text is the
// printed text of kind 0, else the error text.
void ReportMessage(EngineMessageCallback callback, EngineHandle handle, short kind,
                   const std::string& text, long line, long number);

// Text of a value for Print and for EngineGetVariable.
std::string DisplayText(const Value& v);

}  // namespace script

#endif
