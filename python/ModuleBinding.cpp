// kelvane.Module: every call that talks to the module, its opening included, runs without the
// GIL and can be ended by Ctrl-C (Interruptible.h).
#include "Bindings.h"
#include "Interruptible.h"

#include <pybind11/stl.h>

#include "kelvane/error.hpp"
#include "lib/OpeningStop.h"

namespace kelvane::python {

namespace {

// Every Module method that talks to the module goes through here. The stop action ignores the
// worker's thread id and calls cancel() on the module itself, so it reaches whatever call that
// module has in progress.
template <class Result>
Result Run(Module& module, std::function<Result()> work)
{
    return RunInterruptible<Result>(std::move(work), [&module](std::thread::id) { module.cancel(); });
}

// The opening cannot be cancelled through the module, because no Module exists until its
// constructor returns. The stop action therefore goes by the worker thread's id to
// detail::StopOpening, and it passes StopRequest::UntilEnded where Run leaves the stop request at
// its default.
std::unique_ptr<Module> Open(const std::string& port, std::uint32_t baud)
{
    return RunInterruptible<std::unique_ptr<Module>>(
        [&] { return std::make_unique<Module>(port, baud); },
        [](std::thread::id worker) { detail::StopOpening(worker); }, StopRequest::UntilEnded);
}

// The dict always has all eight keys, so callers can index it without checking which queries the
// module answered.
py::dict InfoDict(const Info& info)
{
    py::dict dict;
    dict["device_name"] = info.device_name;
    dict["model"] = info.model;
    // fw_version is the only optional field. An empty value becomes None rather than an empty
    // string, so the key stays present.
    dict["fw_version"] = info.fw_version ? py::object(py::str(*info.fw_version)) : py::none();
    dict["security_level"] = info.security_level;
    dict["finger_timeout"] = info.finger_timeout;
    dict["enroll_count"] = info.enroll_count;
    dict["template_size"] = info.template_size;
    dict["slot_count"] = info.slot_count;
    return dict;
}

// Three forms are accepted, and a kelvane.Command is tested first so that an enum value is taken
// as it is. Unknown names and codes raise UsageError, not KeyError or ValueError.
Command CommandOf(const py::object& command)
{
    if (py::isinstance<Command>(command))
        return command.cast<Command>();
    if (py::isinstance<py::str>(command)) {
        const std::string name = command.cast<std::string>();
        if (const std::optional<Command> found = find_command(name))
            return *found;
        throw UsageError("No command send() runs is called " + name + ".");
    }
    if (py::isinstance<py::int_>(command)) {
        // An int goes to the same find_command lookup as a name, as its decimal text: 0x128 is
        // looked up as "296".
        if (const std::optional<Command> found = find_command(py::str(command).cast<std::string>()))
            return *found;
        // The error message shows the code in hex through Python's own hex(), so 296 reads
        // '0x128', the form the docstring of send() uses.
        const std::string code = py::module_::import("builtins").attr("hex")(command).cast<std::string>();
        throw UsageError("No command send() runs has the code " + code + ".");
    }
    // Any other type raises TypeError naming it; a float, for example, ends the message with "not
    // float.".
    throw py::type_error("send() takes a kelvane.Command, a command's code (int) or its table name (str), not " +
                         py::type::of(command).attr("__name__").cast<std::string>() + ".");
}

// The bytes of a buffer as Python sees them (bytes(data)), whatever its strides, order or item
// size.
std::vector<std::uint8_t> RecordOf(const py::buffer& data)
{
    // PyBUF_FULL_RO asks for strides and format, so non-contiguous or multi-byte-item buffers are
    // accepted too. view.len counts bytes, not items: array('H', [1, 2]) gives 4 bytes.
    Py_buffer view;
    if (PyObject_GetBuffer(data.ptr(), &view, PyBUF_FULL_RO) != 0)
        throw py::error_already_set();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(view.len));
    // The view is released before the copy result is checked, so it is released on both outcomes.
    // PyBuffer_ToContiguous returns -1 with a Python error set, which error_already_set carries
    // up.
    const int copied = PyBuffer_ToContiguous(bytes.data(), &view, view.len, 'C');
    PyBuffer_Release(&view);
    if (copied != 0)
        throw py::error_already_set();
    return bytes;
}

void BindTemplates(py::class_<Module>& module)
{
    module
        .def("read_template",
             [](Module& self, int slot) {
                 // The bytes object is built after Run has returned, outside the work handed to
                 // Run.
                 const auto record = Run<std::vector<std::uint8_t>>(self, [&] { return self.read_template(slot); });
                 return py::bytes(reinterpret_cast<const char*>(record.data()), record.size());
             },
             py::arg("slot"), "One template as a .fpt file holds it (bytes).")
        .def("write_template",
             [](Module& self, int slot, const py::buffer& data) {
                 // The buffer is copied into a vector before Run, so the work only touches C++
                 // data and the length check in write_template sees exactly bytes(data).
                 const std::vector<std::uint8_t> record = RecordOf(data);
                 Run<void>(self, [&] { self.write_template(slot, record); });
             },
             py::arg("slot"), py::arg("data"),
             "Writes a template (bytes, as read_template gives it, or any buffer: its bytes as\n"
             "bytes(data) gives them) into slot. A record of another length than this model's is\n"
             "refused (RefusedError) before anything is sent.")
        .def("slots", [](Module& self) { return Run<std::vector<int>>(self, [&] { return self.slots(); }); },
             "The occupied slots in ascending order.");
}

void BindBackups(py::class_<Module>& module)
{
    module
        .def("backup",
             [](Module& self, const py::object& folder, const py::object& progress) {
                 // os.fsdecode, through PathOf, turns a str, bytes or os.PathLike into a str here,
                 // before the call starts.
                 const std::string path = PathOf(folder);
                 const BackupResult result = Run<BackupResult>(
                     self, [&] { return self.backup(path, ProgressCallbackOf(progress)); });
                 return py::dict(py::arg("folder") = result.folder, py::arg("slots") = result.slots,
                                 py::arg("manifest") = result.manifest);
             },
             py::arg("folder"), py::arg("progress") = py::none(),
             "Every template into folder, whole or not at all (the files and manifest.json are\n"
             "gathered beside it and put in place together). folder must be absent or hold no\n"
             "backup. progress(Progress) is called after every template. Returns\n"
             "{'folder', 'slots', 'manifest'}; a backup that cannot be whole leaves folder as it\n"
             "was and raises, saying how far it got.")
        .def("restore",
             [](Module& self, const py::object& folder, bool force, bool verify, bool removeOthers,
                const py::object& progress) {
                 const std::string path = PathOf(folder);
                 // RestoreOptions is filled by position, so this order (force, verify,
                 // removeOthers) must match its members' order. Swapping them would silently swap
                 // the flags.
                 const RestoreOptions options{force, verify, removeOthers};
                 const RestoreResult result = Run<RestoreResult>(
                     self, [&] { return self.restore(path, options, ProgressCallbackOf(progress)); });
                 return py::dict(py::arg("written") = result.written, py::arg("verified") = result.verified,
                                 py::arg("removed") = result.removed);
             },
             py::arg("folder"), py::arg("force") = false, py::arg("verify") = false,
             py::arg("remove_others") = true, py::arg("progress") = py::none(),
             "A backup folder back onto the module: every file checked first (a whole backup of\n"
             "this model unless force), then slot by slot, the module's other templates removed\n"
             "last (unless remove_others is False; never the slots the backup could not save);\n"
             "verify reads every template back. It does not ask first. Returns {'written',\n"
             "'verified', 'removed'}; a restore cut short raises, saying how far it got (the same\n"
             "restore again finishes it).");
}

void BindFingers(py::class_<Module>& module)
{
    module
        .def("send",
             [](Module& self, const py::object& command, std::optional<int> value, const py::object& onPrompt) {
                 // The command is resolved before Run, so a TypeError or UsageError from CommandOf
                 // is raised without touching the module or starting a cancellable call.
                 const Command which = CommandOf(command);
                 // A None value reaches send() as an empty std::optional, and the model check of
                 // the value happens inside send().
                 return Run<Answer>(self, [&] { return self.send(which, value, PromptCallbackOf(onPrompt)); });
             },
             py::arg("command"), py::arg("value") = py::none(), py::arg("on_prompt") = py::none(),
             "Runs a command (a kelvane.Command, its code such as 0x128, or its table name such as\n"
             "'get-enroll-count'; another type raises TypeError) with its value, checked against\n"
             "the model first (UsageError). Returns the module's Answer, success or refusal; raises\n"
             "RefusedError when the module lacks the command and PortError when no valid answer came.")
        .def("enroll",
             [](Module& self, int slot, const py::object& onPrompt) {
                 return Run<int>(self, [&] { return self.enroll(slot, PromptCallbackOf(onPrompt)); });
             },
             py::arg("slot"), py::arg("on_prompt") = py::none(),
             "Enrols a finger into slot (three placements; on_prompt(Prompt) says when). Returns\n"
             "the slot; a refusal (slot taken, finger already enrolled, time-out) raises RefusedError.")
        .def("verify",
             [](Module& self, int slot, const py::object& onPrompt) {
                 return Run<bool>(self, [&] { return self.verify(slot, PromptCallbackOf(onPrompt)); });
             },
             py::arg("slot"), py::arg("on_prompt") = py::none(),
             "True when the finger placed matches slot's template, False when it does not.")
        .def("identify",
             [](Module& self, const py::object& onPrompt) {
                 // No match comes back as an empty std::optional, which pybind11/stl.h turns into
                 // None.
                 return Run<std::optional<int>>(self, [&] { return self.identify(PromptCallbackOf(onPrompt)); });
             },
             py::arg("on_prompt") = py::none(),
             "The slot whose template matches the finger placed, or None.")
        .def("clear", [](Module& self, int slot) { Run<void>(self, [&] { self.clear(slot); }); },
             py::arg("slot"), "Clears one slot.")
        .def("clear_all", [](Module& self) { return Run<int>(self, [&] { return self.clear_all(); }); },
             "Clears every slot; returns how many templates were cleared.");
}

} // namespace

void BindModule(py::module_& m)
{
    // Methods are added in three groups (templates, backups, fingers) by the helpers above, all
    // onto this same class_ object.
    py::class_<Module> module(m, "Module",
                              "One fingerprint module on a serial port. Use it in a with block (or call close()).\n"
                              "Every call releases the GIL while it talks to the module, so modules on other\n"
                              "ports run in other threads meanwhile; Ctrl-C during a call cancels it (FP CANCEL\n"
                              "during a finger wait) and raises KeyboardInterrupt once the module has answered.\n"
                              "A callback (on_prompt, progress) may call cancel() and close() of its own module;\n"
                              "any other call of that module from a callback raises UsageError.");
    // Construction goes through Open rather than a plain constructor, so the port opening,
    // connection test and identification can be stopped by Ctrl-C like any other call.
    module
        .def(py::init(&Open), py::arg("port"), py::arg("baud") = 115200,
             "Opens port ('/dev/ttyUSB0', 'ttyUSB0', or 'sim' / 'sim:MODEL' for a simulated module in\n"
             "this process, MODEL in any case: KT06, KT41, PLX340T, ...), tests the connection and\n"
             "identifies the module. baud is one of the module's rates (9600, 19200, 38400, 57600,\n"
             "115200, 230400, 460800), or 0 to try them in turn; another rate, or a model the\n"
             "simulator lacks, raises UsageError before any port is opened. Ctrl-C ends the opening and raises KeyboardInterrupt.")
        .def_property_readonly("port", &Module::port, "The port as given.")
        .def_property_readonly("device", &Module::device, "The device path opened.")
        .def_property_readonly("is_open", &Module::is_open, "False once closed.")
        .def("close", &Module::close, py::call_guard<py::gil_scoped_release>(),
             "Closes the port once the call in progress has ended: from another thread it waits\n"
             "for that end, from a callback of that call it returns at once and the port closes\n"
             "when the call returns. Safe to call twice.")
        .def("cancel", &Module::cancel, py::call_guard<py::gil_scoped_release>(),
             "From any thread: ends the call in progress (FP CANCEL during a finger wait; a backup\n"
             "or restore stops between templates). That call raises CancelledError.")
        .def("__enter__", [](Module& self) -> Module& { return self; }, py::return_value_policy::reference,
             "Returns the module itself.")
        .def("__exit__", [](Module& self, const py::args&) { py::gil_scoped_release release; self.close(); },
             "Closes the module.")
        .def("__repr__", [](const Module& self) {
            // The repr reads port() and is_open() only, so it never talks to the module.
            return "<kelvane.Module " + self.port() + (self.is_open() ? " open>" : " closed>");
        })
        .def("info", [](Module& self) { return InfoDict(Run<Info>(self, [&] { return self.info(); })); },
             "What the module says about itself: a dict with device_name, model, fw_version (None\n"
             "when the module lacks the query), security_level, finger_timeout, enroll_count,\n"
             "template_size and slot_count.")
        .def("enroll_count", [](Module& self) { return Run<int>(self, [&] { return self.enroll_count(); }); },
             "The number of templates the module holds.");
    BindTemplates(module);
    BindBackups(module);
    BindFingers(module);
}

} // namespace kelvane::python
