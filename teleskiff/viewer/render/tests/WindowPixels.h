#pragma once

#include "ChannelImage.h"

class QWidget;

namespace teleskiff {

// The top left of a window's pixels as the application's X server holds them (XGetImage), on
// the channel scales of the window's visual; an empty image when the server gives none.
ChannelImage windowPixels(QWidget& window, int width, int height);

}  // namespace teleskiff
