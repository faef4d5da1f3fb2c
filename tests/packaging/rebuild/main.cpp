// Prints what the generated client says about the description, so that a
// test can see that one build after a change to it gives a program that
// matches it.
#include <Rebuild/item.h>
#include <Rebuild/itemsapi.h>

#include <QtCore/qcoreapplication.h>
#ifdef CONSUMER_META_OBJECT
#    include <QtCore/qmetaobject.h>
#    include <QtCore/qvariant.h>
#endif

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    Rebuild::ItemsApi api;
    const QList<Velmora::VelServerConfiguration> servers
            = api.serverConfigurations(QStringLiteral("listItems"));
    std::printf("server: %s\n",
                servers.isEmpty() ? "none" : qPrintable(servers.first().url().toString()));
    Rebuild::ItemsApi::ListItemsParameters parameters;
    parameters.limit = 3;
#ifdef CONSUMER_META_OBJECT
    // Through the meta-object, which moc wrote from the same headers.
    const Rebuild::Item item;
    const QMetaObject &meta = Rebuild::Item::staticMetaObject;
    const QVariant colour = meta.property(meta.indexOfProperty("colour")).readOnGadget(&item);
    std::printf("default colour: %s\n", qPrintable(colour.toString()));
#else
    std::printf("default colour: %s\n", qPrintable(Rebuild::Item().colour()));
#endif
    return 0;
}
