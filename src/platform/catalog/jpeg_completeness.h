#pragma once

#include <QIODevice>

// Whether the JPEG that device holds from its current position goes on to
// its end-of-image marker: its segments and the coded data of every scan
// lead there without running out of bytes. A cut JPEG needs this check, as
// libjpeg decodes it anyway, filling what is missing with grey, and only warns.
bool jpegIsComplete(QIODevice &device);
