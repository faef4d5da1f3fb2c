#ifndef TRACKERPAYLOAD_H
#define TRACKERPAYLOAD_H

#include <QtCore/qbytearray.h>

namespace VelmoraTest {

// A JSON array of count issues of the test document
// tests/generator/documents/tracker.yaml, as an issue tracker's API sends
// them: members in the server's order (not sorted), compact, each issue
// with its author, labels, assignees, a milestone or null, its repository
// with the owner, date-times, members that are null, text with escapes and
// non-ASCII characters, and members the document does not describe (URLs,
// reactions, flags). The same count and seed give the same bytes.
QByteArray trackerIssues(int count, quint32 seed = 1);

} // namespace VelmoraTest

#endif // TRACKERPAYLOAD_H
