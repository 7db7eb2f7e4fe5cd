// What figures-batch tells of each folder (a line of text or a JSON object) and of the whole
// batch (the summary).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "batch/batch_system.h"
#include "textio/run_time_stop.h"

namespace explain {
struct Warning;
struct Fix;
}  // namespace explain

namespace batch {

enum class FolderEnd : std::uint8_t { RUN, NOT_ENTERED, SAME_FOLDER };

// A file as a folder holds it, looked at without changing it.
struct ExistingFile {
    enum class Kind : std::uint8_t { NONE, REGULAR, OTHER, UNREADABLE };
    Kind kind = Kind::NONE;  // OTHER: a device, a pipe, anything but a regular file
    int error = 0;           // UNREADABLE: the system's error number, for its words
    // REGULAR: its first bytes, and whether it holds more than those.
    unsigned char bytes[64] = {};
    int length = 0;
    bool longer = false;
};

// How one folder ended.
struct FolderResult {
    FolderEnd end;
    textio::RunOutcome outcome;  // RUN
    int error;                   // NOT_ENTERED: the system's error number
    const char* sameAs;          // SAME_FOLDER: the name under which the folder runs
    std::size_t sameAsLength;
    // RUN: whether the run created test.res, and the bytes it wrote there.
    bool resultCreated;
    const unsigned char* result;
    int resultLength;
    const char* reason = "";  // NOT_ENTERED: the system's words for the error
    // RUN, stopped opening test.dat or test.res: that name is a folder.
    bool fileIsFolder = false;
    // --compare: the test.res the folder holds (RUN only), and whether the run would leave it
    // so.
    bool compared = false;
    const ExistingFile* onDisk = nullptr;
    const char* onDiskReason = "";  // the system's words when it cannot be read
    bool same = true;
    // Why only writing could tell what the run would do with test.res: then neither same nor
    // differing.
    platform::Untold untold = platform::Untold::NOTHING;
    // --warnings: asked for; and, RUN, figures-explain's warnings for the picture, with its fix
    // (for the JSON).
    bool warningsAsked = false;
    // RUN, interrupted: by the time a folder may take (--folder-time), of that many seconds.
    bool timedOut = false;
    const std::vector<explain::Warning>* warnings = nullptr;
    const explain::Fix* fix = nullptr;
    std::uint64_t folderTime = 0;
};

// Why a run stopped, in words, from its code and where it stopped: "test.res is a folder".
std::string causeOf(const FolderResult& result);

enum class ReportStyle : std::uint8_t { FAILURES, ALL, JSON };

// The version of the --json report's form, the first key of each of its records: it goes up
// whenever a key is added, taken away or changes its meaning, together with
// doc/figures-batch.schema.json. --collect joins reports of this version alone.
constexpr std::uint64_t JSON_FORMAT_VERSION = 1;
constexpr const char* FORMAT_VERSION_KEY = "formatVersion";

// Opens a record of the --json report: its brace and its first key, the format version.
void appendRecordStart(std::string& lines);

// Appends the folder's report to the lines, if the style has one for it: a line for every
// folder that did not complete, differs when compared or has a mistake among its warnings, or
// for every folder (ALL), or a JSON object for every folder.
void appendReport(std::string& lines, ReportStyle style, const char* folder, std::size_t length,
                  const FolderResult& result);

// Bytes as a JSON string, one character per byte, as figures-explain writes them.
void appendJsonString(std::string& lines, const char* bytes, std::size_t length);

// Whether the folder ended as it should: its run completed, or it ran already under another name.
bool completed(const FolderResult& result);

// What the batch counts.
struct Tally {
    std::size_t complete = 0;
    std::map<std::uint16_t, std::size_t> stopped;  // by code
    std::size_t interrupted = 0;
    std::size_t notEntered = 0;
    std::size_t sameFolder = 0;
    std::size_t notStarted = 0;
    std::size_t differ = 0;    // compared, and not the same
    std::size_t untold = 0;    // compared, and what the run does cannot be told without writing
    std::size_t timedOut = 0;  // interrupted by the time a folder may take

    void count(const FolderResult& result);
    void add(const Tally& other);
};

// How the folders ended, in words: "4 complete, 1 stopped (1 with 106), 0 not entered", with
// how many differ when compared.
std::string tallyWords(const Tally& tally, bool compared);

// One line: the folders, how they ended, how many differ when compared, whether the report
// was cut, the time and the rate.
std::string summaryLine(std::size_t folders, const Tally& tally, bool reportCut, double seconds,
                        bool compared = false);

}  // namespace batch
