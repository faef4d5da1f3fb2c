#ifndef VELMORA_PRISM_PRISMCLIENTS_H
#define VELMORA_PRISM_PRISMCLIENTS_H

#include "prismmock.h"

#include <Velmora/velapicall.h>
#include <Velmora/velbaseapi.h>

#include <QtTest/qtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace VelmoraPrism {

// What the callback of one call against Prism saw.
struct PrismOutcome
{
    bool done = false;
    Velmora::VelApiCall call;
};

// A callback that records the call into outcome, which must outlive it.
inline auto capture(PrismOutcome &outcome)
{
    return [&outcome](const Velmora::VelApiCall &call) {
        outcome.call = call;
        outcome.done = true;
    };
}

// The API objects or client objects of one call, every operation sent to
// Prism (which serves the document's paths from its root, whatever its
// servers say: the base URL drops their paths), with the credentials that
// credentials sets, none when it is empty. They live as long as this
// object.
class PrismClients
{
public:
    using Credentials = std::function<void(Velmora::VelBaseApi &)>;

    PrismClients(quint16 port, const QString &workingDirectory, Credentials credentials)
        : port(port), workingDirectory(workingDirectory), credentials(std::move(credentials))
    {
    }

    // An API class on its own, or a generated client object, whose API
    // objects share what is set here.
    template<typename Api>
    Api &make()
    {
        auto api = std::make_unique<Api>();
        if (!api->setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)),
                             Velmora::VelBaseApi::DocumentedPath::Drop))
            qWarning("Prism's URL was not taken as the base URL");
        if (credentials)
            credentials(*api);
        api->setWorkingDirectory(workingDirectory);
        Api &reference = *api;
        owned.push_back(std::move(api));
        return reference;
    }

    // The client object of a generated client: its API objects share it.
    template<typename Client>
    Client &client()
    {
        return make<Client>();
    }

private:
    quint16 port;
    QString workingDirectory;
    Credentials credentials;
    std::vector<std::unique_ptr<QObject>> owned;
};

using PrismInvocation = std::function<void(PrismClients &, PrismOutcome &)>;

// Makes the calls of invocation on prism and waits for the callback, 30 s
// at most (a warning names Prism's log when it does not come).
inline PrismOutcome callPrism(const PrismMock &prism, const QString &workingDirectory,
                              const PrismInvocation &invocation,
                              const PrismClients::Credentials &credentials)
{
    constexpr int replyTimeoutMs = 30000;
    PrismClients clients(prism.port(), workingDirectory, credentials);
    PrismOutcome outcome;
    invocation(clients, outcome);
    if (!QTest::qWaitFor([&outcome] { return outcome.done; }, replyTimeoutMs))
        qWarning("no answer from Prism within %d ms; its log: %s", replyTimeoutMs,
                 qPrintable(prism.logPath()));
    return outcome;
}

} // namespace VelmoraPrism

Q_DECLARE_METATYPE(VelmoraPrism::PrismInvocation)

#endif // VELMORA_PRISM_PRISMCLIENTS_H
