/*
 * Holds the per-call settings in a shared record that copies have in common until one of them is
 * written to. The setters for headers, timeout and controller reach it through record(), which
 * gives them a private one; the const getters read it in place and answer with defaults when there
 * is none.
 */
#include "velcalloptions_p.h"

namespace Velmora {

namespace {

// The index of the header name in headers; -1 when absent.
qsizetype headerIndex(const QList<std::pair<QString, QString>> &headers, QAnyStringView name)
{
    for (qsizetype i = 0; i < headers.size(); ++i) {
        if (QAnyStringView::compare(headers.at(i).first, name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

// Default options hold no record: an operation's default argument costs no
// allocation.
VelCallOptions::VelCallOptions() noexcept = default;

VelCallOptions::VelCallOptions(const VelCallOptions &other) noexcept = default;

VelCallOptions::VelCallOptions(VelCallOptions &&other) noexcept = default;

VelCallOptions &VelCallOptions::operator=(const VelCallOptions &other) noexcept = default;

VelCallOptions &VelCallOptions::operator=(VelCallOptions &&other) noexcept
{
    // The previous record of this object moves into other and lives on until other lets go of it.
    swap(other);
    return *this;
}

VelCallOptions::~VelCallOptions() = default;

void VelCallOptions::setHeader(QAnyStringView name, QAnyStringView value)
{
    QList<std::pair<QString, QString>> &headers = record()->headers;
    const qsizetype at = headerIndex(headers, name);
    // A match keeps its place and first spelling: setting "X-Id" to 1, then "x-id" to 2, leaves
    // one entry, "X-Id" with 2.
    if (at < 0)
        headers.append({ name.toString(), value.toString() });
    else
        headers[at].second = value.toString();
}

void VelCallOptions::setHeader(QHttpHeaders::WellKnownHeader name, QAnyStringView value)
{
    setHeader(QHttpHeaders::wellKnownHeaderName(name), value);
}

void VelCallOptions::removeHeader(QAnyStringView name)
{
    // Without this test an absent name would pass -1 to removeAt().
    if (!d || headerIndex(d->headers, name) < 0)
        return;
    d->headers.removeAt(headerIndex(d->headers, name));
}

QList<std::pair<QString, QString>> VelCallOptions::headers() const
{
    return d ? d->headers : QList<std::pair<QString, QString>>();
}

void VelCallOptions::setTransferTimeout(std::chrono::milliseconds timeout)
{
    record()->transferTimeout = timeout;
}

std::chrono::milliseconds VelCallOptions::transferTimeout() const
{
    return d ? d->transferTimeout : std::chrono::milliseconds(0);
}

void VelCallOptions::setAbortController(VelAbortController *controller)
{
    record()->abortController = controller;
}

VelAbortController *VelCallOptions::abortController() const
{
    // The QPointer turns null once the controller is destroyed, so no dangling pointer is
    // returned.
    return d ? d->abortController.data() : nullptr;
}

// The record to write to, made on the first setting and detached from
// copies.
VelCallOptionsPrivate *VelCallOptions::record()
{
    if (!d)
        d = new VelCallOptionsPrivate;
    // The non-const data() does the detaching, so a const access here would let writes reach the
    // copies.
    return d.data();
}

} // namespace Velmora
