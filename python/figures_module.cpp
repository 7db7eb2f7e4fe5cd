// The Python module figures, for test harnesses: run() gives what figures leaves in a folder
// holding the given test.dat and test.res, explain() what figures-explain --json prints there,
// as Python objects. Each call runs the program once through the one entry, over the picture in
// memory and test.res kept in memory, with the interpreter's lock released; the interrupt key
// breaks the run as it breaks figures, and the call raises what Python's handler raised.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "explain/explaining_services.h"
#include "explain/explanation.h"
#include "explain/memory_picture.h"
#include "explain/reports.h"
#include "run/program_entry.h"
#include "run/program_run.h"
#include "textio/run_time_stop.h"

namespace py = pybind11;

namespace {

// How long a call reads a long picture before it looks for a signal again. Each look takes the
// interpreter's lock, for which another busy thread may keep it waiting a few milliseconds.
constexpr std::chrono::milliseconds LOOK_EVERY{20};

// The thread Python runs its signal handlers in; set when the module is imported.
unsigned long mainThread = 0;

// The process a call runs in, which is the interpreter's: nothing to ready and nothing to end,
// and the interrupt key is Python's own. Python runs signal handlers in the main thread only,
// so a call there looks, between reads of a long picture, for a handler to run: one that raises
// (Python's own for the interrupt key raises KeyboardInterrupt) breaks the run as the key
// breaks figures, and the call raises its exception.
class CallProcess {
public:
    CallProcess() : table{this, readyNothing, writeNothing, cannotEnd, catchBreak} {}
    CallProcess(const CallProcess&) = delete;
    CallProcess& operator=(const CallProcess&) = delete;

    [[nodiscard]] const platform::ProcessServices& services() const { return table; }

    // With the lock held, before the run.
    void listenTo(explain::MemoryPicture& picture) {
        if (PyThread_get_thread_ident() != mainThread) return;
        lastLook = std::chrono::steady_clock::now();
        picture.hookReads(look, this);
    }

    // With the lock held, after the run: the exception of the handler that broke it.
    void raiseIfBroken() {
        if (!raised) return;
        raised->restore();
        raised.reset();
        throw py::error_already_set();
    }

private:
    static CallProcess& of(void* context) { return *static_cast<CallProcess*>(context); }
    static unsigned readyNothing(void* /*context*/) { return 0; }
    static void writeNothing(void* /*context*/, const char* /*bytes*/, int /*count*/) {}
    [[noreturn]] static void cannotEnd(void* /*context*/, int /*status*/) { std::abort(); }
    static void catchBreak(void* context, void (*onBreak)(void*), void* breakContext) {
        of(context).onBreak = onBreak;
        of(context).breakContext = breakContext;
    }

    // Between reads, without the lock.
    static void look(void* context) {
        CallProcess& process = of(context);
        auto now = std::chrono::steady_clock::now();
        if (process.raised || now - process.lastLook < LOOK_EVERY) return;
        process.lastLook = now;
        py::gil_scoped_acquire locked;
        if (PyErr_CheckSignals() == 0) return;
        process.raised.emplace();
        if (process.onBreak != nullptr) process.onBreak(process.breakContext);
    }

    platform::ProcessServices table;
    void (*onBreak)(void*) = nullptr;
    void* breakContext = nullptr;
    std::chrono::steady_clock::time_point lastLook;
    std::optional<py::error_already_set> raised;
};

const unsigned char* bytesOf(const py::bytes& bytes) {
    return reinterpret_cast<const unsigned char*>(PyBytes_AS_STRING(bytes.ptr()));
}

std::size_t sizeOf(const py::bytes& bytes) {
    return static_cast<std::size_t>(PyBytes_GET_SIZE(bytes.ptr()));
}

// The type run() gives, a named tuple made when the module is imported. It is never freed: the
// interpreter may be gone by the time a static would be destroyed.
py::object* runType = nullptr;

py::object run(const std::optional<py::bytes>& picture, const std::optional<py::bytes>& oldResult) {
    explain::MemoryPicture memory(picture ? bytesOf(*picture) : nullptr,
                                  picture ? sizeOf(*picture) : 0);
    CallProcess process;
    process.listenTo(memory);
    explain::PictureBytes kept;
    explain::ExplainingServices files(memory.services(), program::PICTURE_NAME, kept);
    textio::RunOutcome outcome{};
    {
        py::gil_scoped_release unlocked;
        // All zero from the start, as a run's state must be: resetting clears only what a run
        // could have set.
        program::RunState state{};
        outcome = program::runWholeProgram(state, process.services(), files.services(), nullptr);
        files.finish();
    }
    process.raiseIfBroken();

    py::object result = py::none();
    if (files.resultCreated()) {
        result =
            py::bytes(reinterpret_cast<const char*>(files.result().data()), files.result().size());
    } else if (oldResult) {
        result = *oldResult;
    }
    py::bytes message("");
    if (outcome.end == textio::RUN_STOPPED) {
        message = py::bytes(textio::formatStopMessage(outcome.code, outcome.location).text,
                            textio::STOP_MESSAGE_LENGTH);
    }
    return (*runType)(result, message, textio::exitStatus(outcome));
}

// figures-explain's JSON as Python objects, token by token: objects as dicts with str keys,
// byte strings as bytes and words as str. Needs the lock.
class PythonObjects : public explain::JsonSink {
public:
    py::object root;

    void open(char bracket) override {
        py::object container = bracket == '{' ? py::object(py::dict()) : py::object(py::list());
        add(container);
        containers.push_back(container);
    }
    void close(char /*bracket*/) override { containers.pop_back(); }
    void key(std::string_view name) override { pendingKey = py::str(name.data(), name.size()); }
    void number(long long value) override { add(py::int_(value)); }
    void boolean(bool value) override { add(py::bool_(value)); }
    void null() override { add(py::none()); }
    void bytes(const unsigned char* from, std::size_t count) override {
        add(py::bytes(reinterpret_cast<const char*>(from), count));
    }
    void words(std::string_view text) override { add(py::str(text.data(), text.size())); }

private:
    void add(const py::object& value) {
        if (containers.empty()) {
            root = value;
        } else if (PyDict_Check(containers.back().ptr())) {
            containers.back()[pendingKey] = value;
        } else {
            py::reinterpret_borrow<py::list>(containers.back()).append(value);
        }
    }

    std::vector<py::object> containers;  // the objects and arrays still open, innermost last
    py::object pendingKey;
};

py::object explainBytes(const py::bytes& picture) {
    explain::MemoryPicture memory(bytesOf(picture), sizeOf(picture));
    CallProcess process;
    process.listenTo(memory);
    std::optional<explain::Explanation> explanation;
    {
        py::gil_scoped_release unlocked;
        explanation =
            explain::explainPicture(program::PICTURE_NAME, memory.services(), process.services());
    }
    process.raiseIfBroken();
    PythonObjects objects;
    explain::writeJson(*explanation, objects);
    return objects.root;
}

}  // namespace

PYBIND11_MODULE(figures, module) {
    module.doc() =
        "figures for test harnesses: the very run of figures and figures-explain's report, "
        "over a picture in memory.";
    mainThread =
        py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();
    runType = new py::object(
        py::module_::import("collections")
            .attr("namedtuple")("Run", "result message status", py::arg("module") = "figures"));
    module.attr("Run") = *runType;
    module.def("run", &run, py::arg("picture"), py::arg("old_result") = py::none(),
               R"(Runs figures in a folder holding test.dat with the bytes of picture (None: no
test.dat) and test.res with those of old_result (None: no test.res), and gives
Run(result, message, status): the bytes test.res then holds (None when there is none; b"" when
a stopped run left it empty), the stop message figures prints (b"" when it prints none) and its
exit status. The interrupt key breaks the run as it breaks figures: KeyboardInterrupt.)");
    module.def("explain", &explainBytes, py::arg("picture"),
               R"(What figures-explain --json prints in a folder holding test.dat with the bytes
of picture, as Python objects: the strings of bytes (the result, the message, the picture's
bytes, the warnings and the like; one character per byte in the JSON) as bytes, the words (the
labels and stories of the walk and the like) and the keys as str. The interrupt key breaks the
run: KeyboardInterrupt.)");
}
