// Fuzz target for the decoding of generated models straight from JSON text:
// every input goes to models of the generator's test documents, to
// containers and to free-form values, once through QJsonDocument (parseJson()
// and decode() from the QJsonValue) and once through the reader
// (decodeJsonText()). Both must give the same result, the same error, the
// same values, the same validity and the same undescribed members, and
// the writer (jsonBytes()) must write what QJsonDocument writes of them.

#include <CompositionModels/compositionmodels.h>
#include <EnumModels/enummodels.h>
#include <ModelShapes/modelshapes.h>
#include <NamesOddThings/namesoddthings.h>
#include <ObjectModels/objectmodels.h>
#include <RecursiveModels/recursivemodels.h>
#include <SchemaFeatures31/schemafeatures31.h>
#include <Tracker/tracker.h>

#include "decodingroads.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *type, const char *problem, const QByteArray &input,
                       const VelmoraTest::DecodingOutcome &document,
                       const VelmoraTest::DecodingOutcome &reader)
{
    std::fprintf(stderr,
                 "%s: %s\ninput (hex): %s\nthrough the document:\n%s\nthrough the "
                 "reader:\n%s\n",
                 type, problem, input.toHex().constData(), document.describe().constData(),
                 reader.describe().constData());
    std::abort();
}

template<typename T>
void check(const char *type, const QByteArray &input)
{
    const VelmoraTest::DecodingOutcome document = VelmoraTest::throughDocument<T>(input);
    const VelmoraTest::DecodingOutcome reader = VelmoraTest::throughReader<T>(input);
    if (reader != document)
        fail(type, "the roads differ", input, document, reader);
    if (!document.writesAlike() || !reader.writesAlike())
        fail(type, "the writer does not write what QJsonDocument writes", input, document, reader);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    check<QList<Tracker::Issue>>("QList<Tracker::Issue>", input);
    check<ObjectModels::Pet>("Pet", input);
    check<EnumModels::Order>("Order", input);
    check<CompositionModels::Drawing>("Drawing", input);
    check<CompositionModels::Scalar>("Scalar", input);
    check<CompositionModels::Contact>("Contact", input);
    check<CompositionModels::TextOrNamed>("TextOrNamed", input);
    check<ModelShapes::Video>("Video", input);
    check<ModelShapes::Payment>("Payment", input);
    check<ModelShapes::Measure>("Measure", input);
    check<RecursiveModels::TreeNode>("TreeNode", input);
    check<SchemaFeatures31::Reading>("Reading", input);
    check<NamesOddThings::Class>("Class", input);
    check<QJsonValue>("QJsonValue", input);
    check<QMap<QString, qint32>>("QMap<QString, qint32>", input);
    check<QList<QDateTime>>("QList<QDateTime>", input);
    return 0;
}
