// Pictures the program draws itself: its icon and the feedback button's picture.
#pragma once

#include <QIcon>

// The program's icon: a radio mast sending waves, in the blue of the window frame.
QIcon AppIcon();
// A speech bubble for the "Leave Your Feedback" button.
QIcon FeedbackPicture();
