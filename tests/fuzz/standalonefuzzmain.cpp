// A driver for fuzz targets built without libFuzzer. It runs every file of
// the given corpus files and directories through LLVMFuzzerTestOneInput and
// then a bounded number of inputs made by mutating them, with a fixed seed so
// that every run sees the same inputs.
//
//   fuzz_target [--runs N] [--seed S] [--max-len L] [--dict FILE] [PATH...]
//
// A target reports a failure by aborting; the driver exits with 0 when all
// inputs ran.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// The fuzz target linked with this driver defines this function. run() ignores what it returns, so
// a failure has to end the process.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;

struct Options
{
    unsigned long runs = 10000;
    unsigned long seed = 1;
    size_t maxLength = 4096;
    std::string dictionary;
    std::vector<std::string> paths;
};

// A file that cannot be opened reads as empty and still becomes an input.
Bytes readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A path that is no directory is read as a file. The files of a directory are sorted among
// themselves, while the paths keep their command-line order. Mutator picks corpus entries by
// index, so a seed repeats its inputs only if this order stays the same.
void collectInputs(const std::string &path, std::vector<Bytes> &inputs)
{
    namespace fs = std::filesystem;
    if (!fs::is_directory(path)) {
        inputs.push_back(readFile(path));
        return;
    }
    std::vector<fs::path> files;
    for (const auto &entry : fs::recursive_directory_iterator(path)) {
        if (entry.is_regular_file())
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end()); // directory order is not stable
    for (const auto &file : files)
        inputs.push_back(readFile(file));
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Lines of the libFuzzer dictionary format: an optional name and "=", then a
// double-quoted token with \\, \" and \xHH escapes; "#" starts a comment.
std::vector<Bytes> readDictionary(const std::string &path)
{
    std::vector<Bytes> tokens;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const size_t open = line.find('"');
        const size_t close = line.rfind('"');
        // A line with a single quote is skipped too, since both searches then find the same
        // position.
        if (line.empty() || line[0] == '#' || open == std::string::npos || close <= open)
            continue;
        Bytes token;
        for (size_t i = open + 1; i < close; ++i) {
            if (line[i] == '\\' && i + 1 < close) {
                ++i;
                // Both hex digits must stand before the closing quote: \x4a gives 4 * 16 + 10 =
                // 74. Otherwise the character after the backslash is kept as it is, so \" gives a
                // quote and an incomplete \x gives x.
                if (line[i] == 'x' && i + 2 < close && hexValue(line[i + 1]) >= 0
                    && hexValue(line[i + 2]) >= 0) {
                    token.push_back(uint8_t(hexValue(line[i + 1]) * 16 + hexValue(line[i + 2])));
                    i += 2;
                    continue;
                }
            }
            token.push_back(uint8_t(line[i]));
        }
        tokens.push_back(token);
    }
    return tokens;
}

// Draws from one random engine whose state moves on with each draw. Adding, removing or moving a
// below() call therefore changes the inputs that follow, even for the same seed.
class Mutator
{
public:
    Mutator(unsigned long seed, size_t maxLength, std::vector<Bytes> dictionary)
        : m_random(seed), m_maxLength(maxLength), m_dictionary(std::move(dictionary))
    {
    }

    // Changes a copy of a random corpus entry, or an empty input when there is none, in one to
    // eight steps. Results do not join the corpus, so mutations do not build on earlier ones.
    Bytes mutate(const std::vector<Bytes> &corpus)
    {
        Bytes input = corpus.empty() ? Bytes() : corpus[below(corpus.size())];
        const size_t steps = 1 + below(8);
        for (size_t step = 0; step < steps; ++step)
            mutateOnce(input, corpus);
        // The limit applies after the last step, so the input may be longer in between. Corpus
        // files run at full length in main().
        if (input.size() > m_maxLength)
            input.resize(m_maxLength);
        return input;
    }

private:
    // Gives 0 to bound - 1, and 0 for a bound of 0 without drawing. The C++ standard fixes the
    // engine's sequence, while its distributions may give different results in different
    // libraries.
    size_t below(size_t bound) { return bound == 0 ? 0 : size_t(m_random() % bound); }

    void insert(Bytes &input, const Bytes &piece)
    {
        // The + 1 lets a piece go after the last byte, and into an empty input.
        input.insert(input.begin() + ptrdiff_t(below(input.size() + 1)), piece.begin(),
                     piece.end());
    }

    void mutateOnce(Bytes &input, const std::vector<Bytes> &corpus)
    {
        switch (below(6)) {
        case 0:
            // Without a dictionary this case becomes the next one, which then has two chances in
            // six.
            if (!m_dictionary.empty()) {
                insert(input, m_dictionary[below(m_dictionary.size())]);
                break;
            }
            [[fallthrough]];
        case 1:
            insert(input, Bytes(1, uint8_t(below(256))));
            break;
        case 2:
            if (!input.empty())
                input[below(input.size())] = uint8_t(below(256));
            break;
        case 3:
            if (!input.empty()) {
                const size_t start = below(input.size());
                // Keeps the range inside the input: with 10 bytes and start 7, count is 1 +
                // below(3), so the end is at most 10.
                const size_t count = 1 + below(std::min<size_t>(16, input.size() - start));
                input.erase(input.begin() + ptrdiff_t(start),
                            input.begin() + ptrdiff_t(start + count));
            }
            break;
        case 4:
            if (!input.empty()) {
                const size_t start = below(input.size());
                const size_t count = 1 + below(std::min<size_t>(64, input.size() - start));
                // The range is copied first, because a vector cannot insert a range of its own
                // elements.
                insert(input, Bytes(input.begin() + ptrdiff_t(start),
                                    input.begin() + ptrdiff_t(start + count)));
            }
            break;
        default:
            if (!corpus.empty()) {
                const Bytes &other = corpus[below(corpus.size())];
                const size_t start = below(other.size() + 1);
                insert(input, Bytes(other.begin() + ptrdiff_t(start), other.end()));
            }
            break;
        }
    }

    std::mt19937_64 m_random;
    size_t m_maxLength;
    std::vector<Bytes> m_dictionary;
};

// A known option without a value after it fails its own test and reaches the "--" check, so it is
// refused like an unknown one. Text that is no number reads as 0.
bool parseOptions(int argc, char **argv, Options &options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--runs" && hasValue)
            options.runs = std::strtoul(argv[++i], nullptr, 10);
        else if (argument == "--seed" && hasValue)
            options.seed = std::strtoul(argv[++i], nullptr, 10);
        else if (argument == "--max-len" && hasValue)
            options.maxLength = std::strtoul(argv[++i], nullptr, 10);
        else if (argument == "--dict" && hasValue)
            options.dictionary = argv[++i];
        else if (argument.rfind("--", 0) == 0)
            return false;
        else
            options.paths.push_back(argument);
    }
    return true;
}

void run(const Bytes &input)
{
    LLVMFuzzerTestOneInput(input.data(), input.size());
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s [--runs N] [--seed S] [--max-len L] [--dict FILE] [PATH...]\n",
                     argv[0]);
        return 2;
    }

    std::vector<Bytes> corpus;
    for (const std::string &path : options.paths)
        collectInputs(path, corpus);
    for (const Bytes &input : corpus)
        run(input);
    // The empty input runs even without a corpus and is not counted in the total below.
    run(Bytes());

    Mutator mutator(options.seed, options.maxLength,
                    options.dictionary.empty() ? std::vector<Bytes>()
                                               : readDictionary(options.dictionary));
    for (unsigned long i = 0; i < options.runs; ++i)
        run(mutator.mutate(corpus));

    std::printf("%zu corpus inputs and %lu mutated inputs passed\n", corpus.size(), options.runs);
    return 0;
}
