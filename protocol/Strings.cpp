/*
 * Resolves user-visible texts by id through a replaceable lookup, with built-in English texts as
 * the fallback, and a second replaceable lookup for texts worded by a count. Both lookups sit
 * behind one mutex as shared pointers. The setters build the new copy before locking; the readers
 * copy the pointer under the lock and call it after releasing, so a replacement during a call
 * keeps the old lookup alive until that call returns. LoadNumerusStr falls back to LoadStr, which
 * in turn falls back to the built-in table.
 */
#include "protocol/Strings.h"

#include <memory>
#include <mutex>

#include "res/ResourceIds.h"

namespace {

// Pairs an id with a static text that lives as long as the program.
struct BuiltInText
{
    int id;
    const char* text;
};

// English texts of the ids the protocol layer shows by itself, so that it works without the
// dialog's string table.
constexpr BuiltInText kBuiltIn[] = {
    {IDS_SEND_FAILED, "Fail in sending a command packet !"},
    {IDS_COMMUNICATION_ERROR, "Communication Error"},
    {IDS_CHECK_CONNECTION, "Please check connection with the device !"},
    {IDS_ERR_VERIFY_NG, "Verify NG"},
    {IDS_ERR_IDENTIFY_NG, "Identify NG"},
    {IDS_ERR_NO_EMPTY_TEMPLATE, "Empty Template no Exist"},
    {IDS_ERR_NO_BROKEN_TEMPLATE, "Broken Template no Exist"},
    {IDS_ERR_TEMPLATE_EXISTS, "Template of this ID Already Exist"},
    {IDS_ERR_TEMPLATE_EMPTY, "This Template is Already Empty"},
    {IDS_ERR_INVALID_TEMPLATE_NO, "Invalid Template No"},
    {IDS_ERR_ALL_TEMPLATES_EMPTY, "All Templates are Empty"},
    {IDS_ERR_INVALID_TEMPLATE_DATA, "Invalid Template Data"},
    {IDS_ERR_INVALID_SECURITY_LEVEL, "Invalid Security Level"},
    {IDS_ERR_DUPLICATED_ID, "Duplicated ID : "},
    {IDS_ERR_INVALID_TIME_OUT, "Invalid Time Out Value"},
    {IDS_ERR_BAD_QUALITY, "Bad Quality Image"},
    {IDS_ERR_SMALL_LINES, "Small line Image"},
    {IDS_ERR_TOO_FAST, "Too fast swiping"},
    {IDS_ERR_TIME_OUT, "Time Out"},
    {IDS_ERR_GENERALIZE_FAIL, "Fail to Generalize"},
    {IDS_ERR_NOT_AUTHORIZED, "Device not authorized."},
    {IDS_ERR_DEVICE_ID_NOT_SET, "Device ID yet not set"},
    {IDS_ERR_EXCEPTION_ERROR, "Exception Error "},
    {IDS_ERR_MEMORY_ERROR, "Memory Error "},
    {IDS_ERR_INVALID_DUPLICATION_OPTION, "Invalid Duplication Check Option"},
    {IDS_ERR_INVALID_PARAMETER, "Invalid Parameter"},
    {IDS_ERR_FINGER_NOT_RELEASED, "No Release Finger Fail"},
    {IDS_ERR_INTERNAL_ERROR, "Internal Error."},
    {IDS_ERR_CANCELLED, "Cancelled."},
    {IDS_ERR_INVALID_OPERATION_MODE, "Invalid Operation Mode"},
    {IDS_ERR_PASSWORD_NOT_SET, "Password was not set."},
    {IDS_ERR_FINGER_NOT_DETECTED, "Finger is not detected."},
    {IDS_ERR_FAIL, "Fail"},
    {IDS_COMMAND_SEND_FAILED, "Fail in sending a command packet !"},
};

std::mutex g_lookupMutex;
std::shared_ptr<const StringLookup> g_lookup; // null: built-in texts
std::shared_ptr<const NumerusLookup> g_numerusLookup; // null: LoadStr

// Linear search in table order, so the first entry of an id wins; an id not in the table gives an
// empty string.
std::string BuiltInStr(int id)
{
    for (const BuiltInText& entry : kBuiltIn)
        if (entry.id == id)
            return entry.text;
    return {};
}

} // namespace

void SetStringLookup(StringLookup lookup)
{
    // The function is moved into a shared copy before the lock is taken, so the lock covers only
    // the pointer swap; an empty function stores null.
    std::shared_ptr<const StringLookup> next;
    if (lookup)
        next = std::make_shared<const StringLookup>(std::move(lookup));
    std::lock_guard<std::mutex> lock(g_lookupMutex);
    g_lookup = std::move(next);
}

std::string LoadStr(int id)
{
    std::shared_ptr<const StringLookup> lookup;
    {
        std::lock_guard<std::mutex> lock(g_lookupMutex);
        lookup = g_lookup;
    }
    // Called outside the lock: the lookup may take its own locks or be slow.
    return lookup ? (*lookup)(id) : BuiltInStr(id);
}

void SetNumerusLookup(NumerusLookup lookup)
{
    std::shared_ptr<const NumerusLookup> next;
    if (lookup)
        next = std::make_shared<const NumerusLookup>(std::move(lookup));
    std::lock_guard<std::mutex> lock(g_lookupMutex);
    g_numerusLookup = std::move(next);
}

std::string LoadNumerusStr(int id, long long count)
{
    std::shared_ptr<const NumerusLookup> lookup;
    {
        std::lock_guard<std::mutex> lock(g_lookupMutex);
        lookup = g_numerusLookup;
    }
    // Without a numerus lookup the count is ignored: the plain text is returned, the same for
    // every number.
    return lookup ? (*lookup)(id, count) : LoadStr(id);
}
