#include "ops/Manifest.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>

#include <nlohmann/json.hpp>

#include "data/TemplateFile.h"

namespace ops {

namespace {

constexpr const char* kFormat = "kelvane-backup";
constexpr int kVersion = 2;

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

std::string Sha256Hex(const std::uint8_t* bytes, std::size_t count)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes, count, digest, &length, EVP_sha256(), nullptr);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 0xF];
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

std::string ManifestText(const Manifest& manifest)
{
    constexpr auto replace = nlohmann::json::error_handler_t::replace;
    nlohmann::ordered_json head;
    head["format"] = kFormat;
    head["version"] = kVersion;
    head["complete"] = manifest.complete;
    head["device_name"] = manifest.deviceName;
    head["model"] = manifest.model;
    head["template_size"] = manifest.templateSize;
    head["count"] = manifest.files.size();
    head["created_utc"] = manifest.createdUtc.empty() ? UtcNow() : manifest.createdUtc;
    std::string text = head.dump(2, ' ', false, replace);
    text.erase(text.find_last_of('}')); // the lists follow before the object closes
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    // One entry per line keeps a manifest of thousands of templates readable and diffable.
    auto list = [&](const char* key, const std::vector<std::string>& entries) {
        text += ",\n  \"" + std::string(key) + "\": [";
        for (std::size_t i = 0; i < entries.size(); ++i)
            text += (i ? ",\n    " : "\n    ") + entries[i];
        text += entries.empty() ? "]" : "\n  ]";
    };
    std::vector<std::string> entries;
    for (const ManifestFile& file : manifest.files)
        entries.push_back(nlohmann::ordered_json{{"name", file.name}, {"slot", file.slot},
                                                 {"size", file.size}, {"sha256", file.sha256}}
                              .dump(-1, ' ', false, replace));
    list("files", entries);
    entries.clear();
    for (const ManifestGap& gap : manifest.notSaved)
        entries.push_back(nlohmann::ordered_json{{"slot", gap.slot}, {"reason", gap.reason}}
                              .dump(-1, ' ', false, replace));
    list("not_saved", entries);
    return text + "\n}\n";
}

bool WriteManifest(const std::string& folder, const Manifest& manifest, std::string* error)
{
    const std::string path = ManifestPath(folder);
    const std::string text = ManifestText(manifest);
    CAtomicFileWriter writer;
    if (!writer.Open(path) || !writer.Write(text.data(), text.size()) || !writer.Commit()) {
        if (error)
            *error = writer.ErrorText();
        return false;
    }
    return true;
}

bool ParseManifest(const std::string& text, Manifest* manifest, std::string* error)
{
    try {
        const nlohmann::json doc = nlohmann::json::parse(text);
        if (doc.at("format").get<std::string>() != kFormat) {
            *error = "format";
            return false;
        }
        const int version = doc.at("version").get<int>();
        if (version < 1 || version > kVersion) {
            *error = "version " + std::to_string(version);
            return false;
        }
        Manifest read;
        read.complete = version == 1 || doc.at("complete").get<bool>();
        read.deviceName = doc.at("device_name").get<std::string>();
        read.model = doc.at("model").get<std::string>();
        read.templateSize = doc.at("template_size").get<int>();
        read.createdUtc = doc.value("created_utc", "");
        std::set<int> slots;
        for (const auto& entry : doc.at("files")) {
            ManifestFile file;
            file.name = entry.at("name").get<std::string>();
            file.slot = entry.at("slot").get<int>();
            file.size = entry.at("size").get<std::uint64_t>();
            file.sha256 = entry.at("sha256").get<std::string>();
            if (file.slot < 0 || file.name != TemplateFileName(file.slot) ||
                !slots.insert(file.slot).second) {
                *error = file.name;
                return false;
            }
            read.files.push_back(std::move(file));
        }
        if (doc.at("count").get<std::size_t>() != read.files.size()) {
            *error = "count";
            return false;
        }
        if (version > 1)
            for (const auto& entry : doc.at("not_saved"))
                read.notSaved.push_back(
                    {entry.at("slot").get<int>(), entry.at("reason").get<std::string>()});
        *manifest = std::move(read);
    } catch (const nlohmann::json::exception& e) {
        *error = e.what();
        return false;
    }
    return true;
}

} // namespace ops
