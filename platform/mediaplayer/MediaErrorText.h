// Readable descriptions of a failed open or a broken stream. libmpv's own error codes are vague
// ("loading failed"); the cause is in the warnings it logs while opening, so those decide first.
#pragma once

#include <QString>
#include <QStringList>

// log_lines: the library's warning and error messages since the address was opened, oldest
// first. library_error: its error text for the failure ("loading failed"), may be empty.
QString DescribeOpenFailure(const QStringList& log_lines, const QString& library_error);

// An open that got no answer from the server within the time it was given.
QString DescribeUnansweredOpen();

// The stream delivered nothing new for seconds while it should have been playing.
QString DescribeStalledStream(int seconds);
