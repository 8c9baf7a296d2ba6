#pragma once

#include <QtGlobal>

#include <optional>

// The resident memory of a running process, in kB, as Linux reports it
// (VmRSS); none elsewhere or when the process is gone.
std::optional<double> residentKbOf(qint64 pid);
