// The file services of a run that is being explained: test.dat is the picture, reached through
// the services given, and test.res is the dry run's (explain/dry_result.h), kept in memory, so
// nothing on disk is created or changed. What the picture delivers is kept as far as a report
// needs it, and its size is asked for before its handle goes back.
#pragma once

#include "explain/dry_result.h"
#include "explain/explanation.h"
#include "platform/file_services.h"

namespace explain {

class ExplainingServices {
public:
    ExplainingServices(const platform::FileServices& system, const char* picture,
                       PictureBytes& kept);
    ExplainingServices(const ExplainingServices&) = delete;
    ExplainingServices& operator=(const ExplainingServices&) = delete;

    // test.res is asked about through the probe, as DryResult::askAbout.
    void askAbout(const ResultProbe& probe) { dry.askAbout(probe); }

    [[nodiscard]] const platform::FileServices& services() const { return dry.services(); }

    // A stopped run leaves its files alone: gives back the picture's handle if it is still open,
    // after asking for its size and looking past what the run read (lookPastCells), and lets the
    // probe's spare file go.
    void finish();

    [[nodiscard]] bool resultCreated() const { return dry.created(); }
    // What the run wrote to test.res.
    [[nodiscard]] const Bytes& result() const { return dry.result(); }
    [[nodiscard]] platform::Untold untold() const { return dry.untold(); }

private:
    static ExplainingServices& of(void* context) {
        return *static_cast<ExplainingServices*>(context);
    }
    static int open(void* context, const char* name, platform::Handle* handle, bool* permanent);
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
    // The picture's calls; test.res is the dry result's, which never asks them to create it.
    platform::FileServices pictureTable;
    DryResult dry;
    bool pictureOpen = false;
    bool picturePermanent = false;
    platform::Handle pictureHandle = 0;
};

}  // namespace explain
