#include "os_info.h"
#include "os_info_p.h"

#include "small_file.h"
#include "small_file_stream.h"
#include "version_numbers.h"

#include <functional>
#include <initializer_list>
#include <utility>

namespace {

using KeyReader = std::pair<const char *, std::function<void(const std::string &line)>>;

// Hands each line to the first reader whose key the line begins with; a line
// that begins with no key is passed over.
void read_keys(std::istream &file, std::initializer_list<KeyReader> readers)
{
    std::string line;
    while (std::getline(file, line)) {
        for (const KeyReader &reader : readers) {
            if (line.rfind(reader.first, 0) == 0) {
                reader.second(line);
                break;
            }
        }
    }
}

// The text after the first "=", or the whole line without one.
std::string value_of(const std::string &line)
{
    const std::size_t equals = line.find('=');
    return equals == std::string::npos ? line : line.substr(equals + 1);
}

// "18.04" or "\"7.6.1810\"": the closing quote ends the version.
void read_version(const std::string &value, OsInfo &info)
{
    const char *text = value.c_str();
    if (*text == '"')
        ++text;
    read_version_numbers(text, '"', {&info.major, &info.minor, &info.patch, &info.build});
}

// The value as written, without its quotes when it has them.
std::string unquoted(const std::string &value)
{
    std::string text = value;
    if (!text.empty() && text.front() == '"')
        strip_quotes(text);
    return text;
}

} // namespace

void strip_quotes(std::string &text)
{
    if (!text.empty() && text.back() == '"')
        text.pop_back();
    if (!text.empty() && text.front() == '"')
        text.erase(0, 1);
}

OsInfo os_info_from_os_release(std::istream &file)
{
    OsInfo info;
    read_keys(file, {{"NAME", [&](const std::string &line) { info.name = value_of(line); }},
                     {"PRETTY_NAME", [&](const std::string &line) { info.full_name = value_of(line); }},
                     {"VERSION_ID", [&](const std::string &line) {
                          read_version(value_of(line), info);
                      }}});
    strip_quotes(info.name);
    strip_quotes(info.full_name);
    return info;
}

OsInfo os_info_from_lsb_release(std::istream &file)
{
    OsInfo info;
    read_keys(file, {{"DISTRIB_ID", [&](const std::string &line) { info.name = value_of(line); }},
                     {"DISTRIB_RELEASE", [&](const std::string &line) {
                          read_version(value_of(line), info);
                      }},
                     {"DISTRIB_DESCRIPTION", [&](const std::string &line) {
                          info.full_name = unquoted(value_of(line));
                      }}});
    return info;
}

OsInfo os_info_at(const std::string &osRelease, const std::string &usrLibOsRelease,
                  const std::string &lsbRelease)
{
    // A release file that is no regular file (a FIFO, a device) or is far
    // larger than any counts as one that does not open.
    for (const std::string *path : {&osRelease, &usrLibOsRelease}) {
        if (std::optional<std::istringstream> file = small_file_stream(*path, smallFileLimit))
            return os_info_from_os_release(*file);
    }
    std::optional<std::istringstream> file = small_file_stream(lsbRelease, smallFileLimit);
    return file ? os_info_from_lsb_release(*file) : OsInfo();
}

OsInfo os_info()
{
    return os_info_at("/etc/os-release", "/usr/lib/os-release", "/etc/lsb-release");
}
