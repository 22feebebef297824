/*
 * Writes and reads the manifest of a backup folder. WriteManifest builds the JSON by hand so it
 * can stream: it dumps the header object, cuts off its closing brace, and then appends one "files"
 * entry per slot. Each file is hashed by HashTemplateFile on the way, and everything goes through
 * an atomic writer that commits only at the end. ReadManifest parses the whole file with
 * nlohmann::json. It checks the format tag and the required fields, that each entry's name is the
 * one its slot yields, and that "count" equals the number of entries. Any JSON error becomes a
 * file failure.
 */
#include "cli/Manifest.h"

#include <QByteArrayView>
#include <QCryptographicHash>
#include <QDateTime>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "cli/TemplateFileText.h"
#include "cli/Texts.h"
#include "data/TemplateFile.h"
#include "protocol/Session.h"
#include "res/ResourceIds.h"

namespace cli {

namespace {

constexpr const char* kFormat = "kelvane-backup";
constexpr int kVersion = 1;

// BulkTemplateFileName is given an empty folder, so its result starts with the separator, and
// substr(1) drops it. ReadManifest compares every entry against this name.
std::string FileName(int slot)
{
    const std::string path = BulkTemplateFileName("", slot);
    return path.substr(1); // "/0001.fpt" without its separator
}

Failure Unusable(const std::string& path, const std::string& why)
{
    return Fail(EXIT_FILE, Format(IDS_MANIFEST_UNUSABLE, path, why));
}

} // namespace

std::string ManifestPath(const std::string& folder)
{
    return folder + "/" + MANIFEST_NAME;
}

bool HashTemplateFile(const std::string& path, ManifestFile* file, std::string* error)
{
    std::vector<std::uint8_t> bytes;
    // The whole file is held in memory for the hash; size is the number of bytes read.
    if (ReadTemplateBytes(path, &bytes, error) != TemplateReadStatus::Ok)
        return false;
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())), QCryptographicHash::Sha256);
    file->size = bytes.size();
    file->sha256 = digest.toHex().toStdString();
    return true;
}

Failure WriteManifest(const std::string& folder, const Manifest& header,
                      const std::vector<int>& numbers)
{
    const std::string path = ManifestPath(folder);
    CAtomicFileWriter writer;
    // The lambda reads writer.ErrorText() at the moment of the failure, so it reports the step
    // that failed.
    auto failed = [&] {
        return Fail(EXIT_FILE, Format(IDS_WRITE_FILE_FAILED, path, writer.ErrorText()));
    };
    if (!writer.Open(path))
        return failed();

    nlohmann::ordered_json head;
    head["format"] = kFormat;
    head["version"] = kVersion;
    head["device_name"] = header.deviceName;
    head["model"] = header.model;
    head["template_size"] = header.templateSize;
    // ReadManifest rejects a manifest whose "count" differs from its number of entries.
    head["count"] = numbers.size();
    head["created_utc"] =
        QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
    // The replace handler substitutes invalid UTF-8 (for example in the module's name) instead of
    // throwing.
    std::string text = head.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    // The header holds only strings and numbers, so its last '}' is the outer one. Erasing from
    // there, and then trailing blanks, lets the "files" member follow the last field.
    text.erase(text.find_last_of('}')); // the files follow before the object closes
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    text += ",\n  \"files\": [";
    if (!writer.Write(text.data(), text.size()))
        return failed();

    for (std::size_t i = 0; i < numbers.size(); ++i) {
        ManifestFile file;
        file.name = FileName(numbers[i]);
        std::string error;
        if (!HashTemplateFile(folder + "/" + file.name, &file, &error))
            return Fail(EXIT_FILE, Format(IDS_WRITE_FILE_FAILED, path, folder + "/" + file.name + ": " + error));
        nlohmann::ordered_json entry;
        entry["name"] = file.name;
        entry["slot"] = numbers[i];
        entry["size"] = file.size;
        entry["sha256"] = file.sha256;
        // Only the first entry comes without a leading comma.
        const std::string line = std::string(i ? ",\n    " : "\n    ") + entry.dump();
        if (!writer.Write(line.data(), line.size()))
            return failed();
    }
    // With no slots the output ends as "files": [], otherwise the closing bracket stands on its
    // own line.
    const std::string tail = numbers.empty() ? "]\n}\n" : "\n  ]\n}\n";
    // The manifest path is replaced only by Commit, after every write has succeeded; each earlier
    // return leaves an existing manifest as it was.
    if (!writer.Write(tail.data(), tail.size()) || !writer.Commit())
        return failed();
    return {};
}

Failure ReadManifest(const std::string& path, Manifest* manifest)
{
    struct stat st{};
    // stat comes before opening, so a path that is not a regular file is refused without being
    // read.
    if (::stat(path.c_str(), &st) != 0)
        return Unusable(path, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) // a FIFO would never end
        return Unusable(path, Text(IDS_NOT_REGULAR_FILE));
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Unusable(path, std::strerror(errno));
    nlohmann::json doc;
    try {
        // parse throws on malformed text, at() on a missing key and get() on a wrong type; the
        // catch below turns each into Unusable with the library's message. Fields assigned before
        // the throw stay in *manifest.
        doc = nlohmann::json::parse(in);
        if (doc.at("format").get<std::string>() != kFormat)
            return Unusable(path, "format");
        manifest->deviceName = doc.at("device_name").get<std::string>();
        manifest->model = doc.at("model").get<std::string>();
        manifest->templateSize = doc.at("template_size").get<int>();
        // created_utc is optional and becomes "" when absent; "version" is not read.
        manifest->createdUtc = doc.value("created_utc", "");
        manifest->files.clear();
        for (const auto& entry : doc.at("files")) {
            ManifestFile file;
            file.name = entry.at("name").get<std::string>();
            file.slot = entry.at("slot").get<int>();
            file.size = entry.at("size").get<std::uint64_t>();
            file.sha256 = entry.at("sha256").get<std::string>();
            // Example: slot 2 with the name "0001.fpt" is refused, and the reason given is the
            // name.
            if (file.name != FileName(file.slot))
                return Unusable(path, file.name);
            manifest->files.push_back(std::move(file));
        }
        // The count is checked only after every entry has passed.
        if (doc.at("count").get<std::size_t>() != manifest->files.size())
            return Unusable(path, "count");
    } catch (const nlohmann::json::exception& e) {
        return Unusable(path, e.what());
    }
    return {};
}

} // namespace cli
