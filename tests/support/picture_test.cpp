// A picture of a window that is gone fails its test and is empty: the test
// goes on to its next check instead of the program faulting on the
// rectangle of a window that no longer has one.
#include "picture.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <windows.h>

TEST(Picture, OfAWindowThatIsGoneFailsTheTestAndIsEmpty)
{
    HWND gone = CreateWindowA("STATIC", "gone", WS_POPUP | WS_VISIBLE, 10, 10, 50, 40, NULL, NULL,
                              NULL, NULL);
    ASSERT_TRUE(gone != NULL);
    DestroyWindow(gone);
    RECT bounds;
    const struct {
        const char* name;
        Picture (*take)(HWND, RECT*);
    } cases[] = {
        {"OfWindow", [](HWND w, RECT*) { return Picture::OfWindow(w); }},
        {"AsShown", [](HWND w, RECT*) { return Picture::AsShown(w); }},
        {"OfWindows", [](HWND w, RECT* b) { return Picture::OfWindows({w}, b); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Picture picture;
        EXPECT_NONFATAL_FAILURE(picture = c.take(gone, &bounds), "no picture of window");
        EXPECT_TRUE(picture.Empty());
        EXPECT_EQ(CLR_INVALID, picture.At(0, 0));
    }
}
