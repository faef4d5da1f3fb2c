#ifndef VELMORA_PRISM_PRISMMOCK_H
#define VELMORA_PRISM_PRISMMOCK_H

#include <QtCore/qbytearray.h>
#include <QtCore/qstring.h>
#include <QtCore/qurl.h>
#include <QtNetwork/qhttpheaders.h>

namespace VelmoraPrism {

// The Prism mock server that a fixture of velmora_add_prism_fixture()
// started, as its state directory describes it.
class PrismMock
{
public:
    explicit PrismMock(const QString &stateDir);

    bool isRunning() const { return m_port != 0; }
    // Why there is no server: Prism could not be installed or run, or the
    // test runs outside CTest and nothing started one.
    QString skipReason() const { return m_skipReason; }
    quint16 port() const { return m_port; }
    QUrl url(const QString &path = QString()) const;
    // Prism's output: one entry per request, with what it found wrong.
    QString logPath() const { return m_logPath; }

    // What Prism found wrong with a request, from its answer: the
    // violations of a 422 answer, the reason of its other refusals (401
    // without the security an operation requires, 404 for a path the
    // document lacks, 406, 500 for a response it cannot make valid) and the
    // warnings of an "sl-violations" header. Empty when Prism had nothing
    // to say; answers that do not come from Prism itself are not findings.
    static QString findings(const QHttpHeaders &headers, const QByteArray &body);

private:
    quint16 m_port = 0;
    QString m_skipReason;
    QString m_logPath;
};

} // namespace VelmoraPrism

#endif // VELMORA_PRISM_PRISMMOCK_H
