// Feeds arbitrary bytes to velmora-generate's stages as an OpenAPI
// description: reading, resolving, planning and writing into memory. Any
// input must end in files or diagnostics, never in a crash, a hang or a
// sanitizer report; with errors there must be no files.
#include <app/generation.h>
#include <reading/diagnostics.h>

#include <QtCore/qbytearray.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace Velmora::Generator;
    const QByteArray text
            = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    GenerationOptions options;
    // A folder that does not exist, and no other files read: the input
    // alone decides the outcome.
    options.document = QStringLiteral("/nonexistent-velmora-fuzz/input.yaml");
    options.followFiles = false;
    Diagnostics diagnostics;
    const auto files = generateFiles(options, diagnostics, &text);
    if (files.has_value() == diagnostics.hasErrors())
        std::abort();
    return 0;
}
