// Store URLs: which engine, where, the default, and the form shown to people (no password).
#include "store/StoreUrl.h"

#include "store/Store.h"
#include "store/XdgFolders.h"

#include <cstdlib>
#include <libpq-fe.h>
#include <memory>

namespace store {

namespace {

// compare clamps the count to the text's length, so a text shorter than the prefix compares
// unequal instead of reading past its end.
bool StartsWith(const std::string& text, std::string_view prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Both scheme spellings count as a URI. A bare conninfo such as "host=h dbname=d" has neither.
bool IsPostgresUri(const std::string& url)
{
    return StartsWith(url, "postgresql://") || StartsWith(url, "postgres://");
}

// Deleter that hands a parsed option array back to PQconninfoFree when the unique_ptr lets go of
// it.
struct ConninfoOptionsFree
{
    void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
};
using ConninfoOptions = std::unique_ptr<PQconninfoOption, ConninfoOptionsFree>;

// libpq's own reading of a URI or conninfo; its reason in *error when it has none.
ConninfoOptions ParseConninfo(const std::string& text, std::string* error)
{
    char* message = nullptr;
    ConninfoOptions options{PQconninfoParse(text.c_str(), &message)};
    if (!options)
    {
        *error = message ? message : "cannot be read";
        // libpq's messages end in a newline. Trimming it keeps the reason inside the one-line
        // StoreError text.
        while (!error->empty() && error->back() == '\n')
            error->pop_back();
    }
    // Runs on both paths, after *error has taken its own copy of the message.
    PQfreemem(message);
    return options;
}

// Leaves a value bare when it is non-empty and has no space, quote or backslash. Otherwise it
// wraps the value in single quotes and puts a backslash before each quote and backslash: it's
// becomes 'it\'s', and an empty value becomes ''.
std::string QuotedConninfoValue(const std::string& value)
{
    if (!value.empty() && value.find_first_of(" '\\") == std::string::npos)
        return value;
    std::string quoted = "'";
    for (char c : value)
    {
        if (c == '\'' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

// A URI without the password of its user part and without a password=... parameter.
std::string UriWithoutPassword(const std::string& url)
{
    std::string out = url;
    const auto authority = out.find("://") + 3;
    const auto authorityEnd = out.find_first_of("/?#", authority);
    // The last '@' before the path, query or fragment ends the user part, so an '@' inside the
    // password does not cut it short. When nothing follows the host, the whole string is searched.
    const auto at = out.rfind('@', authorityEnd == std::string::npos ? std::string::npos : authorityEnd - 1);
    if (at != std::string::npos && at >= authority)
    {
        // Erasing from the first ':' up to the '@' turns user:secret@host into user@host. When
        // there is no colon before the '@', the text is left as is.
        const auto colon = out.find(':', authority);
        if (colon != std::string::npos && colon < at)
            out.erase(colon, at - colon);
    }
    const auto query = out.find('?');
    if (query == std::string::npos)
        return out;
    std::string rebuilt = out.substr(0, query);
    char separator = '?';
    // Splits the query on '&', keeping every non-empty parameter except password=. The kept ones
    // are rejoined with '?' before the first and '&' after, so ?password=x&sslmode=require becomes
    // ?sslmode=require. Using <= lets the last parameter run to the end.
    std::size_t start = query + 1;
    while (start <= out.size())
    {
        auto end = out.find('&', start);
        if (end == std::string::npos)
            end = out.size();
        const std::string parameter = out.substr(start, end - start);
        if (!parameter.empty() && !StartsWith(parameter, "password="))
        {
            rebuilt += separator + parameter;
            separator = '&';
        }
        start = end + 1;
    }
    return rebuilt;
}

} // namespace

StoreLocation ParseStoreUrl(const std::string& url)
{
    if (StartsWith(url, "sqlite:"))
    {
        std::string path = url.substr(7);
        if (StartsWith(path, "//"))
        {
            path.erase(0, 2);
            if (!StartsWith(path, "/"))
                throw StoreError(StoreErrorKind::Url,
                                 "\"" + url + "\": sqlite:// takes an absolute path (sqlite:///path/store.db); "
                                 "a relative one is written sqlite:path/store.db");
        }
        if (StartsWith(path, "~/"))
        {
            // An unset HOME turns ~/x into /x.
            const char* home = std::getenv("HOME");
            path = std::string(home ? home : "") + path.substr(1);
        }
        if (path.empty())
            throw StoreError(StoreErrorKind::Url, "\"" + url + "\" names no file (sqlite:PATH)");
        return {Engine::Sqlite, path};
    }
    const bool uri = IsPostgresUri(url);
    // Whatever is not a postgres URI must look like a conninfo, holding an '=' and no other
    // scheme. A URL of another scheme is refused here rather than passed to libpq.
    if (!uri && (url.find('=') == std::string::npos || url.find("://") != std::string::npos))
        throw StoreError(StoreErrorKind::Url,
                         "\"" + url + "\" names no store this program can open: use sqlite:PATH, "
                         "postgresql://USER@HOST/DATABASE or a conninfo such as \"host=HOST dbname=DATABASE\"");
    std::string error;
    // libpq only checks the syntax. The target kept is the url as given, and the error shows its
    // password-free form.
    if (!ParseConninfo(url, &error))
        throw StoreError(StoreErrorKind::Url,
                         "\"" + UrlWithoutPassword(url) + "\" is no PostgreSQL " +
                         (uri ? "URI" : "conninfo") + ": " + error);
    return {Engine::Postgres, url};
}

std::string UrlWithoutPassword(const std::string& url)
{
    if (StartsWith(url, "sqlite:"))
        return url;
    if (IsPostgresUri(url))
        return UriWithoutPassword(url);
    std::string error;
    const ConninfoOptions options = ParseConninfo(url, &error);
    if (!options)
        return "(a conninfo libpq cannot read)";
    std::string out;
    // PQconninfoParse lists every keyword libpq knows and ends at a null keyword. Entries with no
    // value are skipped along with password, and the rest come out in libpq's keyword order, not
    // the user's.
    for (const PQconninfoOption* option = options.get(); option->keyword; ++option)
    {
        if (!option->val || std::string_view(option->keyword) == "password")
            continue;
        if (!out.empty())
            out += ' ';
        out += std::string(option->keyword) + "=" + QuotedConninfoValue(option->val);
    }
    return out;
}

std::string DefaultStoreUrl()
{
    const char* fromEnvironment = std::getenv("KELVANE_STORE");
    // An empty KELVANE_STORE counts as unset.
    if (fromEnvironment && *fromEnvironment)
        return fromEnvironment;
    return "sqlite:" + DataHome() + "/kelvane/store.db";
}

} // namespace store
