// A client that the installed velmora-generate wrote at build time, through
// velmora_add_openapi_client: its models and its API class.
#include <Consumer/consumer.h>

#include <Velmora/velconversion.h>

#include <QtCore/qcoreapplication.h>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    Consumer::Pet pet;
    pet.setName(QStringLiteral("Rex"));
    pet.setStatus(Consumer::PetStatus(Consumer::PetStatus::Value::Sold));
    const QString json = Velmora::toStringValue(pet);
    // The expected text also fixes how the enumerator Sold is written, as "sold". The text is
    // printed on failure, so a pet that is not valid fails with JSON that may look right.
    if (json != QStringLiteral("{\"name\":\"Rex\",\"status\":\"sold\"}") || !pet.isValid()) {
        std::fprintf(stderr, "failed: generated model gave %s\n", qPrintable(json));
        return 1;
    }
    std::printf("generated model: %s\n", qPrintable(json));

    Consumer::PetsApi api;
    const QList<Velmora::VelServerConfiguration> servers
            = api.serverConfigurations(QStringLiteral("getPet"));
    // The size is tested first because first() must not be called on an empty list. The operation
    // has to have exactly one server, with its URL complete.
    if (servers.size() != 1
        || servers.first().url() != QUrl(QStringLiteral("http://localhost/v1"))) {
        std::fprintf(stderr, "failed: the generated API class has no server for getPet\n");
        return 1;
    }
    std::printf("generated API class: getPet on %s\n",
                qPrintable(servers.first().url().toString()));
    return 0;
}
