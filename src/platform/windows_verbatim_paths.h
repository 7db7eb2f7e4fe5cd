// A name as Windows' wide calls take it just as it is: the \\?\ form of its whole path, in which
// the system changes no name (a last dot or space stays, and CON, NUL or AUX is a name like any
// other). Ordinary paths lose a name's last dots and spaces, so that "a." would be the folder
// "a". Pure: the current folder is given. Built on every system, so that it is tested on every
// system.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/windows_wide_names.h"
#endif

namespace platform {

namespace verbatim {

inline bool isSeparator(char c) { return c == '\\' || c == '/'; }

inline bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Adds the names of path from at on to names: "." is the folder itself and ".." its parent
// (never above the root), as the system reads an ordinary path.
inline void addNames(const std::string& path, std::size_t at, std::vector<std::string>& names) {
    while (at < path.size()) {
        std::size_t end = at;
        while (end < path.size() && !isSeparator(path[end])) ++end;
        std::string name = path.substr(at, end - at);
        if (name == "..") {
            if (!names.empty()) names.pop_back();
        } else if (!name.empty() && name != ".") {
            names.push_back(name);
        }
        at = end + 1;
    }
}

// An absolute path's root in the \\?\ form ("\\?\C:", "\\?\UNC\server\share") and where its
// names begin, or false for one that is not absolute.
inline bool rootOf(const std::string& path, std::string& root, std::size_t& names) {
    if (path.size() >= 3 && isDriveLetter(path[0]) && path[1] == ':' && isSeparator(path[2])) {
        root = "\\\\?\\" + path.substr(0, 2);
        names = 3;
        return true;
    }
    if (path.size() < 2 || !isSeparator(path[0]) || !isSeparator(path[1])) return false;
    // \\server\share: the share is the root, which .. never leaves.
    std::size_t serverEnd = 2;
    while (serverEnd < path.size() && !isSeparator(path[serverEnd])) ++serverEnd;
    std::size_t shareEnd = serverEnd + 1;
    while (shareEnd < path.size() && !isSeparator(path[shareEnd])) ++shareEnd;
    if (serverEnd == 2 || serverEnd >= path.size() || shareEnd == serverEnd + 1) return false;
    root = "\\\\?\\UNC\\" + path.substr(2, serverEnd - 2) + "\\" +
           path.substr(serverEnd + 1, shareEnd - serverEnd - 1);
    names = shareEnd;
    return true;
}

inline std::string joined(const std::string& root, const std::vector<std::string>& names) {
    std::string path = root;
    for (const std::string& name : names) path += "\\" + name;
    if (names.empty()) path += "\\";
    return path;
}

}  // namespace verbatim

// The \\?\ form of name, taken relative to the current folder (an ordinary absolute path, or one
// in that form) where it is relative. A name in that form already, a device's \\.\ name, and a
// name relative to another drive's own current folder ("D:name" while the current folder is on
// C:) are given back as they are.
inline std::string verbatimPath(const std::string& current, const std::string& name) {
    using verbatim::addNames;
    using verbatim::rootOf;
    if (name.rfind("\\\\?\\", 0) == 0 || name.rfind("\\\\.\\", 0) == 0) return name;
    std::string root;
    std::size_t at = 0;
    std::vector<std::string> names;
    if (rootOf(name, root, at)) {
        addNames(name, at, names);
        return verbatim::joined(root, names);
    }
    // Relative: to the current folder, or to its root for a name that starts with a separator.
    std::string base = current;
    if (base.rfind("\\\\?\\UNC\\", 0) == 0) {
        base = "\\\\" + base.substr(8);
    } else if (base.rfind("\\\\?\\", 0) == 0) {
        base = base.substr(4);
    }
    if (!rootOf(base, root, at)) return name;
    std::size_t rest = 0;
    if (name.size() >= 2 && verbatim::isDriveLetter(name[0]) && name[1] == ':') {
        // Drive-relative: known only on the current folder's own drive.
        bool sameDrive = root.size() == 6 && (root[4] | 0x20) == (name[0] | 0x20);
        if (!sameDrive) return name;
        rest = 2;
    }
    if (rest >= name.size() || !verbatim::isSeparator(name[rest])) addNames(base, at, names);
    addNames(name, rest, names);
    return verbatim::joined(root, names);
}

#ifdef _WIN32
// The name's \\?\ form, relative to the process's current folder.
inline std::string verbatimName(const std::string& name) {
    DWORD size = GetCurrentDirectoryW(0, nullptr);
    std::wstring wide(size, L'\0');
    DWORD length = size == 0 ? 0 : GetCurrentDirectoryW(size, wide.data());
    wide.resize(length < size ? length : 0);
    std::string current;
    utf8FromWide(wide.c_str(), [&current](char byte) { current += byte; });
    return verbatimPath(current, name);
}
#endif

}  // namespace platform
