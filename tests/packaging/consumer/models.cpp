// A client of models that the installed velmora-generate wrote at build time.
#include <consumer.h>

#include <Velmora/velconversion.h>

#include <cstdio>

int main()
{
    Consumer::Pet pet;
    pet.setName(QStringLiteral("Rex"));
    pet.setStatus(Consumer::PetStatus(Consumer::PetStatus::Value::Sold));
    const QString json = Velmora::toStringValue(pet);
    if (json != QStringLiteral("{\"name\":\"Rex\",\"status\":\"sold\"}") || !pet.isValid()) {
        std::fprintf(stderr, "failed: generated model gave %s\n", qPrintable(json));
        return 1;
    }
    std::printf("generated model: %s\n", qPrintable(json));
    return 0;
}
