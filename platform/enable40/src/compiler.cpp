// The compiler: source text to tokens to a resolved tree.
#include "program.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include <set>

namespace script
{

namespace
{

// The reserved words of keywords.inc become kw constants in file order. Contextual words are not
// keywords here; they stay names that AtWord recognises.
enum Keyword {
#define RESERVED(name) kw##name,
#define CONTEXTUAL(name)
#include "../keywords.inc"
#undef RESERVED
#undef CONTEXTUAL
    // The number of reserved words, one past the last kw constant.
    kKeywordCount
};

// Built from the same include with the same macros, so kKeywordNames[kwX] is the spelling of kwX.
const char* const kKeywordNames[] = {
#define RESERVED(name) #name,
#define CONTEXTUAL(name)
#include "../keywords.inc"
#undef RESERVED
#undef CONTEXTUAL
};

// Tokenize emits a tNewline at every line break and one more at the end; tEnd comes once, last.
enum TokenKind { tEnd, tNewline, tName, tKeyword, tNumber, tString, tSymbol };

struct Token {
    TokenKind kind;
    int line;
    std::string text;  // names, strings, symbols ("<=", "(", ...)
    // -1 unless the token is a reserved word, in which case it holds that word's Keyword index.
    int keyword = -1;
    // Set only for tNumber, already typed as Integer, Long or Double.
    Value number;
};

std::string Lower(std::string text)
{
    // ASCII lower case, used to build the keys of the symbol, procedure and label maps so that
    // lookups ignore case.
    for (char& c : text)
        c = (char)tolower((unsigned char)c);
    return text;
}

[[noreturn]] void Error(int line, const std::string& text)
{
    // Errors abort the whole compile by exception, carrying the line and the message.
    throw CompileError{line, text};
}

// The longest number literal: room for every finite double written out in
// digits, and short enough that converting it takes no time worth a yield.
const size_t kMaxNumberLength = 400;

// How deep statements and expressions may nest. Compiling, running and
// releasing a script recurse once per level, so this bounds the stack that
// each procedure call can take.
const int kMaxNesting = 100;

int FindKeyword(const std::string& word)
{
    // A linear, case-insensitive search. It returns -1 for a word that is not reserved.
    for (int k = 0; k < kKeywordCount; ++k)
        if (_stricmp(kKeywordNames[k], word.c_str()) == 0)
            return k;
    return -1;
}

std::vector<Token> Tokenize(const std::string& source)
{
    std::vector<Token> tokens;
    int line = 1;
    size_t at = 0, n = source.size();
    // Returns a pointer to the token just added, which stays valid only until the next push may
    // reallocate the vector.
    auto push = [&](TokenKind kind, std::string text) {
        Token t{kind, line, std::move(text)};
        tokens.push_back(std::move(t));
        return &tokens.back();
    };
    while (at < n) {
        char c = source[at];
        // CR is skipped, so CRLF line ends give one newline token each.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++at;
        } else if (c == '\n') {
            push(tNewline, "");
            ++line;
            ++at;
        } else if (c == '\'') {
            // A comment runs up to the line break. The break itself is left for the next pass of
            // the loop, which emits the newline.
            while (at < n && source[at] != '\n')
                ++at;
        } else if (c == '"') {
            std::string text;
            ++at;
            for (;;) {
                // A string cannot span lines.
                if (at >= n || source[at] == '\n')
                    Error(line, "Unterminated string constant");
                if (source[at] == '"') {
                    // A doubled quote inside a string is one quote character: "a""b" reads as a"b.
                    if (at + 1 < n && source[at + 1] == '"') {
                        text += '"';
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                text += source[at++];
            }
            push(tString, text);
        } else if (isdigit((unsigned char)c) || (c == '.' && at + 1 < n && isdigit((unsigned char)source[at + 1])) ||
                   (c == '&' && at + 1 < n && (source[at + 1] == 'H' || source[at + 1] == 'h'))) {
            // A number starts with a digit, with a dot followed by a digit, or with &H in either
            // case.
            Token* t = push(tNumber, "");
            if (c == '&') {
                at += 2;
                size_t start = at;
                while (at < n && isxdigit((unsigned char)source[at]))
                    ++at;
                if (at == start)
                    Error(line, "Expected hexadecimal digits");
                if (at - start > kMaxNumberLength)
                    Error(line, "Number too long");
                unsigned long long v = strtoull(source.substr(start, at - start).c_str(), NULL, 16);
                // An optional trailing & after the hex digits is consumed.
                if (at < n && source[at] == '&')
                    ++at;
                long value = (long)(unsigned long)v;
                // Values up to 0x7FFF are Integer and larger ones Long: &H7FFF is an Integer and
                // &H8000 a Long.
                t->number = v <= 0x7FFF ? Value::Int(value, kInteger) : Value::Int(value);
            } else {
                size_t start = at;
                bool real = false;
                while (at < n && isdigit((unsigned char)source[at]))
                    ++at;
                if (at < n && source[at] == '.') {
                    real = true;
                    ++at;
                    while (at < n && isdigit((unsigned char)source[at]))
                        ++at;
                }
                // An exponent counts only when digits follow it. For "1e" the scan backs up to the
                // e, which then begins a name.
                if (at < n && (source[at] == 'e' || source[at] == 'E')) {
                    size_t mark = at++;
                    if (at < n && (source[at] == '+' || source[at] == '-'))
                        ++at;
                    if (at < n && isdigit((unsigned char)source[at])) {
                        real = true;
                        while (at < n && isdigit((unsigned char)source[at]))
                            ++at;
                    } else {
                        at = mark;
                    }
                }
                if (at - start > kMaxNumberLength)
                    Error(line, "Number too long");
                double d = strtod(source.substr(start, at - start).c_str(), NULL);
                // Without a fraction or exponent, values up to 32767 are Integer and up to
                // 2147483647 Long. So 40000 becomes a Long, while 3e2 and 5000000000 become
                // Double.
                if (!real && d <= 32767)
                    t->number = Value::Int((long)d, kInteger);
                else if (!real && d <= 2147483647.0)
                    t->number = Value::Int((long)d);
                else
                    t->number = Value::Real(d);
            }
        } else if (isalpha((unsigned char)c) || c == '_') {
            size_t start = at;
            while (at < n && (isalnum((unsigned char)source[at]) || source[at] == '_'))
                ++at;
            std::string word = source.substr(start, at - start);
            // An underscore alone continues the line. It and the line break are skipped without a
            // newline token, while the line count still advances.
            if (word == "_") {
                // A continued line: the line break does not end the statement.
                while (at < n && (source[at] == ' ' || source[at] == '\t' || source[at] == '\r'))
                    ++at;
                if (at < n && source[at] == '\n') {
                    ++line;
                    ++at;
                }
                continue;
            }
            int keyword = FindKeyword(word);
            // Rem comments out the rest of the line, like an apostrophe.
            if (keyword == kwRem) {
                while (at < n && source[at] != '\n')
                    ++at;
                continue;
            }
            // Type characters of names are accepted and ignored.
            if (at < n && strchr("$%&!#", source[at]) && keyword < 0 &&
                (at + 1 >= n || !isalnum((unsigned char)source[at + 1])) &&
                !(source[at] == '&' && at + 1 < n && source[at + 1] == ' '))
                ++at;
            // By this point name$ has lost its $. In a&b and x& y the & stays an operator, because
            // a letter or a space follows it.
            Token* t = push(keyword >= 0 ? tKeyword : tName, word);
            t->keyword = keyword;
        } else {
            // Two-character operators are matched before single characters.
            static const char* const pairs[] = {"<=", ">=", "<>"};
            std::string symbol(1, c);
            for (const char* pair : pairs)
                if (source.compare(at, 2, pair) == 0)
                    symbol = pair;
            // The character is checked after the pair match; every pair starts with an allowed
            // character.
            if (!strchr("+-*/\\^&=<>(),.:;#", c))
                Error(line, std::string("Invalid character '") + c + "'");
            at += symbol.size();
            push(tSymbol, symbol);
        }
    }
    // A final newline and end token let the last statement end even when the source has no
    // trailing line break.
    push(tNewline, "");
    push(tEnd, "");
    return tokens;
}

// Binary operators by precedence, loosest first; symbols or keywords.
struct OperatorLevel {
    // Unused entries stay zero, and their null text ends TakeOperator's scan of a level.
    struct Entry {
        const char* text;
        BinaryOp op;
    } entries[7];
};
const OperatorLevel kOperatorLevels[] = {
    {{{"Imp", kImp}}},
    {{{"Eqv", kEqv}}},
    {{{"Xor", kXor}}},
    {{{"Or", kOr}}},
    {{{"And", kAnd}}},
    {{{"=", kEqual}, {"<>", kNotEqual}, {"<=", kLessEqual}, {">=", kGreaterEqual}, {"<", kLess},
      {">", kGreater}, {"Is", kIs}}},
    {{{"&", kConcat}}},
    {{{"+", kAdd}, {"-", kSubtract}}},
    {{{"Mod", kModulo}}},
    {{{"\\", kIntDivide}}},
    {{{"*", kMultiply}, {"/", kDivide}}},
};
const size_t kOperatorLevelCount = sizeof kOperatorLevels / sizeof kOperatorLevels[0];
// The index of the comparison row above, the level where ParseLevel also accepts Not.
const size_t kComparisonLevel = 5;

// Names of a scope: the script's globals or a procedure's locals.
struct Symbol {
    // An index into the scope's types and arrays vectors, which grow together.
    int slot;
    VType declared;
    bool isArray;
    bool isConstant;
    // Meaningful only when isConstant is set.
    Value constant;
};

struct Scope {
    Procedure* procedure = nullptr;  // null: the script level
    std::map<std::string, Symbol> symbols;
    // Declare pushes one entry onto both vectors per symbol, so slot numbers match the vector
    // indexes.
    std::vector<VType>* types;
    std::vector<bool>* arrays;
    std::set<std::string> assigned;  // names assigned without declaration
};

// Every NameExpr made while parsing, kept with the scope it was written in. All of them are
// resolved after the whole source is read, so a name may be used before its declaration.
struct PendingName {
    NameExpr* expr;
    Scope* scope;
    bool assigned;  // the target of an assignment
};

struct PendingGoTo {
    std::string label;
    int line;
    // A snapshot of the blocks open at the GoTo; the label must be defined in one of them.
    std::vector<Block*> enclosing;
};

// Parse is the parser's single entry point. It declares every procedure in one pass, builds the
// tree by recursive descent over the tokens, and then resolves names and labels.
class Parser
{
public:
    explicit Parser(const std::string& source) : m_tokens(Tokenize(source)) {}

    std::unique_ptr<Program> Parse()
    {
        m_program.reset(new Program);
        m_global.types = &m_program->globalTypes;
        m_global.arrays = &m_program->globalIsArray;
        // Procedures are declared first, so a call above its definition resolves and a global that
        // reuses a procedure name is caught.
        DeclareProcedures();
        m_scope = &m_global;
        ParseBlock(m_program->main, {});
        // ParseBlock with no enders stops only at the end or at a stray ender keyword such as a
        // lone Next, which is reported here.
        if (!At(tEnd))
            Error(Peek().line, "Expected statement");
        // Resolve runs last, once all declarations and labels are known.
        Resolve();
        return std::move(m_program);
    }

private:
    // ---- tokens
    const Token& Peek(int ahead = 0) const
    {
        size_t i = m_at + ahead;
        // Reading past the end returns the final tEnd token, so lookahead needs no bounds check.
        return m_tokens[i < m_tokens.size() ? i : m_tokens.size() - 1];
    }
    bool At(TokenKind kind) const { return Peek().kind == kind; }
    bool AtKeyword(int keyword, int ahead = 0) const
    {
        return Peek(ahead).kind == tKeyword && Peek(ahead).keyword == keyword;
    }
    bool AtSymbol(const char* symbol, int ahead = 0) const
    {
        return Peek(ahead).kind == tSymbol && Peek(ahead).text == symbol;
    }
    // A name token that reads as the contextual word.
    bool AtWord(const char* word, int ahead = 0) const
    {
        return Peek(ahead).kind == tName && _stricmp(Peek(ahead).text.c_str(), word) == 0;
    }
    // Callers check the current token first. Take returns it and moves past it.
    const Token& Take() { return m_tokens[m_at++]; }
    bool TakeKeyword(int keyword)
    {
        if (!AtKeyword(keyword))
            return false;
        ++m_at;
        return true;
    }
    bool TakeSymbol(const char* symbol)
    {
        if (!AtSymbol(symbol))
            return false;
        ++m_at;
        return true;
    }
    bool TakeWord(const char* word)
    {
        if (!AtWord(word))
            return false;
        ++m_at;
        return true;
    }
    void ExpectKeyword(int keyword)
    {
        if (!TakeKeyword(keyword))
            Error(Peek().line, std::string("Expected '") + kKeywordNames[keyword] + "'");
    }
    void ExpectSymbol(const char* symbol)
    {
        if (!TakeSymbol(symbol))
            Error(Peek().line, std::string("Expected '") + symbol + "'");
    }
    std::string ExpectName()
    {
        if (!At(tName))
            Error(Peek().line, "Expected identifier");
        return Take().text;
    }
    // The name of a variable that a statement stores into; Err is an object.
    std::string ExpectVariableName()
    {
        // Err is the one name refused here: it parses as an expression but cannot be a store
        // target.
        int line = Peek().line;
        std::string name = ExpectName();
        if (_stricmp(name.c_str(), "Err") == 0)
            Error(line, "Expected variable");
        return name;
    }
    // One level of nesting deeper for the guard's life.
    class Deeper
    {
    public:
        // The constructor adds a level through Descend, and the destructor removes it when the
        // guard goes out of scope.
        explicit Deeper(Parser& parser) : m_parser(parser) { parser.Descend(); }
        ~Deeper() { --m_parser.m_nesting; }

    private:
        Parser& m_parser;
    };
    void Descend()
    {
        // Each statement, expression, unary operator and member access adds a level, so the 101st
        // nested level fails.
        if (++m_nesting > kMaxNesting)
            Error(Peek().line, "Nested too deeply");
    }

    bool AtStatementEnd() const
    {
        // Inside a one-line If, Else ends the statement before it, as in If c Then a Else b.
        return At(tNewline) || At(tEnd) || AtSymbol(":") || (m_singleLineIf && AtKeyword(kwElse));
    }
    void EndStatement()
    {
        if (!AtStatementEnd())
            Error(Peek().line, "Expected end of statement");
    }

    // ---- declarations
    void DeclareProcedures()
    {
        // Only tokens that start a line are scanned: an optional Private or Public, then Sub or
        // Function and a name.
        for (size_t i = 0; i + 1 < m_tokens.size(); ++i) {
            const Token& t = m_tokens[i];
            bool startsLine = i == 0 || m_tokens[i - 1].kind == tNewline;
            if (!startsLine || t.kind != tKeyword)
                continue;
            size_t k = i;
            if (t.keyword == kwPrivate || t.keyword == kwPublic)
                ++k;
            if (m_tokens[k].kind != tKeyword ||
                (m_tokens[k].keyword != kwSub && m_tokens[k].keyword != kwFunction))
                continue;
            const Token& name = m_tokens[k + 1];
            if (name.kind != tName)
                continue;
            std::string key = Lower(name.text);
            // A second procedure with the same name, in any case, is an error.
            if (m_procedures.count(key))
                Error(name.line, "Name redefined: '" + name.text + "'");
            Procedure* p = new Procedure;
            p->name = name.text;
            p->isFunction = m_tokens[k].keyword == kwFunction;
            p->line = name.line;
            m_program->procedures.emplace_back(p);
            m_procedures[key] = p;
            // Keyed by the name's token index, so ParseProcedure finds the Procedure made for
            // exactly this definition.
            m_procedureAt[k + 1] = p;
        }
    }

    Symbol& Declare(Scope& scope, const std::string& name, VType declared, bool isArray, int line)
    {
        std::string key = Lower(name);
        // A duplicate in the same scope fails, ignoring case. A local may still shadow a global.
        if (scope.symbols.count(key))
            Error(line, "Name redefined: '" + name + "'");
        // Globals may not reuse a procedure's name, but locals may.
        if (!scope.procedure && m_procedures.count(key))
            Error(line, "Name redefined: '" + name + "'");
        // The slot is the next free index: a scope holding two slots gives the new symbol slot 2.
        // In a procedure, slot 0 is taken by the result, so the first parameter gets slot 1.
        Symbol symbol{(int)scope.types->size(), declared, isArray, false, Value()};
        scope.types->push_back(declared);
        scope.arrays->push_back(isArray);
        return scope.symbols[key] = symbol;
    }

    VType ParseAsType()
    {
        // No As clause means Variant.
        if (!TakeKeyword(kwAs))
            return kVariant;
        static const struct {
            const char* name;
            VType type;
        } types[] = {{"Integer", kInteger}, {"Long", kLong},       {"Single", kSingle},
                     {"Double", kDouble},   {"String", kString},   {"Boolean", kBoolean},
                     {"Date", kDate},       {"Object", kObject},   {"Variant", kVariant}};
        // Type names are matched as name tokens, ignoring case.
        for (const auto& t : types)
            if (TakeWord(t.name))
                return t.type;
        Error(Peek().line, "Expected type name");
    }

    // ---- blocks
    // Parses statements until one of the enders (not consumed) or the end.
    void ParseBlock(Block& block, std::vector<int> enders)
    {
        // The block is pushed so that Dim statements land in it and GoTo records include it. It is
        // popped again at the end.
        m_blocks.push_back(&block);
        for (;;) {
            // Blank lines and colons between statements are skipped.
            while (At(tNewline) || AtSymbol(":"))
                Take();
            if (At(tEnd))
                break;
            if (Peek().kind == tKeyword) {
                int k = Peek().keyword;
                bool ends = false;
                // Enders are left in place for the caller, which checks for the keyword that
                // closes its own construct.
                for (int e : enders)
                    ends = ends || e == k;
                if (ends)
                    break;
            }
            // A label: a name followed by ':' at the start of a line.
            if (At(tName) && AtSymbol(":", 1) && (m_at == 0 || Peek(-1).kind == tNewline)) {
                std::string key = Lower(Take().text);
                Take();
                if (block.labels.count(key))
                    Error(Peek(-1).line, "Label redefined");
                // A label holds the index of the next statement in this block. A label at the end
                // of a block holds one past the last statement.
                block.labels[key] = block.statements.size();
                m_procedureLabels.insert(key);
                continue;
            }
            StmtPtr statement = ParseStatement();
            // Declarations return nothing. A Dim with bounds has already added its own statement
            // to the block.
            if (statement)
                block.statements.push_back(std::move(statement));
            if (!AtStatementEnd())
                Error(Peek().line, "Expected end of statement");
        }
        m_blocks.pop_back();
    }

    StmtPtr ParseStatement()
    {
        // Each statement is one nesting level, so nested block constructs count through here.
        Deeper deeper(*this);
        const Token& t = Peek();
        int line = t.line;
        StmtPtr result;
        if (t.kind == tKeyword) {
            switch (t.keyword) {
            case kwPrivate:
            case kwPublic:
                Take();
                if (AtKeyword(kwSub) || AtKeyword(kwFunction))
                    return ParseProcedure();
                // Private and Public otherwise declare variables, as Dim does.
                return ParseDim(false);
            case kwDim:
                Take();
                return ParseDim(false);
            case kwReDim:
                Take();
                return ParseDim(true);
            case kwConst:
                Take();
                // Const is settled at compile time and produces no statement.
                ParseConst();
                return nullptr;
            case kwSub:
            case kwFunction:
                return ParseProcedure();
            case kwSet:
            case kwLet: {
                bool isSet = Take().keyword == kwSet;
                // The target is a variable, an element or a member, as
                // without Let: never a literal or an expression.
                if (!At(tName))
                    Error(line, "Expected variable");
                // With Set or Let, mustAssign makes a missing = an error instead of a call.
                return ParseAssignmentOrCall(isSet, true);
            }
            case kwIf:
                return ParseIf();
            case kwSelect:
                return ParseSelect();
            case kwFor:
                return ParseFor();
            case kwDo:
            case kwWhile:
                return ParseLoop();
            case kwExit:
                return ParseExit();
            case kwGoTo: {
                Take();
                auto* s = new FlowStmt;
                s->line = line;
                s->flow = kGoTo;
                s->label = Lower(ExpectName());
                // The block stack is copied so that Resolve can check that the label lies in a
                // block enclosing this GoTo.
                m_gotos.push_back(PendingGoTo{s->label, line, m_blocks});
                return StmtPtr(s);
            }
            case kwOn:
                return ParseOnError();
            case kwCall: {
                Take();
                auto* s = new ExprStmt;
                s->line = line;
                // Call is followed by the procedure and its parenthesised arguments, parsed as a
                // postfix expression.
                s->call = ParsePostfix();
                return StmtPtr(s);
            }
            case kwOption:
                Take();
                if (!TakeWord("Explicit"))
                    Error(line, "Expected 'Explicit'");
                // Option Explicit is allowed only at global level and before any statement of the
                // main block.
                if (m_scope != &m_global || !m_program->main.statements.empty())
                    Error(line, "Option Explicit must come first");
                m_explicit = true;
                return nullptr;
            case kwErase: {
                Take();
                auto* s = new EraseStmt;
                s->line = line;
                s->target = ParseVariable();
                // Erase counts as an assignment, so an undeclared target becomes an implicit
                // variable.
                MarkAssigned(static_cast<NameExpr*>(s->target.get()));
                return StmtPtr(s);
            }
            case kwEnd:
                // End If and its kin reach this point only when no open construct is waiting to
                // take them.
                if (AtKeyword(kwIf, 1) || AtKeyword(kwSelect, 1) || AtKeyword(kwSub, 1) ||
                    AtKeyword(kwFunction, 1))
                    Error(line, "Unexpected 'End'");
                Take();
                {
                    // End alone ends the script.
                    auto* s = new FlowStmt;
                    s->line = line;
                    // A lone End is encoded as a procedure exit that carries its own marker label.
                    s->flow = kExitProcedure;
                    s->label = "\x01end";
                    return StmtPtr(s);
                }
            default:
                Error(line, std::string("Unexpected '") + t.text + "'");
            }
        }
        // Print, Open, Close and Line Input are names, not keywords. They start their statements
        // only when not followed by = or ., so a variable called Print can still be assigned.
        if (t.kind == tName && !AtSymbol("=", 1) && !AtSymbol(".", 1)) {
            if (AtWord("Print"))
                return ParsePrint();
            // Open( and Close( are parsed as calls instead.
            if (AtWord("Open") && !AtSymbol("(", 1))
                return ParseOpen();
            if (AtWord("Close") && !AtSymbol("(", 1))
                return ParseClose();
            if (AtWord("Line") && AtWord("Input", 1))
                return ParseLineInput();
        }
        // Any other name starts an assignment or a call.
        if (t.kind == tName)
            return ParseAssignmentOrCall(false, false);
        Error(line, "Expected statement");
    }

    // A new statement on the line of its first token, which is taken.
    template <class T>
    T* StartStatement(StmtPtr& owner)
    {
        // The owner holds the statement at once, so an Error in the rest of the parse frees it.
        auto* s = new T;
        owner.reset(s);
        s->line = Take().line;
        return s;
    }

    // Declares the names; each array with bounds becomes a statement of
    // the current block, made when it runs.
    StmtPtr ParseDim(bool redim)
    {
        // Preserve is read only after ReDim.
        bool preserve = redim && TakeWord("Preserve");
        do {
            int nameLine = Peek().line;
            std::string name = ExpectVariableName();
            bool isArray = false;
            ExprList bounds;
            if (TakeSymbol("(")) {
                isArray = true;
                if (!AtSymbol(")")) {
                    do {
                        bounds.push_back(ParseExpression());
                    } while (TakeSymbol(","));
                }
                ExpectSymbol(")");
            }
            VType declared = ParseAsType();
            // ReDim of an unknown name declares it as an array in the current scope. ReDim of a
            // known name keeps its declared type when no As clause is given.
            const Symbol* existing = redim ? Lookup(name) : nullptr;
            if (!redim)
                Declare(*m_scope, name, declared, isArray, nameLine);
            else if (!existing)
                Declare(*m_scope, name, declared, true, nameLine);
            else if (declared == kVariant)
                declared = existing->declared;  // ReDim keeps the declared type
            // Dim a() with empty parentheses declares a dynamic array and makes no statement, but
            // ReDim must give bounds.
            if (redim && bounds.empty())
                Error(nameLine, "Expected array bounds");
            if (!bounds.empty()) {
                auto* s = new DimStmt;
                s->line = nameLine;
                s->target = MakeName(name, nameLine);
                s->upper = std::move(bounds);
                s->elementType = declared;
                s->redim = redim;
                s->preserve = preserve;
                // The DimStmt goes straight into the innermost open block, which is why this
                // function returns nullptr.
                m_blocks.back()->statements.emplace_back(s);
            }
        } while (TakeSymbol(","));
        return nullptr;
    }

    const Symbol* Lookup(const std::string& name) const
    {
        // Searches the current scope first, then the globals. Procedures and built-ins are not
        // searched.
        std::string key = Lower(name);
        auto found = m_scope->symbols.find(key);
        if (found != m_scope->symbols.end())
            return &found->second;
        auto global = m_global.symbols.find(key);
        return global != m_global.symbols.end() ? &global->second : nullptr;
    }

    void ParseConst()
    {
        do {
            int line = Peek().line;
            std::string name = ExpectName();
            VType declared = ParseAsType();
            ExpectSymbol("=");
            // The expression's names are folded here, never resolved later.
            size_t pending = m_pending.size();
            ExprPtr e = ParseExpression();
            Value v;
            try {
                v = FoldConstant(e.get());
                if (declared != kVariant)
                    v = Coerce(v, declared);
            } catch (ScriptError& error) {
                // An operator or conversion that fails here fails at compile time.
                Error(line, error.description);
            }
            // The names parsed in the expression belong to e, which is destroyed at the end of
            // this pass. Dropping their pending entries keeps Resolve from reaching them.
            m_pending.resize(pending);
            // The constant is declared after folding, so it cannot refer to itself.
            Symbol& s = Declare(*m_scope, name, declared, false, line);
            s.isConstant = true;
            s.constant = v;
        } while (TakeSymbol(","));
    }

    // The value of a constant expression: literals, constants and operators.
    Value FoldConstant(Expr* e)
    {
        // Example: Const K = 2 + 3 * 4 is a + chain whose terms are 2 and the product. 3 * 4 folds
        // to 12, then 2 + 12 to 14.
        if (auto* l = dynamic_cast<Literal*>(e))
            return l->value;
        if (auto* u = dynamic_cast<UnaryExpr*>(e)) {
            Value v = FoldConstant(u->operand.get());
            return u->negate ? Negate(v) : Not(v);
        }
        if (auto* p = dynamic_cast<ParenExpr*>(e))
            return FoldConstant(p->operand.get());
        if (auto* b = dynamic_cast<BinaryExpr*>(e)) {
            Value v = FoldConstant(b->first.get());
            // A chain folds left to right, in the order the parser built it.
            for (BinaryExpr::Term& term : b->rest) {
                // Is compares objects and cannot be folded.
                if (term.op == kIs)
                    Error(e->line, "Expected constant");
                v = Binary(term.op, v, FoldConstant(term.operand.get()));
            }
            return v;
        }
        if (auto* n = dynamic_cast<NameExpr*>(e)) {
            const Symbol* s = Lookup(n->name);
            // A name that has arguments, or that is not a constant, falls through to the error.
            if (s && s->isConstant && n->args.empty()) {
                n->kind = kConstantName;  // resolved here; Resolve leaves it
                return s->constant;
            }
        }
        Error(e->line, "Expected constant");
    }

    StmtPtr ParseProcedure()
    {
        int line = Peek().line;
        // Sub and Function are allowed only at global level, outside any block.
        if (m_scope != &m_global || m_blocks.size() != 1)
            Error(line, "Sub or Function inside a block or procedure");
        bool isFunction = Take().keyword == kwFunction;
        // At this point m_at is the name token's index, the key that DeclareProcedures used.
        auto declared = m_procedureAt.find(m_at);
        std::string name = ExpectName();
        // Only a Sub or Function that starts its line was declared.
        if (declared == m_procedureAt.end())
            Error(line, "Sub or Function must start a line");
        Procedure* p = declared->second;
        Scope* scope = new Scope;
        m_scopes.emplace_back(scope);
        scope->procedure = p;
        scope->types = &p->slotTypes;
        scope->arrays = &p->slotIsArray;
        // Slot 0 is reserved in every procedure, Sub included, so Declare gives parameters slots
        // from 1 on.
        p->slotTypes.push_back(kVariant);  // slot 0: the function's result
        p->slotIsArray.push_back(false);
        if (TakeSymbol("(")) {
            if (!AtSymbol(")")) {
                do {
                    Parameter parameter;
                    // ByVal clears byRef. ByRef, or no keyword, leaves the Parameter's default.
                    if (TakeKeyword(kwByVal))
                        parameter.byRef = false;
                    else
                        TakeKeyword(kwByRef);
                    int nameLine = Peek().line;
                    parameter.name = ExpectName();
                    bool isArray = false;
                    if (TakeSymbol("(")) {
                        ExpectSymbol(")");
                        isArray = true;
                    }
                    parameter.declared = ParseAsType();
                    // An array parameter x() is declared Variant in the scope, not as an array.
                    Declare(*scope, parameter.name, isArray ? kVariant : parameter.declared,
                            false, nameLine);
                    p->parameters.push_back(parameter);
                } while (TakeSymbol(","));
            }
            ExpectSymbol(")");
        }
        if (isFunction)
            ParseAsType();
        Scope* outer = m_scope;
        m_scope = scope;
        std::set<std::string> outerLabels;
        // The procedure starts with an empty label set, and the outer set is restored afterwards.
        outerLabels.swap(m_procedureLabels);
        ParseBlock(p->body, {kwEnd});
        if (!TakeKeyword(kwEnd) || !TakeKeyword(isFunction ? kwFunction : kwSub))
            Error(Peek().line, isFunction ? "Expected 'End Function'" : "Expected 'End Sub'");
        // The procedure's On Error labels are checked against its body once the procedure ends.
        CheckOnErrorLabels();
        outerLabels.swap(m_procedureLabels);
        m_scope = outer;
        return nullptr;
    }

    StmtPtr ParseAssignmentOrCall(bool isSet, bool mustAssign)
    {
        int line = Peek().line;
        ExprPtr target = ParsePostfix();
        if (TakeSymbol("=")) {
            auto* s = new AssignStmt;
            s->line = line;
            s->isSet = isSet;
            s->value = ParseExpression();
            if (auto* name = dynamic_cast<NameExpr*>(target.get())) {
                MarkAssigned(name);
                auto* concat = dynamic_cast<BinaryExpr*>(s->value.get());
                // appends marks exactly the form x = x & y: the value is a single concatenation
                // whose left side is the target's own name, compared ignoring case, with neither
                // name in parentheses and no Set.
                auto* first = concat && concat->rest.size() == 1 && concat->rest[0].op == kConcat
                                  ? dynamic_cast<NameExpr*>(concat->first.get())
                                  : nullptr;
                s->appends = !isSet && first && !name->parens && !first->parens &&
                             _stricmp(first->name.c_str(), name->name.c_str()) == 0;
            }
            s->target = std::move(target);
            return StmtPtr(s);
        }
        if (mustAssign)
            Error(Peek().line, "Expected '='");
        // A call: arguments without parentheses may follow.
        ExprList* args = nullptr;
        bool parens = false;
        if (auto* n = dynamic_cast<NameExpr*>(target.get())) {
            args = &n->args;
            parens = n->parens;
        } else if (auto* m = dynamic_cast<MemberExpr*>(target.get())) {
            args = &m->args;
            parens = m->parens;
        }
        // Without Call, P (x) and P (x), y give x in its own parentheses:
        // it passes by value.
        if (parens && args->size() == 1)
            (*args)[0] = Parenthesised(std::move((*args)[0]));
        // Arguments may follow without parentheses. P a, b gives [a, b]. P (a), b takes the comma
        // and gives [(a), b]. P (a) b is an error.
        if (!AtStatementEnd()) {
            if (!args)
                Error(line, "Expected statement");
            bool continues = AtSymbol(",");
            bool parenthesisedFirst = !args->empty();
            if (parenthesisedFirst && !continues)
                Error(Peek().line, "Expected end of statement");
            if (continues)
                Take();
            do {
                args->push_back(ParseExpression());
            } while (TakeSymbol(","));
        }
        auto* s = new ExprStmt;
        s->line = line;
        s->call = std::move(target);
        return StmtPtr(s);
    }

    void MarkAssigned(NameExpr* name)
    {
        // MarkAssigned also records the lower-case name in the scope's assigned set, which
        // ResolveName uses to create implicit variables.
        if (!m_pending.empty() && m_pending.back().expr == name)
            m_pending.back().assigned = true;
        m_scope->assigned.insert(Lower(name->name));
    }

    StmtPtr ParseIf()
    {
        StmtPtr owner;
        auto* s = StartStatement<IfStmt>(owner);
        ExprPtr condition = ParseExpression();
        ExpectKeyword(kwThen);
        // Anything after Then on the same line selects the one-line form. A newline or colon
        // selects the block form.
        if (!At(tNewline) && !AtSymbol(":") ) {
            // One line: If c Then a : b Else c : d
            bool outer = m_singleLineIf;
            // The flag is saved and restored, so a one-line If nested in another keeps the outer
            // one's handling of Else.
            m_singleLineIf = true;
            s->branches.emplace_back(std::move(condition), Block());
            ParseLineStatements(s->branches.back().second);
            if (TakeKeyword(kwElse))
                ParseLineStatements(s->otherwise);
            m_singleLineIf = outer;
            return owner;
        }
        s->branches.emplace_back(std::move(condition), Block());
        // Each branch pairs its condition with its block, and otherwise holds the Else block.
        ParseBlock(s->branches.back().second, {kwElseIf, kwElse, kwEnd});
        for (;;) {
            if (TakeKeyword(kwElseIf)) {
                ExprPtr next = ParseExpression();
                ExpectKeyword(kwThen);
                s->branches.emplace_back(std::move(next), Block());
                ParseBlock(s->branches.back().second, {kwElseIf, kwElse, kwEnd});
            } else if (TakeKeyword(kwElse)) {
                ParseBlock(s->otherwise, {kwEnd});
            } else {
                break;
            }
        }
        if (!TakeKeyword(kwEnd) || !TakeKeyword(kwIf))
            Error(Peek().line, "Expected 'End If'");
        return owner;
    }

    void ParseLineStatements(Block& block)
    {
        m_blocks.push_back(&block);
        for (;;) {
            StmtPtr statement = ParseStatement();
            if (statement)
                block.statements.push_back(std::move(statement));
            if (!TakeSymbol(":"))
                break;
            // A colon followed by the line end or Else ends the list, so a trailing colon is
            // allowed.
            if (At(tNewline) || AtKeyword(kwElse))
                break;
        }
        m_blocks.pop_back();
        // Whatever follows must end the line, or be an Else left for the caller.
        if (!At(tNewline) && !At(tEnd) && !AtKeyword(kwElse))
            Error(Peek().line, "Expected end of statement");
    }

    StmtPtr ParseSelect()
    {
        int line = Take().line;
        ExpectKeyword(kwCase);
        auto* s = new SelectStmt;
        StmtPtr owner(s);
        s->line = line;
        s->subject = ParseExpression();
        while (At(tNewline) || AtSymbol(":"))
            Take();
        while (TakeKeyword(kwCase)) {
            SelectStmt::Case c;
            // Case Else has no tests, and that is how the case list marks it.
            if (!TakeKeyword(kwElse)) {
                do {
                    CaseTest test;
                    // Case Is < 5 compares the subject using the operator, a To b is a range, and
                    // any other expression is a single value.
                    if (TakeKeyword(kwIs)) {
                        test.kind = CaseTest::kIs;
                        test.op = ParseComparisonOperator();
                        test.first = ParseExpression();
                    } else {
                        test.first = ParseExpression();
                        if (TakeKeyword(kwTo)) {
                            test.kind = CaseTest::kRange;
                            test.last = ParseExpression();
                        }
                    }
                    c.tests.push_back(std::move(test));
                } while (TakeSymbol(","));
            }
            // Each case body runs to the next Case or to End.
            ParseBlock(c.body, {kwCase, kwEnd});
            s->cases.push_back(std::move(c));
        }
        if (!TakeKeyword(kwEnd) || !TakeKeyword(kwSelect))
            Error(Peek().line, "Expected 'End Select'");
        return owner;
    }

    BinaryOp ParseComparisonOperator()
    {
        BinaryOp op;
        // Is is refused here even though it sits in the comparison row, so only =, <>, <=, >=, <
        // and > are accepted.
        if (!AtKeyword(kwIs) && TakeOperator(kOperatorLevels[kComparisonLevel], &op))
            return op;
        Error(Peek().line, "Expected comparison operator");
    }

    StmtPtr ParseFor()
    {
        int line = Take().line;
        if (TakeKeyword(kwEach)) {
            auto* s = new ForEachStmt;
            StmtPtr owner(s);
            s->line = line;
            s->element = ParseVariable();
            // ParseVariable builds the expression with MakeName, so the cast to NameExpr matches
            // what it returns.
            MarkAssigned(static_cast<NameExpr*>(s->element.get()));
            ExpectKeyword(kwIn);
            s->group = ParseExpression();
            ParseBlock(s->body, {kwNext});
            ExpectKeyword(kwNext);
            // The name after Next is skipped without being compared to the loop variable.
            if (At(tName))
                Take();
            return owner;
        }
        auto* s = new ForStmt;
        StmtPtr owner(s);
        s->line = line;
        s->counter = ParseVariable();
        MarkAssigned(static_cast<NameExpr*>(s->counter.get()));
        ExpectSymbol("=");
        s->from = ParseExpression();
        ExpectKeyword(kwTo);
        s->to = ParseExpression();
        // Step is a contextual word. Without it, step stays empty.
        if (TakeWord("Step"))
            s->step = ParseExpression();
        ParseBlock(s->body, {kwNext});
        ExpectKeyword(kwNext);
        if (At(tName))
            Take();
        return owner;
    }

    StmtPtr ParseLoop()
    {
        const Token& first = Take();
        auto* s = new LoopStmt;
        StmtPtr owner(s);
        s->line = first.line;
        // While ... Wend tests at the top and has no Until form.
        if (first.keyword == kwWhile) {
            s->condition = ParseExpression();
            ParseBlock(s->body, {kwWend});
            ExpectKeyword(kwWend);
            return owner;
        }
        // Do may take its condition at the top, or at the bottom after Loop, but not both. With
        // neither, the loop has no condition.
        if (AtKeyword(kwWhile) || AtKeyword(kwUntil)) {
            s->until = Take().keyword == kwUntil;
            s->condition = ParseExpression();
        }
        ParseBlock(s->body, {kwLoop});
        ExpectKeyword(kwLoop);
        if (AtKeyword(kwWhile) || AtKeyword(kwUntil)) {
            if (s->condition)
                Error(Peek().line, "Loop condition given twice");
            s->until = Take().keyword == kwUntil;
            s->condition = ParseExpression();
            // testAtEnd marks the bottom form, which runs the body before the first test.
            s->testAtEnd = true;
        }
        return owner;
    }

    StmtPtr ParseExit()
    {
        StmtPtr owner;
        auto* s = StartStatement<FlowStmt>(owner);
        if (TakeKeyword(kwDo))
            s->flow = kExitDo;
        else if (TakeKeyword(kwFor))
            s->flow = kExitFor;
        else if (TakeKeyword(kwSub) || TakeKeyword(kwFunction))
            s->flow = kExitProcedure;
        else
            Error(s->line, "Expected 'Do', 'For', 'Sub' or 'Function'");
        return owner;
    }

    StmtPtr ParseOnError()
    {
        int line = Take().line;
        if (!TakeWord("Error"))
            Error(line, "Expected 'Error'");
        auto* s = new OnErrorStmt;
        StmtPtr owner(s);
        s->line = line;
        if (TakeWord("Resume")) {
            ExpectKeyword(kwNext);
            s->mode = OnErrorStmt::kResumeNext;
        } else {
            ExpectKeyword(kwGoTo);
            // In On Error GoTo 0, a number that is not a Double and equals zero turns handling
            // off. 0.0 is a Double, so it falls to the label branch, where it fails as a name.
            if (At(tNumber) && Peek().number.type != kDouble && Peek().number.i == 0) {
                Take();
                s->mode = OnErrorStmt::kOff;
            } else {
                s->mode = OnErrorStmt::kGoToLabel;
                s->label = Lower(ExpectName());
                // The label is checked against the top block when the enclosing procedure or the
                // script ends.
                m_onErrorLabels.push_back(std::make_pair(s->label, line));
            }
        }
        return owner;
    }

    void CheckOnErrorLabels()
    {
        // Labels in nested blocks do not count: an On Error target must be in the top block of its
        // procedure or of the main script.
        Block& top = m_scope->procedure ? m_scope->procedure->body : m_program->main;
        for (auto& label : m_onErrorLabels)
            if (!top.labels.count(label.first))
                Error(label.second, "Label not defined: '" + label.first + "'");
        m_onErrorLabels.clear();
    }

    StmtPtr ParsePrint()
    {
        StmtPtr owner;
        auto* s = StartStatement<PrintStmt>(owner);
        // Print #n, writes to a file number. The comma is required only when items follow.
        if (TakeSymbol("#")) {
            s->file = ParseExpression();
            if (!AtStatementEnd())
                ExpectSymbol(",");
        }
        while (!AtStatementEnd()) {
            s->items.push_back(ParseExpression());
            // Each item records the separator after it, or 0 when there is none. A trailing
            // separator is kept, and the list then ends at the statement end. For example, Print
            // a; b, gives the separators ';' and ','.
            char separator = 0;
            if (TakeSymbol(";"))
                separator = ';';
            else if (TakeSymbol(","))
                separator = ',';
            s->separators.push_back(separator);
            if (!separator)
                break;
        }
        return owner;
    }

    StmtPtr ParseOpen()
    {
        StmtPtr owner;
        auto* s = StartStatement<OpenStmt>(owner);
        s->path = ParseExpression();
        ExpectKeyword(kwFor);
        // The mode is stored as one character: Input is 'r', Output 'w' and Append 'a'.
        if (TakeWord("Input"))
            s->mode = 'r';
        else if (TakeWord("Output"))
            s->mode = 'w';
        else if (TakeWord("Append"))
            s->mode = 'a';
        else
            Error(Peek().line, "Expected 'Input', 'Output' or 'Append'");
        ExpectKeyword(kwAs);
        // The # before the file number is optional.
        TakeSymbol("#");
        s->number = ParseExpression();
        return owner;
    }

    StmtPtr ParseClose()
    {
        StmtPtr owner;
        auto* s = StartStatement<CloseStmt>(owner);
        // Close alone leaves numbers empty, and each listed number may carry its own #.
        while (!AtStatementEnd()) {
            TakeSymbol("#");
            s->numbers.push_back(ParseExpression());
            if (!TakeSymbol(","))
                break;
        }
        return owner;
    }

    StmtPtr ParseLineInput()
    {
        int line = Take().line;
        // Takes the Line and Input words, which ParseStatement checked before the call.
        Take();
        auto* s = new LineInputStmt;
        StmtPtr owner(s);
        s->line = line;
        ExpectSymbol("#");
        s->number = ParseExpression();
        ExpectSymbol(",");
        s->target = ParseVariable();
        MarkAssigned(static_cast<NameExpr*>(s->target.get()));
        return owner;
    }

    // A plain variable name, without indexes.
    ExprPtr ParseVariable()
    {
        int line = Peek().line;
        std::string name = ExpectVariableName();
        // An indexed element is refused, so For counters, For Each elements, Erase and Line Input
        // targets must be plain names.
        if (AtSymbol("("))
            Error(line, "Expected variable");
        return MakeName(name, line);
    }

    ExprPtr MakeName(const std::string& name, int line)
    {
        auto* n = new NameExpr;
        n->line = line;
        n->name = name;
        // Err gets its kind at once, and ResolveName skips names that already have a kind.
        if (_stricmp(name.c_str(), "Err") == 0)
            n->kind = kErrName;
        // The pending entry keeps the scope that was current at parse time, since m_scope changes
        // as procedures are entered.
        m_pending.push_back(PendingName{n, m_scope, false});
        return ExprPtr(n);
    }

    // ---- expressions
    ExprPtr ParseExpression()
    {
        Deeper deeper(*this);
        // Level 0 is the loosest level, Imp.
        return ParseLevel(0);
    }

    // Appends `op operand` to `e`, which becomes a chain (`chain`) at its
    // first operator.
    void Chain(ExprPtr& e, BinaryExpr*& chain, BinaryOp op, ExprPtr operand, int line)
    {
        // a - b - c becomes one BinaryExpr with first a and the terms (-, b) and (-, c), not a
        // tree of pairs.
        if (!chain) {
            chain = new BinaryExpr;
            chain->line = line;
            chain->first = std::move(e);
            e.reset(chain);
        }
        chain->rest.push_back(BinaryExpr::Term{op, std::move(operand)});
    }

    // The operator of a level at the current token, taken; false when none.
    bool TakeOperator(const OperatorLevel& level, BinaryOp* op)
    {
        const Token& t = Peek();
        for (const OperatorLevel::Entry& entry : level.entries) {
            if (!entry.text)
                break;
            // Symbols match exactly. Keyword operators such as And or Mod match the keyword
            // token's text, ignoring case.
            bool match = t.kind == tSymbol ? t.text == entry.text
                                           : t.kind == tKeyword && _stricmp(t.text.c_str(), entry.text) == 0;
            if (match) {
                Take();
                *op = entry.op;
                return true;
            }
        }
        return false;
    }

    // Binary operators from the loosest level down; Not stands before the
    // comparisons, unary minus and ^ below the tightest level.
    ExprPtr ParseLevel(size_t level)
    {
        // Past the tightest binary level come unary signs, ^ and operands.
        if (level == kOperatorLevelCount)
            return ParseUnary();
        // Not binds looser than comparisons and tighter than And, so a And Not b = c parses as a
        // And (Not (b = c)). Recursing at the same level allows Not Not x.
        if (level == kComparisonLevel && AtKeyword(kwNot)) {
            Deeper deeper(*this);
            auto* u = new UnaryExpr;
            u->line = Take().line;
            u->negate = false;
            u->operand = ParseLevel(level);
            return ExprPtr(u);
        }
        ExprPtr e = ParseLevel(level + 1);
        BinaryExpr* chain = nullptr;
        BinaryOp op;
        for (;;) {
            int line = Peek().line;
            if (!TakeOperator(kOperatorLevels[level], &op))
                return e;
            // Each operand is parsed one level tighter, so a chain holds only the operators of its
            // own level.
            Chain(e, chain, op, ParseLevel(level + 1), line);
        }
    }

    ExprPtr ParseUnary()
    {
        // Unary minus binds looser than ^, so -2 ^ 2 parses as -(2 ^ 2).
        if (AtSymbol("-")) {
            Deeper deeper(*this);
            auto* u = new UnaryExpr;
            u->line = Take().line;
            u->negate = true;
            u->operand = ParseUnary();
            // A negated number is a number; other literals are negated when
            // they run, where a failure is the script's error.
            auto* l = dynamic_cast<Literal*>(u->operand.get());
            // Only numeric literals fold: -5 becomes the literal -5 and the UnaryExpr is deleted.
            // A minus before a string literal stays a negation done at run time.
            if (l && l->value.IsNumeric()) {
                l->value = Negate(l->value);
                ExprPtr operand = std::move(u->operand);
                delete u;
                return operand;
            }
            return ExprPtr(u);
        }
        // Unary plus is dropped.
        if (AtSymbol("+")) {
            Deeper deeper(*this);
            Take();
            return ParseUnary();
        }
        return ParsePower();
    }
    ExprPtr ParsePower()
    {
        ExprPtr e = ParsePostfix();
        BinaryExpr* chain = nullptr;
        // ^ forms a chain like the other operators: 2 ^ 3 ^ 2 is one chain, which FoldConstant
        // evaluates as (2 ^ 3) ^ 2.
        while (AtSymbol("^")) {
            int line = Take().line;
            ExprPtr right;
            // A minus right after ^ takes a unary operand, so 2 ^ -1 parses.
            if (AtSymbol("-"))
                right = ParseUnary();
            else
                right = ParsePostfix();
            Chain(e, chain, kPower, std::move(right), line);
        }
        return e;
    }

    void ParseArguments(ExprList& args)
    {
        // An empty list is allowed: f() has no arguments but still sets parens.
        if (!AtSymbol(")")) {
            do {
                args.push_back(ParseExpression());
            } while (TakeSymbol(","));
        }
        ExpectSymbol(")");
    }

    // An expression in its own parentheses: a name becomes a value.
    ExprPtr Parenthesised(ExprPtr e)
    {
        // Err and every other kind of expression come back unchanged. Only a plain name, with or
        // without arguments, is wrapped.
        auto* name = dynamic_cast<NameExpr*>(e.get());
        if (!name || name->kind == kErrName)
            return e;
        auto* p = new ParenExpr;
        p->line = e->line;
        p->operand = std::move(e);
        return ExprPtr(p);
    }

    ExprPtr ParsePostfix()
    {
        ExprPtr e = ParsePrimary();
        // Members restore the nesting count at the end instead of using Deeper, because each dot
        // adds one level while the chain is being parsed.
        int outer = m_nesting;
        while (AtSymbol(".")) {
            Descend();  // each member holds the expression before it
            Take();
            auto* m = new MemberExpr;
            m->line = Peek().line;
            // Keywords are accepted as member names after a dot.
            if (At(tName) || At(tKeyword))
                m->name = Take().text;
            else
                Error(m->line, "Expected member name");
            auto* base = dynamic_cast<NameExpr*>(e.get());
            // ofErr marks a member of the bare Err name, as in Err.Number.
            m->ofErr = base && base->kind == kErrName && base->args.empty();
            m->object = std::move(e);
            if (TakeSymbol("(")) {
                m->parens = true;
                ParseArguments(m->args);
            }
            e.reset(m);
        }
        m_nesting = outer;
        return e;
    }

    ExprPtr ParsePrimary()
    {
        const Token& t = Peek();
        int line = t.line;
        auto literal = [&](Value v) {
            auto* l = new Literal;
            l->line = line;
            l->value = std::move(v);
            return ExprPtr(l);
        };
        switch (t.kind) {
        case tNumber:
            Take();
            // Number tokens already carry their typed value from Tokenize.
            return literal(t.number);
        case tString:
            Take();
            return literal(Value::Str(t.text));
        case tKeyword:
            switch (t.keyword) {
            case kwTrue:
                Take();
                return literal(Value::Bool(true));
            case kwFalse:
                Take();
                return literal(Value::Bool(false));
            case kwEmpty:
                Take();
                return literal(Value());
            case kwNull:
                Take();
                return literal(Value::Null());
            case kwNothing:
                Take();
                return literal(Value::Nothing());
            default:
                // Error throws, so no case falls through into the next.
                Error(line, std::string("Unexpected '") + t.text + "'");
            }
        case tSymbol:
            if (t.text == "(") {
                Take();
                ExprPtr e = ParseExpression();
                ExpectSymbol(")");
                // A parenthesised name becomes a ParenExpr.
                return Parenthesised(std::move(e));
            }
            Error(line, "Expected expression");
        case tName: {
            Take();
            ExprPtr e = MakeName(t.text, line);
            auto* n = static_cast<NameExpr*>(e.get());
            if (AtSymbol("(")) {
                Take();
                // parens records that the name was written with parentheses, even empty ones.
                n->parens = true;
                ParseArguments(n->args);
            }
            return e;
        }
        default:
            Error(line, "Expected expression");
        }
    }

    // ---- resolution
    void Resolve()
    {
        // A GoTo label must be defined in a block that was open at the GoTo, that is, its own
        // block or one enclosing it, never in a nested block.
        for (const PendingGoTo& g : m_gotos) {
            bool found = false;
            for (Block* b : g.enclosing)
                found = found || b->labels.count(g.label);
            if (!found)
                Error(g.line, "Label not defined: '" + g.label + "'");
        }
        m_scope = &m_global;
        // The main script's On Error labels are checked with m_scope at global level, so against
        // the main block.
        CheckOnErrorLabels();
        // Resolution may declare implicit variables, so the slot maps are built after it.
        for (PendingName& p : m_pending)
            ResolveName(p);
        // Variable names for EngineGetVariable.
        for (auto& s : m_global.symbols)
            if (!s.second.isConstant)
                m_program->globalSlots[s.first] = s.second.slot;
        // Locals are mapped per procedure, with constants left out.
        for (auto& scope : m_scopes)
            for (auto& s : scope->symbols)
                if (!s.second.isConstant)
                    m_program->localSlots[scope->procedure][s.first] = s.second.slot;
    }

    void ResolveName(PendingName& p)
    {
        NameExpr* n = p.expr;
        // Names that already have a kind, such as Err and folded constants, are skipped.
        if (n->kind != kUnresolved)
            return;
        std::string key = Lower(n->name);
        Scope& scope = *p.scope;
        Procedure* self = scope.procedure;
        // Inside a function, its own name without arguments is its result.
        if (self && self->isFunction && key == Lower(self->name) && !n->parens && n->args.empty()) {
            // Inside Function F, F = 1 writes slot 0, while F(1) or F() still resolves as a call.
            n->kind = kLocalName;
            n->slot = 0;
            return;
        }
        // A constant becomes its value and cannot be assigned to. A variable takes its slot and
        // its declared type.
        auto take = [&](const Symbol& s, NameKind kind) {
            if (s.isConstant) {
                n->kind = kConstantName;
                n->constant = s.constant;
                if (p.assigned)
                    Error(n->line, "Illegal assignment: '" + n->name + "'");
            } else {
                n->kind = kind;
                n->slot = s.slot;
                n->declared = s.declared;
            }
        };
        // The search order is the name's own scope, the globals, the procedures, the built-ins,
        // then implicit variables. So a Dim named Len hides the built-in Len.
        auto local = scope.symbols.find(key);
        if (local != scope.symbols.end())
            return take(local->second, scope.procedure ? kLocalName : kGlobalName);
        auto global = m_global.symbols.find(key);
        if (global != m_global.symbols.end())
            return take(global->second, kGlobalName);
        auto procedure = m_procedures.find(key);
        if (procedure != m_procedures.end()) {
            n->kind = kProcedureName;
            n->procedure = procedure->second;
            if (p.assigned)
                Error(n->line, "Illegal assignment: '" + n->name + "'");
            return;
        }
        if (const Builtin* b = FindBuiltin(n->name)) {
            if (p.assigned)
                Error(n->line, "Illegal assignment: '" + n->name + "'");
            n->kind = kBuiltinName;
            n->builtin = b;
            return;
        }
        // Assigned somewhere in its scope: an implicit variable.
        if (scope.assigned.count(key) || m_global.assigned.count(key)) {
            if (m_explicit)
                Error(n->line, "Variable is undefined: '" + n->name + "'");
            // An implicit variable belongs to the procedure when it is assigned there, and to the
            // globals otherwise. A name assigned only at script level and read in a procedure
            // becomes a global.
            Scope& owner = scope.assigned.count(key) ? scope : m_global;
            Symbol& s = Declare(owner, n->name, kVariant, false, n->line);
            return take(s, owner.procedure ? kLocalName : kGlobalName);
        }
        // A name that is never declared or assigned gets kExtensionName and is not a compile
        // error.
        n->kind = kExtensionName;
    }

    std::vector<Token> m_tokens;
    // The index of the current token.
    size_t m_at = 0;
    std::unique_ptr<Program> m_program;
    Scope m_global;
    // The scope being parsed into: the global scope or a procedure's.
    Scope* m_scope = nullptr;
    // Owns the procedure scopes that pending names point at until Resolve.
    std::vector<std::unique_ptr<Scope>> m_scopes;
    // Procedures keyed by lower-case name.
    std::map<std::string, Procedure*> m_procedures;
    std::map<size_t, Procedure*> m_procedureAt;  // by the token index of its name
    std::vector<PendingName> m_pending;
    std::vector<PendingGoTo> m_gotos;
    // On Error GoTo labels of the current procedure or script, with their lines. The list is
    // cleared after each check.
    std::vector<std::pair<std::string, int>> m_onErrorLabels;
    std::set<std::string> m_procedureLabels;
    // The blocks currently open, innermost last.
    std::vector<Block*> m_blocks;
    bool m_singleLineIf = false;
    bool m_explicit = false;
    // The current depth, counted by Deeper and Descend.
    int m_nesting = 0;
};

}  // namespace

std::unique_ptr<Program> Compile(const std::string& source)
{
    // Compile errors leave as CompileError exceptions. A successful parse returns the whole
    // program.
    return Parser(source).Parse();
}

}  // namespace script
