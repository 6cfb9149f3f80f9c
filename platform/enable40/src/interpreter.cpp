/*
 * Executes a compiled program: expression nodes evaluate to Values, and statement nodes return a
 * Flow that blocks use to go on, to jump to a label, or to leave a loop or a procedure. Run-time
 * errors travel as ScriptError exceptions; Block::Exec gives each one without a line the current
 * line and passes it to the current frame's On Error mode through HandleError. The script runs on
 * a fiber of its own: Resume switches to it from the host, and Pause switches back, so a step
 * returns with the line it paused at while the script's stack waits intact. Procedure calls keep
 * their locals in a Frame and pass variables and array elements by reference; an element is passed
 * by holding (locking) its array for the length of the call. Automation objects are reached
 * through IDispatch, with OutgoingArguments building the DISPPARAMS and writing by-reference
 * results back into the variables.
 */
#include "interpreter.h"

#include <string.h>

#include <new>
#include <stdexcept>

namespace script
{

namespace
{

// Call raises out-of-stack once this many procedure calls are active, whatever stack is left.
const int kMaxDepth = 1000;
const DWORD kYieldPeriod = 10;  // ms between yield call-backs
// A step pauses at its next statement. So that the host gets control back
// from one that meets none, a step pauses at a back-edge once it has passed
// kSpinEdges back-edges and no statement for kSpinLimit (a loop without
// statements, Do : Loop), or, stepping over, once the call it is in has run
// for kStepOverLimit. The count keeps a statement's slow host call, or the
// thread waiting for the processor, between the few back-edges of nested
// loops from passing for a spin.
const DWORD kSpinLimit = 10;        // ms
const int kSpinEdges = 64;
const DWORD kStepOverLimit = 1000;  // ms
// Elements released between two looks at the clock when freeing arrays.
const size_t kReleaseSlice = 256;
// The script fiber's stack: kFiberCommit committed at first, kFiberReserve reserved; FiberMain
// places the call-depth floor inside that reservation.
const SIZE_T kFiberCommit = 64 * 1024;
const SIZE_T kFiberReserve = 16 * 1024 * 1024;
// A procedure call needs this much of the fiber's stack left: room for the
// deepest body that the nesting limit allows, with the automation calls and
// call-backs it makes.
const SIZE_T kCallStackRoom = 512 * 1024;
// A FlowStmt whose label equals this text ends the script by throwing Abort, which RunProgram
// reports as a normal finish.
const char kEndStatement[] = "\x01end";

// The variant type that a typed array element travels as.
VARTYPE ElementVarType(VType t)
{
    // Element types with no case here, Variant among them, travel as VT_VARIANT elements.
    switch (t) {
    case kString:
        return VT_BSTR;
    case kLong:
        return VT_I4;
    case kInteger:
        return VT_I2;
    case kDouble:
        return VT_R8;
    case kSingle:
        return VT_R4;
    case kDate:
        return VT_DATE;
    case kBoolean:
        return VT_BOOL;
    case kObject:
        return VT_DISPATCH;
    default:
        return VT_VARIANT;
    }
}

// Turns a failed IDispatch call into a script error. For DISP_E_EXCEPTION it fills in the deferred
// fields, takes scode, else wCode, else the HRESULT as the number, and frees the three strings, so
// the caller must not clear that EXCEPINFO again. Four other codes map to three of the script's
// own errors; any other HRESULT takes the system's text for it, or "Automation error" when there
// is none.
ScriptError AutomationError(HRESULT hr, EXCEPINFO& info, const std::string& member)
{
    if (hr == DISP_E_EXCEPTION) {
        if (info.pfnDeferredFillIn)
            info.pfnDeferredFillIn(&info);
        std::string description = Narrow(info.bstrDescription);
        // With scode 0 and wCode 1001 the number is 1001; with both 0 it is hr itself.
        long number = info.scode ? info.scode : (info.wCode ? info.wCode : hr);
        SysFreeString(info.bstrDescription);
        SysFreeString(info.bstrSource);
        SysFreeString(info.bstrHelpFile);
        if (description.empty())
            description = "Automation error";
        return ScriptError{number, description};
    }
    switch (hr) {
    case DISP_E_BADPARAMCOUNT:
        return ScriptError{kErrWrongArgumentCount, ErrorDescription(kErrWrongArgumentCount)};
    case DISP_E_TYPEMISMATCH:
        return ScriptError{kErrTypeMismatch, ErrorDescription(kErrTypeMismatch)};
    case DISP_E_MEMBERNOTFOUND:
    case DISP_E_UNKNOWNNAME:
        return ScriptError{kErrNoSuchMember, ErrorDescription(kErrNoSuchMember) + ": '" + member + "'"};
    default: {
        char text[256] = "";
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, hr, 0,
                       text, sizeof text, NULL);
        std::string description = text;
        // The system text ends with a line break, which is trimmed off the message.
        while (!description.empty() && isspace((unsigned char)description.back()))
            description.pop_back();
        return ScriptError{(long)hr, description.empty() ? "Automation error" : description};
    }
    }
}

// mingw's inline GetCurrentFiber reads the thread block through a fixed
// segment offset, which GCC's bounds check takes for an empty array.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
void* CurrentFiber()
{
    // Used by Resume when the thread is already a fiber, so ConvertThreadToFiber has failed.
    return GetCurrentFiber();
}
#pragma GCC diagnostic pop

// A dynamic array before its first ReDim: no dimensions, and its element
// type, so that it passes to automation as a typed array.
Value UnsizedArray(VType elementType)
{
    // The counts stay empty, so the array has no elements until a ReDim sizes it; only its element
    // type is set.
    ArrayData* array = new ArrayData;
    array->elementType = elementType;
    return Value::Array(array);
}

Value InitialValue(VType declared, bool isArray)
{
    // Arrays start unsized, with the declared type as their element type; other variables start at
    // their type's default.
    return isArray ? UnsizedArray(declared) : DefaultValue(declared);
}

// The variable holding an array whose elements calls under way hold by
// reference: it may be neither replaced nor re-dimensioned (error 10).
void FailIfHeld(const Value& v)
{
    if (HoldsHeldArray(v))
        Fail(kErrArrayLocked);
}

bool Truth(const Value& v)
{
    // Target follows a reference to the value it names. Booleans are tested by their own value,
    // Null counts as false and every other type goes through ToBool.
    const Value& t = v.Target();
    if (t.type == kBoolean)
        return t.i != 0;
    if (t.type == kNull)
        return false;
    return ToBool(t);
}

}  // namespace

std::string DisplayText(const Value& source)
{
    // Print and GetVariable show values this way: an object as its type name in brackets or as
    // Nothing, any array as [Array].
    const Value& v = source.Target();
    switch (v.type) {
    case kNull:
        return "Null";
    case kObject:
        return v.obj ? "[" + TypeNameOf(v) + "]" : "Nothing";
    case kArray:
        return "[Array]";
    default:
        return ToString(v);
    }
}

// ---------------------------------------------------------------------------
// Expressions.

Value BinaryExpr::Eval(Interpreter& in)
{
    // Terms fold left to right into result, so 10 - 2 - 3 gives (10 - 2) - 3 = 5.
    Value result = first->Eval(in);
    for (Term& term : rest) {
        // A long chain can hold a statement for long: the host's yield (its
        // duration limit, a cancel) is reached within it.
        in.YieldPoint();
        Value operand = term.operand->Eval(in);
        // A string that only this chain holds grows in place, so that
        // joining n terms costs their length, not n copies of the result.
        if (term.op == kConcat && result.type == kString && result.s->refs == 1) {
            const Value& tail = operand.Target();
            // Null joins as nothing, leaving the text unchanged.
            if (tail.type == kNull)
                continue;
            if (tail.type == kString) {
                // The length limit is checked before the text grows, so an overlong join fails as
                // a script error instead.
                CheckStringLength(result.s->text.size() + tail.Text().size());
                result.s->text += tail.Text();
            } else {
                std::string text = ToString(tail);
                CheckStringLength(result.s->text.size() + text.size());
                result.s->text += text;
            }
            continue;
        }
        result = Binary(term.op, result, operand);
    }
    return result;
}

Value UnaryExpr::Eval(Interpreter& in)
{
    Value v = operand->Eval(in);
    return negate ? Negate(v) : Not(v);
}

Value NameExpr::Eval(Interpreter& in)
{
    switch (kind) {
    case kLocalName:
    case kGlobalName: {
        // A variable without arguments gives its value, unless it is written with parentheses and
        // holds an object, which calls the object's default member; with arguments it is an array
        // element or the object's default member called with them.
        Value& v = in.Slot(this).Target();
        if (args.empty()) {
            if (parens && v.type == kObject && v.obj)
                return in.InvokeDefault(v.obj, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args);
            return v;
        }
        if (v.type == kArray) {
            Interpreter::Indexes indexes;
            // ReadElement evaluates the indexes itself into this empty set.
            return in.ReadElement(this, indexes);
        }
        if (v.type == kObject) {
            if (!v.obj)
                Fail(kErrObjectNotSet);
            return in.InvokeDefault(v.obj, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args);
        }
        Fail(kErrTypeMismatch, "Type mismatch: '" + name + "'");
    }
    case kConstantName:
        return constant;
    case kProcedureName:
        return in.Call(procedure, args);
    case kBuiltinName: {
        // The argument count is checked against the builtin's range before any argument is
        // evaluated; the arguments are then evaluated left to right, by value.
        int count = (int)args.size();
        if (count < builtin->minArgs || count > builtin->maxArgs)
            Fail(kErrWrongArgumentCount,
                 ErrorDescription(kErrWrongArgumentCount) + ": '" + builtin->name + "'");
        Value values[kMaxBuiltinArgs];
        for (int k = 0; k < count; ++k)
            values[k] = args[k]->Eval(in);
        return builtin->function(in, values, count);
    }
    case kExtensionName:
        return in.CallExtension(this);
    case kErrName:
        // A bare Err reads as its number, as Err.Number does.
        return Value::Int(in.errNumber);
    default:
        Fail(kErrSubNotDefined);
    }
}

Value MemberExpr::Eval(Interpreter& in)
{
    // Err's members are matched without regard to case. Raise takes the number, then an optional
    // source and description, the description defaulting to the standard text for that number.
    if (ofErr) {
        if (_stricmp(name.c_str(), "Number") == 0)
            return Value::Int(in.errNumber);
        if (_stricmp(name.c_str(), "Description") == 0)
            return Value::Str(in.errDescription);
        if (_stricmp(name.c_str(), "Source") == 0)
            return Value::Str(in.errSource);
        if (_stricmp(name.c_str(), "Clear") == 0) {
            in.SetErr(ScriptError{0, ""});
            return Value();
        }
        if (_stricmp(name.c_str(), "Raise") == 0) {
            if (args.empty())
                Fail(kErrWrongArgumentCount);
            long number = ToLong(args[0]->Eval(in));
            std::string source = args.size() > 1 ? ToString(args[1]->Eval(in)) : "";
            std::string description = args.size() > 2 ? ToString(args[2]->Eval(in))
                                                       : ErrorDescription(number);
            // The source is set before the throw; SetErr, which records a handled error, keeps it
            // unless the number is 0.
            in.errSource = source;
            throw ScriptError{number, description};
        }
        Fail(kErrNoSuchMember, ErrorDescription(kErrNoSuchMember) + ": 'Err." + name + "'");
    }
    // The object expression is evaluated first; the member is then called as a method or property
    // get with the arguments.
    Value target = object->Eval(in);
    const Value& o = target.Target();
    if (o.type != kObject)
        Fail(kErrObjectRequired, ErrorDescription(kErrObjectRequired) + ": '" + name + "'");
    if (!o.obj)
        Fail(kErrObjectNotSet);
    return in.Invoke(o.obj, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args);
}

// ---------------------------------------------------------------------------
// Statements.

// A statement run, with the memory running out as the script's error.
static Flow RunStatement(Stmt* statement, Interpreter& in)
{
    // Memory running out inside a statement becomes the script error kErrOutOfMemory, so On Error
    // can handle it like any other error.
    try {
        return statement->Exec(in);
    } catch (const std::bad_alloc&) {
        Fail(kErrOutOfMemory);
    } catch (const std::length_error&) {
        Fail(kErrOutOfMemory);
    }
}

// Runs statements by index so that a GoTo can move to any label of this block. Each statement's
// error goes to HandleError, whose kNext continues with the next statement and whose kGoTo jumps
// as a GoTo statement does.
Flow Block::Exec(Interpreter& in)
{
    size_t count = statements.size();
    for (size_t k = 0; k < count;) {
        Stmt* s = statements[k].get();
        in.AtStatement(s->line);
        Flow flow;
        try {
            flow = RunStatement(s, in);
        } catch (ScriptError& error) {
            // The innermost statement running when the error arose.
            if (!error.line)
                error.line = in.currentLine;
            flow = in.HandleError(error);
        }
        if (flow == kNext) {
            ++k;
            continue;
        }
        if (flow == kGoTo) {
            auto label = labels.find(in.gotoLabel);
            if (label != labels.end()) {
                k = label->second;
                // A jump may go backwards and loop, so it counts as a back-edge, as a loop's turn
                // does.
                in.BackEdge();
                continue;
            }
        }
        // Exit flows, and a GoTo whose label is not in this block, go to the enclosing statement,
        // and so up to a block that has the label.
        return flow;
    }
    return kNext;
}

Flow ExprStmt::Exec(Interpreter& in)
{
    if (auto* name = dynamic_cast<NameExpr*>(call.get())) {
        // A plain variable as a statement does nothing.
        if (name->IsVariable())
            return kNext;
    }
    call->Eval(in);
    return kNext;
}

Flow AssignStmt::Exec(Interpreter& in)
{
    if (auto* name = dynamic_cast<NameExpr*>(target.get())) {
        // Err itself cannot be assigned, only its members; constants, procedures and builtins
        // cannot be assigned at all.
        if (name->kind == kErrName)
            Fail(kErrObjectRequired);
        if (name->kind != kLocalName && name->kind != kGlobalName)
            Fail(kErrTypeMismatch, "Illegal assignment: '" + name->name + "'");
        // appends marks a value that is a BinaryExpr whose tail, rest[0], is joined to the
        // variable's current value; only that tail is evaluated here.
        if (appends) {
            const Value& slot = in.Written(name);
            if (slot.type == kString && slot.s->refs == 1) {
                // The left operand is the variable's value before the tail
                // runs: code in the tail may assign the variable, so the
                // value is held meanwhile. When the variable still holds
                // that string and nothing else does, it grows in place.
                Value left = slot;
                Value tail = static_cast<BinaryExpr*>(value.get())->rest[0].operand->Eval(in);
                Value& again = in.Slot(name).Target();
                // refs == 2 means only left and the variable hold the string: with "ab" in x and a
                // tail "c", x still holds that string, so left's reference is dropped and "c" is
                // appended in place.
                if (again.type == kString && again.s == left.s && again.s->refs == 2 &&
                    tail.Target().type != kNull) {
                    left = Value();
                    std::string text = ToString(tail);
                    CheckStringLength(again.s->text.size() + text.size());
                    again.s->text += text;
                    return kNext;
                }
                // Otherwise, as when the tail changed x or gave Null, the join is built normally
                // from the saved left value.
                Value joined = Binary(kConcat, left, tail);
                in.Store(name, std::move(joined), false);
                return kNext;
            }
        }
        if (name->args.empty()) {
            in.Store(name, value->Eval(in), isSet);
            return kNext;
        }
        // The indexes or arguments are read first, left to right, then the
        // value. Both may run script code that changes the variable: it is
        // looked up again after them.
        const Value& before = in.Slot(name).Target();
        // An object with arguments, as in o(1) = v, becomes a put of o's default member with those
        // arguments.
        if (before.type == kObject) {
            if (!before.obj)
                Fail(kErrObjectNotSet);
            OutgoingArguments arguments(in, name->args, OutgoingArguments::kValues);
            Value v = value->Eval(in);
            Value& slot = in.Slot(name).Target();
            // Evaluating the value may have replaced the variable, so type and object are checked
            // again on the fresh slot.
            if (slot.type != kObject)
                Fail(kErrTypeMismatch, "Type mismatch: '" + name->name + "'");
            if (!slot.obj)
                Fail(kErrObjectNotSet);
            in.Assign(slot.obj, nullptr, isSet, arguments, v);
            return kNext;
        }
        if (before.type != kArray)
            Fail(kErrTypeMismatch, "Type mismatch: '" + name->name + "'");
        Interpreter::Indexes indexes;
        in.EvalIndexes(name->args, indexes);
        Value v = value->Eval(in);
        // Set into an array element needs an object; a plain store is coerced to the element type
        // in StoreElement.
        if (isSet && v.Target().type != kObject)
            Fail(kErrObjectRequired);
        in.StoreElement(name, indexes, v);
        return kNext;
    }
    // Any target that is not a NameExpr is taken as a MemberExpr.
    auto* member = static_cast<MemberExpr*>(target.get());
    // Only Number, Description and Source of Err can be assigned; the value is evaluated before
    // the name is checked.
    if (member->ofErr) {
        Value v = value->Eval(in);
        if (_stricmp(member->name.c_str(), "Number") == 0)
            in.errNumber = ToLong(v);
        else if (_stricmp(member->name.c_str(), "Description") == 0)
            in.errDescription = ToString(v);
        else if (_stricmp(member->name.c_str(), "Source") == 0)
            in.errSource = ToString(v);
        else
            Fail(kErrNoSuchMember);
        return kNext;
    }
    Value object = member->object->Eval(in);
    const Value& o = object.Target();
    if (o.type != kObject)
        Fail(kErrObjectRequired, ErrorDescription(kErrObjectRequired) + ": '" + member->name + "'");
    if (!o.obj)
        Fail(kErrObjectNotSet);
    // Order of evaluation: the object, then the arguments left to right, then the value, then the
    // put.
    OutgoingArguments arguments(in, member->args, OutgoingArguments::kValues);
    Value v = value->Eval(in);
    in.Assign(o.obj, &member->name, isSet, arguments, v);
    return kNext;
}

Flow DimStmt::Exec(Interpreter& in)
{
    auto* name = static_cast<NameExpr*>(target.get());
    // A Dim or ReDim with more bounds than kMaxDimensions is a subscript error.
    if (upper.size() > (size_t)kMaxDimensions)
        Fail(kErrSubscript);
    std::vector<long> counts;
    for (ExprPtr& bound : upper) {
        long high = ToLong(bound->Eval(in));
        // Each bound is the highest index, counting from 0: Dim a(2, 3) gives counts {3, 4} and 12
        // elements; a bound of -1 gives a dimension with no elements.
        if (high < -1)
            Fail(kErrSubscript);
        counts.push_back(high + 1);
    }
    Value& slot = in.Written(name);
    FailIfHeld(slot);
    // A ReDim cannot resize an array declared with Dim bounds, which is fixed.
    if (redim && slot.type == kArray && slot.arr->fixedSize)
        Fail(kErrArrayLocked);
    // Preserve keeps the elements by their indexes: it cannot change the
    // number of dimensions of a sized array.
    if (preserve && slot.type == kArray && !slot.arr->counts.empty() &&
        slot.arr->counts.size() != counts.size())
        Fail(kErrSubscript);
    ArrayData* array = new ArrayData;
    Value made = Value::Array(array);
    array->elementType = elementType;
    // A ReDim with Variant element type keeps the element type of the variable's current array.
    if (redim && elementType == kVariant && slot.type == kArray)
        array->elementType = slot.arr->elementType;
    array->fixedSize = !redim;
    array->lower.assign(counts.size(), 0);
    array->counts = counts;
    array->items.assign(ElementCount(counts), DefaultValue(array->elementType));
    // The old flat index n is split into per-dimension indexes with the old counts, the first
    // dimension varying fastest, then rebuilt with the new counts. From counts {2, 3} to {3, 3}, n
    // = 3 gives indexes (1, 1), so to = 1 + 1 * 3 = 4.
    if (preserve && slot.type == kArray) {
        // Copy the elements whose indexes exist in both.
        const ArrayData& old = *slot.arr;
        std::vector<long> index(counts.size(), 0);
        for (size_t n = 0; n < old.items.size(); ++n) {
            size_t rest = n, to = 0, stride = 1;
            bool inside = true;
            for (size_t d = 0; d < counts.size(); ++d) {
                long i = (long)(rest % old.counts[d]);
                rest /= old.counts[d];
                inside = inside && i < counts[d];
                to += i * stride;
                stride *= counts[d];
            }
            if (inside)
                array->items[to] = old.items[n];
        }
    }
    // The variable is replaced only after every check and the copy, so a failed Dim or ReDim
    // leaves the old array in place.
    slot = std::move(made);
    return kNext;
}

Flow EraseStmt::Exec(Interpreter& in)
{
    auto* name = static_cast<NameExpr*>(target.get());
    Value& slot = in.Written(name);
    if (slot.type != kArray)
        Fail(kErrTypeMismatch);
    // A dynamic array becomes unsized again, keeping its element type.
    if (!slot.arr->fixedSize) {
        FailIfHeld(slot);
        slot = UnsizedArray(slot.arr->elementType);
        return kNext;
    }
    // A fixed array keeps its storage: its elements are emptied in place,
    // where elements passed by reference see it.
    ArrayData* array = in.OwnArray(slot);
    // Every element is checked before any is reset, so a refusal leaves the array whole.
    for (const Value& v : array->items)
        FailIfHeld(v);
    for (Value& v : array->items)
        v = DefaultValue(array->elementType);
    return kNext;
}

Flow IfStmt::Exec(Interpreter& in)
{
    // The first branch whose condition is true runs and the conditions after it are not evaluated;
    // with none true the otherwise block runs.
    for (auto& branch : branches)
        if (Truth(branch.first->Eval(in)))
            return branch.second.Exec(in);
    return otherwise.Exec(in);
}

Flow SelectStmt::Exec(Interpreter& in)
{
    // The subject is evaluated once. A case with no tests always matches; otherwise its tests run
    // in order until one matches, and the first matching case's body runs. A range evaluates its
    // upper bound only when the lower test passes.
    Value v = subject->Eval(in);
    for (Case& c : cases) {
        bool match = c.tests.empty();
        for (size_t t = 0; t < c.tests.size() && !match; ++t) {
            CaseTest& test = c.tests[t];
            Value first = test.first->Eval(in);
            switch (test.kind) {
            case CaseTest::kValue:
                match = Truth(Binary(kEqual, v, first));
                break;
            case CaseTest::kRange:
                match = Truth(Binary(kGreaterEqual, v, first)) &&
                        Truth(Binary(kLessEqual, v, test.last->Eval(in)));
                break;
            case CaseTest::kIs:
                match = Truth(Binary(test.op, v, first));
                break;
            }
        }
        if (match)
            return c.body.Exec(in);
    }
    return kNext;
}

Flow ForStmt::Exec(Interpreter& in)
{
    auto* name = static_cast<NameExpr*>(counter.get());
    // The bounds and step are evaluated once, before the first turn. A step of zero or more counts
    // up, a negative one down: from 1 to 3 the body runs with 1, 2 and 3 and the loop stops when
    // the counter becomes 4.
    Value start = from->Eval(in);
    Value end = to->Eval(in);
    Value increment = step ? step->Eval(in) : Value::Int(1, kInteger);
    double direction = ToDouble(increment);
    in.Store(name, start, false);
    for (;;) {
        // The counter is read from the variable on each turn, so the body may change it.
        Value& current = in.Slot(name).Target();
        int c = Compare(current, end.Target());
        if (direction >= 0 ? c > 0 : c < 0)
            break;
        Flow flow = body.Exec(in);
        // Exit For ends only this loop; other flows, GoTo among them, leave it for the enclosing
        // block.
        if (flow == kExitFor)
            break;
        if (flow != kNext)
            return flow;
        in.BackEdge();
        Value& now = in.Slot(name).Target();
        in.Store(name, Binary(kAdd, now, increment), false);
    }
    return kNext;
}

Flow ForEachStmt::Exec(Interpreter& in)
{
    auto* name = static_cast<NameExpr*>(element.get());
    // The group is evaluated once. An array is walked over its elements; an object is asked for
    // its enumerator through DISPID_NEWENUM, which is queried for IEnumVARIANT and read one item
    // at a time. Object items are stored as with Set.
    Value items = group->Eval(in);
    const Value& source = items.Target();
    // One turn with an element: false ends the loop, with `flow` its result.
    Flow flow = kNext;
    auto turn = [&](const Value& item) {
        in.Store(name, item, item.Target().type == kObject);
        Flow bodyFlow = body.Exec(in);
        if (bodyFlow != kNext) {
            flow = bodyFlow == kExitFor ? kNext : bodyFlow;
            return false;
        }
        in.BackEdge();
        return true;
    };
    if (source.type == kArray) {
        Value held = source;  // the loop sees the array as it was
        for (size_t k = 0; k < held.arr->items.size() && turn(held.arr->items[k]); ++k) {
        }
        return flow;
    }
    if (source.type != kObject || !source.obj)
        Fail(source.type == kObject ? kErrObjectNotSet : kErrNotEnumerable);
    DISPPARAMS none = {NULL, NULL, 0, 0};
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO info = {};
    HRESULT hr = source.obj->Invoke(DISPID_NEWENUM, IID_NULL, LOCALE_USER_DEFAULT,
                                    DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none, &result, &info,
                                    NULL);
    if (FAILED(hr))
        throw AutomationError(hr, info, "_NewEnum");
    IEnumVARIANT* enumerator = NULL;
    if (result.vt == VT_UNKNOWN || result.vt == VT_DISPATCH)
        result.punkVal->QueryInterface(IID_IEnumVARIANT, (void**)&enumerator);
    VariantClear(&result);
    if (!enumerator)
        Fail(kErrNotEnumerable);
    // Releases the enumerator on every way out of the loop, errors included.
    struct Holder {
        IEnumVARIANT* e;
        ~Holder() { e->Release(); }
    } holder{enumerator};
    for (;;) {
        VARIANT item;
        VariantInit(&item);
        ULONG fetched = 0;
        // Any result other than S_OK with one item fetched ends the loop, so an enumerator that
        // fails ends it without an error.
        if (enumerator->Next(1, &item, &fetched) != S_OK || fetched != 1)
            break;
        Value v;
        try {
            v = FromVariant(item);
        } catch (...) {
            // The item is cleared before the conversion error propagates.
            VariantClear(&item);
            throw;
        }
        VariantClear(&item);
        if (!turn(v))
            break;
    }
    return flow;
}

Flow LoopStmt::Exec(Interpreter& in)
{
    for (;;) {
        // With until false the loop ends when the condition is false, with until true when it is
        // true. testAtEnd moves the test after the body, so that form runs at least once; with no
        // condition only an exit, a jump or an error ends the loop.
        if (condition && !testAtEnd && Truth(condition->Eval(in)) == until)
            break;
        Flow flow = body.Exec(in);
        if (flow == kExitDo)
            break;
        if (flow != kNext)
            return flow;
        if (condition && testAtEnd && Truth(condition->Eval(in)) == until)
            break;
        in.BackEdge();
    }
    return kNext;
}

Flow FlowStmt::Exec(Interpreter& in)
{
    // A GoTo leaves its label where the enclosing blocks look it up.
    if (flow == kGoTo)
        in.gotoLabel = label;
    if (label == kEndStatement)
        throw Abort();
    return flow;
}

Flow OnErrorStmt::Exec(Interpreter& in)
{
    // Each frame has its own mode, so an On Error in a procedure ends with that call. Any mode but
    // Off also clears Err.
    in.frame->onError = mode;
    in.frame->errorLabel = label;
    if (mode != kOff)
        in.SetErr(ScriptError{0, ""});
    return kNext;
}

Flow PrintStmt::Exec(Interpreter& in)
{
    std::string text;
    for (size_t k = 0; k < items.size(); ++k) {
        Value v = items[k]->Eval(in);
        std::string item = DisplayText(v);
        CheckStringLength(text.size() + item.size() + 1);
        text += item;
        // A comma adds a tab after its item.
        if (separators[k] == ',')
            text += '\t';
    }
    // Without a file number the text goes to the host as an output message.
    if (!file) {
        in.Print(text);
        return kNext;
    }
    Interpreter::OpenFile& f = in.File(ToLong(file->Eval(in)));
    if (f.mode == 'r')
        Fail(kErrBadFileMode);
    // A line break ends the written text unless the last item is followed by a separator; a Print
    // with no items writes a line break alone.
    bool newline = items.empty() || separators.back() == 0;
    fputs(text.c_str(), f.file);
    if (newline)
        fputs("\r\n", f.file);
    return kNext;
}

Flow OpenStmt::Exec(Interpreter& in)
{
    std::string name = ToString(path->Eval(in));
    long n = ToLong(number->Eval(in));
    // File numbers range from 1 to 511, and at most 64 files are open at once.
    if (n < 1 || n > 511)
        Fail(kErrBadFileNumber);
    if (in.files.count(n))
        Fail(kErrFileAlreadyOpen);
    if (in.files.size() >= 64)
        Fail(kErrTooManyFiles);
    // Binary modes, so text is written and read without newline translation; Print writes "\r\n"
    // itself.
    const char* modes = mode == 'r' ? "rb" : mode == 'w' ? "wb" : "ab";
    FILE* f = fopen(name.c_str(), modes);
    // A failed open for reading is a file-not-found error; for writing or appending, a
    // bad-file-number error.
    if (!f)
        Fail(mode == 'r' ? kErrFileNotFound : kErrBadFileNumber,
             ErrorDescription(mode == 'r' ? kErrFileNotFound : kErrBadFileNumber) + ": '" + name +
                 "'");
    in.files[n] = Interpreter::OpenFile{f, mode};
    return kNext;
}

Flow CloseStmt::Exec(Interpreter& in)
{
    if (numbers.empty()) {
        in.CloseFiles();
        return kNext;
    }
    // Numbers are closed in turn; an unknown number fails after the earlier numbers in the list
    // are already closed.
    for (ExprPtr& e : numbers) {
        long n = ToLong(e->Eval(in));
        Interpreter::OpenFile& f = in.File(n);
        fclose(f.file);
        in.files.erase(n);
    }
    return kNext;
}

Flow LineInputStmt::Exec(Interpreter& in)
{
    Interpreter::OpenFile& f = in.File(ToLong(number->Eval(in)));
    if (f.mode != 'r')
        Fail(kErrBadFileMode);
    std::string text;
    // Reading at end of file is an error only when no character remains; a last line without a
    // line break is read as it stands, and "ab\r\n" gives "ab".
    int c = fgetc(f.file);
    if (c == EOF)
        Fail(kErrInputPastEnd);
    for (; c != EOF && c != '\n'; c = fgetc(f.file)) {
        CheckStringLength(text.size() + 1);
        text += (char)c;
    }
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    in.Store(static_cast<NameExpr*>(target.get()), Value::Str(text), false);
    return kNext;
}

// ---------------------------------------------------------------------------
// The interpreter.

Interpreter::Interpreter(EngineHandle h, Program* program) : handle(h), m_program(program)
{
    // globals is filled before m_top takes its data pointer; resizing it afterwards would leave
    // that pointer dangling.
    for (size_t k = 0; k < program->globalTypes.size(); ++k)
        globals.push_back(InitialValue(program->globalTypes[k], program->globalIsArray[k]));
    m_top.locals = globals.data();
    frame = &m_top;
}

Interpreter::~Interpreter()
{
    // Stop lets a paused script unwind on its fiber before the files close and the dying arrays
    // are deleted.
    Stop();
    CloseFiles();
    // Innermost first, as DeleteArray frees them.
    for (auto inner = m_dying.rbegin(); inner != m_dying.rend(); ++inner)
        delete *inner;
}

void Interpreter::CloseFiles()
{
    for (auto& f : files)
        fclose(f.second.file);
    files.clear();
}

Interpreter::OpenFile& Interpreter::File(long number)
{
    auto found = files.find(number);
    if (found == files.end())
        Fail(kErrBadFileNumber);
    return found->second;
}

// Stores into a variable, or into the variable a reference leads to, converting to its declared
// type; a reference carries its own declared type, which then applies instead of the name's.
void Interpreter::Store(NameExpr* name, Value value, bool isSet)
{
    Value& slot = Slot(name);
    VType declared = slot.type == kRef ? slot.refDeclared : name->declared;
    Value& target = Written(name);
    FailIfHeld(target);
    const Value& v = value.Target();
    if (isSet) {
        if (v.type != kObject)
            Fail(kErrObjectRequired);
    } else if (v.type == kObject && declared != kObject) {
        // An object assigned without Set gives its default value.
        if (!v.obj)
            Fail(kErrObjectNotSet);
        ExprList none;
        Value plain = InvokeDefault(v.obj, DISPATCH_PROPERTYGET, none);
        // The slot is looked up again after the default member call instead of reusing target.
        Value& again = Slot(name).Target();
        again = declared == kVariant ? std::move(plain) : Coerce(plain, declared);
        return;
    }
    // A fixed-size array cannot be replaced by another array.
    if (target.type == kArray && target.arr->fixedSize && v.type == kArray)
        Fail(kErrArrayLocked);
    if (declared == kVariant) {
        // A Variant takes the referenced value itself, never the reference, so one variable does
        // not end up aliasing another.
        if (value.type == kRef)
            target = v;
        else
            target = std::move(value);
    } else {
        target = Coerce(v, declared);
    }
}

void Interpreter::EvalIndexes(ExprList& expressions, Indexes& indexes)
{
    // Indexes are evaluated left to right into a fixed set of at most kMaxDimensions values.
    if (expressions.size() > (size_t)kMaxDimensions)
        Fail(kErrSubscript);
    indexes.count = expressions.size();
    for (size_t d = 0; d < indexes.count; ++d)
        indexes.values[d] = ToLong(expressions[d]->Eval(*this));
}

Value& Interpreter::Element(ArrayData& array, const Indexes& indexes)
{
    if (indexes.count != array.counts.size())
        Fail(kErrSubscript);
    // The first index varies fastest: with lower bounds 0 and counts {3, 4}, (2, 1) gives 2 + 1 *
    // 3 = 5.
    size_t flat = 0, stride = 1;
    for (size_t d = 0; d < indexes.count; ++d) {
        long i = indexes.values[d] - array.lower[d];
        if (i < 0 || i >= array.counts[d])
            Fail(kErrSubscript);
        flat += (size_t)i * stride;
        stride *= (size_t)array.counts[d];
    }
    if (flat >= array.items.size())
        Fail(kErrSubscript);
    return array.items[flat];
}

// Copy on write: an array with one reference is changed as it is, otherwise the variable gets its
// own copy. When the array is held, the storage that references point into moves to the variable's
// new array and the other holders keep the copied items.
ArrayData* Interpreter::OwnArray(Value& slot)
{
    ArrayData* shared = slot.arr;
    if (shared->refs == 1)
        return shared;
    ArrayData* copy = CopyArray(*shared);
    if (HoldsHeldArray(slot)) {
        // References point into the held storage: it moves to the owner's
        // new array, and the others keep the copy of it.
        std::swap(shared->items, copy->items);
        std::swap(shared->locks, copy->locks);
        copy->owner = &slot;
        shared->owner = nullptr;
    }
    slot = Value::Array(copy);
    return copy;
}

bool Interpreter::IsElement(NameExpr* name)
{
    return (name->kind == kLocalName || name->kind == kGlobalName) && !name->args.empty() &&
           Slot(name).Target().type == kArray;
}

Value& Interpreter::HoldElement(NameExpr* name)
{
    // The indexes are evaluated before the array slot is fetched, since their code may change the
    // variable.
    Indexes indexes;
    EvalIndexes(name->args, indexes);
    Value& slot = ArraySlot(name, true);
    ArrayData* array = OwnArray(slot);
    Value& element = Element(*array, indexes);
    // Each hold adds a lock and a holder entry; the innermost HeldArrays, a call's or an
    // OutgoingArguments', removes both when it ends.
    ++array->locks;
    array->owner = &slot;
    m_holders.push_back(&slot);
    return element;
}

void Interpreter::UnshareHeld()
{
    // Outer holders come first: an inner held array lives in an element of
    // an outer one, which is unshared before that element changes.
    for (Value* holder : m_holders)
        if (holder->arr->refs > 1)
            OwnArray(*holder);
}

// Remembers how many holders existed, so the destructor releases only the holds taken since.
HeldArrays::HeldArrays(Interpreter& in) : m_in(in), m_first(in.m_holders.size()) {}

HeldArrays::~HeldArrays()
{
    // The holders stay where they are while they hold (error 10 refuses
    // replacing them), whichever array they hold now.
    std::vector<Value*>& holders = m_in.m_holders;
    for (size_t k = m_first; k < holders.size(); ++k)
        --holders[k]->arr->locks;
    holders.resize(m_first);
}

Value& Interpreter::ArraySlot(NameExpr* name, bool change)
{
    // A slot about to change is fetched through Written, a plain read through Slot.
    Value& slot = change ? Written(name) : Slot(name).Target();
    if (slot.type != kArray)
        Fail(kErrTypeMismatch, "Type mismatch: '" + name->name + "'");
    return slot;
}

Value Interpreter::ReadElement(NameExpr* name, Indexes& indexes)
{
    EvalIndexes(name->args, indexes);
    return Element(*ArraySlot(name).arr, indexes);
}

void Interpreter::StoreElement(NameExpr* name, const Indexes& indexes, const Value& value)
{
    ArrayData* array = OwnArray(ArraySlot(name, true));
    // The value is coerced before the element is looked up, and an element that is itself a held
    // array cannot be overwritten.
    Value stored = Coerce(value, array->elementType);
    Value& element = Element(*array, indexes);
    FailIfHeld(element);
    element = std::move(stored);
}

// Runs a procedure with a fresh locals array: slot 0 is the result, slots 1 to n the parameters,
// the rest its own variables.
Value Interpreter::Call(Procedure* procedure, ExprList& args)
{
    if (args.size() != procedure->parameters.size())
        Fail(kErrWrongArgumentCount,
             ErrorDescription(kErrWrongArgumentCount) + ": '" + procedure->name + "'");
    char here;
    // The stack grows downwards, so an address below m_stackFloor means less than kCallStackRoom
    // is left on the fiber.
    if (m_depth >= kMaxDepth || (uintptr_t)&here < m_stackFloor)
        Fail(kErrOutOfStack);
    // A call counts as a back-edge, as a loop's turn does.
    BackEdge();
    size_t count = procedure->slotTypes.size();
    std::unique_ptr<Value[]> locals(new Value[count]);
    // An array element passed by reference is a reference to the element
    // itself, as a variable is. Its array is held for the call: it keeps its
    // storage (ArrayData::locks), so the reference stays valid whatever the
    // call does.
    HeldArrays held(*this);
    for (size_t k = 0; k < args.size(); ++k) {
        const Parameter& p = procedure->parameters[k];
        Value& slot = locals[k + 1];
        auto* name = dynamic_cast<NameExpr*>(args[k].get());
        if (p.byRef && name && name->IsVariable()) {
            Value& caller = Slot(name);
            // A reference is copied rather than wrapped, so passing a by-reference parameter on
            // keeps pointing at the first variable.
            slot = caller.type == kRef ? caller : Value::Reference(&caller, name->declared);
            continue;
        }
        if (p.byRef && name && IsElement(name)) {
            Value& element = HoldElement(name);
            slot = Value::Reference(&element, ArraySlot(name).arr->elementType);
            continue;
        }
        Value v = args[k]->Eval(*this);
        // A Variant parameter gets a copy of the referenced value; a typed one is coerced.
        slot = p.declared == kVariant ? Value(v.Target()) : Coerce(v, p.declared);
    }
    for (size_t k = args.size() + 1; k < count; ++k)
        locals[k] = InitialValue(procedure->slotTypes[k], procedure->slotIsArray[k]);
    Frame callee;
    callee.procedure = procedure;
    callee.locals = locals.get();
    Frame* caller = frame;
    frame = &callee;
    ++m_depth;
    // Back in the caller, its statement's line is the current one again: a
    // later error of that statement names it.
    struct Restore {
        Interpreter& in;
        Frame* caller;
        int line;
        ~Restore()
        {
            in.frame = caller;
            in.currentLine = line;
            --in.m_depth;
        }
    };
    {
        // restore runs on every way out of the body, errors included, so the caller's frame, line
        // and depth come back.
        Restore restore{*this, caller, currentLine};
        procedure->body.Exec(*this);
    }
    // The result slot is moved out; the other locals are destroyed with the array.
    return std::move(locals[0]);
}

Value Interpreter::CallExtension(NameExpr* name)
{
    // Without an extension call-back a name never assigned reads as Empty,
    // as an undeclared variable does.
    if (!onExtension && name->args.empty() && !name->parens)
        return Value();
    if (!onExtension)
        Fail(kErrSubNotDefined, ErrorDescription(kErrSubNotDefined) + ": '" + name->name + "'");
    OutgoingArguments arguments(*this, name->args, OutgoingArguments::kTypedReferences);
    VARIANT result;
    VariantInit(&result);
    // Status 0 is success, 1 means the host does not know the name, and any other status is taken
    // as an HRESULT. Arguments are written back and the result used only on success.
    long status = onExtension(handle, name->name.c_str(), arguments.Params(), &result);
    if (status != 0) {
        VariantClear(&result);
        EXCEPINFO none = {};
        ScriptError error = AutomationError((HRESULT)status, none, name->name);
        if (status == 1)
            error = ScriptError{kErrSubNotDefined,
                                ErrorDescription(kErrSubNotDefined) + ": '" + name->name + "'"};
        throw error;
    }
    arguments.WriteBack();
    Value v = FromVariant(result);
    VariantClear(&result);
    return v;
}

void Interpreter::SetErr(const ScriptError& error)
{
    errNumber = error.number;
    errDescription = error.description;
    // Clearing (number 0) also clears the source; any other error keeps the source set before it.
    if (error.number == 0)
        errSource.clear();
}

Flow Interpreter::HandleError(const ScriptError& error)
{
    // Resume Next records the error and goes on after the failing statement in the block that
    // caught it. GoTo records it, turns the handler off and returns kGoTo, which passes up the
    // blocks to the label, checked here to exist in the procedure's or main's top block. With no
    // handler, or no such label, the error goes to the caller.
    switch (frame->onError) {
    case OnErrorStmt::kResumeNext:
        SetErr(error);
        return kNext;
    case OnErrorStmt::kGoToLabel: {
        SetErr(error);
        frame->onError = OnErrorStmt::kOff;  // an error in the handler goes to the caller
        Block& top = frame->procedure ? frame->procedure->body : m_program->main;
        auto label = top.labels.find(frame->errorLabel);
        if (label != top.labels.end()) {
            gotoLabel = frame->errorLabel;
            return kGoTo;
        }
        throw error;
    }
    default:
        throw error;
    }
}

void ReportMessage(EngineMessageCallback callback, EngineHandle handle, short kind,
                   const std::string& text, long line, long number)
{
    if (!callback)
        return;
    // message points into text, so the call-back must copy what it keeps; output travels as text,
    // every other kind as errorText.
    EngineMessage message = {};
    message.context = handle;
    message.kind = kind;
    message.line = line;
    message.errorNumber = number;
    if (kind == kMessageOutput)
        message.text = text.c_str();
    else
        message.errorText = text.c_str();
    callback(&message);
}

void Interpreter::Report(short kind, const std::string& text, int line, long number)
{
    ReportMessage(onMessage, handle, kind, text, line, number);
}

void Interpreter::Print(const std::string& text)
{
    Report(kMessageOutput, text, currentLine, 0);
}

void Interpreter::PollYield()
{
    // Stop's request is honoured at the next poll, unwinding the script.
    if (m_stopping)
        throw Abort();
    DWORD now = GetTickCount();
    // Unsigned tick arithmetic keeps the period right across the counter's wrap; the host is
    // called at most once per kYieldPeriod.
    if (now - m_lastYield < kYieldPeriod)
        return;
    m_lastYield = now;
    // A yield result of 1 aborts the run, and RunProgram then reports kEngineAborted.
    if (onYield(handle) == 1) {
        m_aborted = true;
        throw Abort();
    }
}

// Frees the pending arrays one element at a time from the back; an element whose array loses its
// last reference joins the list and is freed in the same loop. Every kReleaseSlice elements,
// YieldPoint runs.
void Interpreter::ReleaseDying()
{
    size_t released = 0;
    while (!m_dying.empty()) {
        ArrayData* array = m_dying.back();
        if (array->items.empty()) {
            m_dying.pop_back();
            delete array;
            continue;
        }
        {
            // An array it held that has no other reference joins the list.
            Value item = std::move(array->items.back());
            array->items.pop_back();
        }
        if (++released % kReleaseSlice == 0)
            YieldPoint();
    }
}

void Interpreter::StepPause(int line)
{
    m_spinning = false;
    // Stepping over pauses only at a depth no greater than where the step began, so calls made by
    // the stepped line run through.
    if (m_stepMode == kStepOver && m_depth > m_stepDepth)
        return;
    Pause(line);
}

void Interpreter::PollStep()
{
    DWORD now = GetTickCount();
    // The first back-edge since the last statement starts the count and the clock. The step pauses
    // once there have been at least 64 edges and at least 10 ms: 64 edges within 2 ms do not
    // pause, but an edge at 12 ms, with 64 or more counted, does.
    if (!m_spinning) {
        m_spinning = true;
        m_spinStart = now;
        m_spinEdges = 0;
    }
    ++m_spinEdges;
    bool spun = m_spinEdges >= kSpinEdges && now - m_spinStart >= kSpinLimit;
    // Stepping over a call that has run for kStepOverLimit pauses inside it.
    bool ranOn = m_stepMode == kStepOver && m_depth > m_stepDepth && now - m_stepStart >= kStepOverLimit;
    if (spun || ranOn)
        Pause(currentLine);
}

void Interpreter::Pause(int line)
{
    m_pausedLine = line;
    SwitchToFiber(m_host);
    // The host may resume only to stop the script; Abort then unwinds the fiber's stack.
    if (m_stopping)
        throw Abort();
}

void Interpreter::RunProgram()
{
    try {
        m_program->main.Exec(*this);
        // Pending arrays are freed before the finish is reported; an error skips this, leaving
        // them to the destructor.
        ReleaseDying();
        m_result = kEngineOK;
    } catch (ScriptError& error) {
        int line = error.line ? error.line : currentLine;
        char head[64];
        if (error.number < 0 || error.number > 0xFFFF)
            snprintf(head, sizeof head, "Run-time error 0x%08lX at line %d: ",
                     (unsigned long)error.number, line);
        else
            snprintf(head, sizeof head, "Run-time error %ld at line %d: ", error.number, line);
        Report(kMessageRuntimeError, head + error.description, line, error.number);
        m_result = kEngineRuntimeError;
    } catch (Abort&) {
        // End ends the script as its last line would; the host's abort does not.
        m_result = m_stopping || m_aborted ? kEngineAborted : kEngineOK;
    }
}

void __stdcall Interpreter::FiberMain(void* self)
{
    Interpreter* in = static_cast<Interpreter*>(self);
    char top;
    // With a 16 MB reservation and 512 KB of room, the floor lies 15.5 MB below the fiber's first
    // frame.
    in->m_stackFloor = (uintptr_t)&top - kFiberReserve + kCallStackRoom;
    in->RunProgram();
    in->m_finished = true;
    // The fiber function never returns: the fiber is only switched away from until Resume deletes
    // it.
    for (;;)
        SwitchToFiber(in->m_host);
}

long Interpreter::Resume(StepMode mode, long* line)
{
    // A finished script is not run again: the line is -1 and the result is kEngineOK.
    if (m_finished) {
        if (line)
            *line = -1;
        return kEngineOK;
    }
    m_stepMode = mode;
    m_stepDepth = m_depth;
    m_pausedLine = 0;
    m_lastYield = m_stepStart = GetTickCount();
    m_spinning = false;
    bool converted = false;
    // The host side must be a fiber to switch from; a thread that already is one keeps its fiber
    // and is not converted back.
    void* host = ConvertThreadToFiber(NULL);
    if (host)
        converted = true;
    else
        host = CurrentFiber();
    m_host = host;
    // The script fiber is created on the first Resume and lives across pauses until the script
    // finishes.
    if (!m_fiber)
        m_fiber = CreateFiberEx(kFiberCommit, kFiberReserve, 0, FiberMain, this);
    if (!m_fiber) {
        if (converted)
            ConvertFiberToThread();
        return kEngineUnhandledException;
    }
    // The dying-array list is this interpreter's only while its fiber runs; the outer list is put
    // back on return.
    std::vector<ArrayData*>* outerDying = SetDyingArrays(&m_dying);
    SwitchToFiber(m_fiber);
    SetDyingArrays(outerDying);
    if (m_finished) {
        DeleteFiber(m_fiber);
        m_fiber = nullptr;
    }
    if (converted)
        ConvertFiberToThread();
    if (line)
        *line = m_finished ? -1 : m_pausedLine;
    return m_finished ? m_result : kEngineOK;
}

void Interpreter::Stop()
{
    if (!m_fiber || m_finished)
        return;
    // m_stopping makes the resumed fiber throw Abort from Pause or the next yield poll, so its
    // stack unwinds before the fiber is deleted.
    m_stopping = true;
    Resume(kRunMode, nullptr);
}

bool Interpreter::GetVariable(const std::string& name, std::string* text)
{
    // Names match without regard to case: the current procedure's locals first, then the globals.
    // A value that cannot be shown still counts as found, with empty text.
    std::string key;
    for (char c : name)
        key += (char)tolower((unsigned char)c);
    const Value* found = nullptr;
    if (frame->procedure) {
        auto& locals = m_program->localSlots[frame->procedure];
        auto slot = locals.find(key);
        if (slot != locals.end())
            found = &frame->locals[slot->second];
    }
    if (!found) {
        auto slot = m_program->globalSlots.find(key);
        if (slot == m_program->globalSlots.end())
            return false;
        found = &globals[slot->second];
    }
    try {
        *text = DisplayText(*found);
    } catch (ScriptError&) {
        text->clear();
    }
    return true;
}

// ---------------------------------------------------------------------------
// Automation.

OutgoingArguments::OutgoingArguments(Interpreter& in, ExprList& args, Passing passing)
    : m_in(in), m_held(in)
{
    size_t count = args.size();
    m_storage.resize(count);
    m_arguments.resize(count);
    for (VARIANT& v : m_storage)
        VariantInit(&v);
    for (VARIANT& v : m_arguments)
        VariantInit(&v);
    // rgvarg holds arguments in reverse order, so with (a, b, c) m_arguments[0] is c. With kValues
    // every argument is passed by value; otherwise a variable or an array element is passed by
    // reference to a VARIANT in m_storage and written back after the call.
    for (size_t k = 0; k < count; ++k) {
        VARIANT& stored = m_storage[k];
        VARIANT& passed = m_arguments[count - 1 - k];
        auto* name = dynamic_cast<NameExpr*>(args[k].get());
        bool element = passing != kValues && name && in.IsElement(name);
        if (passing == kValues || !name || (!name->IsVariable() && !element)) {
            ToVariant(args[k]->Eval(in), &stored);
            passed = stored;  // a shallow copy: the storage owns it
            continue;
        }
        Value* slot = element ? &in.HoldElement(name) : &in.Slot(name);
        // Through a reference or an element the call may reach held arrays, which WriteBack
        // settles first.
        m_throughReferences = m_throughReferences || element || slot->type == kRef;
        VType declared = element ? in.ArraySlot(name).arr->elementType
                                 : slot->type == kRef ? slot->refDeclared : name->declared;
        Value& target = slot->Target();
        ByRef ref{slot, declared, k, kVariant, false};
        if (target.type == kArray) {
            ref.isArray = true;
            ref.elementType = target.arr->elementType;
            VARTYPE element = ElementVarType(target.arr->elementType);
            stored.vt = VT_ARRAY | element;
            stored.parray = ToSafeArray(*target.arr, element);
            passed.vt = VT_BYREF | VT_ARRAY | element;
            passed.pparray = &stored.parray;
        } else {
            ToVariant(target, &stored);
            // A Variant variable passed under kReferences goes as a VARIANT reference, so the
            // callee may change its type; typed variables, and every one under kTypedReferences,
            // go as a reference of the value's own type. Empty and Null go as VARIANT references.
            bool ownType = passing == kTypedReferences || declared != kVariant;
            if (ownType && stored.vt != VT_EMPTY && stored.vt != VT_NULL) {
                passed.vt = VT_BYREF | stored.vt;
                passed.byref = &stored.lVal;  // every scalar lives at the same place
            } else {
                passed.vt = VT_BYREF | VT_VARIANT;
                passed.pvarVal = &stored;
            }
        }
        m_refs.push_back(ref);
    }
    // No arguments gives a null rgvarg with a count of 0.
    m_params.rgvarg = count ? m_arguments.data() : NULL;
    m_params.cArgs = (UINT)count;
    m_params.rgdispidNamedArgs = NULL;
    m_params.cNamedArgs = 0;
}

OutgoingArguments::~OutgoingArguments()
{
    // Only the storage is cleared: the passed VARIANTs are shallow copies of it or pointers into
    // it.
    for (VARIANT& v : m_storage)
        VariantClear(&v);
}

void OutgoingArguments::WriteBack()
{
    if (m_throughReferences)
        m_in.SettleHeld();
    for (const ByRef& ref : m_refs) {
        VARIANT& stored = m_storage[ref.index];
        Value& target = ref.target->Target();
        // An array comes back as a new array, unless its variable is held by a call under way;
        // then the callee's elements are copied into it, and a changed shape is error 10.
        if (ref.isArray) {
            if (!stored.parray)
                continue;
            Value given = FromSafeArray(stored.parray, ref.elementType);
            if (!HoldsHeldArray(target)) {
                target = std::move(given);
                continue;
            }
            // An array held for a call under way takes the callee's elements
            // in place; it cannot take another shape.
            ArrayData& array = *m_in.OwnArray(target);
            const ArrayData& from = *given.arr;
            if (from.counts != array.counts || from.lower != array.lower)
                Fail(kErrArrayLocked);
            for (const Value& item : array.items)
                FailIfHeld(item);
            for (size_t n = 0; n < array.items.size(); ++n)
                array.items[n] = from.items[n];
            continue;
        }
        Value v = FromVariant(stored);
        // A scalar is coerced back to the variable's declared type; a Variant takes it as given.
        target = ref.declared == kVariant ? std::move(v) : Coerce(v, ref.declared);
    }
}

namespace
{
const char kDefaultMember[] = "default member";

DISPID MemberId(IDispatch* object, const std::string& member)
{
    BSTR wide = Wide(member);
    DISPID id = 0;
    // One name, looked up in the user's locale; an unknown name is a no-such-member script error.
    HRESULT hr = object->GetIDsOfNames(IID_NULL, &wide, 1, LOCALE_USER_DEFAULT, &id);
    SysFreeString(wide);
    if (FAILED(hr))
        Fail(kErrNoSuchMember, ErrorDescription(kErrNoSuchMember) + ": '" + member + "'");
    return id;
}
}  // namespace

Value Interpreter::Invoke(IDispatch* object, const std::string& member, WORD flags, ExprList& args)
{
    return InvokeId(object, MemberId(object, member), member, flags, args);
}

Value Interpreter::InvokeDefault(IDispatch* object, WORD flags, ExprList& args)
{
    // DISPID_VALUE selects the object's default member.
    return InvokeId(object, DISPID_VALUE, kDefaultMember, flags, args);
}

Value Interpreter::InvokeId(IDispatch* object, DISPID id, const std::string& member, WORD flags,
                            ExprList& args)
{
    // The object stays alive while its arguments run script code.
    object->AddRef();
    Value holder = Value::Object(object);
    OutgoingArguments arguments(*this, args, OutgoingArguments::kReferences);
    return InvokeId(object, id, member, flags, arguments, nullptr);
}

void Interpreter::Assign(IDispatch* object, const std::string* member, bool isSet,
                         OutgoingArguments& arguments, const Value& assigned)
{
    DISPID id = member ? MemberId(object, *member) : DISPID_VALUE;
    // Set assigns with DISPATCH_PROPERTYPUTREF, a plain assignment with DISPATCH_PROPERTYPUT.
    InvokeId(object, id, member ? *member : kDefaultMember,
             isSet ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT, arguments, &assigned);
}

Value Interpreter::InvokeId(IDispatch* object, DISPID id, const std::string& member, WORD flags,
                            OutgoingArguments& arguments, const Value* assigned)
{
    DISPPARAMS* params = arguments.Params();
    DISPID put = DISPID_PROPERTYPUT;
    VARIANT value;
    VariantInit(&value);
    struct Clear {
        VARIANT* v;
        ~Clear() { VariantClear(v); }
    } clear{&value};
    std::vector<VARIANT> withValue;
    DISPPARAMS putParams;
    // An assigned value goes first in rgvarg as the single named argument DISPID_PROPERTYPUT,
    // followed by the positional ones; withValue holds shallow copies, and only value is cleared
    // here.
    if (assigned) {
        // The assigned value is the named argument, before the others.
        ToVariant(*assigned, &value);
        withValue.push_back(value);
        for (UINT k = 0; k < params->cArgs; ++k)
            withValue.push_back(params->rgvarg[k]);
        putParams.rgvarg = withValue.data();
        putParams.cArgs = (UINT)withValue.size();
        putParams.rgdispidNamedArgs = &put;
        putParams.cNamedArgs = 1;
        params = &putParams;
    }
    VARIANT result;
    VariantInit(&result);
    Clear clearResult{&result};
    EXCEPINFO info = {};
    // A put passes no result pointer. Arguments are written back only after a successful call; on
    // failure the error is thrown and OutgoingArguments' destructor clears the storage.
    HRESULT hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, params,
                                assigned ? NULL : &result, &info, NULL);
    if (FAILED(hr))
        throw AutomationError(hr, info, member);
    arguments.WriteBack();
    return FromVariant(result);
}

}  // namespace script
