/*
 * Writes and reads the manifest.json of a backup folder. EmitManifest builds the text in order: a
 * header object, then one line for each entry of the files, not_saved and not_covered lists.
 * ManifestText gathers those pieces into one string, and WriteManifest passes them to an atomic
 * file writer in chunks. ParseManifest reads a manifest back and checks its form before handing
 * any of it to the caller. Sha256Hex, TemplateFileName and IsNumberedFileName supply the digests
 * and names that the manifest records and checks.
 */
#include "ops/Manifest.h"

#include <sha2.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <set>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "files/TemplateFile.h"

namespace ops {

namespace {

constexpr const char* kFormat = "kelvane-backup";
constexpr int kVersion = 2;

// Seconds resolution only; gmtime_r is the reentrant form. The 20-character result, such as
// "2024-05-01T09:30:00Z" plus its terminator, fits the 32-byte buffer.
std::string UtcNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

} // namespace

// Hashes the bytes in one pass and writes each digest byte as two hex digits. A count of zero
// still yields the 64-digit digest of empty input.
std::string Sha256Hex(const std::uint8_t* bytes, std::size_t count)
{
    std::uint8_t digest[SHA256_DIGEST_LENGTH];
    SHA2_CTX context;
    SHA256Init(&context);
    SHA256Update(&context, bytes, count);
    SHA256Final(digest, &context);
    static const char digits[] = "0123456789abcdef";
    // Sized at once: grown a character at a time it kept room for 120, and a backup keeps one
    // for every template until its manifest is written.
    std::string hex(2 * sizeof digest, '0');
    for (std::size_t i = 0; i < sizeof digest; ++i) {
        // High nibble first, so the byte 0x3C becomes "3c".
        hex[2 * i] = digits[digest[i] >> 4];
        hex[2 * i + 1] = digits[digest[i] & 0xF];
    }
    return hex;
}

std::string TemplateFileName(int slot)
{
    return BulkTemplateFileName("", slot).substr(1); // "/0001.fpt" without its separator
}

std::string ManifestPath(const std::string& folder)
{
    return folder + "/" + MANIFEST_NAME;
}

// At least one character must precede ".fpt", so ".fpt" alone (size 4) fails. Every character
// before it must be a digit, so "12a.fpt" fails while "0.fpt" passes. The range and the number of
// leading zeros are not checked.
bool IsNumberedFileName(const std::string& name)
{
    if (name.size() < 5 || name.compare(name.size() - 4, 4, ".fpt") != 0)
        return false;
    return std::all_of(name.begin(), name.end() - 4, [](char c) { return c >= '0' && c <= '9'; });
}

namespace {

// The manifest's text in pieces, in order, to out: a manifest of thousands of templates is
// written as it is made, never held whole in memory.
void EmitManifest(const Manifest& manifest, const std::function<void(const std::string&)>& out)
{
    // With replace, invalid UTF-8 in a string field is substituted while dumping instead of
    // throwing.
    constexpr auto replace = nlohmann::json::error_handler_t::replace;
    nlohmann::ordered_json head;
    head["format"] = kFormat;
    head["version"] = kVersion;
    head["complete"] = manifest.complete;
    head["device_name"] = manifest.deviceName;
    head["model"] = manifest.model;
    head["template_size"] = manifest.templateSize;
    // ParseManifest rejects a manifest whose count differs from the number of files entries.
    head["count"] = manifest.files.size();
    // An empty createdUtc is filled at emit time, so two calls on the same manifest can give
    // different stamps.
    head["created_utc"] = manifest.createdUtc.empty() ? UtcNow() : manifest.createdUtc;
    std::string text = head.dump(2, ' ', false, replace);
    // An indented dump ends in "\n}". Cutting at the last '}' and trimming the whitespace leaves
    // the text ending just after the created_utc value, ready for the ",\n" that opens each list.
    text.erase(text.find_last_of('}')); // the lists follow before the object closes
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    out(text);
    // One entry per line keeps a manifest of thousands of templates readable and diffable.
    auto list = [&](const char* key, std::size_t count, const auto& entry) {
        out(",\n  \"" + std::string(key) + "\": [");
        for (std::size_t i = 0; i < count; ++i)
            out((i ? ",\n    " : "\n    ") + entry(i).dump(-1, ' ', false, replace));
        out(count == 0 ? "]" : "\n  ]");
    };
    list("files", manifest.files.size(), [&](std::size_t i) {
        const ManifestFile& file = manifest.files[i];
        return nlohmann::ordered_json{
            {"name", file.name}, {"slot", file.slot}, {"size", file.size}, {"sha256", file.sha256}};
    });
    list("not_saved", manifest.notSaved.size(), [&](std::size_t i) {
        const ManifestGap& gap = manifest.notSaved[i];
        return nlohmann::ordered_json{{"slot", gap.slot}, {"reason", gap.reason}};
    });
    list("not_covered", manifest.notCovered.size(),
         [&](std::size_t i) { return nlohmann::ordered_json(manifest.notCovered[i]); });
    out("\n}\n");
}

} // namespace

// Holds the whole text in memory, unlike WriteManifest.
std::string ManifestText(const Manifest& manifest)
{
    std::string text;
    EmitManifest(manifest, [&](const std::string& piece) { text += piece; });
    return text;
}

// Once ok turns false, each later Write is skipped by the short-circuit and Commit is never
// called, so the first failure's text reaches *error. error may be null.
bool WriteManifest(const std::string& folder, const Manifest& manifest, std::string* error)
{
    CAtomicFileWriter writer;
    bool ok = writer.Open(ManifestPath(folder));
    std::string chunk; // pieces gathered into writes of a few KiB
    // Writes once at least 16 KiB has gathered; the final call writes whatever is left, even
    // nothing.
    auto flushChunk = [&] {
        ok = ok && writer.Write(chunk.data(), chunk.size());
        chunk.clear();
    };
    EmitManifest(manifest, [&](const std::string& piece) {
        chunk += piece;
        if (chunk.size() >= 16 * 1024)
            flushChunk();
    });
    flushChunk();
    if (!ok || !writer.Commit()) {
        if (error)
            *error = writer.ErrorText();
        return false;
    }
    return true;
}

namespace {

// The manifest's numbers are whole and in range. The library would convert any other number
// (1.5, 1e300, a count past the type) without a word, out of range even with undefined
// behaviour; such a manifest is not one of ours.
template <typename Number>
Number WholeNumberAt(const nlohmann::json& object, const char* key)
{
    // at() throws json's own exception when the key is missing. Floats, strings and booleans give
    // fits false. Values outside Number, such as -1 for size_t or 3000000000 for int, throw
    // std::out_of_range, which ParseManifest also catches.
    const nlohmann::json& value = object.at(key);
    const bool fits = value.is_number_unsigned()  ? std::in_range<Number>(value.get<std::uint64_t>())
                      : value.is_number_integer() ? std::in_range<Number>(value.get<std::int64_t>())
                                                  : false;
    if (!fits)
        throw std::out_of_range(std::string(key) + ": " + value.dump());
    return value.get<Number>();
}

} // namespace

// *error is written without a null check, so it must point somewhere. *manifest is assigned only
// after every check passes and is untouched on failure.
bool ParseManifest(const std::string& text, Manifest* manifest, std::string* error)
{
    try {
        const nlohmann::json doc = nlohmann::json::parse(text);
        if (doc.at("format").get<std::string>() != kFormat) {
            *error = "format";
            return false;
        }
        const int version = WholeNumberAt<int>(doc, "version");
        // Versions 1 through kVersion (2) are accepted, and a newer one is refused by number.
        if (version < 1 || version > kVersion) {
            *error = "version " + std::to_string(version);
            return false;
        }
        Manifest read;
        // Version 1 reads as complete without looking for the key, while version 2 requires a
        // boolean "complete".
        read.complete = version == 1 || doc.at("complete").get<bool>();
        read.deviceName = doc.at("device_name").get<std::string>();
        read.model = doc.at("model").get<std::string>();
        read.templateSize = WholeNumberAt<int>(doc, "template_size");
        // The only optional header field; when it is absent the value is empty.
        read.createdUtc = doc.value("created_utc", "");
        std::set<int> slots;
        for (const auto& entry : doc.at("files")) {
            ManifestFile file;
            file.name = entry.at("name").get<std::string>();
            file.slot = WholeNumberAt<int>(entry, "slot");
            file.size = WholeNumberAt<std::uint64_t>(entry, "size");
            file.sha256 = entry.at("sha256").get<std::string>();
            // A negative slot, a name other than the canonical one (slot 12 must be named
            // "0012.fpt"), or a slot seen before fails with the file's name.
            if (file.slot < 0 || file.name != TemplateFileName(file.slot) ||
                !slots.insert(file.slot).second) {
                *error = file.name;
                return false;
            }
            read.files.push_back(std::move(file));
        }
        // Compared only after every file has been parsed; a negative count throws through
        // WholeNumberAt.
        if (WholeNumberAt<std::size_t>(doc, "count") != read.files.size()) {
            *error = "count";
            return false;
        }
        // Version 2 requires not_saved. Its slots are read as whole ints but are neither range-
        // nor duplicate-checked.
        if (version > 1)
            for (const auto& entry : doc.at("not_saved"))
                read.notSaved.push_back(
                    {WholeNumberAt<int>(entry, "slot"), entry.at("reason").get<std::string>()});
        // Absent from the manifests written before it was named: none.
        if (version > 1 && doc.contains("not_covered")) {
            // Seeded with the backup's own names, so an entry that repeats a file or an earlier
            // entry fails the insert.
            std::set<std::string> names;
            for (const ManifestFile& file : read.files)
                names.insert(file.name);
            for (const auto& entry : doc.at("not_covered")) {
                std::string name = entry.get<std::string>();
                if (!IsNumberedFileName(name) || !names.insert(name).second) {
                    *error = "not_covered: " + name;
                    return false;
                }
                read.notCovered.push_back(std::move(name));
            }
            // A complete manifest cannot also name foreign files.
            if (read.complete && !read.notCovered.empty()) {
                *error = "complete with not_covered";
                return false;
            }
        }
        *manifest = std::move(read);
    } catch (const nlohmann::json::exception& e) {
        *error = e.what();
        return false;
    } catch (const std::out_of_range& e) {
        *error = e.what();
        return false;
    }
    return true;
}

} // namespace ops
