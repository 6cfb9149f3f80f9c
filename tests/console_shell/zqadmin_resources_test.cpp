// zqadmin.exe's menus and dialog templates as the program carries them: each
// popup gives its items their own mnemonics (the system moves between items
// that share a letter, Wine's menus run the first), and radio buttons that
// make one choice form one group (a radio button alone in its group stays
// checked once clicked); the toolbars' pictures; and the Icon Library
// beside it.
#include <editor/editor_color_resources.h>
#include <processes.h>
#include <scripts/script_resources.h>
#include <shell_resources.h>

#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cwctype>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
class ZqadminModule
{
public:
    ZqadminModule() : m_hModule(::LoadLibraryExA(ProgramBesideMe("zqadmin.exe").c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE)) {}
    ~ZqadminModule()
    {
        if (m_hModule != NULL)
            ::FreeLibrary(m_hModule);
    }
    HMODULE Get() const { return m_hModule; }
    // The ids of every resource of the type.
    std::vector<WORD> Ids(LPCWSTR type) const
    {
        std::vector<WORD> ids;
        ::EnumResourceNamesW(m_hModule, type, CollectId, (LONG_PTR)&ids);
        return ids;
    }
    const BYTE* Data(LPCWSTR type, WORD id) const
    {
        HRSRC hInfo = ::FindResourceW(m_hModule, MAKEINTRESOURCEW(id), type);
        return hInfo == NULL ? NULL : static_cast<const BYTE*>(::LockResource(::LoadResource(m_hModule, hInfo)));
    }

private:
    static BOOL CALLBACK CollectId(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param)
    {
        if (IS_INTRESOURCE(name))
            reinterpret_cast<std::vector<WORD>*>(param)->push_back((WORD)(ULONG_PTR)name);
        return TRUE;
    }
    HMODULE m_hModule;
};

// A command's picture on a toolbar, as palette colours: its cell of the bar's
// 8-bit bitmap. A toolbar resource (type 241) holds WORDs: version, cell
// width and height, count, then the commands, 0 for a separator, each other
// command taking the next cell. Empty when the bar lacks the command.
std::vector<RGBQUAD> ButtonPicture(const ZqadminModule& exe, WORD bar, WORD command)
{
    const WORD* toolbar = reinterpret_cast<const WORD*>(exe.Data(MAKEINTRESOURCEW(241), bar));
    const BYTE* dib = exe.Data(MAKEINTRESOURCEW(2), bar);  // RT_BITMAP
    if (toolbar == NULL || dib == NULL)
        return {};
    const int width = toolbar[1], height = toolbar[2], count = toolbar[3];
    int cell = 0;
    while (cell < count && toolbar[4 + cell] != command)
        ++cell;
    if (cell == count)
        return {};
    int image = 0;
    for (int i = 0; i < cell; ++i)
        image += toolbar[4 + i] != 0;
    const BITMAPINFOHEADER* header = reinterpret_cast<const BITMAPINFOHEADER*>(dib);
    if (header->biBitCount != 8)
        return {};
    const RGBQUAD* palette = reinterpret_cast<const RGBQUAD*>(dib + header->biSize);
    const BYTE* bits = reinterpret_cast<const BYTE*>(palette + (header->biClrUsed ? header->biClrUsed : 256));
    const int stride = (header->biWidth + 3) & ~3;
    std::vector<RGBQUAD> picture;
    for (int y = 0; y < height; ++y)
    {
        const BYTE* row = bits + (header->biHeight - 1 - y) * stride;  // bottom-up
        for (int x = 0; x < width; ++x)
            picture.push_back(palette[row[image * width + x]]);
    }
    return picture;
}

bool SamePicture(const std::vector<RGBQUAD>& a, const std::vector<RGBQUAD>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](RGBQUAD p, RGBQUAD q) {
               return p.rgbRed == q.rgbRed && p.rgbGreen == q.rgbGreen && p.rgbBlue == q.rgbBlue;
           });
}

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// The item's mnemonic, upper case, or 0: the letter after a single "&".
wchar_t Mnemonic(const std::wstring& text)
{
    for (size_t i = 0; i + 1 < text.size(); ++i)
    {
        if (text[i] != L'&')
            continue;
        if (text[i + 1] != L'&')
            return (wchar_t)std::towupper(text[i + 1]);
        ++i;
    }
    return 0;
}

// Walks the popup and its sub-popups: each popup that repeats a letter adds
// "<menu id> <path>: <letters>" to the list, and each item of a popup that
// names something in words (its text begins with a letter) but has no
// letter of its own adds "<menu id> <path> > <item>: no letter". A shortcut
// menu's top level only names its popup, which is never shown as an item.
void CollectMnemonicFaults(HMENU hMenu, const std::string& path, std::set<std::string>& faults,
                           bool bTop = true)
{
    std::map<wchar_t, int> uses;
    for (int i = 0; i < ::GetMenuItemCount(hMenu); ++i)
    {
        wchar_t text[128] = L"";
        ::GetMenuStringW(hMenu, i, text, 128, MF_BYPOSITION);
        if (wchar_t letter = Mnemonic(text))
            ++uses[letter];
        else if (!bTop && std::iswalpha(text[0]))
            faults.insert(path + " > " + Narrow(text) + ": no letter");
        if (HMENU hSub = ::GetSubMenu(hMenu, i))
            CollectMnemonicFaults(hSub, path + " > " + Narrow(text), faults, false);
    }
    std::string letters;
    for (const auto& use : uses)
        if (use.second > 1)
            letters += (char)use.first;
    if (!letters.empty())
        faults.insert(path + ": " + letters);
}

// Reads a dialog template's string or ordinal field and steps over it.
void SkipSzOrOrd(const WORD*& p, WORD* pOrdinal = NULL, std::wstring* pText = NULL)
{
    if (*p == 0xFFFF)
    {
        if (pOrdinal != NULL)
            *pOrdinal = p[1];
        p += 2;
        return;
    }
    for (; *p != 0; ++p)
        if (pText != NULL)
            pText->push_back((wchar_t)*p);
    ++p;
}

const WORD* AlignToDword(const WORD* p)
{
    return reinterpret_cast<const WORD*>((reinterpret_cast<ULONG_PTR>(p) + 3) & ~(ULONG_PTR)3);
}

struct Control
{
    DWORD style;
    DWORD id;
    bool bRadio;  // an automatic radio button
    std::wstring text;
};

// The controls of a DIALOG or DIALOGEX template, in order.
std::vector<Control> ControlsOf(const BYTE* pTemplate)
{
    const WORD* p = reinterpret_cast<const WORD*>(pTemplate);
    bool bEx = p[0] == 1 && p[1] == 0xFFFF;
    DWORD style;
    WORD count;
    if (bEx)
    {
        style = *reinterpret_cast<const DWORD*>(p + 6);
        count = p[8];
        p += 13;
    }
    else
    {
        style = *reinterpret_cast<const DWORD*>(p);
        count = p[4];
        p += 9;
    }
    SkipSzOrOrd(p);  // menu
    SkipSzOrOrd(p);  // class
    SkipSzOrOrd(p);  // caption
    if (style & DS_SETFONT)
    {
        p += bEx ? 3 : 1;  // point size (weight, italic and character set)
        SkipSzOrOrd(p);
    }
    std::vector<Control> controls;
    for (WORD i = 0; i < count; ++i)
    {
        p = AlignToDword(p);
        Control control;
        if (bEx)
        {
            control.style = *reinterpret_cast<const DWORD*>(p + 4);
            control.id = *reinterpret_cast<const DWORD*>(p + 10);
            p += 12;
        }
        else
        {
            control.style = *reinterpret_cast<const DWORD*>(p);
            control.id = p[8];
            p += 9;
        }
        WORD classOrdinal = 0;
        std::wstring className;
        SkipSzOrOrd(p, &classOrdinal, &className);
        SkipSzOrOrd(p, NULL, &control.text);
        WORD extra = *p++;
        p = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(p) + extra);
        bool bButton = classOrdinal == 0x0080 || _wcsicmp(className.c_str(), L"Button") == 0;
        control.bRadio = bButton && (control.style & BS_TYPEMASK) == BS_AUTORADIOBUTTON;
        controls.push_back(control);
    }
    return controls;
}
}  // namespace

// The only popups that repeat a letter are those whose texts stand as the
// console has always given them: the main menu's File ("&New", "Execute
// &Now"), Toolbars ("&Standard", "&Server Scripting") and Help ("&Tutorial",
// "Con&tact Us..."), repeated by the batch window's menu, and the schedule
// window's popup ("P&roperties", "&Refresh Schedule"). Every item named in
// words has a letter, so that the keys alone reach it.
TEST(ZqadminResources, EachPopupGivesItsItemsTheirOwnMnemonics)
{
    const std::set<std::string> kStanding = {
        "128 > &File: N",
        "128 > &View > &Toolbars: S",
        "128 > &Help: T",
        "136 > &File: N",
        "136 > &View > &Toolbars: S",
        "136 > &Help: T",
        "170 > SchedulePopup: R",
    };
    ZqadminModule exe;
    ASSERT_TRUE(exe.Get() != NULL);
    std::vector<WORD> ids = exe.Ids(MAKEINTRESOURCEW(4));  // RT_MENU
    EXPECT_GE(ids.size(), 8u) << "the console's menus";
    std::set<std::string> faults;
    for (WORD id : ids)
    {
        HMENU hMenu = ::LoadMenuIndirectW(exe.Data(MAKEINTRESOURCEW(4), id));
        ASSERT_TRUE(hMenu != NULL) << "menu " << id;
        CollectMnemonicFaults(hMenu, std::to_string(id), faults);
        ::DestroyMenu(hMenu);
    }
    EXPECT_EQ(kStanding, faults);
}

// Every group of a dialog template that holds an automatic radio button
// holds another: a group is a run of controls from one with WS_GROUP to the
// next (a static text has WS_GROUP unless told otherwise). The button
// unchecks the others of its group when clicked; plain radio buttons are
// checked by their page's code and are left out.
TEST(ZqadminResources, RadioButtonsOfOneChoiceFormOneGroup)
{
    ZqadminModule exe;
    ASSERT_TRUE(exe.Get() != NULL);
    std::vector<WORD> ids = exe.Ids(MAKEINTRESOURCEW(5));  // RT_DIALOG
    EXPECT_GE(ids.size(), 30u) << "the console's dialogs and pages";
    std::vector<std::string> lonely;
    int nRadios = 0;
    for (WORD id : ids)
    {
        std::vector<Control> controls = ControlsOf(exe.Data(MAKEINTRESOURCEW(5), id));
        for (size_t first = 0; first < controls.size();)
        {
            size_t end = first + 1;
            while (end < controls.size() && !(controls[end].style & WS_GROUP))
                ++end;
            std::vector<DWORD> radios;
            for (size_t i = first; i < end; ++i)
                if (controls[i].bRadio)
                    radios.push_back(controls[i].id);
            if (radios.size() == 1)
                lonely.push_back("dialog " + std::to_string(id) + ": radio button " + std::to_string(radios[0]));
            nRadios += (int)radios.size();
            first = end;
        }
    }
    EXPECT_GE(nRadios, 8) << "the templates' radio buttons were found";
    EXPECT_EQ(std::vector<std::string>(), lonely);
}

// Each dialog and page gives its labels and buttons their own mnemonics (a
// letter shared by two controls reaches the first only). The dialogs that
// repeat one hold texts that stand as the console has always given them:
// the agent wizard's "&Stop Scan" and "&Scan Workstations", the editor
// colours' "&Foreground Color" and "&Font Style".
TEST(ZqadminResources, EachDialogGivesItsControlsTheirOwnMnemonics)
{
    const std::set<std::string> kStanding = {
        "dialog " + std::to_string(IDD_AGENT_CHOOSE) + ": S in \"&Stop Scan\" \"&Scan Workstations\"",
        "dialog " + std::to_string(IDD_EDITOR_COLORS) + ": F in \"&Foreground Color\" \"&Font Style\"",
    };
    ZqadminModule exe;
    ASSERT_TRUE(exe.Get() != NULL);
    std::vector<WORD> ids = exe.Ids(MAKEINTRESOURCEW(5));  // RT_DIALOG
    EXPECT_GE(ids.size(), 30u) << "the console's dialogs and pages";
    std::set<std::string> repeats;
    int nLetters = 0;
    for (WORD id : ids)
    {
        std::map<wchar_t, std::vector<std::string>> uses;
        for (const Control& control : ControlsOf(exe.Data(MAKEINTRESOURCEW(5), id)))
            if (wchar_t letter = Mnemonic(control.text))
                uses[letter].push_back(Narrow(control.text));
        for (const auto& use : uses)
        {
            nLetters += (int)use.second.size();
            if (use.second.size() < 2)
                continue;
            std::string repeat = "dialog " + std::to_string(id) + ": " + (char)use.first + " in";
            for (const std::string& text : use.second)
                repeat += " \"" + text + "\"";
            repeats.insert(repeat);
        }
    }
    EXPECT_GE(nLetters, 20) << "the controls' texts were read";
    EXPECT_EQ(kStanding, repeats);
}

// Change Icon opens the folder "Icon Library" beside the program: it holds
// an icon file for each icon of the program's resources, each with a large
// icon to take.
// The pictures follow the bars' commands: the script bar's Run and Stop show
// what the batch bar's Execute Now and Stop show.
TEST(ZqadminResources, TheScriptBarShowsRunAndStopAsTheBatchBarDoes)
{
    ZqadminModule exe;
    ASSERT_TRUE(exe.Get() != NULL);
    const struct {
        WORD script, batch;
        const char* name;
    } pairs[] = {{ID_SCRIPT_RUN, ID_BATCH_EXECUTE, "Run"}, {ID_SCRIPT_STOP, ID_BATCH_STOP, "Stop"}};
    for (const auto& pair : pairs)
    {
        std::vector<RGBQUAD> script = ButtonPicture(exe, IDR_SCRIPTTYPE, pair.script);
        ASSERT_FALSE(script.empty()) << pair.name;
        EXPECT_TRUE(SamePicture(script, ButtonPicture(exe, IDR_BATCHTYPE, pair.batch))) << pair.name;
    }
}

TEST(ZqadminResources, TheIconLibraryHoldsTheConsolesIcons)
{
    ZqadminModule exe;
    ASSERT_TRUE(exe.Get() != NULL);
    size_t nIcons = exe.Ids(MAKEINTRESOURCEW(14)).size();  // RT_GROUP_ICON
    EXPECT_GE(nIcons, 5u);
    std::string exePath = ProgramBesideMe("zqadmin.exe");
    std::string library = exePath.substr(0, exePath.rfind('\\') + 1) + "Icon Library\\";
    std::vector<std::string> files;
    WIN32_FIND_DATAA found;
    HANDLE hFind = ::FindFirstFileA((library + "*.ico").c_str(), &found);
    ASSERT_NE(INVALID_HANDLE_VALUE, hFind) << library;
    do
        files.push_back(found.cFileName);
    while (::FindNextFileA(hFind, &found));
    ::FindClose(hFind);
    EXPECT_EQ(nIcons, files.size());
    for (const std::string& file : files)
    {
        HICON hLarge = NULL;
        EXPECT_EQ(1u, ::ExtractIconExA((library + file).c_str(), 0, &hLarge, NULL, 1)) << file;
        if (hLarge != NULL)
            ::DestroyIcon(hLarge);
    }
}
