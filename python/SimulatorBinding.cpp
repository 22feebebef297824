// kelvane.Simulator and kelvane.simulate(): a simulated module in this process for tests.
#include "Bindings.h"

#include <pybind11/stl.h>

#include "kelvane/simulator.hpp"

namespace kelvane::python {

namespace {

// This one function serves both as Simulator's constructor and as kelvane.simulate(), so the two
// share their defaults and their docstring.
std::unique_ptr<Simulator> Simulate(const std::string& model, bool pace, std::uint32_t baud,
                                    int fingerDelayMs, int finger, const std::optional<py::object>& stateFile)
{
    SimulatorOptions options;
    options.model = model;
    options.pace = pace;
    options.baud = baud;
    options.finger_delay_ms = fingerDelayMs;
    options.finger = finger;
    // Both an empty optional and an explicit None mean no state file. Otherwise the path goes
    // through os.fsdecode (PathOf), which needs the GIL and so comes before the release below.
    if (stateFile && !stateFile->is_none())
        options.state_file = PathOf(*stateFile);
    // Only the construction of the Simulator runs without the GIL. All options have been copied
    // into C++ values by then.
    py::gil_scoped_release release;
    return std::make_unique<Simulator>(options);
}

// This docstring is shared by Simulator() and simulate(); a change to one argument list must be
// made to both.
constexpr const char* kSimulateDoc =
    "Starts a simulated module in this process and returns its Simulator: open sim.port with\n"
    "kelvane.Module. model is its model, in any case: KT06, KT17, KT22, KT41, KT63, KT63A,\n"
    "PLX290 or PLX340T (another name raises UsageError; sim.model is the device name it reports);\n"
    "pace gives every byte its wire time at baud; a finger arrives by itself finger_delay_ms\n"
    "after a finger command starts (negative: none comes); state_file keeps its templates\n"
    "and settings between runs.";

} // namespace

void BindSimulator(py::module_& m)
{
    py::class_<Simulator>(m, "Simulator",
                          "A simulated module on a pseudo-terminal (see simulate()). Use it in a with block\n"
                          "(or call stop()).")
        .def(py::init(&Simulate), py::arg("model") = "KT06", py::kw_only(), py::arg("pace") = false,
             py::arg("baud") = 115200, py::arg("finger_delay_ms") = 300, py::arg("finger") = 1,
             py::arg("state_file") = py::none(), kSimulateDoc)
        .def_property_readonly("port", &Simulator::port, "The pseudo-terminal to open with kelvane.Module.")
        .def_property_readonly("model", &Simulator::model, "The device name it reports ('KT41'; a KT22 reports 'KT17').")
        .def_property_readonly("baud", &Simulator::baud, "The rate it answers at.")
        .def("place_finger", &Simulator::place_finger, py::arg("finger"),
             "Places finger (1..59999) on the sensor until a capture takes it or it is lifted.")
        .def("place_unknown_finger", &Simulator::place_unknown_finger, "Places a finger that matches no template.")
        .def("lift_finger", &Simulator::lift_finger, "Lifts the finger.")
        .def("set_auto_finger", &Simulator::set_auto_finger, py::arg("delay_ms"), py::arg("finger") = 1,
             "The finger that arrives by itself delay_ms after a capture starts (negative: none).")
        .def_property_readonly("waiting_for_finger", &Simulator::waiting_for_finger,
                               "True while a command waits for a finger.")
        .def("enroll", &Simulator::enroll, py::arg("slot"), py::arg("finger"),
             "Stores finger's template into slot; False for a slot the model lacks.")
        .def("slots", &Simulator::slots, "The occupied slots.")
        .def("clear_all", &Simulator::clear_all, "Empties every slot.")
        .def("stop", &Simulator::stop, py::call_guard<py::gil_scoped_release>(),
             "Stops the module; its port goes away. Safe to call twice.")
        .def("__enter__", [](Simulator& self) -> Simulator& { return self; }, py::return_value_policy::reference,
             "Returns the simulator itself.")
        .def("__exit__", [](Simulator& self, const py::args&) { py::gil_scoped_release release; self.stop(); },
             "Stops the simulator.")
        .def("__repr__", [](const Simulator& self) { return "<kelvane.Simulator " + self.model() + " " + self.port() + ">"; });
    // These arguments repeat those of the constructor above and must be kept in step with them.
    m.def("simulate", &Simulate, py::arg("model") = "KT06", py::kw_only(), py::arg("pace") = false,
          py::arg("baud") = 115200, py::arg("finger_delay_ms") = 300, py::arg("finger") = 1,
          py::arg("state_file") = py::none(), kSimulateDoc);
}

} // namespace kelvane::python
