// The reference of bench/coldstart.sh: a small program that reads an index.json from standard input, parses it with
// simdjson's DOM parser and visits every entry of its "apps" or "packages", touching each member's text. Built by
// the benchmark from libsimdjson-dev, with glibc's default heap, so that a fresh process of it pays what a fresh
// velmora-cli pays for the same bytes, without the records.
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

} // namespace

int main()
{
    std::string body;
    char buffer[1 << 16];
    for (ssize_t n; (n = read(0, buffer, sizeof buffer)) > 0;)
        body.append(buffer, std::size_t(n));
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (parser.parse(body).get(root) != simdjson::SUCCESS)
        return 1;
    std::size_t entries = 0;
    std::size_t units = 0;
    simdjson::dom::element list;
    if (root["apps"].get(list) != simdjson::SUCCESS && root["packages"].get(list) != simdjson::SUCCESS)
        return 1;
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
    std::printf("%zu entries, %zu units\n", entries, units);
    return 0;
}
