// figures-explain: the system's tables handed to the command.
#include "explain/explain_command.h"
#include "explain/explain_system.h"
#include "platform/system_services.h"

int main(int argc, char** argv) {
    return explain::runExplain(argc, argv, explain::systemExplainSystem(),
                               platform::systemProcessServices());
}
