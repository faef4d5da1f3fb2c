/*
 * Reads the state directory of a Prism mock server and turns Prism's answers into readable
 * findings. The constructor settles the outcome once: it leaves either a port, or port 0 with a
 * reason to skip. findings() needs no server, since it works on the headers and body it is given.
 * It gathers Prism's own problem report from the body and the warnings from a header, both through
 * the same violation helpers, one finding to a line.
 */
#include "prismmock.h"

#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qstringlist.h>

using namespace Qt::StringLiterals;

namespace VelmoraPrism {

namespace {

// Prism's own answers are problem details whose type lies under this URL.
constexpr auto PrismErrorType = "https://stoplight.io/prism/errors#"_L1;

// A file that is missing or cannot be opened gives the same empty result as an empty one. Trimming
// drops a final line break, which would otherwise end up in the skip reason.
QByteArray readStateFile(const QDir &state, const QString &name)
{
    QFile file(state.filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

// One violation as "Error at query.status.0: <message>".
QString violationText(const QJsonObject &violation)
{
    // Names are taken as they are and array positions as numbers: ["query","status",0] becomes
    // query.status.0.
    QStringList location;
    for (const QJsonValue &part : violation.value("location"_L1).toArray())
        location.append(part.isString() ? part.toString() : QString::number(part.toInt()));
    return u"%1 at %2: %3"_s.arg(violation.value("severity"_L1).toString(), location.join(u'.'),
                                 violation.value("message"_L1).toString());
}

QStringList violationTexts(const QJsonArray &violations)
{
    QStringList texts;
    for (const QJsonValue &violation : violations)
        texts.append(violationText(violation.toObject()));
    return texts;
}

} // namespace

PrismMock::PrismMock(const QString &stateDir)
{
    const QDir state(stateDir);
    m_logPath = state.filePath(u"log"_s);
    const QByteArray unavailable = readStateFile(state, u"unavailable"_s);
    if (!unavailable.isEmpty()) {
        m_skipReason = u"Prism is not available: "_s + QString::fromUtf8(unavailable);
        return;
    }
    // toUShort() gives 0 for empty text, for text that is no number and for values above 65535, so
    // all of these end as "not running".
    m_port = readStateFile(state, u"port"_s).toUShort();
    if (m_port == 0) {
        m_skipReason = u"Prism is not running: run this test through ctest, whose Prism fixture "
                       "starts it"_s;
    }
}

QUrl PrismMock::url(const QString &path) const
{
    // The port goes in before the path, so the path lands in the second place. An empty path
    // leaves just the server's address.
    return QUrl(u"http://127.0.0.1:%1%2"_s.arg(m_port).arg(path));
}

QString PrismMock::findings(const QHttpHeaders &headers, const QByteArray &body)
{
    QStringList texts;
    // A body that is not a JSON object gives an empty object here; its type is then empty too, and
    // the body adds no finding.
    const QJsonObject problem = QJsonDocument::fromJson(body).object();
    if (problem.value("type"_L1).toString().startsWith(PrismErrorType)) {
        texts.append(u"HTTP %1 %2: %3"_s.arg(problem.value("status"_L1).toInt())
                             .arg(problem.value("title"_L1).toString(),
                                  problem.value("detail"_L1).toString()));
        texts += violationTexts(problem.value("validation"_L1).toArray());
    }
    const QByteArray warnings = headers.combinedValue("sl-violations"_ba);
    if (!warnings.isEmpty()) {
        const QJsonDocument document = QJsonDocument::fromJson(warnings);
        // Header text that is not a JSON array is passed on as it stands, so that the warning is
        // not lost.
        texts += document.isArray() ? violationTexts(document.array())
                                    : QStringList{ QString::fromUtf8(warnings) };
    }
    return texts.join(u"\n"_s);
}

} // namespace VelmoraPrism
