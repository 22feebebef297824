// kelvane.Error and its subclasses. Each exception carries kind ("refused", "usage", "port",
// "file", "interrupted") and result_code (the module's result code, or None), as the C++ ones do.
#include "Bindings.h"

#include "kelvane/error.hpp"
#include "kelvane/store.hpp"

namespace kelvane::python {

namespace {

// The exception types live as long as the process (never released: no reference is dropped
// after the interpreter has gone).
py::handle g_error, g_refused, g_usage, g_port, g_file, g_cancelled, g_store, g_unknown_person;

// Creates the type kelvane.<name>, with bases given either as one type or as a tuple, binds it on
// the module under the bare name and returns the new reference, which is never released. A null
// result means Python has already set an error, so it is thrown as error_already_set.
py::handle NewError(py::module_& m, const char* name, py::handle bases, const char* doc)
{
    const std::string qualified = std::string("kelvane.") + name;
    PyObject* type = PyErr_NewExceptionWithDoc(qualified.c_str(), doc, bases.ptr(), nullptr);
    if (!type)
        throw py::error_already_set();
    m.attr(name) = py::handle(type);
    return type;
}

// Builds an instance from the message, fills kind with the library's name for the error kind and
// result_code with the code or None, then sets it as the pending Python exception. The translator
// then returns normally.
void Raise(py::handle type, const Error& error)
{
    py::object exception = type(error.what());
    exception.attr("kind") = error_kind_name(error.kind());
    exception.attr("result_code") = error.result_code() ? py::object(py::int_(*error.result_code())) : py::none();
    PyErr_SetObject(type.ptr(), exception.ptr());
}

// The clauses are tried in order and the first match picks the Python type; Error comes last, so
// it takes only what none above matched. An exception that is no Error leaves Translate, and
// pybind11 passes it on to its other translators; a null pointer does nothing.
void Translate(std::exception_ptr thrown)
{
    try {
        if (thrown)
            std::rethrow_exception(thrown);
    } catch (const RefusedError& e) {
        Raise(g_refused, e);
    } catch (const UsageError& e) {
        Raise(g_usage, e);
    } catch (const PortError& e) {
        Raise(g_port, e);
    } catch (const FileError& e) {
        Raise(g_file, e);
    } catch (const CancelledError& e) {
        Raise(g_cancelled, e);
    } catch (const UnknownPersonError& e) {
        Raise(g_unknown_person, e);
    } catch (const StoreError& e) {
        Raise(g_store, e);
    } catch (const Error& e) {
        Raise(g_error, e);
    }
}

} // namespace

void BindErrors(py::module_& m)
{
    g_error = NewError(m, "Error", PyExc_Exception,
                       "A failure of the module, its port or a file. str() says in English what failed\n"
                       "and why; kind is one of 'refused', 'usage', 'port', 'file', 'interrupted', 'store',\n"
                       "and result_code the module's result code when it refused (else None).");
    // Class-level defaults, so an instance raised from Python code rather than through Raise still
    // has both attributes.
    g_error.attr("kind") = "";
    g_error.attr("result_code") = py::none();
    g_refused = NewError(m, "RefusedError", g_error,
                         "The module refused (result_code says why), lacks the command, or the data\n"
                         "does not fit its model.");
    // Also a ValueError, so Python code that catches ValueError catches these mistakes too.
    g_usage = NewError(m, "UsageError", py::make_tuple(g_error, py::handle(PyExc_ValueError)),
                       "A value out of range, or a call on a closed module: the caller's mistake.");
    g_port = NewError(m, "PortError", g_error,
                      "The port cannot be opened, or the module gave no valid answer on it.");
    g_file = NewError(m, "FileError", g_error,
                      "A file or folder cannot be read or written, or is no whole backup.");
    g_cancelled = NewError(m, "CancelledError", g_error,
                           "Module.cancel() ended the call (Ctrl-C raises KeyboardInterrupt instead).");
    g_store = NewError(m, "StoreError", g_error,
                       "The store failed: it cannot be opened or reached, is no store or of a newer version,\n"
                       "is locked beyond its time-out, the key file is missing or not its key, a sealed\n"
                       "template does not open, or a name is taken or not allowed.");
    // Also a KeyError, as a missing key would be in a mapping.
    g_unknown_person = NewError(m, "UnknownPersonError", py::make_tuple(g_store, py::handle(PyExc_KeyError)),
                                "No person of that name is in the store (also a KeyError).");
    // str() as every other error's: the message, not KeyError's quoted form.
    g_unknown_person.attr("__str__") = py::handle(PyExc_Exception).attr("__str__");
    // Registered only after every handle above is set, since Translate reads them.
    py::register_exception_translator(Translate);
}

} // namespace kelvane::python
