// kelvane.Store: people and their fingers in a store. Its calls release the GIL (a store locked
// by another process is waited for); enroll and identify run as the module's calls do, and
// Ctrl-C cancels them (Interruptible.h).
#include "Bindings.h"
#include "Interruptible.h"

#include <pybind11/stl.h>

#include "kelvane/store.hpp"

namespace kelvane::python {

namespace {

// An empty value becomes None rather than an empty string, so Python can tell "not set" from "set
// to nothing".
py::object OptionalText(const std::optional<std::string>& text)
{
    return text ? py::object(py::str(*text)) : py::none();
}

// These dict keys are the ones the docstrings of people(), remove_person() and enroll() promise;
// all three build their fingers here.
py::dict FingerDict(const EnrolledFinger& finger)
{
    return py::dict(py::arg("finger") = finger.finger, py::arg("slot") = finger.slot,
                    py::arg("model") = finger.model, py::arg("template_size") = finger.template_size,
                    py::arg("enrolled_at") = finger.enrolled_at, py::arg("enrolled_on") = finger.enrolled_on);
}

// Each person's fingers keep the order of person.fingers.
py::dict PersonDict(const Person& person)
{
    py::list fingers;
    for (const EnrolledFinger& finger : person.fingers)
        fingers.append(FingerDict(finger));
    return py::dict(py::arg("name") = person.name, py::arg("external_id") = OptionalText(person.external_id),
                    py::arg("fingers") = fingers);
}

// Two levels can be absent: no match at all gives None, and a match whose slot the store does not
// know gives a dict with person None. finger can be None as well.
py::object MatchDict(const std::optional<Match>& match)
{
    if (!match)
        return py::none();
    py::object person = py::none();
    if (match->person)
        person = py::dict(py::arg("name") = match->person->name,
                          py::arg("external_id") = OptionalText(match->person->external_id));
    return py::dict(py::arg("slot") = match->slot, py::arg("person") = person,
                    py::arg("finger") = OptionalText(match->finger));
}

// This wrapper only releases the GIL around the work, with no stop action, so Ctrl-C does not end
// these calls. The work must not touch Python objects, which is why the callers convert arguments
// before it and build dicts after it.
template <class Result>
Result Quietly(const std::function<Result()>& work)
{
    py::gil_scoped_release release;
    return work();
}

} // namespace

void BindStore(py::module_& m)
{
    py::class_<Store> store(m, "Store",
                            "People, their fingers and the modules that hold them, in a store a site's modules\n"
                            "share: SQLite on one machine, PostgreSQL for several stations. A finger enrolled\n"
                            "by name gets one slot for the whole fleet, the same on every module of its model.\n"
                            "Templates are sealed with the site's key file; names are not encrypted.");
    store
        .def(py::init([](const py::object& url, const py::object& keyFile) {
                 // Both arguments are converted while the GIL is held, because cast and PathOf
                 // call into Python. None is passed on as an empty string.
                 const std::string where = url.is_none() ? std::string() : url.cast<std::string>();
                 const std::string key = keyFile.is_none() ? std::string() : PathOf(keyFile);
                 // Opening may wait for a store locked by another process, so the GIL is released
                 // for that wait.
                 py::gil_scoped_release release;
                 return Store(where, key);
             }),
             py::arg("url") = py::none(), py::arg("key_file") = py::none(),
             "Opens the store at url ('sqlite:/path/store.db', 'postgresql://...', a libpq conninfo;\n"
             "None: KELVANE_STORE, else ~/.local/share/kelvane/store.db), made on first use, with the\n"
             "site key in key_file (None: KELVANE_STORE_KEY, else ~/.config/kelvane/store.key).\n"
             "Raises StoreError.")
        .def_property_readonly("url", &Store::url, "The store's URL, without a password.")
        .def("__repr__", [](const Store& self) { return "<kelvane.Store " + self.url() + ">"; })
        .def("add_person",
             [](Store& self, const std::string& name, std::optional<std::string> externalId) {
                 // externalId is an empty std::optional when external_id is None.
                 return PersonDict(Quietly<Person>([&] { return self.add_person(name, externalId); }));
             },
             py::arg("name"), py::arg("external_id") = py::none(),
             "Adds a person (a name unique in the store, without control bytes; external_id an\n"
             "identifier of one's own). Returns {'name', 'external_id', 'fingers'}; raises StoreError\n"
             "when the name is taken.")
        .def("people",
             [](Store& self) {
                 py::list people;
                 // The loop runs over the vector Quietly returned, after the GIL is back, so each
                 // person's dict is built with the GIL held.
                 for (const Person& person : Quietly<std::vector<Person>>([&] { return self.people(); }))
                     people.append(PersonDict(person));
                 return people;
             },
             "Every person, by name: {'name', 'external_id', 'fingers'}, each finger\n"
             "{'finger', 'slot', 'model', 'template_size', 'enrolled_at', 'enrolled_on'}.")
        .def("rename_person",
             [](Store& self, const std::string& oldName, const std::string& newName) {
                 Quietly<void>([&] { self.rename_person(oldName, newName); });
             },
             py::arg("old_name"), py::arg("new_name"),
             "Renames a person; UnknownPersonError when there is none of old_name.")
        .def("remove_person",
             [](Store& self, const std::string& name) {
                 py::list removed;
                 // The removed fingers are returned in the same dict form as people(), taken from
                 // what remove_person returns.
                 for (const EnrolledFinger& finger :
                      Quietly<std::vector<EnrolledFinger>>([&] { return self.remove_person(name); }))
                     removed.append(FingerDict(finger));
                 return removed;
             },
             py::arg("name"),
             "Removes the person and erases their templates from the store at once; returns the\n"
             "fingers removed. Their slots stay on the modules that hold them until cleared there.")
        .def("enroll",
             [](Store& self, Module& module, const std::string& person, const std::string& finger,
                const py::object& onPrompt) {
                 // Enrolment waits for a finger on the module, so it runs like Module's own calls:
                 // Ctrl-C cancels through module.cancel(), not through the store.
                 const EnrolledFinger enrolled = RunInterruptible<EnrolledFinger>(
                     [&] { return self.enroll(module, person, finger, PromptCallbackOf(onPrompt)); },
                     [&module](std::thread::id) { module.cancel(); });
                 return FingerDict(enrolled);
             },
             py::arg("module"), py::arg("person"), py::arg("finger"), py::arg("on_prompt") = py::none(),
             "Enrols person's finger ('right-index', 'left-thumb', ...) on module into the finger's\n"
             "fleet slot (three placements; on_prompt(Prompt) says when), reads the template back and\n"
             "stores it sealed. Returns the finger as people() gives it. A refusal raises RefusedError,\n"
             "no valid answer PortError; when the module may hold a template the store does not keep,\n"
             "the message names the slot to clear.")
        .def("who", [](Store& self, int slot) { return MatchDict(Quietly<std::optional<Match>>([&] { return self.who(slot); })); },
             py::arg("slot"),
             "The person and finger in a fleet slot: {'slot', 'person': {'name', 'external_id'},\n"
             "'finger'}, or None.")
        .def("identify",
             [](Store& self, Module& module, const py::object& onPrompt) {
                 // Identify runs the same way as enroll, cancellable through the module. MatchDict
                 // then turns an empty result into None.
                 return MatchDict(RunInterruptible<std::optional<Match>>(
                     [&] { return self.identify(module, PromptCallbackOf(onPrompt)); }, [&module](std::thread::id) { module.cancel(); }));
             },
             py::arg("module"), py::arg("on_prompt") = py::none(),
             "Identifies the finger placed on module and answers with its person:\n"
             "{'slot', 'person': {'name', 'external_id'} or None, 'finger'}; None when no template\n"
             "matches. person is None when the module's slot is not the store's.")
        .def("import_backup",
             [](Store& self, const py::object& folder, const py::object& names) {
                 // Both paths are required here, unlike Store's key_file, and both are converted
                 // before the GIL is released.
                 const std::string path = PathOf(folder), namesPath = PathOf(names);
                 const ImportResult result = Quietly<ImportResult>([&] { return self.import_backup(path, namesPath); });
                 return py::dict(py::arg("model") = result.model, py::arg("adopted") = result.adopted,
                                 py::arg("already") = result.already, py::arg("unnamed") = result.unnamed);
             },
             py::arg("folder"), py::arg("names"),
             "Adopts a backup folder's templates (checked as a restore checks them) into the store,\n"
             "each as the person and finger the names file (CSV rows slot,name,finger) says, in its\n"
             "slot. Nothing is written when a check fails (FileError names the file and line).\n"
             "Returns {'model', 'adopted', 'already', 'unnamed'} (slots).")
        .def("export_backup",
             [](Store& self, const py::object& folder, std::optional<std::string> model) {
                 const std::string path = PathOf(folder);
                 const ExportResult result =
                     Quietly<ExportResult>([&] { return self.export_backup(path, model.value_or("")); });
                 return py::dict(py::arg("folder") = result.folder, py::arg("model") = result.model,
                                 py::arg("slots") = result.slots, py::arg("manifest") = result.manifest);
             },
             py::arg("folder"), py::arg("model") = py::none(),
             "One model's fleet slots (None: the one model the store holds) as a whole backup folder\n"
             "that Module.restore() takes without any store. Returns {'folder', 'model', 'slots',\n"
             "'manifest'}.")
        .def("audit",
             [](Store& self) {
                 py::list entries;
                 // Entries keep the order audit() returns them in, and each becomes a four-key
                 // dict.
                 for (const AuditEntry& entry : Quietly<std::vector<AuditEntry>>([&] { return self.audit(); }))
                     entries.append(py::dict(py::arg("time") = entry.time, py::arg("actor") = entry.actor,
                                             py::arg("action") = entry.action, py::arg("subject") = entry.subject));
                 return entries;
             },
             "The audit log, oldest first: {'time', 'actor', 'action', 'subject'}.");
}

} // namespace kelvane::python
