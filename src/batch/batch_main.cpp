// figures-batch: the program's very run, in one process, over many folders.
#include <string>
#include <vector>

#include "batch/batch_program.h"
#include "batch/batch_system.h"
#include "platform/companion_files.h"
#include "platform/process_services.h"
#include "platform/system_services.h"
#include "run/program_entry.h"

int main(int argc, char** argv) {
    const batch::BatchSystem& system = batch::systemBatch();
    platform::CompanionFiles files{};
    if (platform::openCompanionFiles({}, &files, nullptr).failed()) return batch::EXIT_USAGE;
    // Every standard handle open, and a broken pipe or file size limit a write failure; the
    // streams the caller left closed stay closed to the report.
    const platform::ProcessServices& process = platform::systemProcessServices();
    files.closedAtStart(files.context, program::prepareProcess(process));
    std::vector<std::string> words;
    system.arguments(system.context, argc, argv, &words);
    std::vector<char*> pointers;
    pointers.reserve(words.size() + 1);
    for (std::string& word : words) pointers.push_back(word.data());
    pointers.push_back(nullptr);
    int status =
        batch::batchProgram(system, files, static_cast<int>(words.size()), pointers.data());
    platform::closeCompanionFiles(&files);
    return status;
}
