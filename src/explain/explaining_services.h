// The file services of a run that is being explained: test.dat is the picture, reached through
// the services given, and test.res is kept in memory, so nothing on disk is created or changed.
// What the picture delivers is kept as far as a report needs it, and its size is asked for
// before its handle goes back.
#pragma once

#include "explain/explanation.h"
#include "platform/file_services.h"

namespace explain {

class ExplainingServices {
public:
    ExplainingServices(const platform::FileServices& system, const char* picture,
                       PictureBytes& kept);
    ExplainingServices(const ExplainingServices&) = delete;
    ExplainingServices& operator=(const ExplainingServices&) = delete;

    [[nodiscard]] const platform::FileServices& services() const { return table; }

    // A stopped run leaves its files alone: gives back the picture's handle if it is still open,
    // after asking for its size and looking past what the run read (lookPastCells).
    void finish();

    bool resultCreated = false;
    Bytes result;  // what the run wrote to test.res

private:
    static constexpr platform::Handle RESULT_HANDLE = -2;  // no system hands this out

    static ExplainingServices& of(void* context) {
        return *static_cast<ExplainingServices*>(context);
    }
    static int open(void* context, const char* name, platform::Handle* handle, bool* permanent);
    static int create(void* context, const char* name, platform::Handle* handle, bool* permanent);
    static int read(void* context, platform::Handle handle, unsigned char* into, int capacity,
                    int* count);
    static int write(void* context, platform::Handle handle, const unsigned char* from, int count,
                     int* written);
    static int release(void* context, platform::Handle handle);
    static int isDevice(void* context, platform::Handle handle, bool* answer);
    void learnSize();

    const platform::FileServices& systemFiles;
    const char* pictureName;
    PictureBytes& keptBytes;
    platform::FileServices table;
    bool pictureOpen = false;
    bool picturePermanent = false;
    platform::Handle pictureHandle = 0;
};

}  // namespace explain
