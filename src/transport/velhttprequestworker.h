#ifndef VELHTTPREQUESTWORKER_H
#define VELHTTPREQUESTWORKER_H

#include <Velmora/velmora_global.h>
#include <Velmora/velhttpfileelement.h>

#include <QtCore/qbytearray.h>
#include <QtCore/qmap.h>
#include <QtCore/qstring.h>
#include <QtNetwork/qnetworkrequest.h>
#include <QtNetwork/qnetworkrequestfactory.h>

QT_BEGIN_NAMESPACE
class QRestReply;
QT_END_NAMESPACE

namespace Velmora {

class VelHttpRequestInput;

// The steps between a request description and the network, and back:
// building the request and its body, compressing bodies, and decoding a
// finished reply. All functions are static and reentrant.
class VELMORA_EXPORT VelHttpRequestWorker
{
public:
    enum CompressionType : int {
        Deflate = 0,
        Gzip = 1,
        Identity = 2,
    };

    VelHttpRequestWorker() = delete;

    static QNetworkRequest getNetworkRequest(VelHttpRequestInput &input, QByteArray &body,
                                             QNetworkRequestFactory factory,
                                             bool responseCompressionEnabled,
                                             bool requestCompressionEnabled);
    static VelHttpFileElement getHttpFileElement(const QMap<QString, VelHttpFileElement> &files,
                                                 const QString &key);

    static QByteArray compressData(const QByteArray &data, int level, CompressionType type);
    static QByteArray decompressData(const QByteArray &data, CompressionType type);

    /*!
        Decodes the response of the finished \a reply: undoes its content
        codings and, when \a files is not null, writes the body as a
        received file into \a workingDirectory and enters it in \a files
        under its name; returns the decoded body and schedules the network
        reply for deletion.

        This form cannot report failures. It returns an empty body for a
        coded body that does not decode completely or that decodes to more
        than DefaultMaxDecodedSize bytes (both logged with qWarning()), and
        writes no file from such a body or from a transfer that ended with a
        network error; a second call for the same reply does nothing. Use
        the form with a ResponseOutcome to learn what happened.
    */
    static QByteArray parseResponse(const QRestReply &reply, const QString &workingDirectory,
                                    QMap<QString, VelHttpFileElement> *files);

    /*!
        The largest body, in bytes, that the response parser decodes in
        memory unless told otherwise: 256 MiB.

        It is far above any real JSON response, yet a compressed body of about
        a megabyte that inflates without end (a decompression bomb) stops
        there, well before it exhausts a desktop's memory.

        \sa parseResponse(), VelBaseApi::maxDecodedSize()
    */
    static constexpr qint64 DefaultMaxDecodedSize = qint64(256) * 1024 * 1024;

    /*!
        What became of one response: whether its body arrived and decoded
        completely and, for an operation that receives a file, whether the
        file was written.

        A default-constructed outcome is Complete with an empty reason.

        \sa parseResponse()
    */
    struct ResponseOutcome
    {
        /*!
            \value Complete The transfer finished without a network error,
                   the body decoded completely and a received file (if any)
                   was written. An HTTP error status such as 404 is complete
                   too: its body arrived whole; the reply's error() names the
                   status.
            \value NetworkError The transfer did not finish: the connection
                   broke off, timed out or was aborted, or the reply had not
                   finished yet. No file is written.
            \value DecodingFailed A content coding did not decode completely:
                   the body is cut short, corrupt, or its trailer is missing
                   or wrong. The body is empty and no file is written.
            \value SizeLimitExceeded The decoded body grew past the maximum
                   decoded size; decoding stopped there. The body is empty
                   and no file is written.
            \value FileNotWritten The body is complete, but the received file
                   could not be written (missing or unwritable directory,
                   disk full). An earlier file of that name is left as it
                   was; the map still gets the entry.
            \value AlreadyParsed The response of this reply was parsed
                   before. Nothing is read, written or entered.
        */
        enum Status : int {
            Complete = 0,
            NetworkError,
            DecodingFailed,
            SizeLimitExceeded,
            FileNotWritten,
            AlreadyParsed,
        };

        //! What became of the response.
        Status status = Complete;
        //! A sentence in English that says what went wrong; empty when Complete.
        QString reason;

        //! Whether the status is Complete.
        bool isComplete() const { return status == Complete; }
    };

    /*!
        Decodes the response of the finished \a reply like the
        three-argument parseResponse() and reports in \a outcome what became
        of it; returns the decoded body.

        The body and the received file are as the three-argument form gives
        them, with these guarantees:
        \list
        \li A coded body that does not decode completely (cut short,
             corrupt, missing or wrong trailer) is reported as
             ResponseOutcome::DecodingFailed and yields an empty body.
        \li A body whose decoded size would exceed \a maxDecodedSize bytes
             stops decoding there, logs a warning that names the limit and is
             reported as ResponseOutcome::SizeLimitExceeded with an empty
             body. A negative \a maxDecodedSize means no limit. Bodies
             without a content coding are not limited: they are in memory as
             they arrived.
        \li A received file is written, or an earlier one of its name
             replaced, only from a complete, correctly decoded body of a
             transfer that finished without a network error. It is written
             beside its final path and moved into place once complete, so a
             failure leaves no partial file and destroys no earlier one.
        \li A second call for the same reply destroys nothing: it reports
             ResponseOutcome::AlreadyParsed and returns an empty body.
        \endlist

        For a reply with a VelHttpFileDownload attached, the body has gone to
        the download's file: this returns an empty body, completes the
        download if the reply's finished() signal has not reached it yet,
        enters its file in \a files (when not null) and reports the
        download's outcome.

        As the three-argument form, it schedules the network reply for
        deletion; it must be called in the reply's thread.

        \sa ResponseOutcome, DefaultMaxDecodedSize, VelBaseApi::maxDecodedSize()
    */
    static QByteArray parseResponse(const QRestReply &reply, const QString &workingDirectory,
                                    QMap<QString, VelHttpFileElement> *files,
                                    ResponseOutcome &outcome,
                                    qint64 maxDecodedSize = DefaultMaxDecodedSize);
};

} // namespace Velmora

#endif // VELHTTPREQUESTWORKER_H
