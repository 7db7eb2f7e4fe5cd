// Names given to Windows' wide calls as they are: each row a current folder, a name and the
// \\?\ path the system is handed.
#include "platform/windows_verbatim_paths.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowsVerbatimPaths, NamesKeptAsTheyAre) {
    struct Case {
        const char* current;
        const char* name;
        const char* path;
    };
    const Case cases[] = {
        // A last dot or space and a device's name are names like any other.
        {"C:\\work", "a.", "\\\\?\\C:\\work\\a."},
        {"C:\\work", "b ", "\\\\?\\C:\\work\\b "},
        {"C:\\work", "CON", "\\\\?\\C:\\work\\CON"},
        {"C:\\work", "sub/nul.txt", "\\\\?\\C:\\work\\sub\\nul.txt"},
        // . and .. read as an ordinary path reads them, never above the root.
        {"C:\\work\\deep", "x/../y/./z\\", "\\\\?\\C:\\work\\deep\\y\\z"},
        {"C:\\work", "..\\..\\..\\top", "\\\\?\\C:\\top"},
        {"C:\\", "a", "\\\\?\\C:\\a"},
        {"C:\\work", ".", "\\\\?\\C:\\work"},
        // Absolute names, forward slashes among them, and a root of the current drive.
        {"C:\\work", "D:\\p\\q.", "\\\\?\\D:\\p\\q."},
        {"C:\\work", "Z:/tmp/x", "\\\\?\\Z:\\tmp\\x"},
        // Every drive letter, at both ends of either case; no other character names a drive.
        {"C:\\work", "A:\\x", "\\\\?\\A:\\x"},
        {"C:\\work", "a:\\x", "\\\\?\\a:\\x"},
        {"C:\\work", "z:\\x", "\\\\?\\z:\\x"},
        {"C:\\work", "@:\\x", "\\\\?\\C:\\work\\@:\\x"},
        {"C:\\work", "[:\\x", "\\\\?\\C:\\work\\[:\\x"},
        {"C:\\work", "`:\\x", "\\\\?\\C:\\work\\`:\\x"},
        {"C:\\work", "{:\\x", "\\\\?\\C:\\work\\{:\\x"},
        {"C:\\work", "\\top\\a.", "\\\\?\\C:\\top\\a."},
        {"C:\\work", "c:rel", "\\\\?\\C:\\work\\rel"},
        // Shares, as the current folder and as names.
        {"\\\\server\\share\\work", "a.", "\\\\?\\UNC\\server\\share\\work\\a."},
        {"\\\\server\\share\\work", "..\\..\\x", "\\\\?\\UNC\\server\\share\\x"},
        {"\\\\server\\share\\work", "\\x", "\\\\?\\UNC\\server\\share\\x"},
        {"C:\\work", "//server/share/a", "\\\\?\\UNC\\server\\share\\a"},
        {"\\\\?\\C:\\long", "a.", "\\\\?\\C:\\long\\a."},
        {"\\\\?\\UNC\\server\\share", "a", "\\\\?\\UNC\\server\\share\\a"},
        // Given back as they are: the form already, a device, another drive's own folder, and
        // a current folder that cannot be read.
        {"C:\\work", "\\\\?\\C:\\x.", "\\\\?\\C:\\x."},
        {"C:\\work", "\\\\.\\pipe\\p", "\\\\.\\pipe\\p"},
        {"C:\\work", "D:rel", "D:rel"},
        {"", "a.", "a."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::verbatimPath(c.current, c.name), c.path)
            << c.current << " + " << c.name;
    }
}

}  // namespace
