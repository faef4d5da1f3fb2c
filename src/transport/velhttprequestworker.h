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

/*!
    \file velhttprequestworker.h
    Velmora::VelHttpRequestWorker: request construction, body compression and
    response parsing.
*/

namespace Velmora {

class VelHttpRequestInput;

/*!
    \class Velmora::VelHttpRequestWorker
    The steps between a request description and the network, and back:
    building the request and its body, compressing bodies, and decoding a
    finished reply.

    A generated operation calls getNetworkRequest() with its
    VelHttpRequestInput, sends the result with VelBaseApi::execute() and,
    once the reply has finished, calls parseResponse(); the overview page
    gives the whole order. compressData() and decompressData() may also be
    called directly.

    All functions are static and reentrant: they keep no state, throw
    nothing and report failure in their results and in the warnings named
    with each. The class cannot be instantiated.
*/
class VELMORA_EXPORT VelHttpRequestWorker
{
public:
    /*!
        The format compressData() writes and decompressData() reads, and the
        HTTP content coding it stands for.
    */
    enum CompressionType : int {
        /*!
            The content coding "deflate": compressData() writes a zlib stream
            (RFC 1950); decompressData() reads a zlib or a gzip stream,
            recognised by its header.
        */
        Deflate = 0,
        /*!
            The content coding "gzip": compressData() writes a gzip stream
            (RFC 1952); decompressData() reads a zlib or a gzip stream,
            recognised by its header.
        */
        Gzip = 1,
        //! No coding: both functions return their input unchanged.
        Identity = 2,
    };

    /*! The class only holds static functions. */
    VelHttpRequestWorker() = delete;

    /*!
        Builds the request described by \a input and stores its body in
        \a body; a multipart body is built into \a input instead.

        \a factory is normally VelBaseApi::networkRequestFactory() and
        supplies the base URL the input's URL is resolved against, the
        transfer timeout, the SSL configuration and the common headers.
        \a responseCompressionEnabled sets "Accept-Encoding" to "gzip,
        deflate", otherwise to "identity", replacing any value of the factory
        or the input. \a requestCompressionEnabled sends a raw body that is
        not form data gzip-compressed at level 7, with "Content-Encoding:
        gzip".

        In this order:
        - \a body is emptied, and a VelHttpRequestInput::Unresolved layout
          is resolved and written back into \a input: "GET" and "HEAD" give
          VelHttpRequestInput::QueryString, every other method
          VelHttpRequestInput::FormUrlEncoded.
        - The variables are placed: as the query of the input's URL (after
          "&" when the URL already holds a "?"; the input's URL is changed),
          as a form-urlencoded \a body, or as a multipart body in \a input
          that replaces one an earlier call built. Multipart parts stream
          from files opened now and owned by the multipart body; files that
          cannot be sent are left out as VelHttpRequestInput::addFile()
          describes.
        - A non-empty raw body (VelHttpRequestInput::setRequestBody()) takes
          the place of a form-urlencoded one.
        - The request is created from \a factory with the input's URL. It
          gets the User-Agent "Stavrikon/6.11.1/brelm" when the factory
          supplies none.
        - The input's headers are merged in. A header the request already
          carries gets the input's value appended after ", " (after "; " for
          Cookie), unless that value is empty or already one of its items;
          several Cookie values are joined with "; ", and a Cookie that joins
          to nothing is set empty after the warning "Setting an empty cookie
          value". A multipart request takes no Content-Type from the input:
          Qt supplies \c multipart/form-data with its boundary.
        - A request that is not multipart and whose body is empty, or is
          form data laid out form-urlencoded, gets the Content-Type
          \c application/x-www-form-urlencoded unless the input's own headers
          name one; a factory's Content-Type is replaced then.

        It always returns a request. An input goes through this function
        once: a second call appends the query a second time and builds a
        new multipart body. Call it in the thread that sends the request.
    */
    static QNetworkRequest getNetworkRequest(VelHttpRequestInput &input, QByteArray &body,
                                             QNetworkRequestFactory factory,
                                             bool responseCompressionEnabled,
                                             bool requestCompressionEnabled);
    /*!
        Picks one element out of \a files, a map of received files that
        parseResponse() filled, by its file name \a key.

        An empty \a key gives the element with the smallest key, which is the
        received file when there is only one. A default-constructed element,
        whose VelHttpFileElement::isSet() is \c false, comes back when the
        map is empty or has no entry for \a key (the comparison is
        case-sensitive).
    */
    static VelHttpFileElement getHttpFileElement(const QMap<QString, VelHttpFileElement> &files,
                                                 const QString &key);

    /*!
        Compresses \a data at \a level in the format \a type.

        A negative level means zlib's default, one above 9 is taken as 9.
        An empty \a data gives an empty result (not an empty stream), and
        #Identity returns \a data unchanged. A \a type outside the
        enumeration or a zlib stream that cannot be set up gives an empty
        result; a zlib error midway gives what was produced before it.
        Nothing is logged. The whole result is built in memory.
    */
    static QByteArray compressData(const QByteArray &data, int level, CompressionType type);
    /*!
        Decompresses the zlib or gzip stream \a data; #Deflate and #Gzip
        both read either format, recognised by its header.

        Any other \a type returns \a data unchanged. Only the first stream is
        decoded: bytes after its end, a second gzip member among them, are
        ignored, and a stream cut short gives what was decoded up to the cut
        (nothing, when that is a whole multiple of 8192 bytes). Four bytes
        or fewer, corrupt data, a raw deflate stream without header and a
        stream that needs a preset dictionary give an empty result, which
        cannot be told apart from a legitimately empty one. Nothing is
        logged. The whole result is built in memory.
    */
    static QByteArray decompressData(const QByteArray &data, CompressionType type);

    /*!
        Reads the whole body of the finished \a reply, undoes its content
        codings and, when \a files is not null, writes it into a file in
        \a workingDirectory; returns the decoded body.

        Content codings named by "Content-Encoding" are undone from the last
        to the first. "identity" is skipped; a coding other than "gzip" and
        "deflate" is left in place after the warning "Unsupported
        Content-Encoding:" with its name, and the others are still undone.
        Only the last Content-Disposition, Content-Type and Content-Encoding
        headers count; header names match whatever their case. No character
        set conversion is applied. The HTTP status plays no part: check it on
        the reply.

        This form cannot report failures. It returns an empty body for a
        coded body that does not decode completely, that decodes to more
        than DefaultMaxDecodedSize bytes or that a stack of codings expands
        further than one coding can (all logged with qWarning()), and for a
        received file of more than DefaultMaxReceivedFileSize bytes; it
        writes no file from such a body or from a transfer that ended with a
        network error; a second call for the same reply does nothing. Use
        the form with a ResponseOutcome to learn what happened.

        \a files, when not null, is the caller's map of received files.
        Unless the media type is \c multipart/form-data, the body is written
        into a file and the map gains a VelHttpFileElement for it under its
        file name, replacing an entry of that name. The file is written
        beside its final path and moved into place once complete, so an
        earlier file of that name is replaced only by a complete one. The
        name comes from Content-Disposition, an extended \c filename*
        parameter (UTF-8, ISO-8859-1, UTF-16 or UTF-32) ahead of a plain
        \c filename. It is reduced to a single safe file name: directories
        are dropped, a final dot and every ".." pair become underscores, and
        so do control characters and the characters " * : < > ? | ~, so a
        response can only name a file inside \a workingDirectory. Without a
        usable name the file is named by a random UUID. The element has the
        media type of the response, in lower case without parameters, and is
        temporary unless the disposition is \c attachment: a temporary file
        is removed when the last copy of its element goes, an attachment
        stays on disk. A file that cannot be written (a missing directory, no
        permission, a full disk) leaves a debug message; the element is
        entered all the same. \a workingDirectory is used as given: an empty
        one names the root of the file system. The whole body is held in
        memory unless a VelHttpFileDownload streams it to disk.

        The network reply is scheduled for deletion with
        QObject::deleteLater(): do not use it once control returns to the
        event loop. A \a reply without a network reply gives an empty result
        and nothing else happens. Call it in the thread the reply lives in.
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
        The largest received file, in decoded bytes, unless told otherwise:
        1 TiB.

        Received files may be large by design (disk images, backups,
        exports), so no real download meets this: it is more than the disk of
        most machines that run a client. What it bounds is the damage of a
        body that inflates without end: one gzip or deflate coding expands a
        body at most 1032 times, so a single-coded bomb would have to send
        over 1 GiB to reach it, and a stack of codings such as "gzip, gzip",
        which multiplies the expansion, is stopped long before by its own
        guard (no more than 1032 times the coded size, past the first MiB).

        \sa parseResponse(), VelHttpFileDownload, VelBaseApi::maxReceivedFileSize()
    */
    static constexpr qint64 DefaultMaxReceivedFileSize = qint64(1) << 40;

    /*!
        What became of one response: whether its body arrived and decoded
        completely and, for an operation that receives a file, whether the
        file was written.

        A default-constructed outcome is Complete with an empty reason.

        \sa parseResponse()
    */
    struct ResponseOutcome
    {
        //! What became of a response.
        enum Status : int {
            /*!
                The transfer finished without a network error, the body decoded completely and a
                received file (if any) was written. An HTTP error status such as 404 is complete
                too: its body arrived whole; the reply's error() names the status.
            */
            Complete = 0,
            /*!
                The transfer did not finish: the connection broke off, timed out or was aborted, or
                the reply had not finished yet. No file is written.
            */
            NetworkError,
            /*!
                A content coding did not decode completely: the body is cut short, corrupt, or its
                trailer is missing or wrong. The body is empty and no file is written.
            */
            DecodingFailed,
            /*!
                The decoded body grew past the maximum decoded size or the maximum received file
                size, or a stack of codings expanded it further than one coding can; decoding
                stopped there. The body is empty and no file is written.
            */
            SizeLimitExceeded,
            /*!
                The body is complete, but the received file could not be written (missing or
                unwritable directory, disk full). An earlier file of that name is left as it was;
                the map still gets the entry.
            */
            FileNotWritten,
            /*!
                The response of this reply was parsed before. Nothing is read, written or entered.
            */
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
        - A coded body that does not decode completely (cut short,
          corrupt, missing or wrong trailer) is reported as
          ResponseOutcome::DecodingFailed and yields an empty body.
        - A body whose decoded size would exceed \a maxDecodedSize bytes
          stops decoding there, logs a warning that names the limit and is
          reported as ResponseOutcome::SizeLimitExceeded with an empty
          body. A negative \a maxDecodedSize means no limit. Bodies
          without a content coding are not limited: they are in memory as
          they arrived. The decoded body grows within the limit: decoding a
          bomb costs about the limit in memory, not twice it.
        - A body with a stack of two or more codings ("gzip, gzip") that
          decodes to more than 1032 times its coded size, past the first
          MiB, is reported the same way: one coding never expands so far, so
          only a decompression bomb does.
        - A received file may hold at most \a maxReceivedFileSize decoded
          bytes (negative for no limit), uncoded bodies included; past it
          no file is written and the outcome is
          ResponseOutcome::SizeLimitExceeded with an empty body. As the body
          is decoded in memory, the smaller of the two limits applies.
        - A received file is written, or an earlier one of its name
          replaced, only from a complete, correctly decoded body of a
          transfer that finished without a network error. It is written
          beside its final path and moved into place once complete, so a
          failure leaves no partial file and destroys no earlier one.
        - A second call for the same reply destroys nothing: it reports
          ResponseOutcome::AlreadyParsed and returns an empty body.

        For a reply with a VelHttpFileDownload attached, the body has gone to
        the download's file: this returns an empty body, completes the
        download if the reply's finished() signal has not reached it yet,
        enters its file in \a files (when not null) and reports the
        download's outcome.

        As the three-argument form, it schedules the network reply for
        deletion; it must be called in the reply's thread.

        \sa ResponseOutcome, DefaultMaxDecodedSize, DefaultMaxReceivedFileSize,
            VelBaseApi::maxDecodedSize(), VelBaseApi::maxReceivedFileSize()
    */
    static QByteArray parseResponse(const QRestReply &reply, const QString &workingDirectory,
                                    QMap<QString, VelHttpFileElement> *files,
                                    ResponseOutcome &outcome,
                                    qint64 maxDecodedSize = DefaultMaxDecodedSize,
                                    qint64 maxReceivedFileSize = DefaultMaxReceivedFileSize);
};

} // namespace Velmora

#endif // VELHTTPREQUESTWORKER_H
