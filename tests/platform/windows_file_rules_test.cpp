// The Windows file services' rules, over a stand-in for the Win32 calls they make, in every
// build: what Windows answers (a read-only file, a folder that cannot be written, a file open for
// reading that cannot be created again, a device, a pipe whose writer has gone, a stale error
// number) and how each answer reaches the program, through its whole run.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/program_codes.h"
#include "platform/windows_file_services.h"
#include "platform/windows_wide_names.h"
#include "run/program_run.h"
#include "support/fake_process.h"
#include "support/fake_run.h"
#include "textio/run_time_stop.h"

namespace {

using platform::WindowsFileCalls;

// Windows' own error numbers that the stand-in answers with.
constexpr std::uint32_t ERROR_FILE_NOT_FOUND = 2;
constexpr std::uint32_t ERROR_PATH_NOT_FOUND = 3;
constexpr std::uint32_t ERROR_ACCESS_DENIED = 5;
constexpr std::uint32_t ERROR_INVALID_HANDLE = 6;
constexpr std::uint32_t ERROR_NOT_READY = 21;
constexpr std::uint32_t ERROR_READ_FAULT = 30;
constexpr std::uint32_t ERROR_SHARING_VIOLATION = 32;
constexpr std::uint32_t ERROR_HANDLE_DISK_FULL = 39;
constexpr std::uint32_t ERROR_DISK_FULL = 112;
constexpr std::uint32_t ERROR_ALREADY_EXISTS = 183;

// The calls the stand-in can be made to fail.
enum class Call : std::uint8_t { CREATE, READ, WRITE, CLOSE, TYPE, SIZE, POSITION };

// What one CreateFileW was asked.
struct Opening {
    std::string name;  // UTF-8, as the wide name's units give it
    std::vector<std::uint32_t> units;
    std::uint32_t access, share, creation, attributes;
};

// A small Windows: files, folders and devices by name (letters of either case alike), handles
// with their access and sharing, and GetLastError, which a call that succeeds leaves as it was
// but for CreateFileW (0, or ERROR_ALREADY_EXISTS when CREATE_ALWAYS met a file) and
// GetFileType (0 for a type it cannot tell).
class FakeWindows {
public:
    enum class Kind : std::uint8_t { FILE, FOLDER, DEVICE, PIPE };
    struct Node {
        Kind kind = Kind::FILE;
        std::string bytes;
        bool readOnly = false;        // the read-only attribute
        bool writable = true;         // a folder: new files may be made in it
        bool writerGone = false;      // a pipe: reading it fails with ERROR_BROKEN_PIPE
        std::uint32_t readError = 0;  // ReadFile fails with it (a failing disk)
    };

    FakeWindows() = default;
    FakeWindows(const FakeWindows&) = delete;
    FakeWindows& operator=(const FakeWindows&) = delete;

    const WindowsFileCalls& calls() const { return calls_; }

    Node& add(const std::string& name, Kind kind, const std::string& bytes = "") {
        auto node = std::make_shared<Node>();
        node->kind = kind;
        node->bytes = bytes;
        names_[folded(name)] = node;
        return *node;
    }
    // A second name of the same file.
    void link(const std::string& name, const std::string& existing) {
        names_[folded(name)] = names_.at(folded(existing));
    }
    void remove(const std::string& name) { names_.erase(folded(name)); }
    bool exists(const std::string& name) const { return names_.count(folded(name)) != 0; }
    Kind kindOf(const std::string& name) const { return names_.at(folded(name))->kind; }
    const std::string& bytesOf(const std::string& name) const {
        return names_.at(folded(name))->bytes;
    }
    // The current folder may have no new files made in it.
    void currentFolderWritable(bool writable) { currentWritable_ = writable; }
    // The nth call of the kind from now (1: the next) fails with the error.
    void fail(Call call, int nth, std::uint32_t error) { failures_[call] = {nth, error}; }
    // Writes take at most this many bytes.
    void takeAtMost(std::uint32_t count) { writeLimit_ = count; }

    std::vector<Opening> openings;
    // Each call in order: "create NAME", "read", "write", "close", with the handle's file name.
    std::vector<std::string> log;

private:
    struct Open {
        std::shared_ptr<Node> node;
        std::string name;
        std::uint32_t access;
        std::uint32_t share;
        std::size_t position = 0;
    };

    static std::string folded(const std::string& name) {
        std::string lower = name;
        for (char& c : lower) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return lower;
    }
    static FakeWindows& of(void* context) { return *static_cast<FakeWindows*>(context); }

    // Whether the call fails now, with its error set.
    bool failsNow(Call call) {
        auto failure = failures_.find(call);
        if (failure == failures_.end() || --failure->second.first != 0) return false;
        lastError_ = failure->second.second;
        failures_.erase(failure);
        return true;
    }
    bool refuse(std::uint32_t error) {
        lastError_ = error;
        return false;
    }
    Open* refusedHandle(std::uint32_t error) {
        lastError_ = error;
        return nullptr;
    }
    Open* opened(void* handle) {
        auto open = handles_.find(reinterpret_cast<std::uintptr_t>(handle));
        return open == handles_.end() ? nullptr : &open->second;
    }
    // The handle's file for a call of the kind, logged as "CALL NAME": null, with the error set,
    // when the call is to fail, the handle is unknown or it was not opened for the access.
    Open* usable(const char* call, Call kind, void* handle, std::uint32_t access) {
        Open* open = opened(handle);
        log.push_back(std::string(call) + " " + (open != nullptr ? open->name : "?"));
        if (failsNow(kind)) return nullptr;
        if (open == nullptr) return refusedHandle(ERROR_INVALID_HANDLE);
        if ((open->access & access) != access) return refusedHandle(ERROR_ACCESS_DENIED);
        return open;
    }

    // Sharing: each handle open on the file must share what the new one asks, and the new one
    // what each of them has.
    bool shared(const Node* node, std::uint32_t access, std::uint32_t share) const {
        auto allows = [](std::uint32_t shareMode, std::uint32_t wanted) {
            return ((wanted & platform::WINDOWS_GENERIC_READ) == 0 ||
                    (shareMode & platform::WINDOWS_FILE_SHARE_READ) != 0) &&
                   ((wanted & platform::WINDOWS_GENERIC_WRITE) == 0 ||
                    (shareMode & platform::WINDOWS_FILE_SHARE_WRITE) != 0);
        };
        for (const auto& [number, open] : handles_) {
            if (open.node.get() != node) continue;
            if (!allows(open.share, access) || !allows(share, open.access)) return false;
        }
        return true;
    }

    bool createFile(const wchar_t* wide, std::uint32_t access, std::uint32_t share,
                    std::uint32_t creation, std::uint32_t attributes, void** handle) {
        std::string name;
        platform::utf8FromWide(wide, [&name](char byte) { name += byte; });
        Opening asked{name, {}, access, share, creation, attributes};
        for (const wchar_t* unit = wide; *unit != 0; ++unit) {
            asked.units.push_back(static_cast<std::uint32_t>(*unit));
        }
        openings.push_back(asked);
        log.push_back("create " + name);
        if (failsNow(Call::CREATE)) return false;
        std::size_t slash = name.find_last_of("\\/");
        std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
        std::shared_ptr<Node> node;
        if (auto named = names_.find(folded(name)); named != names_.end()) node = named->second;
        // A device's name is the device in every folder.
        for (const auto& [known, candidate] : names_) {
            if (candidate->kind == Kind::DEVICE && known == folded(base)) node = candidate;
        }
        bool existed = node != nullptr;
        if (node == nullptr) {
            if (creation == platform::WINDOWS_OPEN_EXISTING) return refuse(ERROR_FILE_NOT_FOUND);
            bool writable = currentWritable_;
            if (slash != std::string::npos) {
                auto folder = names_.find(folded(name.substr(0, slash)));
                if (folder == names_.end() || folder->second->kind != Kind::FOLDER) {
                    return refuse(ERROR_PATH_NOT_FOUND);
                }
                writable = folder->second->writable;
            }
            if (!writable) return refuse(ERROR_ACCESS_DENIED);
            node = std::make_shared<Node>();
            names_[folded(name)] = node;
        }
        // Without backup semantics a folder does not open at all.
        if (node->kind == Kind::FOLDER) return refuse(ERROR_ACCESS_DENIED);
        if (node->readOnly && (access & platform::WINDOWS_GENERIC_WRITE) != 0) {
            return refuse(ERROR_ACCESS_DENIED);
        }
        if (!shared(node.get(), access, share)) return refuse(ERROR_SHARING_VIOLATION);
        if (creation == platform::WINDOWS_CREATE_ALWAYS && node->kind == Kind::FILE) {
            node->bytes.clear();
        }
        lastError_ =
            existed && creation == platform::WINDOWS_CREATE_ALWAYS ? ERROR_ALREADY_EXISTS : 0;
        nextHandle_ += 4;
        handles_[nextHandle_] = Open{node, name, access, share};
        *handle = reinterpret_cast<void*>(nextHandle_);
        return true;
    }

    bool readFile(void* handle, unsigned char* into, std::uint32_t capacity, std::uint32_t* got) {
        *got = 0;
        Open* open = usable("read", Call::READ, handle, platform::WINDOWS_GENERIC_READ);
        if (open == nullptr) return false;
        Node& node = *open->node;
        if (node.readError != 0) return refuse(node.readError);
        if (node.kind == Kind::PIPE && node.writerGone && open->position == node.bytes.size()) {
            return refuse(platform::WINDOWS_ERROR_BROKEN_PIPE);
        }
        if (node.kind == Kind::DEVICE) return true;
        std::size_t count = std::min<std::size_t>(capacity, node.bytes.size() - open->position);
        node.bytes.copy(reinterpret_cast<char*>(into), count, open->position);
        open->position += count;
        *got = static_cast<std::uint32_t>(count);
        return true;
    }

    bool writeFile(void* handle, const unsigned char* from, std::uint32_t count,
                   std::uint32_t* put) {
        *put = 0;
        Open* open = usable("write", Call::WRITE, handle, platform::WINDOWS_GENERIC_WRITE);
        if (open == nullptr) return false;
        std::uint32_t taken = std::min(count, writeLimit_);
        if (open->node->kind == Kind::FILE) {
            std::string& bytes = open->node->bytes;
            if (bytes.size() < open->position + taken) bytes.resize(open->position + taken);
            bytes.replace(open->position, taken, reinterpret_cast<const char*>(from), taken);
            open->position += taken;
        }
        *put = taken;
        return true;
    }

    bool closeHandle(void* handle) {
        if (usable("close", Call::CLOSE, handle, 0) == nullptr) return false;
        handles_.erase(reinterpret_cast<std::uintptr_t>(handle));
        return true;
    }

    std::uint32_t fileType(void* handle) {
        if (failsNow(Call::TYPE)) return platform::WINDOWS_FILE_TYPE_UNKNOWN;
        Open* open = opened(handle);
        if (open == nullptr) {
            lastError_ = ERROR_INVALID_HANDLE;
            return platform::WINDOWS_FILE_TYPE_UNKNOWN;
        }
        switch (open->node->kind) {
            case Kind::DEVICE:
                return platform::WINDOWS_FILE_TYPE_CHAR;
            case Kind::PIPE:
                return platform::WINDOWS_FILE_TYPE_PIPE;
            default:
                return platform::WINDOWS_FILE_TYPE_DISK;
        }
    }

    bool fileSize(void* handle, std::int64_t* size) {
        if (failsNow(Call::SIZE)) return false;
        Open* open = opened(handle);
        if (open == nullptr) return refuse(ERROR_INVALID_HANDLE);
        *size = static_cast<std::int64_t>(open->node->bytes.size());
        return true;
    }

    bool filePosition(void* handle, std::int64_t* position) {
        if (failsNow(Call::POSITION)) return false;
        Open* open = opened(handle);
        if (open == nullptr) return refuse(ERROR_INVALID_HANDLE);
        *position = static_cast<std::int64_t>(open->position);
        return true;
    }

    std::map<std::string, std::shared_ptr<Node>> names_;
    std::map<std::uintptr_t, Open> handles_;
    std::map<Call, std::pair<int, std::uint32_t>> failures_;
    std::uintptr_t nextHandle_ = 0x100;
    std::uint32_t lastError_ = 0;
    std::uint32_t writeLimit_ = 0xFFFFFFFFU;
    bool currentWritable_ = true;

    const WindowsFileCalls calls_{
        this,
        [](void* c, const wchar_t* n, std::uint32_t a, std::uint32_t s, std::uint32_t cr,
           std::uint32_t at, void** h) { return of(c).createFile(n, a, s, cr, at, h); },
        [](void* c, void* h, unsigned char* i, std::uint32_t n, std::uint32_t* g) {
            return of(c).readFile(h, i, n, g);
        },
        [](void* c, void* h, const unsigned char* f, std::uint32_t n, std::uint32_t* p) {
            return of(c).writeFile(h, f, n, p);
        },
        [](void* c, void* h) { return of(c).closeHandle(h); },
        [](void* c, void* h) { return of(c).fileType(h); },
        [](void* c, void* h, std::int64_t* s) { return of(c).fileSize(h, s); },
        [](void* c, void* h, std::int64_t* p) { return of(c).filePosition(h, p); },
        [](void* c) { return of(c).lastError_; },
    };
};

using Kind = FakeWindows::Kind;

const std::string PICTURE = "3 3 \r\n # ### # ";
const std::string RESULT = "3 2\r\n";

// The whole program over the Windows services, in the folder given (none: the current one).
struct WholeRun {
    int status;
    std::string message;
};

WholeRun runOver(FakeWindows& windows, const std::string& folder = "") {
    platform::WindowsFiles files;
    folder.copy(files.folder, folder.size());
    files.folderLength = static_cast<int>(folder.size());
    platform::FileServices services = platform::windowsFileServicesOver(files, windows.calls());
    support::FakeProcess process;
    program::RunState run{};
    support::ProgramEnd end = support::runWholeProgram(run, process, services);
    return {end.process.status, end.process.console};
}

std::string stop(int code, int location) {
    return textio::formatStopMessage(static_cast<std::uint16_t>(code),
                                     static_cast<std::uint32_t>(0x00010000 | location))
        .text;
}

struct RuleCase {
    const char* name;
    void (*arrange)(FakeWindows& windows);
    int status;
    int location;        // of the stop, when status is a code
    const char* result;  // the file test.res afterwards; null: there is none
};

// Each Windows answer, through the whole run: the status, the message and test.res.
TEST(WindowsFileRules, EachAnswerOfWindowsThroughTheRun) {
    const RuleCase cases[] = {
        {"a clean run", [](FakeWindows&) {}, 0, 0, "3 2\r\n"},
        // CREATE_ALWAYS over a file leaves ERROR_ALREADY_EXISTS behind, which is no failure of
        // the file type asked next.
        {"an old test.res", [](FakeWindows& w) { w.add("test.res", Kind::FILE, "old"); }, 0, 0,
         "3 2\r\n"},
        {"a read-only test.res",
         [](FakeWindows& w) { w.add("test.res", Kind::FILE, "old").readOnly = true; }, 5, 4, "old"},
        {"a folder that cannot be written", [](FakeWindows& w) { w.currentFolderWritable(false); },
         5, 4, nullptr},
        {"a read-only test.dat is read",
         [](FakeWindows& w) { w.add("test.dat", Kind::FILE, PICTURE).readOnly = true; }, 0, 0,
         "3 2\r\n"},
        {"test.res a second name of test.dat",
         [](FakeWindows& w) { w.link("test.res", "test.dat"); }, 32, 4, "3 3 \r\n # ### # "},
        {"test.dat missing", [](FakeWindows& w) { w.remove("test.dat"); }, 2, 3, nullptr},
        {"test.dat a folder", [](FakeWindows& w) { w.add("test.dat", Kind::FOLDER); }, 5, 3,
         nullptr},
        {"test.res a folder", [](FakeWindows& w) { w.add("test.res", Kind::FOLDER); }, 5, 4,
         nullptr},
        {"a drive not ready", [](FakeWindows& w) { w.fail(Call::CREATE, 1, ERROR_NOT_READY); }, 152,
         3, nullptr},
        {"a read fault", [](FakeWindows& w) { w.fail(Call::READ, 1, ERROR_READ_FAULT); }, 161, 5,
         ""},
        // A pipe whose writer has gone has ended: the counts read as 0.
        {"a pipe without a writer",
         [](FakeWindows& w) { w.add("test.dat", Kind::PIPE).writerGone = true; }, 0, 0, "0 0\r\n"},
        {"the end of the file told as an error",
         [](FakeWindows& w) {
             w.add("test.dat", Kind::FILE, PICTURE).readError = platform::WINDOWS_ERROR_HANDLE_EOF;
         },
         0, 0, "0 0\r\n"},
        {"a full disk", [](FakeWindows& w) { w.fail(Call::WRITE, 1, ERROR_DISK_FULL); }, 101, 12,
         ""},
        {"a full disk by its handle",
         [](FakeWindows& w) { w.fail(Call::WRITE, 1, ERROR_HANDLE_DISK_FULL); }, 101, 12, ""},
        {"a write cut short", [](FakeWindows& w) { w.takeAtMost(2); }, 101, 12, "3 "},
        // An unlisted number whose low 8 bits read as a program code (357 as 101).
        {"an unlisted error", [](FakeWindows& w) { w.fail(Call::READ, 1, 357); }, 162, 5, ""},
        {"a failing close of test.dat",
         [](FakeWindows& w) { w.fail(Call::CLOSE, 1, ERROR_INVALID_HANDLE); }, 6, 11, ""},
        {"a type that cannot be told", [](FakeWindows& w) { w.fail(Call::TYPE, 1, 31); }, 162, 4,
         ""},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindows windows;
        windows.add("test.dat", Kind::FILE, PICTURE);
        c.arrange(windows);
        WholeRun run = runOver(windows);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.message, c.status == 0 ? "" : stop(c.status, c.location));
        bool resultFile = windows.exists("test.res") && windows.kindOf("test.res") == Kind::FILE;
        EXPECT_EQ(resultFile, c.result != nullptr);
        if (c.result != nullptr && resultFile) {
            EXPECT_EQ(windows.bytesOf("test.res"), c.result);
        }
        // Nothing changes the picture, a second name of it as test.res included.
        if (windows.exists("test.dat") && windows.kindOf("test.dat") == Kind::FILE) {
            EXPECT_EQ(windows.bytesOf("test.dat"), PICTURE);
        }
    }
}

// Each opening asks for what the rules need: the picture for reading only and shared for
// reading alone, so that it cannot be truncated while it is read; test.res created or truncated.
TEST(WindowsFileRules, OpeningsAskForReadingSharedAndCreatingAlways) {
    FakeWindows windows;
    windows.add("test.dat", Kind::FILE, PICTURE);
    ASSERT_EQ(runOver(windows).status, 0);
    ASSERT_EQ(windows.openings.size(), 2U);
    const Opening& picture = windows.openings[0];
    const Opening& result = windows.openings[1];
    EXPECT_EQ(picture.name, "test.dat");
    EXPECT_EQ(picture.access, platform::WINDOWS_GENERIC_READ);
    EXPECT_EQ(picture.creation, platform::WINDOWS_OPEN_EXISTING);
    EXPECT_EQ(result.name, "test.res");
    EXPECT_EQ(result.access, platform::WINDOWS_GENERIC_WRITE);
    EXPECT_EQ(result.creation, platform::WINDOWS_CREATE_ALWAYS);
    for (const Opening& opening : windows.openings) {
        EXPECT_EQ(opening.share, platform::WINDOWS_FILE_SHARE_READ) << opening.name;
        EXPECT_EQ(opening.attributes, platform::WINDOWS_FILE_ATTRIBUTE_NORMAL) << opening.name;
    }
}

// A test.res that is a character device takes the line at the line end, before either file is
// closed (its close writes out nothing); a disk file takes it at its close.
TEST(WindowsFileRules, DeviceTakesTheLineAtTheLineEnd) {
    for (bool device : {true, false}) {
        SCOPED_TRACE(device ? "a device" : "a disk file");
        FakeWindows windows;
        windows.add("test.dat", Kind::FILE, PICTURE);
        if (device) windows.add("test.res", Kind::DEVICE);
        ASSERT_EQ(runOver(windows).status, 0);
        std::vector<std::string> ends;
        for (const std::string& call : windows.log) {
            if (call.rfind("write", 0) == 0 || call.rfind("close", 0) == 0) ends.push_back(call);
        }
        std::vector<std::string> expected =
            device ? std::vector<std::string>{"write test.res", "close test.dat", "write test.res",
                                              "close test.res"}
                   : std::vector<std::string>{"close test.dat", "write test.res", "close test.res"};
        EXPECT_EQ(ends, expected);
    }
}

// Names are taken in the folder given, as UTF-8 made wide; bytes that are no UTF-8 never reach
// Windows.
TEST(WindowsFileRules, NamesInTheFolderAsWideNames) {
    struct NameCase {
        const char* name;
        std::string folder;
        int status;  // 0, or the stop's code at the picture's opening
    };
    const NameCase cases[] = {
        {"a folder", "sub\\", 0},
        {"UTF-8", "\xE6\x97\xA5\\", 0},
        {"beyond 16 bits", "\xF0\x9F\x98\x80\\", 0},
        {"the longest folder", std::string(platform::WINDOWS_FOLDER_CAPACITY - 1, 'd') + "\\", 0},
        {"no UTF-8", "\xFF\\", 123},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindows windows;
        windows.add(c.folder.substr(0, c.folder.size() - 1), Kind::FOLDER);
        windows.add(c.folder + "test.dat", Kind::FILE, PICTURE);
        WholeRun run = runOver(windows, c.folder);
        EXPECT_EQ(run.status, c.status);
        if (c.status != 0) {
            EXPECT_EQ(run.message, stop(c.status, 3));
            EXPECT_TRUE(windows.openings.empty());
            continue;
        }
        ASSERT_EQ(windows.openings.size(), 2U);
        EXPECT_EQ(windows.openings[0].name, c.folder + "test.dat");
        EXPECT_EQ(windows.openings[1].name, c.folder + "test.res");
        EXPECT_EQ(windows.bytesOf(c.folder + "test.res"), RESULT);
    }
    // The folder's name and a file's name joined, with their end, fit exactly, and one byte more
    // is refused before Windows is asked (a companion's names may be long).
    const std::size_t room = sizeof(platform::WindowsFiles{}.path);
    const std::string folder(platform::WINDOWS_FOLDER_CAPACITY - 1, 'd');
    for (std::size_t extra : {std::size_t{0}, std::size_t{1}}) {
        SCOPED_TRACE(extra);
        FakeWindows windows;
        std::string name(room - folder.size() - 2 + extra, 'n');
        windows.add(folder, Kind::FOLDER);
        windows.add(folder + "\\" + name, Kind::FILE, PICTURE);
        platform::WindowsFiles files;
        (folder + "\\").copy(files.folder, folder.size() + 1);
        files.folderLength = static_cast<int>(folder.size() + 1);
        platform::FileServices services = platform::windowsFileServicesOver(files, windows.calls());
        platform::Handle handle = 0;
        bool permanent = true;
        EXPECT_EQ(services.openExisting(services.context, name.c_str(), &handle, &permanent),
                  extra == 0 ? 0 : 206);
        EXPECT_EQ(windows.openings.size(), extra == 0 ? 1U : 0U);
    }
    // The wide name holds UTF-16 units: a code beyond 16 bits as its two surrogates.
    FakeWindows windows;
    windows.add("\xF0\x9F\x98\x80", Kind::FOLDER);
    windows.add("\xF0\x9F\x98\x80\\test.dat", Kind::FILE, PICTURE);
    ASSERT_EQ(runOver(windows, "\xF0\x9F\x98\x80\\").status, 0);
    std::vector<std::uint32_t> head(windows.openings[0].units.begin(),
                                    windows.openings[0].units.begin() + 3);
    EXPECT_EQ(head, (std::vector<std::uint32_t>{0xD83D, 0xDE00, '\\'}));
}

// The companions' question: the bytes after the position of a disk file; none for a device or a
// pipe; a failing call is its code.
TEST(WindowsFileRules, BytesLeftOfEachKindOfHandle) {
    struct LeftCase {
        const char* name;
        Kind kind;
        int read;  // bytes read first
        Call failing;
        std::uint32_t error;  // 0: no call fails
        int code;
        std::int64_t left;
    };
    const LeftCase cases[] = {
        {"a disk file", Kind::FILE, 0, Call::SIZE, 0, 0, 16},
        {"a disk file read in part", Kind::FILE, 6, Call::SIZE, 0, 0, 10},
        {"a disk file read whole", Kind::FILE, 16, Call::SIZE, 0, 0, 0},
        {"a device", Kind::DEVICE, 0, Call::SIZE, 0, 0, -1},
        {"a pipe", Kind::PIPE, 0, Call::SIZE, 0, 0, -1},
        {"the type failing", Kind::FILE, 0, Call::TYPE, ERROR_INVALID_HANDLE, 6, -1},
        {"the size failing", Kind::FILE, 0, Call::SIZE, ERROR_NOT_READY, 152, -1},
        {"the position failing", Kind::FILE, 0, Call::POSITION, ERROR_READ_FAULT, 161, -1},
    };
    for (const LeftCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindows windows;
        windows.add("p", c.kind, "2 5 \r\n##  #    #");
        platform::WindowsFiles files;
        platform::FileServices services = platform::windowsFileServicesOver(files, windows.calls());
        platform::Handle handle = 0;
        bool permanent = true;
        ASSERT_EQ(services.openExisting(services.context, "p", &handle, &permanent), 0);
        EXPECT_FALSE(permanent);
        unsigned char buffer[16];
        int count = 0;
        if (c.read > 0) {
            ASSERT_EQ(services.readSome(services.context, handle, buffer, c.read, &count), 0);
            ASSERT_EQ(count, c.read);
        }
        if (c.error != 0) windows.fail(c.failing, 1, c.error);
        std::int64_t left = 0;
        EXPECT_EQ(services.bytesLeft(services.context, handle, &left), c.code);
        EXPECT_EQ(left, c.left);
        bool device = false;
        EXPECT_EQ(services.isDevice(services.context, handle, &device), 0);
        EXPECT_EQ(device, c.kind == Kind::DEVICE);
        EXPECT_EQ(services.release(services.context, handle), 0);
    }
}

}  // namespace
