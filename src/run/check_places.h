// Where the run checks, in the order it checks: for each check location the phase it ends, the
// file that phase works on and the words a stop there is told in. figures-explain, figures-batch
// and the README's table of locations all take them from here; the program needs none of it.
#pragma once

#include <cstdint>

#include "run/program_run.h"

namespace program {

// What a phase does to its file, as a report of a stop names it.
enum class FileAction : std::uint8_t { OPEN, CREATE, READ, WRITE, CLOSE };

struct CheckPlace {
    CheckLocation location;
    RunPhase phase;  // the phase the check ends
    FileAction action;
    const char* file;
    const char* words;  // what the run has just done: a stop there is "found after" it
};

inline constexpr CheckPlace CHECK_PLACES[] = {
    {AFTER_OPEN_PICTURE, RunPhase::OPENING_PICTURE, FileAction::OPEN, PICTURE_NAME,
     "opening the picture"},
    {AFTER_OPEN_RESULT, RunPhase::CREATING_RESULT, FileAction::CREATE, RESULT_NAME,
     "creating test.res"},
    {AFTER_HEADER_NUMBERS, RunPhase::READING_COUNTS, FileAction::READ, PICTURE_NAME,
     "reading the header's counts"},
    {AFTER_HEADER_END, RunPhase::ENDING_HEADER, FileAction::READ, PICTURE_NAME,
     "reading the header's end"},
    {AFTER_PICTURE_CELL, RunPhase::LOADING_CELLS, FileAction::READ, PICTURE_NAME,
     "reading a picture cell"},
    {AFTER_RESULT_LINE, RunPhase::WRITING_RESULT, FileAction::WRITE, RESULT_NAME,
     "writing the result line"},
    {AFTER_CLOSE_PICTURE, RunPhase::CLOSING_PICTURE, FileAction::CLOSE, PICTURE_NAME,
     "closing the picture"},
    {AFTER_CLOSE_RESULT, RunPhase::CLOSING_RESULT, FileAction::CLOSE, RESULT_NAME,
     "closing test.res"},
};

// The place of a check location; null for a number that is none of the run's.
constexpr const CheckPlace* findCheckPlace(std::uint32_t location) {
    for (const CheckPlace& place : CHECK_PLACES) {
        if (place.location == location) return &place;
    }
    return nullptr;
}

// Whether the phase opens or creates its file, where the system may refuse the name itself.
constexpr bool opensFile(const CheckPlace& place) {
    return place.action == FileAction::OPEN || place.action == FileAction::CREATE;
}

// What cannot be done to the file when the action fails: "test.dat cannot be opened".
constexpr const char* actionDone(FileAction action) {
    switch (action) {
        case FileAction::OPEN:
            return "opened";
        case FileAction::CREATE:
            return "created";
        case FileAction::READ:
            return "read";
        case FileAction::WRITE:
            return "written";
        case FileAction::CLOSE:
            return "closed";
    }
    return "used";
}

}  // namespace program
