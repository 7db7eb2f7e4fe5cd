// The fake environment fixture.
#include "support/fake_environment.h"

namespace support {

// Clears the file system, zeroes the run, then attaches the services last, so the zeroing cannot
// drop them.
void FakeEnvironment::startOver() {
    fs.reset();
    program::resetRun(run);
    program::attachServices(run, fs.services());
}

textio::TextFile FakeEnvironment::newFile() {
    textio::TextFile file;
    textio::attachFile(file, io);
    return file;
}

}  // namespace support
