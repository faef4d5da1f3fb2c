// The measurement behind velmora-generate's YAML reader: libfyaml's event
// parser against yaml-cpp's YAML::Load on one large description (by default
// a synthetic one of 60,000 schemas, about 29 MB), both reading every scalar
// with its line and column. Prints seconds; run each reader in its own
// process to see its peak memory, for example
//   /usr/bin/time -f "%M KiB" build-rel/benchmarks/bench_yamlreaders libfyaml
//   /usr/bin/time -f "%M KiB" build-rel/benchmarks/bench_yamlreaders yaml-cpp
#include <libfyaml.h>
#include <yaml-cpp/yaml.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Builds an OpenAPI-shaped text whose number of scalars is known beforehand: 10 above the schemas
// and 32 in each schema. The default 60000 schemas therefore give 10 + 60000 * 32 = 1920010, a
// figure to hold both readers' counts against.
std::string syntheticDocument(int schemas)
{
    std::string text = "openapi: 3.1.0\ninfo:\n  title: Big\n  version: '1'\npaths: {}\n"
                       "components:\n  schemas:\n";
    for (int i = 0; i < schemas; ++i) {
        const std::string n = std::to_string(i);
        text += "    Schema" + n
                + ":\n      type: object\n      description: \"A schema with a "
                  "fairly long description number "
                + n
                + ", quoted\"\n      required: [id, name]\n"
                  "      properties:\n";
        for (int p = 0; p < 4; ++p)
            text += "        prop" + std::to_string(p)
                    + ":\n          type: string\n          maxLength: 100\n";
        // The remainder closes the chain of references: schema 0 points to 1, and the last of
        // 60000 points back to 0, so each target exists in the document. With no schemas the loop
        // body, and so the division, does not run.
        text += "        ref:\n          $ref: '#/components/schemas/Schema"
                + std::to_string((i + 1) % schemas) + "'\n";
    }
    return text;
}

// Counts scalars depth first, map keys included, so that the total is comparable with the scalar
// events of the other reader. A null node or an empty map or sequence adds 0. An aliased node is
// counted again at each place that refers to it.
long walk(const YAML::Node &node)
{
    // Both branches yield 1, so an empty scalar counts like any other; the condition is there to
    // read the position and the text.
    if (node.IsScalar())
        return node.Mark().line >= 0 && !node.Scalar().empty() ? 1 : 1;
    long count = 0;
    for (auto it = node.begin(); it != node.end(); ++it)
        count += node.IsMap() ? walk(it->first) + walk(it->second) : walk(*it);
    return count;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char *argv[])
{
    // Each block below is skipped only when the other reader's name is given, so any other word
    // runs both, as no argument does.
    const char *which = argc > 1 ? argv[1] : "both";
    std::string text;
    // The whole text is in memory before either clock starts, which keeps reading or building it
    // out of both times.
    if (argc > 2) {
        std::ifstream file(argv[2]);
        std::stringstream buffer;
        buffer << file.rdbuf();
        text = buffer.str();
    } else {
        text = syntheticDocument(60000);
    }
    std::printf("document: %.1f MB\n", double(text.size()) / 1e6);

    if (std::strcmp(which, "yaml-cpp") != 0) {
        const auto start = std::chrono::steady_clock::now();
        fy_parse_cfg config{};
        config.flags = fy_parse_cfg_flags(FYPCF_QUIET | FYPCF_DEFAULT_VERSION_1_2);
        fy_parser *parser = fy_parser_create(&config);
        // The parser works on the caller's buffer, so text must stay alive and unchanged until the
        // parser is destroyed.
        fy_parser_set_string(parser, text.data(), text.size());
        long scalars = 0;
        // A null event ends the loop, at the end of the stream or when parsing stops on an error.
        while (fy_event *event = fy_parser_parse(parser)) {
            if (event->type == FYET_SCALAR) {
                size_t length = 0;
                scalars += fy_token_get_text(event->scalar.value, &length) != nullptr
                           && fy_event_start_mark(event)->line >= 0;
            }
            // Events belong to the parser that made them and go back to it before it is destroyed.
            fy_parser_event_free(parser, event);
        }
        fy_parser_destroy(parser);
        std::printf("libfyaml events: %ld scalars in %.3f s\n", scalars, secondsSince(start));
    }
    if (std::strcmp(which, "libfyaml") != 0) {
        const auto start = std::chrono::steady_clock::now();
        const YAML::Node root = YAML::Load(text);
        // The tree is complete before the walk begins, so the time covers building it and visiting
        // it, but not releasing it: root is still alive when the time is taken.
        const long scalars = walk(root);
        std::printf("yaml-cpp Load and walk: %ld scalars in %.3f s\n", scalars,
                    secondsSince(start));
    }
    return 0;
}
