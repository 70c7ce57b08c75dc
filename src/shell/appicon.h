// The window icon: 32 x 32 and 16 x 16 images in 16 colours.
#pragma once

#include <QIcon>

namespace rira {
QIcon appIcon();
QImage appIconImage(int size); // one of the two images, 16-colour indexed
} // namespace rira
