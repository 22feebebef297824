#include "protocol/Strings.h"

#include <memory>
#include <mutex>

namespace {

struct BuiltInText
{
    int id;
    const char* text;
};

// English texts of the ids the protocol layer shows by itself, so that it works without the
// dialog's string table.
constexpr BuiltInText kBuiltIn[] = {
    {183, "Fail in sending a command packet !"},
    {184, "Communication Error"},
    {185, "Please check connection with the device !"},
    {251, "Verify NG"},
    {252, "Identify NG"},
    {253, "Empty Template no Exist"},
    {254, "Broken Template no Exist"},
    {255, "Template of this ID Already Exist"},
    {256, "This Template is Already Empty"},
    {257, "Invalid Template No"},
    {258, "All Templates are Empty"},
    {259, "Invalid Template Data"},
    {260, "Invalid Security Level"},
    {261, "Duplicated ID : "},
    {262, "Invalid Time Out Value"},
    {263, "Bad Quality Image"},
    {264, "Small line Image"},
    {265, "Too fast swiping"},
    {266, "Time Out"},
    {267, "Fail to Generalize"},
    {268, "Device not authorized."},
    {269, "Device ID yet not set"},
    {270, "Exception Error "},
    {271, "Memory Error "},
    {272, "Invalid Duplication Check Option"},
    {273, "Invalid Parameter"},
    {274, "No Release Finger Fail"},
    {275, "Internal Error."},
    {276, "Cancelled."},
    {277, "Invalid Operation Mode"},
    {278, "Password was not set."},
    {279, "Finger is not detected."},
    {280, "Fail"},
    {910, "Fail in sending a command packet !"},
};

std::mutex g_lookupMutex;
std::shared_ptr<const StringLookup> g_lookup; // null: built-in texts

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
