// figures-batch's own table over the fake system. Apart from the rest, since only the batch's
// tests link the batch.
#include <cerrno>
#include <thread>

#include "platform/program_codes.h"
#include "support/fake_system.h"

namespace support {
namespace {

using platform::CallResult;

// Fills the batch's table of system calls with functions over one FakeSystem, so a test decides
// what the batch finds and which calls fail. batchSystem puts the FakeSystem into the table as the
// context, and systemOf gets it back in the functions that need it. openAccess, walkTree and
// startThread ask for a planned fault under the system's lock, because the threads started here
// are real and may call at the same time. What openAccess and startThread allocate is freed by
// closeAccess and joinThread, so each success needs its counterpart.
FakeSystem& systemOf(void* context) { return *static_cast<FakeSystem*>(context); }

// figures-batch's own calls.
CallResult openAccess(void* context, const std::atomic<bool>* /*stop*/, const batch::FileKey* kept,
                      int keptCount, platform::CompanionFiles* access, bool* keptByFiles) {
    FakeSystem& system = systemOf(context);
    {
        std::lock_guard<std::recursive_mutex> hold(system.lock);
        CallResult failed;
        if (system.fails(FileCall::OPEN_ACCESS, "", "", &failed)) return failed;
    }
    // Allocated only once the fault check has passed, so a failed opening leaves nothing to close
    // and *access as it was.
    auto* made = new FakeAccess{&system, "", {}, {}, {-1, -1, -1}, {kept, kept + keptCount}};
    *access = companionTable(*made);
    if (keptByFiles != nullptr) *keptByFiles = false;
    return {};
}

void closeAccess(void* /*context*/, platform::CompanionFiles* access) {
    delete static_cast<FakeAccess*>(access->context);
    // With the context null, closing the same table again deletes a null pointer, which does
    // nothing.
    access->context = nullptr;
}

// Every folder under the root, the root too, that holds a test.dat.
void walkTree(void* context, const char* root, batch::FolderList* list) {
    FakeSystem& system = systemOf(context);
    std::lock_guard<std::recursive_mutex> hold(system.lock);
    CallResult failed;
    if (system.fails(FileCall::WALK_TREE, root, "", &failed)) {
        // The walk returns no code, so a failure is told through the list: the root with the error
        // number.
        list->add(std::string(root), failed.error);
        return;
    }
    const std::string picture = "/test.dat";
    for (const auto& [path, file] : system.files) {
        // The length test comes first because the subtraction below would wrap for a shorter path.
        // It also skips a bare "/test.dat", which would leave an empty folder name.
        if (path.size() <= picture.size() ||
            path.compare(path.size() - picture.size(), picture.size(), picture) != 0) {
            continue;
        }
        std::string folder = path.substr(0, path.size() - picture.size());
        // The added slash keeps out folders that merely begin alike: root "in" takes "in" and
        // "in/a", but not "inner".
        if (folder == root || folder.rfind(std::string(root) + "/", 0) == 0) list->add(folder);
    }
}

bool isTerminal(void* context, int stream) {
    // Stream 1 is standard output; for other streams the answer is false whatever the test has
    // set.
    return stream == 1 && systemOf(context).outputIsTerminal;
}
unsigned usableCores(void* /*context*/) { return 1; }
std::size_t descriptorsLeft(void* /*context*/) { return 0; }
bool ownDescriptors(void* /*context*/) { return false; }
void catchBreak(void* /*context*/, void (* /*onBreak*/)(void*), void* /*breakContext*/) {}

CallResult startThread(void* context, void (*body)(void*), void* argument, void** thread) {
    FakeSystem& system = systemOf(context);
    {
        std::lock_guard<std::recursive_mutex> hold(system.lock);
        CallResult failed;
        if (system.fails(FileCall::START_THREAD, "", "", &failed)) return failed;
        // Counts the request before comparing, so from a count of 0 a failThreadAt of 2 fails the
        // second start alone. Starts failed by the fault plan above are not counted.
        if (++system.threadsAsked == system.failThreadAt)
            return CallResult{platform::CODE_GENERAL_FAILURE, EAGAIN};
    }
    *thread = new std::thread(body, argument);
    return {};
}

void joinThread(void* /*context*/, void* thread) {
    auto* running = static_cast<std::thread*>(thread);
    // The join must come before the delete: destroying a std::thread that is still joinable
    // terminates the program.
    running->join();
    delete running;
}

void wakeThread(void* /*context*/, void* /*thread*/) {}

void arguments(void* /*context*/, int argc, char** argv, std::vector<std::string>* words) {
    words->assign(argv, argv + argc);
}

}  // namespace

const batch::BatchSystem& FakeSystem::batchSystem() {
    // The entries go by position, so their order must follow that of BatchSystem. The table is a
    // member, so the returned reference lasts as long as this FakeSystem.
    batchTable = {this,        openAccess,      closeAccess,    walkTree,   isTerminal,
                  usableCores, descriptorsLeft, ownDescriptors, catchBreak, startThread,
                  joinThread,  wakeThread,      arguments};
    return batchTable;
}

}  // namespace support
