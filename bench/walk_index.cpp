// The reference of bench/coldstart.sh and bench/slow_updates.py: a small program that reads an index.json from
// standard input (or the files it is given), parses it with simdjson's DOM parser and visits every entry of its
// "apps" or "packages", touching each member's text. Built by the benchmark from libsimdjson-dev, with glibc's
// default heap, so that a fresh process of it pays what a fresh velmora-cli pays for the same bytes, without the
// records.
#include <simdjson.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

std::size_t Visit(simdjson::dom::element value)
{
    std::size_t units = 0;
    switch (value.type()) {
    case simdjson::dom::element_type::STRING: return std::string_view(value).size();
    case simdjson::dom::element_type::ARRAY:
        for (simdjson::dom::element element : simdjson::dom::array(value))
            units += Visit(element);
        return units;
    case simdjson::dom::element_type::OBJECT:
        for (simdjson::dom::key_value_pair member : simdjson::dom::object(value))
            units += member.key.size() + Visit(member.value);
        return units;
    default: return 1;
    }
}

// Parses one body with `parser` and visits every entry; false when it is not an index.
bool Walk(simdjson::dom::parser& parser, const simdjson::padded_string& body, std::size_t& entries, std::size_t& units)
{
    simdjson::dom::element root;
    if (parser.parse(body).get(root) != simdjson::SUCCESS)
        return false;
    simdjson::dom::element list;
    if (root["apps"].get(list) != simdjson::SUCCESS && root["packages"].get(list) != simdjson::SUCCESS)
        return false;
    if (list.is_array()) {
        for (simdjson::dom::element entry : simdjson::dom::array(list)) {
            units += Visit(entry);
            ++entries;
        }
    } else {
        for (simdjson::dom::key_value_pair member : simdjson::dom::object(list)) {
            units += member.key.size() + Visit(member.value);
            ++entries;
        }
    }
    return true;
}

} // namespace

// `walk_index < index.json`, or `walk_index FILE...` for several indexes walked one after another with one parser.
int main(int argc, char** argv)
{
    simdjson::dom::parser parser;
    std::size_t entries = 0;
    std::size_t units = 0;
    if (argc < 2) {
        std::string body;
        char buffer[1 << 16];
        for (ssize_t n; (n = read(0, buffer, sizeof buffer)) > 0;)
            body.append(buffer, std::size_t(n));
        if (!Walk(parser, simdjson::padded_string(body), entries, units))
            return 1;
    }
    for (int i = 1; i < argc; ++i) {
        simdjson::padded_string body;
        if (simdjson::padded_string::load(argv[i]).get(body) != simdjson::SUCCESS || !Walk(parser, body, entries, units))
            return 1;
    }
    std::printf("%zu entries, %zu units\n", entries, units);
    return 0;
}
