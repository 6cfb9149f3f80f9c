// A 100,000-line script loaded, edited at 10,000 random places, the edits
// undone and the text saved: the editor's text buffer (in the line document
// of the editor tests) against the system's Rich Edit control, which gets
// the same file, the same edits at the same places and is asked to keep and
// undo them all (Wine's keeps the last 1,000: undos compare per step).
#include "line_doc.h"

#include "bench_script.h"

#include <bench_clock.h>

#include <richedit.h>
#include <windows.h>

#include <stdio.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace
{

const int kLines = kBenchScriptLines;
const int kEdits = 10000;

struct Edit
{
    int line;
    int column;
    int kind;  // 0 a character, 1 a text with a line break, 2 a deletion of a few characters
    std::string text;
    int length;
};

struct Times
{
    double load, edit, undo, save;
    double Total() const { return load + edit + undo + save; }
};

// Edits at random places; the places stay valid in both editors because
// every edit stays inside the text that stands at the time, which both
// count the same way (columns within a line, lines from the top).
std::vector<Edit> MakeEdits(const std::vector<std::string>& startLines)
{
    std::vector<int> lengths;
    for (const std::string& line : startLines)
        lengths.push_back((int)line.size());
    std::mt19937 random(39);
    std::vector<Edit> edits;
    for (int i = 0; i < kEdits; ++i)
    {
        Edit edit;
        edit.line = std::uniform_int_distribution<int>(0, (int)lengths.size() - 1)(random);
        int nLength = lengths[edit.line];
        edit.column = std::uniform_int_distribution<int>(0, nLength)(random);
        edit.kind = std::uniform_int_distribution<int>(0, 2)(random);
        edit.length = 0;
        if (edit.kind == 2 && edit.column == nLength)
            edit.kind = 0;
        switch (edit.kind)
        {
        case 0:
            edit.text = "x";
            lengths[edit.line] += 1;
            break;
        case 1:
            edit.text = "call\r\nNew";
            lengths.insert(lengths.begin() + edit.line + 1, 3 + nLength - edit.column);
            lengths[edit.line] = edit.column + 4;
            break;
        default:
            edit.length = std::min(3, nLength - edit.column);
            lengths[edit.line] -= edit.length;
        }
        edits.push_back(edit);
    }
    return edits;
}

class BenchDoc : public CLineDoc
{
public:
    BenchDoc() { m_nHistoryLimit = kEdits; }
};

Times RunBuffer(const char* pszPath, const char* pszSaved, const std::vector<Edit>& edits, std::string& saved)
{
    Times t;
    BenchDoc doc;
    double start = Now();
    doc.Load(pszPath);
    t.load = Now() - start;
    start = Now();
    for (const Edit& e : edits)
    {
        CSourceAction* pAction;
        if (e.kind == 0)
            pAction = new CInsertCharAction(e.column, e.line, e.text[0], FALSE);
        else if (e.kind == 1)
            pAction = new CInsertTextAction(e.column, e.line, e.text.c_str());
        else
            pAction = new CDeleteRangeAction({e.column, e.line}, {e.column + e.length, e.line});
        if (!doc.Execute(pAction))
            printf("buffer edit failed: %d\n", doc.GetLastErrorCode());
    }
    t.edit = Now() - start;
    start = Now();
    while (doc.CanUndo())
        doc.Undo();
    t.undo = Now() - start;
    start = Now();
    doc.Save(pszSaved);
    t.save = Now() - start;
    std::ifstream file(pszSaved, std::ios::binary);
    saved.assign(std::istreambuf_iterator<char>(file), {});
    return t;
}

DWORD CALLBACK StreamIn(DWORD_PTR cookie, LPBYTE pBuffer, LONG nWanted, LONG* pnDone)
{
    DWORD nRead = 0;
    BOOL bRead = ReadFile((HANDLE)cookie, pBuffer, nWanted, &nRead, NULL);
    *pnDone = nRead;
    return bRead ? 0 : 1;
}

DWORD CALLBACK StreamOut(DWORD_PTR cookie, LPBYTE pBuffer, LONG nCount, LONG* pnDone)
{
    DWORD nWritten = 0;
    BOOL bWritten = WriteFile((HANDLE)cookie, pBuffer, nCount, &nWritten, NULL);
    *pnDone = nWritten;
    return bWritten ? 0 : 1;
}

void Stream(HWND hEdit, UINT nMessage, const char* pszPath, EDITSTREAMCALLBACK pfn)
{
    BOOL bIn = nMessage == EM_STREAMIN;
    HANDLE hFile = CreateFileA(pszPath, bIn ? GENERIC_READ : GENERIC_WRITE, 0, NULL, bIn ? OPEN_EXISTING : CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, NULL);
    EDITSTREAM stream = {(DWORD_PTR)hFile, 0, pfn};
    SendMessageA(hEdit, nMessage, SF_TEXT, (LPARAM)&stream);
    CloseHandle(hFile);
}

Times RunRichEdit(const char* pszPath, const char* pszSaved, const std::vector<Edit>& edits, std::string& saved,
                  int& nUndos)
{
    Times t = {};
    LoadLibraryA("riched20.dll");
    HWND hEdit = CreateWindowExA(0, RICHEDIT_CLASSA, "", WS_POPUP | ES_MULTILINE, 0, 0, 600, 400, NULL, NULL,
                                 GetModuleHandleA(NULL), NULL);
    if (!hEdit)
    {
        printf("no Rich Edit control: %lu\n", GetLastError());
        return t;
    }
    SendMessageA(hEdit, EM_EXLIMITTEXT, 0, 64 * 1024 * 1024);
    SendMessageA(hEdit, EM_SETUNDOLIMIT, kEdits, 0);
    SendMessageA(hEdit, EM_SETTARGETDEVICE, 0, 1);  // no word wrap: its lines are the text's
    double start = Now();
    Stream(hEdit, EM_STREAMIN, pszPath, StreamIn);
    t.load = Now() - start;
    start = Now();
    for (const Edit& e : edits)
    {
        LONG nAt = (LONG)SendMessageA(hEdit, EM_LINEINDEX, e.line, 0) + e.column;
        CHARRANGE range = {nAt, nAt + e.length};
        SendMessageA(hEdit, EM_EXSETSEL, 0, (LPARAM)&range);
        SendMessageA(hEdit, EM_REPLACESEL, TRUE, (LPARAM)(e.kind == 2 ? "" : e.text.c_str()));
    }
    t.edit = Now() - start;
    start = Now();
    for (; nUndos < kEdits && SendMessageA(hEdit, EM_CANUNDO, 0, 0); ++nUndos)
        SendMessageA(hEdit, EM_UNDO, 0, 0);
    t.undo = Now() - start;
    start = Now();
    Stream(hEdit, EM_STREAMOUT, pszSaved, StreamOut);
    t.save = Now() - start;
    DestroyWindow(hEdit);
    std::ifstream file(pszSaved, std::ios::binary);
    saved.assign(std::istreambuf_iterator<char>(file), {});
    return t;
}

void Print(const char* pszStep, double buffer, double richEdit)
{
    printf("%-22s %8.3f s, Rich Edit %8.3f s, ratio %.3f\n", pszStep, buffer, richEdit, buffer / richEdit);
}

}  // namespace

int main()
{
    std::string script = MakeBenchScript();
    const char* pszPath = "source_buffer_bench.bas";
    std::ofstream(pszPath, std::ios::binary | std::ios::trunc) << script;

    BenchDoc start;
    start.Load(pszPath);
    std::vector<Edit> edits = MakeEdits(start.m_lines);

    std::string bufferSaved, richEditSaved;
    Times buffer = RunBuffer(pszPath, "source_buffer_bench.saved.bas", edits, bufferSaved);
    int nRichEditUndos = 0;
    Times richEdit = RunRichEdit(pszPath, "source_buffer_bench.richedit.bas", edits, richEditSaved, nRichEditUndos);
    printf("%d lines, %d edits, undone: buffer text %s; Rich Edit undid %d steps, text %s\n", kLines, kEdits,
           bufferSaved == script ? "restored" : "CHANGED", nRichEditUndos,
           richEditSaved == script ? "restored" : "not restored");
    Print("load", buffer.load, richEdit.load);
    Print("10,000 edits", buffer.edit, richEdit.edit);
    // Rich Edit may keep fewer undo steps than it was asked to: the undos
    // compare per step.
    printf("%-22s %8.1f us, Rich Edit %8.1f us, ratio %.3f\n", "undo, a step", 1e6 * buffer.undo / kEdits,
           1e6 * richEdit.undo / nRichEditUndos, (buffer.undo / kEdits) / (richEdit.undo / nRichEditUndos));
    Print("save", buffer.save, richEdit.save);
    Print("total", buffer.Total(), richEdit.Total());
    return bufferSaved == script ? 0 : 1;
}
