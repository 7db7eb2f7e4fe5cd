// figures-explain: the system's tables handed to the command.
#include "explain/explain_command.h"
#include "explain/explain_system.h"
#include "platform/companion_files.h"
#include "platform/system_services.h"

// Opens the companions' files, runs the command over them and the system's tables, and closes them
// before handing back its status; if the opening fails, the command is not run.
int main(int argc, char** argv) {
    platform::CompanionFiles files{};
    if (platform::openCompanionFiles({}, &files, nullptr).failed())
        return explain::STATUS_UNWRITTEN;
    int status = explain::runExplain(argc, argv, explain::systemExplainSystem(), files,
                                     platform::systemProcessServices());
    platform::closeCompanionFiles(&files);
    return status;
}
