// figures-batch's own table over the fake system. Apart from the rest, since only the batch's
// tests link the batch.
#include <cerrno>
#include <thread>

#include "platform/program_codes.h"
#include "support/fake_system.h"

namespace support {
namespace {

using platform::CallResult;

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
    auto* made = new FakeAccess{&system, "", {}, {}, {-1, -1, -1}, {kept, kept + keptCount}};
    *access = companionTable(*made);
    if (keptByFiles != nullptr) *keptByFiles = false;
    return {};
}

void closeAccess(void* /*context*/, platform::CompanionFiles* access) {
    delete static_cast<FakeAccess*>(access->context);
    access->context = nullptr;
}

// The folders of a tree: the paths that hold files, each opened on a handle of its own.
bool isFolder(const FakeSystem& system, const std::string& path) {
    auto after = system.files.upper_bound(path + "/");
    return after != system.files.end() && after->first.rfind(path + "/", 0) == 0;
}

void rootName(void* /*context*/, const char* root, std::string* name, char* separator) {
    *name = root;
    while (name->size() > 1 && name->back() == '/') name->pop_back();
    *separator = '/';
}

CallResult openFolder(FakeSystem& system, std::string path, batch::TreeFolder* folder) {
    std::lock_guard<std::recursive_mutex> hold(system.lock);
    CallResult failed;
    if (system.fails(FileCall::OPEN_TREE, path, "", &failed)) return failed;
    // "a/" is "a", as a system takes it.
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (!isFolder(system, path)) {
        return {platform::CODE_FILE_NOT_FOUND, system.files.count(path) != 0 ? ENOTDIR : ENOENT};
    }
    folder->handle = system.hand(path);
    return {};
}

CallResult openTree(void* context, const char* path, const batch::TreeFolder* /*expected*/,
                    batch::TreeFolder* folder) {
    return openFolder(systemOf(context), path, folder);
}

CallResult openTreeChild(void* context, const batch::TreeFolder* /*parent*/, const char* /*name*/,
                         const batch::TreeFolder* /*expected*/, batch::TreeFolder* child) {
    return openFolder(systemOf(context), child->path, child);
}

CallResult openTreeParent(void* context, const batch::TreeFolder* /*folder*/,
                          const batch::TreeFolder* expected, batch::TreeFolder* parent) {
    return openFolder(systemOf(context), expected->path, parent);
}

// The names right under the folder: test.dat, and the first part of every longer name.
CallResult readTree(void* context, batch::TreeFolder* folder, batch::TreeListing* listing) {
    FakeSystem& system = systemOf(context);
    std::lock_guard<std::recursive_mutex> hold(system.lock);
    CallResult failed;
    if (system.fails(FileCall::READ_TREE, folder->path, "", &failed)) return failed;
    if (!system.isOpen(folder->handle)) return {platform::CODE_INVALID_HANDLE, EBADF};
    const std::string prefix = folder->path + "/";
    for (auto at = system.files.upper_bound(prefix);
         at != system.files.end() && at->first.rfind(prefix, 0) == 0; ++at) {
        std::string rest = at->first.substr(prefix.size());
        std::size_t slash = rest.find('/');
        if (slash == std::string::npos) {
            listing->holdsPicture |= rest == "test.dat";
        } else if (listing->folders.empty() || listing->folders.back() != rest.substr(0, slash)) {
            listing->folders.push_back(rest.substr(0, slash));
        }
    }
    return {};
}

void closeTree(void* context, batch::TreeFolder* folder) {
    FakeSystem& system = systemOf(context);
    std::lock_guard<std::recursive_mutex> hold(system.lock);
    if (folder->handle >= 0) system.takeBack(folder->handle);
    folder->handle = -1;
}

bool isTerminal(void* context, int stream) {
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
        if (++system.threadsAsked == system.failThreadAt)
            return CallResult{platform::CODE_GENERAL_FAILURE, EAGAIN};
    }
    *thread = new std::thread(body, argument);
    return {};
}

void joinThread(void* /*context*/, void* thread) {
    auto* running = static_cast<std::thread*>(thread);
    running->join();
    delete running;
}

void wakeThread(void* /*context*/, void* /*thread*/) {}

void arguments(void* /*context*/, int argc, char** argv, std::vector<std::string>* words) {
    words->assign(argv, argv + argc);
}

}  // namespace

const batch::BatchSystem& FakeSystem::batchSystem() {
    batchTable = {this,           openAccess, closeAccess, rootName,   openTree,    openTreeChild,
                  openTreeParent, readTree,   closeTree,   isTerminal, usableCores, descriptorsLeft,
                  ownDescriptors, catchBreak, startThread, joinThread, wakeThread,  arguments};
    return batchTable;
}

}  // namespace support
