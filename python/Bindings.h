// The parts of the Python module kelvane._kelvane, each binding one concern of libkelvane.
#pragma once

#include <pybind11/pybind11.h>

#include <functional>
#include <string>

#include "kelvane/module.hpp"

namespace kelvane::python {

namespace py = pybind11;

// kelvane.Error and its subclasses, and the translation of the library's exceptions to them.
void BindErrors(py::module_& m);
// Command, Answer, Prompt and Progress.
void BindValues(py::module_& m);
// Module.
void BindModule(py::module_& m);
// Simulator and simulate().
void BindSimulator(py::module_& m);
// Store.
void BindStore(py::module_& m);

// The callbacks of a call: a Python callable (or None) called with the GIL taken. The
// callable is borrowed: the caller keeps it alive for the call.
PromptCallback PromptCallbackOf(py::handle callable);
ProgressCallback ProgressCallbackOf(py::handle callable);

// A folder given as str or os.PathLike.
std::string PathOf(const py::object& path);

} // namespace kelvane::python
