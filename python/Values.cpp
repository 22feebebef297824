// What calls return and callbacks receive: Command, Answer, Prompt and Progress.
#include "Bindings.h"

#include <pybind11/stl.h>

namespace kelvane::python {

namespace {

// Pairs a Python enum member name with the Command it stands for.
struct CommandName
{
    const char* python;
    Command command;
};

// The Python names of the commands send() runs (kelvane.Command.GET_ENROLL_COUNT).
constexpr CommandName kCommands[] = {
    {"VERIFY", Command::Verify},
    {"IDENTIFY", Command::Identify},
    {"ENROLL", Command::Enroll},
    {"ENROLL_ONE_TIME", Command::EnrollOneTime},
    {"CLEAR_TEMPLATE", Command::ClearTemplate},
    {"CLEAR_ALL_TEMPLATE", Command::ClearAllTemplate},
    {"GET_EMPTY_ID", Command::GetEmptyId},
    {"GET_TEMPLATE_STATUS", Command::GetTemplateStatus},
    {"GET_BROKEN_TEMPLATE", Command::GetBrokenTemplate},
    {"SET_SECURITY_LEVEL", Command::SetSecurityLevel},
    {"GET_SECURITY_LEVEL", Command::GetSecurityLevel},
    {"SET_FINGER_TIME_OUT", Command::SetFingerTimeOut},
    {"GET_FINGER_TIME_OUT", Command::GetFingerTimeOut},
    {"SET_DEVICE_ID", Command::SetDeviceId},
    {"GET_DEVICE_ID", Command::GetDeviceId},
    {"GET_FW_VERSION", Command::GetFwVersion},
    {"FINGER_DETECT", Command::FingerDetect},
    {"SET_BAUD_RATE", Command::SetBaudRate},
    {"SET_DUPLICATION_CHECK", Command::SetDuplicationCheck},
    {"GET_DUPLICATION_CHECK", Command::GetDuplicationCheck},
    {"ENTER_STANDBY_MODE", Command::EnterStandbyMode},
    {"ENROLL_AND_STORE_IN_RAM", Command::EnrollAndStoreInRam},
    {"SET_OPERATION_MODE", Command::SetOperationMode},
    {"GET_OPERATION_MODE", Command::GetOperationMode},
    {"GET_DEVICE_NAME", Command::GetDeviceName},
    {"IDENTIFY_FREE", Command::IdentifyFree},
    {"GET_ENROLL_COUNT", Command::GetEnrollCount},
    {"CHANGE_TEMPLATE", Command::ChangeTemplate},
};

// PromptKind::Other, and any value the switch does not list, both end at the "other" return below.
const char* PromptKindName(PromptKind kind)
{
    switch (kind) {
    case PromptKind::InputFinger: return "input_finger";
    case PromptKind::TwoMore: return "two_more";
    case PromptKind::OneMore: return "one_more";
    case PromptKind::ReleaseFinger: return "release_finger";
    case PromptKind::CaptureAgain: return "capture_again";
    case PromptKind::Other: break;
    }
    return "other";
}

// A Phase value the switch does not list yields an empty string, which also shows up in Progress's
// repr.
const char* PhaseName(Phase phase)
{
    switch (phase) {
    case Phase::Reading: return "reading";
    case Phase::Writing: return "writing";
    case Phase::Verifying: return "verifying";
    case Phase::Removing: return "removing";
    }
    return "";
}

py::bytes Bytes(const std::vector<std::uint8_t>& bytes)
{
    return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Only the Commands listed in kCommands become members of kelvane.Command. Any other value can
// still be returned (Answer.command), but it has no Python name.
void BindCommand(py::module_& m)
{
    py::enum_<Command> command(m, "Command",
                               "The module's commands that Module.send() runs (the value is the command's code).");
    for (const CommandName& entry : kCommands)
        command.value(entry.python, entry.command);
    command.def_property_readonly(
        "table_name", [](Command c) { return std::string(command_name(c)); },
        "The command's name in the command table, as kelvane-cli names it ('get-enroll-count').");
}

void BindAnswer(py::module_& m)
{
    py::class_<Answer>(m, "Answer", "The module's answer to a command of Module.send().")
        .def_readonly("command", &Answer::command, "The command answered.")
        .def_readonly("ok", &Answer::ok, "True when the module answered with success.")
        .def_readonly("ret", &Answer::ret, "The answer's RET word.")
        .def_readonly("dat", &Answer::dat, "The answer's DAT word (the value asked for, or the result code).")
        .def_readonly("dat2", &Answer::dat2, "The answer's second DAT word.")
        .def_readonly("result_code", &Answer::result_code,
                      "When the module refused: its result code (the low byte of DAT); else None.")
        .def_readonly("text", &Answer::text, "The answer in English words, on one line.")
        .def_property_readonly("command_packet", [](const Answer& a) { return Bytes(a.command_packet); },
                               "The command packet as sent.")
        .def_property_readonly("response_packet", [](const Answer& a) { return Bytes(a.response_packet); },
                               "The last answer packet as received.")
        .def("__bool__", [](const Answer& a) { return a.ok; }, "True when the module answered with success.")
        .def("__repr__", [](const Answer& a) {
            // The repr gives, for example, "<kelvane.Answer get-enroll-count ok dat=3: ...>", or
            // "refused" in place of "ok" when ok is false.
            return "<kelvane.Answer " + std::string(command_name(a.command)) + (a.ok ? " ok" : " refused") +
                   " dat=" + std::to_string(a.dat) + ": " + a.text + ">";
        });
}

void BindPrompt(py::module_& m)
{
    py::class_<Prompt>(m, "Prompt", "What the person at the sensor is to do while a finger command runs.")
        .def_property_readonly("kind", [](const Prompt& p) { return PromptKindName(p.kind); },
                               "'input_finger', 'two_more', 'one_more', 'release_finger', 'capture_again'\n"
                               "or 'other'.")
        .def_readonly("text", &Prompt::text, "In English: 'Input your finger', 'Two More', ...")
        .def("__str__", [](const Prompt& p) { return p.text; }, "The prompt's text.")
        .def("__repr__", [](const Prompt& p) {
            return "<kelvane.Prompt " + std::string(PromptKindName(p.kind)) + ": " + p.text + ">";
        });
}

void BindProgress(py::module_& m)
{
    py::class_<Progress>(m, "Progress", "How far a backup or a restore has got.")
        .def_property_readonly("phase", [](const Progress& p) { return PhaseName(p.phase); },
                               "'reading' (backup), 'writing', 'verifying' or 'removing' (restore).")
        .def_readonly("slot", &Progress::slot, "The slot just done.")
        .def_readonly("done", &Progress::done, "Templates done in this phase, this one included.")
        .def_readonly("total", &Progress::total, "Templates to do in this phase.")
        .def_readonly("bytes", &Progress::bytes, "Template bytes moved so far in this phase.")
        .def("__repr__", [](const Progress& p) {
            // For example, the repr reads "writing 3/10 (slot 7)" for the third of ten templates
            // written, in slot 7.
            return std::string(PhaseName(p.phase)) + " " + std::to_string(p.done) + "/" +
                   std::to_string(p.total) + " (slot " + std::to_string(p.slot) + ")";
        });
}

} // namespace

void BindValues(py::module_& m)
{
    BindCommand(m);
    BindAnswer(m);
    BindPrompt(m);
    BindProgress(m);
}

// A None callable gives an empty PromptCallback. Otherwise the lambda keeps a py::handle, which
// holds no reference of its own, so the callable must outlive the call; the py::object parameters
// of the bindings keep it alive while they run.
PromptCallback PromptCallbackOf(py::handle callable)
{
    if (callable.is_none())
        return {};
    return [callable](const Prompt& prompt) {
        // The callback is called from work that runs without the GIL, so it takes the GIL back
        // before calling into Python.
        py::gil_scoped_acquire gil;
        callable(prompt);
    };
}

ProgressCallback ProgressCallbackOf(py::handle callable)
{
    if (callable.is_none())
        return {};
    // The progress callback works as the prompt callback above does: it holds no reference of its
    // own and takes the GIL before calling Python.
    return [callable](const Progress& progress) {
        py::gil_scoped_acquire gil;
        callable(progress);
    };
}

std::string PathOf(const py::object& path)
{
    // os.fsdecode accepts str, bytes and os.PathLike; bytes are decoded with the filesystem
    // encoding, and any other type raises TypeError.
    return py::module_::import("os").attr("fsdecode")(path).cast<std::string>();
}

} // namespace kelvane::python
