/*
 * Collects Qt log messages in a file-wide list, since Qt's message handler is a plain function
 * that carries no object pointer. The constructor empties the list and installs the handler, the
 * destructor puts the previous one back, and the query methods work on a copy taken by messages().
 * A mutex guards the list because messages may come from any thread.
 */
#include "messagecapture.h"

#include <QtCore/qlist.h>

#include <mutex>

namespace VelmoraTest {

namespace {

std::mutex captureMutex;
QList<MessageCapture::Message> captured;

void captureMessage(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    const std::lock_guard<std::mutex> lock(captureMutex);
    captured.append({ type, text });
}

} // namespace

MessageCapture::MessageCapture()
{
    {
        const std::lock_guard<std::mutex> lock(captureMutex);
        captured.clear();
    }
    previous = qInstallMessageHandler(captureMessage);
}

MessageCapture::~MessageCapture()
{
    // Uninstalling comes first, so that later messages do not land in the list just cleared.
    qInstallMessageHandler(previous);
    const std::lock_guard<std::mutex> lock(captureMutex);
    captured.clear();
}

QList<MessageCapture::Message> MessageCapture::messages() const
{
    const std::lock_guard<std::mutex> lock(captureMutex);
    return captured;
}

QStringList MessageCapture::texts(QtMsgType type) const
{
    QStringList result;
    for (const Message &message : messages()) {
        if (message.type == type)
            result.append(message.text);
    }
    return result;
}

QStringList MessageCapture::texts() const
{
    QStringList result;
    for (const Message &message : messages())
        result.append(message.text);
    return result;
}

qsizetype MessageCapture::count() const
{
    return messages().size();
}

} // namespace VelmoraTest
