// kelvane._kelvane: the compiled part of the Python package kelvane.
#include "Bindings.h"

#include "kelvane/version.hpp"

PYBIND11_MODULE(_kelvane, m)
{
    using namespace kelvane::python;
    m.doc() = "Fingerprint sensor modules on serial ports (the compiled part of the kelvane package).";
    m.attr("__version__") = KELVANE_VERSION_STRING;
    BindErrors(m);
    BindValues(m);
    BindModule(m);
    BindSimulator(m);
    BindStore(m);
}
